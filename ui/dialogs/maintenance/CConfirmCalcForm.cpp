/*
 * Builds the dialog that lists trades with inconsistent figures and previews how the selected one
 * is recalculated, while a CConfirmCalcDlg holds the rows, checks, selection and preview. The two
 * table models keep no copy of that data: they read the dialog model when the view asks, so a
 * change of its rows must be followed by a Reload. A click goes to the model first, then ShowRows
 * or ShowPreview brings the lists up to date. The candidates view stands on a sorting proxy, so a
 * view row must pass through ModelRow before it reaches the model. In the other direction the
 * model reports changed rows through m_RowsChanged.
 */
#include "ui/dialogs/maintenance/CConfirmCalcForm.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QDate>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/maintenance/CConfirmCalcDlg.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/ListFocusMark.h"
#include "ui/controls/ModelBounds.h"
#include "ui/controls/WrappedLabelFit.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
using Dlg = CConfirmCalcDlg;
}  // namespace

namespace confirmcalcform {

// The candidates list over the model's rows; column 1 is the check cell.
class CandidateRows : public QAbstractTableModel {
 public:
  explicit CandidateRows(Dlg& model, QObject* parent) : QAbstractTableModel(parent), m(model) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.Rows().size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : Dlg::kColumnCount;
  }
  // Answers the view and the sorting proxy from the same cell: the view asks for text, alignment
  // and check state, the proxy asks for Qt::UserRole and gets SortKey. The shown text can
  // therefore be formatted freely without changing the order.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!IsCellOf(*this, index)) return {};
    const HRow& row = m.Rows()[index.row()];
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == Dlg::kColSelect)
      return m.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    // A row may hold fewer cells than the list has columns; a missing cell then shows as blank
    // instead of being read past the row's end.
    if (role == Qt::DisplayRole && column != Dlg::kColSelect && column < static_cast<int>(row.size()))
      return Q(Dlg::ShownText(column, row[column]));
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::AlignVCenter | (Dlg::IsRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft));
    if (role == Qt::UserRole) return SortKey(index.row(), column);
    return {};
  }
  // A click on the check cell arrives here through the proxy, already mapped to the source row.
  // Returning false for other cells and roles tells the view that nothing was changed.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!IsCellOf(*this, index) || role != Qt::CheckStateRole || index.column() != Dlg::kColSelect) return false;
    m.SetChecked(index.row(), value.toInt() == Qt::Checked);
    // The check lives in the dialog model, so the view learns of the new state only from this
    // signal.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!IsCellOf(*this, index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The view toggles a check only where this flag is set, which keeps the other columns from
    // reacting as check cells.
    if (index.column() == Dlg::kColSelect) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !IsSectionOf(*this, section, orientation) ||
        section >= static_cast<int>(Dlg::Headings().size()))
      return {};
    return Q(Dlg::Headings()[section]);
  }
  // The rows have already changed in the dialog model when this runs; the empty reset makes the
  // proxy and the view read them again. A reset also drops the view's current row and selection,
  // which is why ShowRows sets them afterwards.
  void Reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  // IDs as integers, dates as dates, amounts as numbers, the rest as text.
  QVariant SortKey(int item, int column) const {
    if (item < 0 || item >= static_cast<int>(m.Rows().size())) return {};
    const HRow& row = m.Rows()[item];
    // A missing cell becomes an empty text, which sorts as 0 in the number columns and as an
    // invalid date in the date column.
    const QString text = column < static_cast<int>(row.size()) ? Q(row[column]) : QString();
    // Unchecked rows sort as 0 and checked ones as 1, so ascending order puts the unchecked rows
    // first.
    if (column == Dlg::kColSelect) return m.IsChecked(item) ? 1 : 0;
    if (column == Dlg::kColId) return text.toLongLong();
    // Only the first ten characters are parsed, so "03/15/2024 10:30" sorts as 15 March 2024. A
    // text in another form gives an invalid date.
    if (column == 3) return QDate::fromString(text.left(10), "MM/dd/yyyy");
    if (Dlg::IsRightAligned(column)) return QString(text).remove(',').toDouble();
    return text;
  }
  // Held by reference, so the dialog model must outlive this table model.
  Dlg& m;
};

