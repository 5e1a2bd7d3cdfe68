#pragma once
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "screens/framework/ControlInterfaces.h"
#include "ui/controls/TypeAheadSearch.h"

// The drop-down chooser of the screen views: a field that shows the current
// choice and, when clicked (or on Space or Alt+Down), opens the program's
// popup menu with every choice, the current one highlighted; F4 is left to
// the window (the View menu's key). With the focus and closed, it steps to
// the next or previous choice on Down and Up, and typed text chooses the
// choice that begins with it (TypeAheadSearch), as a drop-down list does: the
// keys typed within the keyboard input interval of each other make one text
// (a blank among them too), and disabled choices are passed over. Screen models drive it through HDataControl
// as a one-column list whose rows are the choice texts; it keeps no row
// table, so the slots that hand it rows do nothing.
//
// Every SetCurSel tells the owner afterwards, from the event queue, also when
// nothing changed, so the owner's handler runs after the code that selected;
// a choice from the menu or the keys tells it only when the choice changed,
// and keys pressed faster than the notices arrive tell it once. Typed text
// tells it once, when the typing has paused for the keyboard input interval
// (or the chooser loses the focus or opens its menu), for the choice then
// shown, and only when that differs from the one before the typing. A notice
// that comes while a job runs (its progress window's loop) waits until the
// job has ended (platform::RunWhenNoJob).
class GChooserButton : public QWidget, public HDataControl {
 public:
  static constexpr int kButtonWidth = 14;
  static const QColor kBorderColour;      // RGB(192, 192, 192)
  static const QColor kButtonFillColour;  // RGB(189, 190, 140)
  // The arrow of an enabled chooser: black, as the text, so that it does not
  // read as a disabled one (the field colour on the button's fill is too
  // faint); a disabled chooser draws it in the disabled text colour.
  static const QColor kArrowColour;       // black
  static const QColor kMenuHighlight;     // RGB(222, 223, 165)
  static constexpr int kMenuImageStrip = 124;

  explicit GChooserButton(QWidget* parent = nullptr);

  // Appends a choice; the only choice becomes the shown text (without
  // becoming current).
  void AddString(const std::string& text);
  // One choice per display text of the named enumeration, in value order.
  virtual void FillFromEnum(const char* enumName);
  virtual bool IsDisabled(int choice) const { return m_DisabledChoices.count(choice) != 0; }
  // A separator line before the choice in the menu; true when added/removed.
  virtual bool AddSeparator(int choice) { return m_Separators.insert(choice).second; }
  virtual bool RemoveSeparator(int choice) { return m_Separators.erase(choice) != 0; }
  // The shown text.
  std::string GetText() const { return m_Text; }

  // The owner's handler of a choice (the selection-change notification).
  void SetChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

  // Opens the menu under the field and acts on the choice.
  void OpenMenu();

  // HDataControl.
  int processMessage(int, std::intptr_t) override { return 0; }
  void SetFocus() override {}
  void SetData(const HTable&) override {}
  void SetEnumData(const HTable&, const std::string&) override {}
  HTable* GetTable() override { return nullptr; }
  void Clear() override;
  int GetCount() const override { return static_cast<int>(m_Choices.size()); }
  bool GetRowAt(int row, HRow& out) const override;
  int GetRow(int item, HRow& out) const override;
  void SetRow(int, const HRow&) override {}
  void DeleteItem(int) override {}
  // Adds a choice with the row's last cell as its text.
  void AddRow(const HRow& row) override {
    if (!row.empty()) AddString(row.back());
  }
  void GetItemText(int item, std::string& out) const override;
  void SetCurSel(int item) override;
  int GetCurSel() const override { return m_Current; }
  void GetSelection(std::vector<int>& out) const override;
  void SetDisabledRows(const std::set<int>& items) override { m_DisabledChoices = items; }
  void ClearSelection() override {}
  void CopyRows(HTable&) const override {}

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnChoice(int choice);
  // A choice by the keys: as OnChoice, with one notice for the keys pressed
  // before it arrives.
  void ChooseByKey(int choice);
  // A choice by typed text: shown at once, told once the typing pauses.
  void ChooseByTyping(int choice);
  // Tells the owner now of a typed choice still waiting for the pause.
  void FlushTypedNotice();
  // Forgets a typed choice's waiting notice.
  void DropTypedNotice();
  // The nearest choice that is not disabled from the current one in the
  // direction (+1 or -1); the current one when there is none.
  int NextChoice(int step) const;
  void ShowCurrent();
  void Notify();

  std::vector<std::string> m_Choices;
  std::set<int> m_DisabledChoices;
  std::set<int> m_Separators;
  std::string m_Text;
  int m_Current = -1;
  std::function<void()> m_changed;
  TypeAheadSearch m_TypeAhead;
  bool m_KeyNoticePending = false;
  // The pause after typed text, and the choice shown before the typing began
  // (-2 while no typed choice waits).
  QTimer* m_TypedPause = nullptr;
  int m_BeforeTyping = -2;
};

// The framed caption panel of the views: a border drawn from four small
// tiles (the top edge tiled, the caps at the top corners, the bottom edge
// tiled) around a white field with the caption in bold. Children laid out in
// it sit inside the border.
class GBitmapFrame : public QWidget {
 public:
  static constexpr int kLeft = 5, kTop = 4, kRight = 3, kBottom = 3;

  explicit GBitmapFrame(const QString& caption = QString(), QWidget* parent = nullptr);
  void SetCaption(const QString& caption);
  QString Caption() const { return m_caption; }
  QSize sizeHint() const override;
  // The least room that shows the caption whole inside the border: its
  // width and the bold face's line height with the border's margins.
  QSize WholeCaptionSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_caption;
  QPixmap m_top, m_bottom, m_left, m_right;
};
