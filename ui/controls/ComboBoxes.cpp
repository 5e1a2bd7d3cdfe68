/*
 * Three combo boxes for dialogs. CEnumComboBox and GAutoComboBox run CompleteTypedText on each
 * edit by the user, and each keeps its own last text between calls; the signal used does not fire
 * for text set by the program, so a completion never sets off another. CEnumComboBox also gathers
 * entered texts in its list and can write them to the settings on destruction. GComboCell
 * completes nothing: it lays a read-only line edit over its field while disabled and refreshes it
 * from paintEvent.
 */
#include "ui/controls/ComboBoxes.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>

#include "ledgerbase/HEnum.h"
#include "platform/SettingsStore.h"
#include "platform/StringTable.h"
#include "ui/controls/DialogIds.h"

namespace {
QString ToQt(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<int>(text.size())); }

// An editable combo box completes by our rule alone and never adds the
// entered text to its list by itself.
void PrepareEditable(QComboBox& combo) {
  // Qt gives a combo box a completer when it becomes editable, and it can be removed only once the
  // line edit exists, so callers make the box editable first.
  combo.setCompleter(nullptr);
  combo.setInsertPolicy(QComboBox::NoInsert);
}
}  // namespace

void CompleteTypedText(QComboBox& combo, QString& lastText, bool caseSensitive) {
  QLineEdit* edit = combo.lineEdit();
  if (!edit) return;
  const QString typed = edit->text();
  const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // With "Berlin" in the list, going from "B" to "Be" fills in "Berlin" with "rlin" selected.
  // Backspace then leaves "Be", equal to the last text, and another leaves the shorter "B", so
  // neither is completed again.
  if (!typed.isEmpty() && !edit->hasSelectedText() && edit->cursorPosition() == typed.size() &&
      QString::compare(typed, lastText, sensitivity) != 0 && lastText.size() <= typed.size()) {
    const int found = combo.findText(typed, Qt::MatchStartsWith);
    if (found >= 0) {
      const QString whole = combo.itemText(found);
      edit->setText(whole);
      edit->setSelection(typed.size(), whole.size() - typed.size());
    }
  }
  // Were the completed "Berlin" kept instead, the next typed "Ber" would be shorter than it and
  // completion would stop.
  lastText = typed;
}

// ---------------------------------------------------------------- CEnumComboBox

CEnumComboBox::CEnumComboBox(QWidget* parent) : QComboBox(parent) {}

// The QComboBox part still exists here, so the items can be read; section 0 means none was set.
CEnumComboBox::~CEnumComboBox() {
  if (m_SaveHistory && m_HistorySection != 0) SaveHistory(m_HistorySection, m_HistoryMax);
}

void CEnumComboBox::SetEditable(bool editable) {
  const bool wasEditable = isEditable();
  setEditable(editable);
  // Only the change to editable makes a new line edit. Connecting again on a repeated call would
  // run the completion twice per edit.
  if (!editable || wasEditable) return;
  PrepareEditable(*this);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { CompleteTypedText(*this, m_LastText, m_CaseSensitive); });
}

int CEnumComboBox::AddString(const QString& text, const QVariant& data) {
  int index = count();
  // Expects the list to be in order already. Equal texts go after those present: "beta" added to
  // "alpha", "Beta" gets index 2.
  if (m_sorted) {
    index = 0;
    while (index < count() && QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0) ++index;
  }
  insertItem(index, text, data);
  return index;
}

void CEnumComboBox::FillFromEnum(const char* enumName, int selectValue) {
  clear();
  const HEnum* enumeration = HEnum::GetEnum(enumName ? enumName : "");
  int widest = 0;
  const QFontMetrics metrics(font());
  if (enumeration) {
    for (const auto& [value, friendly] : *enumeration) {
      const QString text = ToQt(friendly).replace("&&", "&");
      widest = std::max(widest, metrics.horizontalAdvance(text));
      AddString(text, value);
    }
  }
  // Lets the opened list be wider than the combo box itself, so that long texts are not cut.
  view()->setMinimumWidth(widest + 10);
  const int found = findData(selectValue);
  // An unknown or empty enumeration leaves no items and the index at -1.
  setCurrentIndex(found >= 0 ? found : (count() > 0 ? 0 : -1));
}

