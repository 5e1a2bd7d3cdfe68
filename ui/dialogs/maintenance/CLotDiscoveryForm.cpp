/*
 * Puts the lot discovery model on screen and feeds the user's clicks and ticks back to it. A click
 * on a button made by AddButton runs one model handler, then either closes the dialog, if the
 * model has ended, or rebuilds both lists through Refresh. A tick takes a shorter path: the model
 * is told and RefreshState updates buttons and texts, while the lists stay as they are. The
 * m_filling flag keeps Refresh's own changes from being taken for ticks. Controls are found again
 * by dialog ID, so each needs its ID before RefreshState first runs.
 */
#include "ui/dialogs/maintenance/CLotDiscoveryForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "screens/maintenance/CLotDiscoveryDlg.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/ListFocusMark.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CLotDiscoveryDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Column titles and widths (in average characters) of the two lists.
struct Column {
  const char* title;
  int width;
};
// The order is the cell order of the model's rows, since Refresh puts cell c into column c. The
// constructor passes the counts 11 and 9 by hand, so a column added here must be counted there
// too.
const Column kFillColumns[] = {{"dummy", 0},     {"Fill", 8},       {"ID", 6},         {"Symbol", 11},
                               {"Date", 11},     {"Action", 14},    {"Quantity", 10},  {"Price", 10},
                               {"Commission", 13}, {"Fee", 10},     {"Amount", 11}};
const Column kPreviewColumns[] = {{"ID", 6},     {"Symbol", 11},   {"Date", 11},  {"Action", 14}, {"Quantity", 10},
                                  {"Price", 10}, {"Commission", 13}, {"Fee", 10}, {"Amount", 18}};

// Builds one list on an item model that the caller owns; columns must hold at least count entries.
// The widths come after setModel, because the header has no sections to size before that. With a
// unit of 7 pixels, a width of 11 gives 77 pixels.
QTableView* MakeList(QWidget* parent, QStandardItemModel* items, const Column* columns, int count, int unit) {
  auto* view = new QTableView(parent);
  // Tab leaves the list; the arrows walk its cells.
  view->setTabKeyNavigation(false);
  for (int c = 0; c < count; ++c) items->setHorizontalHeaderItem(c, new QStandardItem(columns[c].title));
  view->setModel(items);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  for (int c = 0; c < count; ++c) view->setColumnWidth(c, columns[c].width * unit);
  view->horizontalHeader()->setStretchLastSection(true);
  // Empty or with nothing chosen, the list still shows that it has the keyboard.
  ShowListFocus(*view);
  return view;
}

QStandardItem* Cell(const std::string& text) {
  auto* item = new QStandardItem(Q(text));
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}
}  // namespace

CLotDiscoveryForm::CLotDiscoveryForm(CLotDiscoveryDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  const int unit = fontMetrics().averageCharWidth();
  auto* top = new QVBoxLayout(this);
  auto* findText = new QLabel(Q(Dlg::kFindText), this);
  findText->setWordWrap(true);
  top->addWidget(findText);

  m_FillItems = new QStandardItemModel(0, 11, this);
  m_Fills = MakeList(this, m_FillItems, kFillColumns, 11, unit);
  SetDialogId(m_Fills, Dlg::kFills);
  // The hidden column stays in the item model, so column numbers still equal the cell numbers of a
  // row.
  m_Fills->setColumnHidden(0, true);
  top->addWidget(m_Fills, 3);

  auto* navigation = new QHBoxLayout();
  AddButton("<<", Dlg::kFirst, &Dlg::OnFirst);
  AddButton("<", Dlg::kPrevious, &Dlg::OnPrevious);
  m_Page = new QLabel(this);
  SetDialogId(m_Page, Dlg::kPage);
  m_Page->setAlignment(Qt::AlignCenter);
  m_Page->setMinimumWidth(unit * 10);
  AddButton(">", Dlg::kNext, &Dlg::OnNext);
  AddButton(">>", Dlg::kLast, &Dlg::OnLast);
  // AddButton only makes the buttons children of the form. They get their places here, two on each
  // side of the page text.
  for (int id : {Dlg::kFirst, Dlg::kPrevious}) navigation->addWidget(FindDialogControl(this, id));
  navigation->addWidget(m_Page);
  for (int id : {Dlg::kNext, Dlg::kLast}) navigation->addWidget(FindDialogControl(this, id));
  navigation->addSpacing(unit * 2);
  navigation->addWidget(AddButton("Select All Lots", Dlg::kSelectAll, &Dlg::OnSelectAll));
  m_HintAll = new QLabel(this);
  SetDialogId(m_HintAll, Dlg::kHintAll);
  navigation->addWidget(m_HintAll, 1);
  top->addLayout(navigation);
  m_HintCurrent = new QLabel(this);
  SetDialogId(m_HintCurrent, Dlg::kHintCurrent);
  top->addWidget(m_HintCurrent);

  auto* viewRow = new QHBoxLayout();
  auto* viewText = new QLabel(Q(Dlg::kViewText), this);
  viewText->setWordWrap(true);
  viewRow->addWidget(viewText, 1);
  viewRow->addWidget(AddButton("View Result", Dlg::kViewResult, &Dlg::OnViewResult));
  top->addLayout(viewRow);

  m_PreviewItems = new QStandardItemModel(0, 9, this);
  m_Preview = MakeList(this, m_PreviewItems, kPreviewColumns, 9, unit);
  SetDialogId(m_Preview, Dlg::kPreview);
  // At most three header heights, for example 72 pixels for a header of 24, so that the fills list
  // gets the spare height.
  m_Preview->setMaximumHeight(m_Preview->horizontalHeader()->sizeHint().height() * 3);
  top->addWidget(m_Preview, 1);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(AddButton("&Find", Dlg::kFind, &Dlg::OnFind), QDialogButtonBox::ActionRole);
  buttons->addButton(AddButton("Update &Current", Dlg::kUpdateCurrent, &Dlg::OnUpdateCurrent),
                     QDialogButtonBox::ActionRole);
  buttons->addButton(AddButton("&Update All", Dlg::kUpdateAll, &Dlg::OnUpdateAll), QDialogButtonBox::ActionRole);
  buttons->addButton(AddButton("&Close", Dlg::kClose, &Dlg::OnClose), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);

  // The signal comes for any change to an item, so changes during a refill and in columns other
  // than the tick's are dropped. The row number goes to the model as it stands, so the list must
  // keep the order of FillRows.
  connect(m_FillItems, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    if (m_filling || item->column() != 1) return;
    // The list shows the tick already; only the buttons and texts follow.
    m.OnTick(item->row(), item->checkState() == Qt::Checked);
    RefreshState();
  });
  resize(unit * 130, unit * 70);
  Refresh();
  FindDialogControl(this, Dlg::kFind)->setFocus();
}

