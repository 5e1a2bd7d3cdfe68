#pragma once
#include <functional>
#include <string>

#include <QDate>
#include <QDateEdit>
#include <QTime>

#include "core/HDateTime.h"
#include "screens/framework/ControlInterfaces.h"

class QKeyEvent;
class QLineEdit;

// The date picker of the dialogs and views: a date field with a calendar
// pop-up that offers its value to the screen models through HDateControl.
//
// The owner hears of changes through two callbacks. While the calendar is
// open its date changes are held back; closing the calendar calls the
// close-up callback once, so an owner reacts to a calendar choice there and to
// typed changes (one call each) on the change callback. Values set by the
// program (SetTime) call neither.
//
// A read-only cell is covered by a read-only, centred, selectable text of its
// date (the date alone, as the program displays dates), refreshed at every
// paint; a disabled cell shows an empty box. Either way the drop button stays
// visible and the cell takes no input.
//
// A cell can also hold no date (ClearTime, or SetTime of a null value); it
// then shows an empty field and GetTime fails until a date is chosen.
//
// Dates are typed as text, month first: digits, separators, Backspace, Delete
// and the usual selection keys edit the text as in any text field, from the
// first click or Tab (either selects the whole date, so typing replaces it).
// The text is checked as a whole only when it is a whole date: when its year
// is typed to the end, and on Enter, Tab or leaving the field. A text that is
// no date or lies outside the range is refused with a message naming the
// field and its range; the field then shows its date again, which it kept.
// A key that runs a command (a button's Alt+letter, a Ctrl+letter) takes the
// typed text first, and its command does not run when the text is refused.
// Another window taking the keyboard (a message, a job's progress window)
// does not leave the field: what is typed stays as it is, with its caret and
// selection, when the window has the keyboard again.
// Up and Down step the part (month, day or year) under the caret; F4 or
// Alt+Down opens the calendar.
class GDateCell : public QDateEdit, public HDateControl {
 public:
  enum State { kNormal = 0, kDisabled = 1, kReadOnly = 2 };

  explicit GDateCell(QWidget* parent = nullptr);

  void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
  void SetOnCloseUp(std::function<void()> onCloseUp) { m_onCloseUp = std::move(onCloseUp); }
  // The field's name in the messages about typed text. Without one, the
  // text of the label whose buddy the cell is, else of the label on its row
  // left of it, else the accessible name.
  void SetFieldName(const std::string& name) { m_fieldName = name; }
  std::string FieldName() const;
  // Takes the text typed so far: true when there is none or it is a date
  // the cell takes (the cell then holds it); false, with the message shown
  // and the cell's own date shown again, when it is not.
  bool TakeTypedText();
  // Selects the month, day or year of the shown date (typed text is taken
  // first).
  void setSelectedSection(QDateTimeEdit::Section section);

  // HDateControl
  void SetFocus() override { QWidget::setFocus(); }
  // The date with the time last set; false (out untouched) when the cell
  // holds no date.
  bool GetTime(COleDateTime& out) const override;
  // False (the cell unchanged) for a value that is not valid or whose date
  // lies outside the range; a null value leaves the cell without a date.
  bool SetTime(const COleDateTime& time) override;

  // Bounds the dates the cell takes (both days included); false (the range
  // unchanged) when either is not valid or they are the wrong way round. A
  // held date outside the new range is moved into it. The range starts as
  // 1601-01-01 to 9999-12-31.
  bool SetRange(const COleDateTime& first, const COleDateTime& last);
  QDate RangeFirst() const { return m_first; }
  QDate RangeLast() const { return m_last; }

  // Leaves the cell without a date.
  void ClearTime();
  bool HasTime() const { return !m_none; }

  void Enable(bool enable);
  void SetReadOnly(bool readOnly);
  State GetState() const { return m_state; }
  bool IsDroppedDown() const { return m_droppedDown; }
  // The box laid over a disabled or read-only cell; null until the cell was
  // first disabled or made read-only.
  QLineEdit* CoverBox() const { return m_cover; }
  // The date last shown in the cover.
  const std::string& CoverText() const { return m_text; }

  // The current local date and time.
  static COleDateTime NowValue();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void OnDateChanged(const QDate& date);
  // True when the key is the shortcut of the form's Cancel or Close button.
  bool DismissesForm(const QKeyEvent* key) const;
  void UpdateCover();
  QRect CoverRect() const;
  void LeaveNone();
  void SetDateQuietly(const QDate& date);
  // The first and last dates a typed text may give.
  QDate TypedFirst() const;
  QDate TypedLast() const;
  // The cell's date as the field shows it ("" without one).
  QString ShownText() const;
  // True when the field holds typed text that differs from the cell's date.
  bool HasTypedText() const;
  void ShowOwnDate();
  // Runs the date edit's own handling with the typed text, its caret and
  // selection as they were before it.
  void KeepTypingAcross(const std::function<void()>& handle);
  // Steps the part of the date under the caret.
  void StepPart(int steps);
  void OpenCalendar();

  bool m_droppedDown = false;
  QLineEdit* m_cover = nullptr;
  std::string m_text;
  State m_state = kNormal;
  bool m_quiet = false;
  bool m_none = false;
  QTime m_time{0, 0, 0};
  QDate m_first{1601, 1, 1};
  QDate m_last{9999, 12, 31};
  std::function<void()> m_onChange;
  std::function<void()> m_onCloseUp;
  std::string m_fieldName;
  bool m_refusing = false;
  // A click gave the field the focus; its release selects the whole date.
  bool m_selectOnRelease = false;
  // Keys pressed since the field took the focus by the keyboard.
  unsigned m_keys = 0;
  // The command key (Alt+letter) refused for the typed text, until it comes.
  int m_refusedKey = 0;
};

// The cell's value as a packed date-time; every field 0xFF when it holds no
// date.
PackedTime DateTimeCtrlToHDateTime(const GDateCell& cell);
// Sets the cell to the packed date-time; false (the cell unchanged) when the
// value is no valid date or lies outside the cell's range.
bool HDateTimeToDateTimeCtrl(GDateCell& cell, PackedTime value);