// The preview list: the selected trade recalculated (ID to Amount).
class PreviewRow : public QAbstractTableModel {
 public:
  explicit PreviewRow(Dlg& model, QObject* parent) : QAbstractTableModel(parent), m(model) {}
  // There is one row or none: an empty preview means that there is nothing to show, and the list
  // keeps just its headings.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() || m.Preview().empty() ? 0 : 1;
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    // The preview leaves out the columns before kColId, so its column 0 stands for column kColId
    // of the candidates list. The methods below add kColId wherever they need a heading, a format
    // or an alignment.
    return parent.isValid() ? 0 : Dlg::kColumnCount - Dlg::kColId;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!IsCellOf(*this, index)) return {};
    // The preview's cells are counted from 0 at the ID, so they are read with the plain column,
    // while ShownText expects the shifted one.
    const HRow& row = m.Preview();
    if (role == Qt::DisplayRole && index.column() < static_cast<int>(row.size()))
      return Q(Dlg::ShownText(index.column() + Dlg::kColId, row[index.column()]));
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (Dlg::IsRightAligned(index.column() + Dlg::kColId) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !IsSectionOf(*this, section, orientation) ||
        section + Dlg::kColId >= static_cast<int>(Dlg::Headings().size()))
      return {};
    return Q(Dlg::Headings()[section + Dlg::kColId]);
  }
  void Reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  Dlg& m;
};

}  // namespace confirmcalcform

using confirmcalcform::CandidateRows;
using confirmcalcform::PreviewRow;