// The handler is a member of the model and is called on m at each click. Auto-default is off so
// that Enter pressed in a list does not click a button.
QPushButton* CLotDiscoveryForm::AddButton(const QString& text, int id, void (CLotDiscoveryDlg::*handler)()) {
  auto* button = new QPushButton(text, this);
  SetDialogId(button, id);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this, handler] {
    (m.*handler)();
    // The handler may have ended the model. The dialog then closes with the model's result and is
    // not filled again.
    if (m.HasEnded()) {
      done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
      return;
    }
    Refresh();
  });
  return button;
}

// Escape and the window's close box arrive here, not at the Close button, so the model is told
// here as well. The result comes from the model, so closing this way can still count as accepted.
void CLotDiscoveryForm::reject() {
  m.OnClose();
  done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

// Throws away both lists and builds them anew from the model, so earlier items and the earlier
// selection are gone afterwards.
void CLotDiscoveryForm::Refresh() {
  m_filling = true;
  m_FillItems->setRowCount(0);
  for (const HRow& row : m.FillRows()) {
    QList<QStandardItem*> cells;
    for (int c = 0; c < HLotDiscovery::FillCellCount; ++c) {
      if (c == HLotDiscovery::FillSelected) {
        auto* tick = Cell("");
        tick->setCheckable(true);
        // Only the exact text "1" shows as ticked. The tick cell carries no text of its own.
        tick->setCheckState(row[c] == "1" ? Qt::Checked : Qt::Unchecked);
        cells.push_back(tick);
      } else {
        // A row may be shorter than the column count: with 9 cells, index 9 has nothing to show
        // and becomes a blank cell.
        cells.push_back(Cell(static_cast<size_t>(c) < row.size() ? row[c] : std::string()));
      }
    }
    m_FillItems->appendRow(cells);
  }
  m_PreviewItems->setRowCount(0);
  for (const HRow& row : m.PreviewRows()) {
    QList<QStandardItem*> cells;
    for (const std::string& text : row) cells.push_back(Cell(text));
    m_PreviewItems->appendRow(cells);
  }
  m_filling = false;
  // Prices and amounts show whole on one line.
  columnfit::WidenToContent(*m_Fills);
  columnfit::WidenToContent(*m_Preview);
  // Column 1 is the first visible one, as column 0 is hidden. Starting there lets the arrow keys
  // work at once.
  if (m_FillItems->rowCount() > 0) m_Fills->setCurrentIndex(m_FillItems->index(0, 1));
  RefreshState();
}

// Find and Close are not in the list, so they stay enabled whatever the model says.
void CLotDiscoveryForm::RefreshState() {
  for (int id : {Dlg::kViewResult, Dlg::kUpdateCurrent, Dlg::kSelectAll, Dlg::kUpdateAll, Dlg::kFirst,
                 Dlg::kPrevious, Dlg::kNext, Dlg::kLast})
    FindDialogControl(this, id)->setEnabled(m.IsEnabled(id));
  // The cast holds because AddButton gave this ID to a push button.
  static_cast<QPushButton*>(FindDialogControl(this, Dlg::kSelectAll))->setText(Q(m.SelectAllText()));
  m_Page->setText(Q(m.PageText()));
  m_Page->setVisible(m.IsPageShown());
  m_HintAll->setText(Q(m.Hint(Dlg::kHintAll)));
  m_HintCurrent->setText(Q(m.Hint(Dlg::kHintCurrent)));
}

// The IDs are the model's own, so each tip text comes from the same ID that SetDialogId gave the
// control.
void CLotDiscoveryForm::InitToolTips() {
  for (int id : {Dlg::kFind, Dlg::kUpdateCurrent, Dlg::kSelectAll, Dlg::kUpdateAll, Dlg::kClose, Dlg::kFirst,
                 Dlg::kPrevious, Dlg::kNext, Dlg::kLast, Dlg::kViewResult, Dlg::kFills, Dlg::kPreview})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

namespace qmui {

// The static_cast checks nothing. It relies on the factory being called with a CLotDiscoveryDlg,
// the type it is registered under.
void RegisterLotDiscoveryForm() {
  RegisterPageForm(typeid(CLotDiscoveryDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CLotDiscoveryForm(static_cast<CLotDiscoveryDlg&>(model), parent));
  });
}

}  // namespace qmui
