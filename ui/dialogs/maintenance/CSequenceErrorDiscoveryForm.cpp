/*
 * Lists the sequence errors held by a CSequenceErrorDiscoveryDlg model, lets the user tick rows to
 * change and previews the correction for the selected row. Ticks travel both ways: TakeChecks
 * copies them from the list to the model, and Refresh writes the model's state back. The list can
 * be sorted, so positions in it are turned into the model's row numbers with GetRowIndex before
 * the model is asked anything. Find, Update and Close run through Act, which either closes the
 * window with the model's result or calls Refresh. m_Refreshing keeps selection changes made
 * during Refresh from reaching the model.
 */
#include "ui/dialogs/maintenance/CSequenceErrorDiscoveryForm.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <set>

#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CSequenceErrorDiscoveryDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

Qt::Alignment AlignmentOf(const Dlg::Column& column) {
  return (column.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// A column width in the font's units (the given pixels are for an average
// character width of 6), and at least its heading's; a hidden column stays
// hidden.
int Scaled(const QHeaderView* header, const Dlg::Column& column, int extra) {
  // Zero marks a hidden column, so it must not be raised to the heading's width.
  if (column.width == 0) return 0;
  const int title = QFontMetrics(header->font()).horizontalAdvance(Q(column.title)) + 20 + extra;
  // A given width of 60 becomes 70 when the average character is 7 pixels wide. A heading of 55
  // pixels needs 75 with its margin, so 75 wins. Multiplying before the division keeps the
  // fraction from being lost early.
  return std::max(column.width * header->fontMetrics().averageCharWidth() / 6, title);
}
}  // namespace

CSequenceErrorDiscoveryForm::CSequenceErrorDiscoveryForm(CSequenceErrorDiscoveryDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(Q(Dlg::kGroupText), this);
  auto* inner = new QVBoxLayout(group);
  auto* instruction = new QLabel(Q(Dlg::kInstructionText), group);
  instruction->setWordWrap(true);
  inner->addWidget(instruction);

  m_Errors = new GCheckListCtrl(group);
  SetDialogId(m_Errors, Dlg::kErrorList);
  m_Errors->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Errors->setSelectionMode(QAbstractItemView::SingleSelection);
  const std::vector<Dlg::Column>& columns = Dlg::ErrorColumns();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    // The check column gets 22 pixels more, as its heading also holds a box.
    m_Errors->InsertColumn(c, Q(columns[c].title), AlignmentOf(columns[c]),
                           Scaled(m_Errors->Header(), columns[c], c == Dlg::kChangeColumn ? 22 : 0),
                           columns[c].sortKind);
    // A hidden column is still inserted, so column numbers stay the same as in the model's rows.
    if (columns[c].width == 0) m_Errors->setColumnHidden(c, true);
  }
  // In this list 1 stands for an empty box and 2 for a ticked one, in the heading as in the cells.
  m_Errors->Header()->SetItemImage(Dlg::kChangeColumn, 1);
  m_Errors->setMinimumHeight(160);
  inner->addWidget(m_Errors, 3);

  auto* previewLabel = new QLabel(Q(Dlg::kPreviewText), group);
  inner->addWidget(previewLabel);
  m_Preview = new GXListCtrl(group);
  SetDialogId(m_Preview, Dlg::kPreviewList);
  previewLabel->setBuddy(m_Preview);
  const std::vector<Dlg::Column>& preview = Dlg::PreviewColumns();
  for (int c = 0; c < static_cast<int>(preview.size()); ++c)
    m_Preview->InsertColumn(c, Q(preview[c].title), AlignmentOf(preview[c]), Scaled(m_Preview->Header(), preview[c], 0),
                            c);
  m_Preview->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Room for the heading and three rows, plus 6 pixels; the spare height of the window goes to the
  // error list.
  m_Preview->setFixedHeight(m_Preview->horizontalHeader()->sizeHint().height() +
                            3 * m_Preview->verticalHeader()->defaultSectionSize() + 6);
  inner->addWidget(m_Preview);
  top->addWidget(group, 1);

  auto* buttons = new QHBoxLayout;
  m_Find = new QPushButton(tr("&Find"), this);
  SetDialogId(m_Find, Dlg::kFindButton);
  m_Update = new QPushButton(tr("&Update"), this);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_Close = new QPushButton(tr("&Close"), this);
  SetDialogId(m_Close, Dlg::kCloseButton);
  // An auto-default button becomes the default when it gets the focus. With that off, Enter keeps
  // going to Find even while another button has the focus.
  for (QPushButton* button : {m_Find, m_Update, m_Close}) button->setAutoDefault(false);
  m_Find->setDefault(true);
  buttons->addWidget(m_Find);
  buttons->addWidget(m_Update);
  buttons->addStretch(1);
  buttons->addWidget(m_Close);
  top->addLayout(buttons);

  setTabOrder(m_Errors, m_Preview);
  setTabOrder(m_Preview, m_Find);
  setTabOrder(m_Find, m_Update);
  setTabOrder(m_Update, m_Close);

  m_Errors->SetCellCheckToggledHandler([this](int, int, int, int, QPoint) { TakeChecks(); });
  // A heading click can change the whole column, so the boxes are read again from the first row to
  // the last.
  m_Errors->SetHeaderClickedHandler([this](int) { TakeChecks(); });
  connect(m_Errors->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (m_Refreshing) return;
            // Without a current row the model gets -1, and the preview is then drawn from whatever
            // it holds for no selection.
            m.OnSelectRow(current.isValid() ? m_Errors->GetRowIndex(current.row()) : -1);
            ShowPreview();
          });
  // The search shows its own progress window (the account choice comes
  // first).
  connect(m_Find, &QPushButton::clicked, this, [this] { Act(&Dlg::OnFind); });
  connect(m_Update, &QPushButton::clicked, this, [this] {
    // The model must have the boxes as shown before it updates, since Act ends with a Refresh that
    // overwrites them from the model.
    TakeChecks();
    Act(&Dlg::OnUpdate);
  });
  connect(m_Close, &QPushButton::clicked, this, [this] { Act(&Dlg::OnClose); });

  int width = 0;
  for (int c = 0; c < m_Errors->GetColumnCount(); ++c)
    if (!m_Errors->isColumnHidden(c)) width += m_Errors->columnWidth(c);
  resize(std::max(width + 60, 600), 520);
  Refresh();
  m_Errors->setFocus();
}

void CSequenceErrorDiscoveryForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
}

void CSequenceErrorDiscoveryForm::Act(void (CSequenceErrorDiscoveryDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

void CSequenceErrorDiscoveryForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  // The model's result decides even here, so closing with Escape can still give Accepted if the
  // model ended with kIdOk. QDialog::reject would lose that.
  done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CSequenceErrorDiscoveryForm::TakeChecks() {
  // Here item is the place in the sorted list, and GetRowIndex gives the model's row. Passing item
  // itself would tick the wrong errors after a sort.
  for (int item = 0; item < m_Errors->GetRowCount(); ++item)
    m.SetChecked(m_Errors->GetRowIndex(item), m_Errors->GetCheck(item, Dlg::kChangeColumn) == 2);
}

void CSequenceErrorDiscoveryForm::FitColumns(QTableView* list, std::vector<int>& widths) {
  // Wide enough for the texts listed, never narrower than set up; the check
  // column and a hidden one keep their widths.
  const int pad = 4 * fontMetrics().horizontalAdvance(QLatin1Char(' '));
  for (int c = 0; c < list->model()->columnCount(); ++c) {
    // The set-up width is noted the first time a column is met, before it is fitted to its
    // contents; later calls find it there and leave it.
    if (static_cast<int>(widths.size()) <= c) widths.resize(c + 1, list->columnWidth(c));
    if (list->isColumnHidden(c) || (list == m_Errors && c == Dlg::kChangeColumn)) continue;
    list->resizeColumnToContents(c);
    // With 80 set up, a pad of 12 and texts 95 wide, the column becomes 107. If a later list needs
    // only 40, 52 is too little and it returns to 80.
    list->setColumnWidth(c, std::max(widths[c], list->columnWidth(c) + pad));
  }
}

void CSequenceErrorDiscoveryForm::Refresh() {
  m_Refreshing = true;
  // This copy serves to notice a change by comparing contents. The list itself is handed the
  // address of the model's own rows.
  const std::vector<std::vector<std::string>> rows(m.Rows().begin(), m.Rows().end());
  if (rows != m_ShownRows) {
    m_ShownRows = rows;
    m_Errors->SetRows(&m.Rows());
    m_Errors->SetColumnCheck(Dlg::kChangeColumn, 1, true);
    FitColumns(m_Errors, m_ErrorWidths);
  }
  // An empty list starts as false, so the heading box is not shown ticked when there are no rows.
  bool all = m_Errors->GetRowCount() > 0;
  for (int item = 0; item < m_Errors->GetRowCount(); ++item) {
    const bool checked = m.IsChecked(m_Errors->GetRowIndex(item));
    m_Errors->SetCheck(item, Dlg::kChangeColumn, checked ? 2 : 1);
    all = all && checked;
  }
  m_Errors->Header()->SetItemImage(Dlg::kChangeColumn, all ? 2 : 1);
  // The model has no selected row, so a highlight left in the list would not match the preview.
  if (m.SelectedRow() < 0 && m_Errors->selectionModel()->hasSelection()) m_Errors->clearSelection();
  m_Update->setEnabled(m.IsUpdateEnabled());
  ShowPreview();
  m_Refreshing = false;
}

void CSequenceErrorDiscoveryForm::ShowPreview() {
  // The preview is built anew each time, and a model with no preview simply leaves it empty.
  m_Preview->DeleteAllItems();
  const HTable& preview = m.Preview();
  for (int row = 0; row < static_cast<int>(preview.size()); ++row) {
    const HRow& cells = preview[row];
    m_Preview->InsertItem(row, std::string());
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) m_Preview->SetItemText(row, c, cells[c]);
  }
  // With no rows there is nothing to fit, and the columns keep the widths they had.
  if (!preview.empty()) FitColumns(m_Preview, m_PreviewWidths);
}

namespace qmui {
void RegisterSequenceErrorDiscoveryForm() {
  // The static_cast relies on the model being of the type named here.
  RegisterPageForm(typeid(CSequenceErrorDiscoveryDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(
        new CSequenceErrorDiscoveryForm(static_cast<CSequenceErrorDiscoveryDlg&>(model), parent));
  });
}
}  // namespace qmui