// Builds the groups from top to bottom, connects them to the model, and last shows the model's
// present state. The model is kept by reference and must outlive the form.
CConfirmCalcForm::CConfirmCalcForm(CConfirmCalcDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  const int unit = fontMetrics().averageCharWidth();

  auto* findGroup = new QGroupBox(tr("Find and Fix Mathematical Errors:"), this);
  auto* findLayout = new QHBoxLayout(findGroup);
  auto* explanation = new QLabel(Q(Dlg::Explanation()), findGroup);
  WrappedLabelFit::Watch(explanation);
  SetDialogId(explanation, Dlg::kExplanation);
  findLayout->addWidget(explanation, 1);
  m_Find = new QPushButton(tr("&Find"), findGroup);
  SetDialogId(m_Find, Dlg::kFind);
  // Otherwise Find, which has the focus when the form opens, would act as the default button and
  // take Enter away from Update.
  m_Find->setAutoDefault(false);
  findLayout->addWidget(m_Find, 0, Qt::AlignTop);
  top->addWidget(findGroup);

  auto* altGroup = new QGroupBox(tr("Select a Recalculation Alternative:"), this);
  auto* altLayout = new QVBoxLayout(altGroup);
  auto* radios = new QHBoxLayout;
  auto* radioGroup = new QButtonGroup(this);
  const char* const mnemonics[5] = {"&Amount ", "&Quantity", "&Price", "Co&mmission", "M&ISC"};
  for (int a = 0; a < 5; ++a) {
    m_Radios[a] = new QRadioButton(tr(mnemonics[a]), altGroup);
    SetDialogId(m_Radios[a], Dlg::AlternativeRadio(a));
    radioGroup->addButton(m_Radios[a], a);
    radios->addWidget(m_Radios[a]);
    // The handler uses m_AlternativeText, which is created after this loop; that works because no
    // click can arrive before the constructor has finished. The model is told first, since both
    // the text and the preview depend on the alternative.
    connect(m_Radios[a], &QRadioButton::clicked, this, [this, a] {
      m.OnAlternative(a);
      m_AlternativeText->setText(Q(m.AlternativeText()));
      ShowPreview();
    });
  }
  radios->addStretch(1);
  altLayout->addLayout(radios);
  m_AlternativeText = new QLabel(altGroup);
  m_AlternativeText->setTextFormat(Qt::PlainText);
  SetDialogId(m_AlternativeText, Dlg::kAlternativeText);
  altLayout->addWidget(m_AlternativeText);
  top->addWidget(altGroup);

  auto* listGroup = new QGroupBox(tr("Mathematically Inconsistent Transactions:"), this);
  auto* listLayout = new QVBoxLayout(listGroup);
  m_Candidates = new QTableView(listGroup);
  // Tab leaves the list; the arrows walk its cells.
  m_Candidates->setTabKeyNavigation(false);
  SetDialogId(m_Candidates, Dlg::kCandidates);
  m_Rows = new CandidateRows(m, this);
  m_Sorted = new QSortFilterProxyModel(this);
  m_Sorted->setSourceModel(m_Rows);
  // Sorting by the displayed text would put "10" before "9"; this role makes the proxy compare the
  // keys from SortKey.
  m_Sorted->setSortRole(Qt::UserRole);
  m_Candidates->setModel(m_Sorted);
  m_Candidates->setSortingEnabled(true);
  // Turning sorting on sorts at once by the header's current section. Column -1 undoes that, so
  // the rows stand in the model's order until the user clicks a heading.
  m_Candidates->sortByColumn(-1, Qt::AscendingOrder);
  m_Candidates->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Candidates->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Candidates->verticalHeader()->hide();
  m_Candidates->setColumnHidden(Dlg::kColDummy, true);
  // Empty or with nothing chosen, the list still shows that it has the keyboard.
  ShowListFocus(*m_Candidates);
  // Widths in proportion to the heading's, wide enough for it.
  auto widthOf = [unit](QTableView* view, int column, int headingColumn) {
    const int heading = view->horizontalHeader()->fontMetrics().horizontalAdvance(Q(Dlg::Headings()[headingColumn]));
    // The larger of two widths wins. With a unit of 7, a heading of 45 pixels needs 45 + 21 = 66,
    // and a ColumnWidth of 60 gives 60 * 7 / 6 = 70, so the column gets 70. Multiplying before
    // dividing matters in integers: 7 / 6 alone would be 1.
    return std::max(heading + 3 * unit, Dlg::ColumnWidth(headingColumn) * unit / 6);
  };
  for (int c = 1; c < Dlg::kColumnCount; ++c) m_Candidates->setColumnWidth(c, widthOf(m_Candidates, c, c));
  // Eight row heights as a minimum; the heading takes its share of them, so slightly fewer rows
  // are visible at that size.
  m_Candidates->setMinimumHeight(m_Candidates->verticalHeader()->defaultSectionSize() * 8);
  listLayout->addWidget(m_Candidates, 1);
  m_Hint = new QLabel(listGroup);
  // Room for the longer hint's lines at every width, so that the hint never
  // lies over the list and the list keeps its place as the hint changes.
  WrappedLabelFit::Watch(m_Hint, Q(Dlg::kHintUpdate));
  SetDialogId(m_Hint, Dlg::kHint);
  listLayout->addWidget(m_Hint);
  top->addWidget(listGroup, 1);

  auto* previewGroup = new QGroupBox(tr("Recalculation Results of Selected Transaction:"), this);
  auto* previewLayout = new QVBoxLayout(previewGroup);
  m_Preview = new QTableView(previewGroup);
  // Tab leaves the list; the arrows walk its cells.
  m_Preview->setTabKeyNavigation(false);
  SetDialogId(m_Preview, Dlg::kPreview);
  m_PreviewRow = new PreviewRow(m, this);
  m_Preview->setModel(m_PreviewRow);
  m_Preview->verticalHeader()->hide();
  m_Preview->setSelectionMode(QAbstractItemView::NoSelection);
  ShowListFocus(*m_Preview);
  for (int c = 0; c + Dlg::kColId < Dlg::kColumnCount; ++c)
    m_Preview->setColumnWidth(c, widthOf(m_Preview, c, c + Dlg::kColId));
  // Fits the heading, one row and the frame above and below, with 4 pixels to spare: 24 + 30 + 2 *
  // 1 + 4 = 60. One row is enough because PreviewRow never reports more.
  m_Preview->setFixedHeight(m_Preview->horizontalHeader()->sizeHint().height() +
                            m_Preview->verticalHeader()->defaultSectionSize() + 2 * m_Preview->frameWidth() + 4);
  previewLayout->addWidget(m_Preview);
  top->addWidget(previewGroup);

  auto* buttons = new QDialogButtonBox(this);
  m_Update = buttons->addButton(tr("&Update"), QDialogButtonBox::ActionRole);
  SetDialogId(m_Update, Dlg::kUpdate);
  m_Update->setDefault(true);
  QPushButton* close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
  SetDialogId(close, Dlg::kClose);
  close->setAutoDefault(false);
  top->addWidget(buttons);

  // ShowRows may already have run through m_RowsChanged during OnFind. Running it again is
  // harmless, since it only reads the model, and it picks up the final hint and selection.
  connect(m_Find, &QPushButton::clicked, this, [this] {
    m.OnFind();
    ShowRows();
  });
  connect(m_Update, &QPushButton::clicked, this, [this] {
    m.OnUpdate();
    ShowRows();
  });
  connect(close, &QPushButton::clicked, this, &CConfirmCalcForm::reject);
  // This has to come after setModel, which gives the view a new selection model. Another setModel
  // later would leave this connection on the old one.
  connect(m_Candidates->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // The row is translated because the view may be sorted; -1 tells the model that no row
            // is current.
            m.OnSelect(current.isValid() ? ModelRow(current.row()) : -1);
            ShowPreview();
          });

  // Told of every change of the rows at once, before a message or a job's
  // window runs a loop in which the list may repaint.
  m.m_RowsChanged = [this] { ShowRows(); };

  // setChecked does not emit clicked, so showing the model's alternative does not call
  // OnAlternative. The value is used as an array index and must lie in 0 to 4.
  m_Radios[m.Alternative()]->setChecked(true);
  m_AlternativeText->setText(Q(m.AlternativeText()));
  m_Hint->setText(Q(m.Hint()));
  resize(unit * 150, unit * 90);
  m_Find->setFocus();
}