bool CEnumComboBox::AddToHistory(const QString& text) {
  if (text.isEmpty() || !IsAcceptable(text)) return false;
  // Case counts here, so "berlin" and "Berlin" are two entries. A text already present keeps its
  // place and is not moved to the top.
  if (findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return true;
  if (m_sorted)
    AddString(text);
  else
    insertItem(0, text);
  return true;
}

// Also keeps the section id, which the destructor uses when m_SaveHistory is set. For control id
// 1005 with three items and a count of 10, the keys run from "gcb 1005 0" to "gcb 1005 2".
void CEnumComboBox::SaveHistory(unsigned int sectionId, int count) {
  m_HistorySection = sectionId;
  const QString section = ToQt(platform::LoadStringById(sectionId)).left(64);
  if (section.isEmpty()) return;
  const int id = DialogId(this);
  platform::SettingsStore& settings = platform::SettingsStore::Instance();
  for (int i = 0; i < std::min(count, this->count()); ++i) {
    const std::string key = "gcb " + std::to_string(id) + " " + std::to_string(i);
    settings.SetString(section.toStdString(), key, itemText(i).toStdString());
  }
}

void CEnumComboBox::SetText(const QString& text) {
  setEditText(text);
  if (m_AutoAdd) Remember();
}

void CEnumComboBox::Remember() {
  const QString text = currentText();
  AddToHistory(text);
  // The next typed text is compared with this one, so it completes only if it differs and is at
  // least as long.
  m_LastText = text;
}

void CEnumComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  if (m_AutoAdd) Remember();
}

// ---------------------------------------------------------------- GComboCell

GComboCell::GComboCell(QWidget* parent) : QComboBox(parent) {}

void GComboCell::PlaceCover() {
  if (!m_Edit) return;
  // Over the field, clear of the drop-down button.
  const int inset = isEditable() ? 3 : 4;
  // Leaves 15 pixels for the button: a list of 120 by 24 gets a cover of 97 by 16 at (4, 4).
  QRect area = rect().adjusted(0, 0, -15, 0);
  m_Edit->setGeometry(area.adjusted(inset, inset, -inset, -inset));
}

void GComboCell::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  if (isEnabled()) {
    if (m_Edit) m_Edit->hide();
    return;
  }
  // Made once, at the first disabling, and reused afterwards; as a child it is deleted with the
  // combo box.
  if (!m_Edit) {
    m_Edit = new QLineEdit(this);
    m_Edit->hide();
    m_Edit->setReadOnly(true);
    m_Edit->setFont(font());
    SetDialogId(m_Edit, DialogId(this) % 1000);
    // The text keeps the normal colours although the combo box is disabled.
    QPalette colours = m_Edit->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText, QPalette::Window})
      colours.setColor(QPalette::Disabled, role, colours.color(QPalette::Active, role));
    colours.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    m_Edit->setPalette(colours);
    PlaceCover();
  }
  m_Edit->show();
  m_Edit->setFocusPolicy(Qt::TabFocus);
  // Only paintEvent fills m_Text, and only once a cover exists, so at the first disabling it is
  // still empty until the next paint.
  m_Edit->setText(m_Text);
}

void GComboCell::paintEvent(QPaintEvent* event) {
  if (m_Edit) {
    m_Text = currentText();
    // Setting the text only when it differs keeps painting from asking for further repaints.
    if (m_Edit->text() != m_Text) m_Edit->setText(m_Text);
  }
  QComboBox::paintEvent(event);
}

void GComboCell::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  PlaceCover();
}

// ---------------------------------------------------------------- GAutoComboBox

GAutoComboBox::GAutoComboBox(QWidget* parent) : QComboBox(parent) {
  // Has to come first, as it creates the line edit that the next two steps use.
  setEditable(true);
  PrepareEditable(*this);
  connect(lineEdit(), &QLineEdit::textEdited, this,
          [this] { CompleteTypedText(*this, m_previousText, m_caseSensitive); });
}
