#include "ui/dialogs/maintenance/CTotalInput1099Form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/HTable.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CTotalInput1099Dlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CTotalInput1099Form::CTotalInput1099Form(CTotalInput1099Dlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  const int unit = fontMetrics().averageCharWidth();

  auto* include = new QGroupBox(Q(m.GroupBoxText()), this);
  SetDialogId(include, Dlg::kGroupBox);
  auto* includeLayout = new QVBoxLayout(include);
  auto* sentence = new QLabel(
      tr("If an amount is for more than one Security Type, select check boxes to activate ") + Q(m.SentenceEndText()),
      include);
  SetDialogId(sentence, Dlg::kSentenceLabel);
  sentence->setWordWrap(true);
  includeLayout->addWidget(sentence);
  m_Checks = new GCheckListCtrl(include);
  SetDialogId(m_Checks, Dlg::kCheckList);
  m_Checks->InsertColumn(0, Q(m.CheckHeading()), Qt::AlignCenter, unit * 28, kSortText);
  m_Checks->InsertColumn(1, tr("Security Type"), Qt::AlignLeft, unit * 26, kSortText);
  m_Checks->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Checks->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Checks->EnableSortOnHeaderClick(false);
  m_Checks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_Checks->viewport()->installEventFilter(this);
  sentence->setBuddy(m_Checks);
  includeLayout->addWidget(m_Checks);
  top->addWidget(include, 1);

  auto* amounts = new QGroupBox(tr("Enter the amounts: "), this);
  auto* amountsLayout = new QVBoxLayout(amounts);
  m_Amounts = new GEditListCtrl(amounts);
  SetDialogId(m_Amounts, Dlg::kAmountList);
  m_Amounts->InsertColumn(0, tr("Security Type"), Qt::AlignLeft, unit * 30);
  m_Amounts->InsertColumn(1, tr("Enter the Totals"), Qt::AlignRight, unit * 30);
  m_Amounts->setShowGrid(true);
  // A total takes every key; what is no amount, or is below zero, is refused
  // by name when the cell is left.
  m_Amounts->SetNumberColumn(1, "Total", false);
  m_Amounts->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Amounts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_Amounts->viewport()->installEventFilter(this);
  amountsLayout->addWidget(m_Amounts);
  auto* totalRow = new QHBoxLayout;
  auto* totalLabel = new QLabel(Q(m.TotalLabelText()), amounts);
  SetDialogId(totalLabel, Dlg::kTotalLabel);
  m_Total = new QLabel(tr("$0.00"), amounts);
  SetDialogId(m_Total, Dlg::kTotalStatic);
  m_Total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totalRow->addWidget(totalLabel);
  totalRow->addStretch(1);
  totalRow->addWidget(m_Total);
  amountsLayout->addLayout(totalRow);
  top->addWidget(amounts, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_Update = new QPushButton(tr("&Update"), this);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_Update->setDefault(true);
  auto* close = new QPushButton(tr("Close"), this);
  SetDialogId(close, Dlg::kCloseButton);
  close->setAutoDefault(false);
  buttons->addWidget(m_Update);
  buttons->addWidget(close);
  top->addLayout(buttons);
  setTabOrder(m_Checks, m_Amounts);
  setTabOrder(m_Amounts, m_Update);
  setTabOrder(m_Update, close);

  // A tick takes effect at once: the amounts list shows the groups it leaves
  // before anything more is typed. The check list is filled again only once
  // its own handler has returned, since the refill replaces its rows.
  m_Checks->SetCellCheckToggledHandler([this](int item, int column, int state, int, QPoint) {
    if (column != 0) return;
    TakeOpenAmount();
    m.OnCheck(m_Checks->GetRowIndex(item), state == 2);
    FillAmounts();
    QMetaObject::invokeMethod(this, [this] { FillChecks(); }, Qt::QueuedConnection);
  });
  m_Checks->SetHeaderClickedHandler([this](int column) {
    if (column != 0) return;
    TakeOpenAmount();
    m.OnHeaderCheck(m_Checks->GetColumnImage(0) == 2);
    FillAmounts();
    QMetaObject::invokeMethod(this, [this] { FillChecks(); }, Qt::QueuedConnection);
  });
  // An amount belongs to its group's row wherever the row stands now.
  m_Amounts->SetKeyColumn(0);
  m_Amounts->SetEditEndedHandler([this](int row, int, const std::optional<std::string>& text) {
    if (!text) return;
    const std::string type = m_Amounts->CellText(row, 0);
    m.SetAmountTextOf(type, *text);
    // The amount shows as the list shows amounts, at once.
    for (const Dlg::AmountRow& shown : m.AmountRows())
      if (shown.text == type) m_Amounts->SetCellText(row, 1, shown.amount);
    m_Total->setText(Q(m.TotalText()));
  });
  connect(m_Update, &QPushButton::clicked, this, [this] {
    // An amount still in its editor (Update by its key) is taken first; one
    // the cell refuses keeps the editor open and stores nothing.
    if (m_Amounts->ActiveEditor()) {
      m_Amounts->setFocus(Qt::OtherFocusReason);
      if (m_Amounts->ActiveEditor()) return;
    }
    m.OnUpdate();
    Fill();
  });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });

  // Room for every group in both lists at the first size; on a screen 420
  // pixels high the lists scroll rather than run under the total.
  const int line = fontMetrics().height() + 8;
  m_Checks->setMinimumHeight(line * 3);
  m_Amounts->setMinimumHeight(line * 4);
  resize(unit * 72, line * 24);
  Fill();
  m_Checks->setFocus();
}