// The callback captured this form, so it is cleared before a model that lives longer could call
// into a destroyed object.
CConfirmCalcForm::~CConfirmCalcForm() { m.m_RowsChanged = nullptr; }

// Undoes the sorting for one row: if the sort has moved model row 7 to the top, ModelRow(0)
// returns 7. A negative row, or one past the end, gives -1.
int CConfirmCalcForm::ModelRow(int viewRow) const {
  if (viewRow < 0) return -1;
  return m_Sorted->mapToSource(m_Sorted->index(viewRow, 0)).row();
}

void CConfirmCalcForm::ShowRows() {
  // Without the blocker, setCurrentIndex below would raise currentRowChanged and send the model's
  // own selection back to it through OnSelect.
  const QSignalBlocker blocker(m_Candidates->selectionModel());
  // The reload comes before the mapping below, because the proxy can place the selected row only
  // once it has read the new rows.
  m_Rows->Reload();
  columnfit::WidenToContent(*m_Candidates);
  // The model keeps its selected row across a rewrite.
  if (m.Selected() >= 0) {
    // Selected counts in the model's rows, so it is mapped to the sorted view: the opposite
    // direction of ModelRow.
    const QModelIndex at = m_Sorted->mapFromSource(m_Rows->index(m.Selected(), Dlg::kColId));
    m_Candidates->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
  }
  m_Hint->setText(Q(m.Hint()));
  // Called directly because the handler that normally refreshes the preview is blocked here.
  ShowPreview();
}

// A full reset is used because the preview can change between no row and one row, not just in its
// values.
void CConfirmCalcForm::ShowPreview() {
  m_PreviewRow->Reload();
  columnfit::WidenToContent(*m_Preview);
}

// The Close button, Esc and the window's own close button all end here. OnClose runs only if the
// model has not ended yet, and the dialog's result follows the model's, so closing can still count
// as accepted when the model ended with kIdOk.
void CConfirmCalcForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

// Tooltips are set by control id, so a control added to the form needs its id in this list as
// well.
void CConfirmCalcForm::InitToolTips() {
  for (int id : {Dlg::kAmountRadio, Dlg::kQuantityRadio, Dlg::kPriceRadio, Dlg::kCommissionRadio, Dlg::kMiscRadio,
                 Dlg::kFind, Dlg::kUpdate, Dlg::kClose, Dlg::kCandidates, Dlg::kPreview})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

namespace qmui {

// Ties the form to its model's type, so that the page host can create it for such a model. The
// static_cast checks nothing at run time and relies on the factory being called only for the type
// it is registered under.
void RegisterConfirmCalcForm() {
  RegisterPageForm(typeid(CConfirmCalcDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CConfirmCalcForm(static_cast<CConfirmCalcDlg&>(model), parent));
  });
}

}  // namespace qmui
