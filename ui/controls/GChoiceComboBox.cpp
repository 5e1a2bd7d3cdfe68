/*
 * Fills a combo box together with a table of rows and answers lookups from the table, while
 * painting and the tooltip both go by the elided text of ShownText. Filling and selecting from
 * code run behind a QSignalBlocker, so the handler hears only of what the user activates. Lookups
 * test their index against m_Rows rather than the entries shown.
 */
#include "ui/controls/GChoiceComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include "ledgerbase/HEnum.h"

namespace {

// The text comes from cell 1; a row with fewer than two cells still gets an entry, a blank one,
// which keeps entries and rows aligned.
QString Shown(const HRow& row) { return row.size() > 1 ? QString::fromStdString(row[1]) : QString(); }

}  // namespace

GChoiceComboBox::GChoiceComboBox(QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Only the user's choice reaches the owner.
  connect(this, &QComboBox::activated, this, [this](int item) {
    // QComboBox emits activated on a user's choice even when the entry is the one already chosen,
    // so the handler can be called without a change.
    if (m_OnSelChange) m_OnSelChange(item);
  });
  connect(this, &QComboBox::currentIndexChanged, this, [this] { UpdateCutTip(); });
}

QString GChoiceComboBox::ShownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style decides how much of the box the edit field takes, so the width is asked of it rather
  // than computed from width().
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, field.width() - 2));
}

void GChoiceComboBox::UpdateCutTip() {
  // A text cut to the box's width is read whole in the tooltip.
  const bool cut = ShownText() != currentText();
  if (cut) {
    setToolTip(currentText());
    m_CutTip = true;
  } else if (m_CutTip) {
    // Only a tooltip set here for a cut text is removed; one given by the owner stays while no
    // text is cut.
    setToolTip(QString());
    m_CutTip = false;
  }
}

void GChoiceComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  UpdateCutTip();
}

void GChoiceComboBox::paintEvent(QPaintEvent*) {
  // As the combo box paints itself, with a text too wide for the field cut
  // with an ellipsis rather than clipped.
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0 && !placeholderText().isEmpty()) {
    // The label is drawn in the ButtonText role, so the placeholder colour is put there.
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = placeholderText();
  } else {
    option.currentText = ShownText();
  }
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void GChoiceComboBox::Fill(const HTable& rows) {
  const QSignalBlocker quiet(this);
  m_Rows = rows;
  QComboBox::clear();
  for (const HRow& row : m_Rows) addItem(Shown(row));
  SetDroppedWidth();
}

void GChoiceComboBox::FillWithAll(const HTable& rows, const std::string& enumName) {
  const QSignalBlocker quiet(this);
  m_Rows = HTable();
  QComboBox::clear();
  m_Rows.push_back(HRow{"-1", "All"});
  addItem(QStringLiteral("All"));
  const HEnum* enumeration = HEnum::GetEnum(enumName);
  for (const HRow& row : rows) {
    if (row.empty() || !enumeration) continue;
    const int value = enumeration->GetByFriendlyString(row[0]);
    // -1 is the key of the "All" row, so the row is skipped in the table and the list alike.
    if (value == -1) continue;
    m_Rows.push_back(HRow{std::to_string(value), row[0]});
    addItem(QString::fromStdString(row[0]));
  }
  SetDroppedWidth();
}

void GChoiceComboBox::SetDroppedWidth() {
  const QFontMetrics metrics(view() ? view()->font() : font());
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
  // With entries 40 and 75 pixels wide the result is 77.
  m_DroppedWidth = widest + 2;
  if (view()) view()->setMinimumWidth(m_DroppedWidth);
}

void GChoiceComboBox::GetItemValue(int index, std::string& out) const {
  if (index < 0 || index >= static_cast<int>(m_Rows.size())) return;
  const HRow& row = m_Rows[static_cast<std::size_t>(index)];
  if (!row.empty()) out = row[0];
}

bool GChoiceComboBox::GetRowAt(int row, HRow& out) const {
  // On failure out keeps its former content, and GetRow turns the false into -1.
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return false;
  out = m_Rows[static_cast<std::size_t>(row)];
  return true;
}

void GChoiceComboBox::SetRow(int item, const HRow& row) {
  if (item < 0 || item >= static_cast<int>(m_Rows.size())) return;
  m_Rows[static_cast<std::size_t>(item)] = row;
}

void GChoiceComboBox::AddRow(const HRow& row) {
  // Refused before either the table or the list is touched, so the two grow together.
  if (row.size() < 2) return;
  const QSignalBlocker quiet(this);
  m_Rows.push_back(row);
  addItem(Shown(row));
}

void GChoiceComboBox::SetCurSel(int item) {
  const QSignalBlocker quiet(this);
  // An index outside the entries deselects instead of being moved to the nearest entry.
  setCurrentIndex(item >= 0 && item < count() ? item : -1);
}

void GChoiceComboBox::GetSelection(std::vector<int>& out) const {
  out.clear();
  if (currentIndex() >= 0) out.push_back(currentIndex());
}
