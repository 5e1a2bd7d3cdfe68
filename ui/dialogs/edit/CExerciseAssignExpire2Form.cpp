/*
 * Presents a dialog whose state lives in a separate model object, and passes the user's clicks and
 * selections on to that model. Buttons and radio buttons go through Act, which runs one model
 * operation and then either closes the dialog or calls Refresh to show the model's state again.
 * While Refresh writes to the widgets it holds m_Refreshing true, so the selection changes it
 * causes are not taken for user input. A dismissal that arrives through reject cancels the model
 * first, unless the model has already ended.
 */
#include "ui/dialogs/edit/CExerciseAssignExpire2Form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/HTable.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"

namespace {
using Dlg = CExerciseAssignExpire2Dlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Columns from index firstRight on are right-aligned: with 4, the option list aligns Strike, Price
// and Open to the right. The widths are summed so that the minimum width holds every column. For
// the option list that is 535, plus 24 spare and the frame on both sides.
GCheckListCtrl* MakeList(QWidget* parent, int id, const std::vector<std::pair<const char*, int>>& columns,
                         size_t firstRight) {
  auto* list = new GCheckListCtrl(parent);
  SetDialogId(list, id);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->EnableSortOnHeaderClick(false);
  int width = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    list->InsertColumn(static_cast<int>(i), QString::fromLatin1(columns[i].first),
                       i >= firstRight ? Qt::AlignRight : Qt::AlignLeft, columns[i].second, kSortText);
    width += columns[i].second;
  }
  list->setMinimumWidth(width + 2 * list->frameWidth() + 24);
  return list;
}

// The stage label: bold black text on its colour.
QLabel* StageLabel(QWidget* parent, int id, const QColor& background) {
  auto* label = new QLabel(parent);
  SetDialogId(label, id);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  // A label does not paint its Window colour unless auto-fill is on; without this the stage colour
  // would not show.
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  label->setMinimumWidth(60);
  return label;
}

// Reloads the list only when rows differ from shown, the copy of what was last loaded, so each
// list needs a shown vector of its own. The selection is then brought in line with the model on
// each call, reloaded or not. If no item matches selected, the empty selection clears the list's
// own.
void SyncRows(GCheckListCtrl* list, const std::vector<std::vector<std::string>>& rows,
              std::vector<std::vector<std::string>>& shown, int selected) {
  if (rows != shown) {
    shown = rows;
    HTable table;
    for (const auto& row : rows) table.push_back(row);
    list->SetRows(&table);
  }
  QItemSelection selection;
  // An item is a position in the list, while the model counts in table rows; GetRowIndex
  // translates. The range runs from the first to the last column, because whole rows are selected.
  for (int item = 0; item < list->GetRowCount(); ++item)
    if (list->GetRowIndex(item) == selected)
      selection.select(list->model()->index(item, 0), list->model()->index(item, list->model()->columnCount() - 1));
  if (list->selectionModel()->selection() != selection)
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Gives the table row of the lowest selected item, or -1 when nothing is selected. The model is
// handed this -1 as it stands.
int SelectedRowOf(GCheckListCtrl* list) {
  std::set<int> items;
  list->GetSelectedItems(items);
  return items.empty() ? -1 : list->GetRowIndex(*items.begin());
}
}  // namespace