void CTotalInput1099Form::TakeOpenAmount() {
  // An amount still in its editor when a box is ticked (the check list may
  // be clicked without taking the focus) is taken first, into its group.
  auto* editor = qobject_cast<QLineEdit*>(m_Amounts->ActiveEditor());
  if (!editor) return;
  const QModelIndex at = m_Amounts->indexAt(editor->geometry().center());
  if (at.isValid()) m.SetAmountTextOf(m_Amounts->CellText(at.row(), 0), editor->text().toStdString());
}

void CTotalInput1099Form::InitToolTips() {
  for (int id : {Dlg::kCheckList, Dlg::kAmountList, Dlg::kUpdateButton, Dlg::kCloseButton})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

void CTotalInput1099Form::Fill() {
  FillChecks();
  FillAmounts();
}

void CTotalInput1099Form::FillChecks() {
  HTable checks;
  for (const Dlg::CheckRow& row : m.CheckRows()) checks.push_back({std::string(), row.text});
  m_Checks->SetRows(&checks);
  m_Checks->SetColumnCheck(0, 1, true);
  bool all = !m.CheckRows().empty();
  for (size_t i = 0; i < m.CheckRows().size(); ++i) {
    if (m.CheckRows()[i].ticked)
      m_Checks->SetCheck(static_cast<int>(i), 0, 2);
    else
      all = false;
  }
  m_Checks->Header()->SetItemImage(0, all ? 2 : 1);
  // Headings and values whole (the check heading, the security types); the
  // check heading also carries the box that ticks every group.
  // (The header keeps 30 pixels for the box and a quarter of its height at
  // either side of the title.)
  const QHeaderView* header = m_Checks->horizontalHeader();
  const QFontMetrics heading(header->font());
  const int height = std::max(header->height(), header->sizeHint().height());
  m_CheckHeadingWidth = heading.horizontalAdvance(Q(m.CheckHeading())) + 30 + height / 2 + 8;
  FitColumns(*m_Checks, m_CheckHeadingWidth);
}

int CTotalInput1099Form::AmountNamesWidth() const {
  // The names column keeps room for the several-types row, the widest name,
  // whether it is listed or not: a tick does not move the amounts.
  const QStyle* style = m_Amounts->style();
  const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_Amounts) + 1) + 2;
  return margin + QFontMetrics(m_Amounts->font()).horizontalAdvance(Q(m.SeveralTypesText()));
}

void CTotalInput1099Form::FitColumns(QTableView& list, int firstWidth) {
  // Every column whole and the names in view: the columns as wide as their
  // headings and values (the first one at least the width given), the last
  // one taking the rest of the list's width, and the list never narrower
  // than its columns whole, so that it has nothing to scroll sideways to,
  // whatever a tick adds to it.
  const int columns = list.model() ? list.model()->columnCount() : 0;
  if (columns == 0) return;
  list.setWordWrap(false);
  int others = 0, lastWhole = 0;
  for (int c = 0; c < columns; ++c) {
    int width = columnfit::WholeWidth(list, c);
    if (c == 0) width = std::max(width, firstWidth);
    if (c == columns - 1) {
      lastWhole = width;
    } else {
      list.setColumnWidth(c, width);
      others += width;
    }
  }
  list.setColumnWidth(columns - 1, std::max(lastWhole, list.viewport()->width() - others));
  const int needed = others + lastWhole + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
  if (list.minimumWidth() < needed) list.setMinimumWidth(needed);
  list.horizontalScrollBar()->setValue(0);
}

void CTotalInput1099Form::FillAmounts() {
  m_Amounts->setRowCount(0);
  for (const Dlg::AmountRow& row : m.AmountRows()) m_Amounts->AddRow({row.text, row.amount});
  m_Amounts->RowsRefilled();
  FitColumns(*m_Amounts, AmountNamesWidth());
  m_Total->setText(Q(m.TotalText()));
}

void CTotalInput1099Form::reject() {
  if (!m.HasEnded()) m.OnClose();
  done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CTotalInput1099Form::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  if (!m_Filtering) {
    qApp->installEventFilter(this);
    m_Filtering = true;
  }
}

void CTotalInput1099Form::hideEvent(QHideEvent* event) {
  if (m_Filtering) {
    qApp->removeEventFilter(this);
    m_Filtering = false;
  }
  GDialog::hideEvent(event);
}

bool CTotalInput1099Form::eventFilter(QObject* watched, QEvent* event) {
  // A list whose width changed (the dialog resized, its vertical scroll bar
  // come or gone) fits its columns to it again.
  if (event->type() == QEvent::Resize) {
    if (m_Checks && watched == m_Checks->viewport()) FitColumns(*m_Checks, m_CheckHeadingWidth);
    if (m_Amounts && watched == m_Amounts->viewport()) FitColumns(*m_Amounts, AmountNamesWidth());
  }
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (widget == this || isAncestorOf(widget))) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      const bool modified = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
      const int code = text.size() == 1 ? text.at(0).unicode() : 0;
      // The total being typed into the list judges its whole text instead.
      if (dynamic_cast<GInPlaceEdit*>(widget)) return GDialog::eventFilter(watched, event);
      // A blank still presses the focused button and ticks the focused box.
      if (!modified && code > 32 && !Dlg::IsCharAllowed(code)) return true;
    }
  }
  return GDialog::eventFilter(watched, event);
}

namespace qmui {
void RegisterTotalInput1099Form() {
  RegisterPageForm(typeid(CTotalInput1099Dlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CTotalInput1099Form(static_cast<CTotalInput1099Dlg&>(model), parent));
  });
}
}  // namespace qmui
