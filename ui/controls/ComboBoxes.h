#pragma once
#include <QComboBox>
#include <QString>
#include <string>

class QLineEdit;

// Completes the text typed into an editable combo box from its list: when
// the text is not empty, the caret stands at its end with nothing selected,
// the text differs from the one seen last (ignoring case unless asked) and
// is not shorter than it (the user typed rather than deleted), the first
// item that begins with it fills the field, its untyped rest selected. The
// last text becomes the typed one in every case.
void CompleteTypedText(QComboBox& combo, QString& lastText, bool caseSensitive);

// The combo box of the dialogs filled from a named enumeration: each value's
// display text shown, the value as the item's data. Editable, it completes
// what is typed from its list; it can remember the texts entered and write
// its items into the settings when it goes.
class CEnumComboBox : public QComboBox {
 public:
  explicit CEnumComboBox(QWidget* parent = nullptr);
  ~CEnumComboBox() override;

  // Makes the field editable (with the completion) or a drop-down list.
  void SetEditable(bool editable);
  // Items added in text order (ignoring case) rather than at the end.
  void SetSorted(bool sorted) { m_sorted = sorted; }
  bool IsSorted() const { return m_sorted; }

  // Fills the list from the enumeration ("&&" shown as "&") and selects the
  // value's item, or the first item when no item has that value.
  void FillFromEnum(const char* enumName, int selectValue);
  // Adds an item, in text order when sorted, else at the end; its index.
  int AddString(const QString& text, const QVariant& data = QVariant());

  // Remembers a text in the list: false for an empty or refused text, true
  // when it is there already or was added (in order when sorted, else at the
  // top).
  bool AddToHistory(const QString& text);
  // Writes the first count item texts into the settings section whose name is
  // the string-table text of sectionId, under the keys "gcb <control id> <i>";
  // nothing when the id has no text.
  void SaveHistory(unsigned int sectionId, int count);
  // Sets the field's text; with auto-add the text is remembered.
  void SetText(const QString& text);

  // A subclass may refuse texts for the list.
  virtual bool IsAcceptable(const QString& text) const { return true; }

  unsigned int m_HistorySection = 0;
  bool m_SaveHistory = false;
  bool m_AutoAdd = false;
  bool m_CaseSensitive = false;
  int m_HistoryMax = 10;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Remember();

  QString m_LastText;
  bool m_sorted = false;
};

// A combo box that stays readable while disabled: a read-only cover over its
// field shows its text in the normal colour (the cover's id is the combo
// box's id modulo 1000). The cover takes the combo box's text each time the
// combo box paints; enabled, the cover is hidden.
class GComboCell : public QComboBox {
 public:
  explicit GComboCell(QWidget* parent = nullptr);

  // The cover, once made (null before the first disabling).
  QLineEdit* Cover() const { return m_Edit; }
  QString CoverText() const { return m_Text; }

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceCover();

  QLineEdit* m_Edit = nullptr;
  QString m_Text;
};

// An editable combo box that completes what is typed from its own list; the
// text seen last is the typed text, never the completed one.
class GAutoComboBox : public QComboBox {
 public:
  explicit GAutoComboBox(QWidget* parent = nullptr);

 private:
  QString m_previousText;
  bool m_caseSensitive = false;
};