// The model is held by reference and must outlive the form. Only the eligible list reports its
// selection; a click in the option list is not passed on, and the next Refresh puts the model's
// selected row back.
CExerciseAssignExpire2Form::CExerciseAssignExpire2Form(CExerciseAssignExpire2Dlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  auto* top = new QVBoxLayout(this);
  m_Naked = new QRadioButton(this);
  m_Covered = new QRadioButton(this);
  SetDialogId(m_Naked, Dlg::kNakedRadio);
  SetDialogId(m_Covered, Dlg::kCoveredRadio);
  top->addWidget(m_Naked);
  top->addWidget(m_Covered);
  top->addWidget(new QLabel(tr("Option Transaction (Parent): "), this));
  m_Option = MakeList(this, Dlg::kOptionList,
                      {{"Trans. ID.", 65}, {"Date", 70}, {"Transaction", 100}, {"Symbol", 65}, {"Strike", 80},
                       {"Price", 75}, {"Open", 80}},
                      4);
  m_Option->setMaximumHeight(70);
  top->addWidget(m_Option);
  m_Group = new QGroupBox(this);
  SetDialogId(m_Group, Dlg::kEligibleGroup);
  auto* groupLayout = new QVBoxLayout(m_Group);
  m_Filter = new QLabel(m_Group);
  SetDialogId(m_Filter, Dlg::kFilterText);
  groupLayout->addWidget(m_Filter);
  m_Eligible = MakeList(m_Group, Dlg::kEligibleList,
                        {{"Trans. ID.", 65}, {"Date", 75}, {"Transaction", 110}, {"Symbol", 80}, {"Price", 90},
                         {"Shares Available", 115}},
                        4);
  m_Eligible->setMinimumHeight(120);
  groupLayout->addWidget(m_Eligible, 1);
  top->addWidget(m_Group, 1);

  auto* counts = new QHBoxLayout;
  m_Buy = StageLabel(this, Dlg::kBuyLabel, QColor(255, 0, 0));
  m_Sale = StageLabel(this, Dlg::kSaleLabel, QColor(0, 255, 0));
  counts->addWidget(m_Buy);
  counts->addWidget(m_Sale);
  auto* texts = new QVBoxLayout;
  m_EventLabel = new QLabel(this);
  m_Selected = new QLabel(this);
  m_Needed = new QLabel(this);
  SetDialogId(m_EventLabel, Dlg::kEventLabel);
  SetDialogId(m_Selected, Dlg::kSelectedLabel);
  SetDialogId(m_Needed, Dlg::kNeededLabel);
  for (QLabel* label : {m_EventLabel, m_Selected, m_Needed}) texts->addWidget(label);
  counts->addLayout(texts, 1);
  top->addLayout(counts);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_Ok = new QPushButton(tr("&OK"), this);
  SetDialogId(m_Ok, Dlg::kOkButton);
  m_Ok->setDefault(true);
  auto* close = new QPushButton(tr("C&lose"), this);
  SetDialogId(close, Dlg::kCloseButton);
  buttons->addWidget(m_Ok);
  buttons->addWidget(close);
  top->addLayout(buttons);

  connect(m_Ok, &QPushButton::clicked, this, [this] { Act(&Dlg::OnOK); });
  connect(close, &QPushButton::clicked, this, [this] { Act(&Dlg::OnClose); });
  // The clicked signal comes from the user's action and not from setChecked, so these two handlers
  // need no m_Refreshing check.
  connect(m_Naked, &QRadioButton::clicked, this, [this] { Act(&Dlg::OnNaked); });
  connect(m_Covered, &QRadioButton::clicked, this, [this] { Act(&Dlg::OnCovered); });
  connect(m_Eligible->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Without this check the selection set by Refresh would come back to the model as a user's
    // choice and start another Refresh inside the first.
    if (m_Refreshing) return;
    m.OnEligibleRowChanged(SelectedRowOf(m_Eligible));
    Refresh();
  });
  Refresh();
}

void CExerciseAssignExpire2Form::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// OnWindowShown runs once, however often the form is hidden and shown again. The zero timer puts
// it off until control is back in the event loop, after this show event is done. Naming this as
// the context drops the call if the form is destroyed before then.
void CExerciseAssignExpire2Form::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  if (m_Shown) return;
  m_Shown = true;
  QTimer::singleShot(0, this, [this] {
    m.OnWindowShown();
    Refresh();
  });
}

// Act closes through done, which does not pass here, so an operation that ends the model is not
// followed by OnCancel.
void CExerciseAssignExpire2Form::reject() {
  if (!m.HasEnded()) m.OnCancel();
  QDialog::reject();
}

// Once the model has ended, the dialog closes without a Refresh; the result is Accepted only when
// the model's end result is kIdOk. Otherwise the operation may have changed any part of the state,
// so the whole form is shown again.
void CExerciseAssignExpire2Form::Act(void (CExerciseAssignExpire2Dlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
  activateWindow();
}

void CExerciseAssignExpire2Form::Refresh() {
  m_Refreshing = true;
  setWindowTitle(Q(m.Caption()));
  m_Naked->setText(Q(m.Text(Dlg::kNakedRadio)));
  m_Covered->setText(Q(m.Text(Dlg::kCoveredRadio)));
  // The two buttons share a parent and exclude each other, and Qt ignores an attempt to uncheck
  // the checked one of such a pair. Switching from Naked to Covered therefore happens in the
  // second call, whose check clears the first button.
  m_Naked->setChecked(m.IsNaked());
  m_Covered->setChecked(!m.IsNaked());
  m_Group->setTitle(Q(m.Text(Dlg::kEligibleGroup)));
  m_Filter->setText(Q(m.Text(Dlg::kFilterText)).replace(QLatin1Char('\t'), QStringLiteral("    ")));
  SyncRows(m_Option, m.OptionRows(), m_ShownOption, m.SelectedOptionRow());
  SyncRows(m_Eligible, m.EligibleRows(), m_ShownEligible, m.SelectedEligibleRow());
  m_Option->setEnabled(m.IsEnabled(Dlg::kOptionList));
  m_Eligible->setEnabled(m.IsEnabled(Dlg::kEligibleList));
  m_Buy->setText(Q(m.Text(Dlg::kBuyLabel)));
  m_Sale->setText(Q(m.Text(Dlg::kSaleLabel)));
  // The two stage labels are shown in turn: the sale stage hides Buy and shows Sale, and the other
  // stage does the reverse.
  m_Buy->setVisible(!m.IsSaleStage());
  m_Sale->setVisible(m.IsSaleStage());
  m_EventLabel->setText(Q(m.Text(Dlg::kEventLabel)));
  m_Selected->setText(Q(m.Text(Dlg::kSelectedLabel)));
  m_Needed->setText(Q(m.Text(Dlg::kNeededLabel)));
  m_Ok->setEnabled(m.IsEnabled(Dlg::kOkButton));
  m_Refreshing = false;
}
