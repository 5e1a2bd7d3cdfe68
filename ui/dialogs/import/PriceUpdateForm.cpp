// "Update Market Prices" / "Update QM Currency Conversion Rates": prices or
// rates typed by hand or downloaded, then stored by Apply.
#include <optional>

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "import/prices/PriceUpdateDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/NumberCellDelegate.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"
#include "ui/controls/ModelBounds.h"

namespace qmui {
namespace {

// A table view onto the page's rows that keeps no copy: every call reads the page, so a change
// there shows once the view is told to read again, by Reset or dataChanged.
class PriceRowsModel : public QAbstractTableModel {
 public:
  explicit PriceRowsModel(PriceUpdateDlg& page) : m(page) {}
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    // A cell has no children, so a valid parent gets 0 rows, as a flat table must answer.
    return parent.isValid() ? 0 : static_cast<int>(m.Rows().size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.ColumnHeadings().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!IsCellOf(*this, index)) return {};
    const PriceUpdateDlg::Row& row = m.Rows()[index.row()];
    // Display and edit share one text, so an editor opens with exactly what the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
      switch (index.column()) {
        case PriceUpdateDlg::kStatus: return Q(row.status);
        case PriceUpdateDlg::kSymbol: return Q(row.symbol);
        case PriceUpdateDlg::kValue: return Q(row.value);
        default: return Q(row.fee);
      }
    }
    if (role == Qt::BackgroundRole && row.highlighted) return QColor(255, 255, 0);
    // Black text goes with the yellow background, so a highlighted row stays readable when the
    // palette's own text colour is light.
    if (role == Qt::ForegroundRole && row.highlighted) return QColor(0, 0, 0);
    // Relies on the column order: kValue and everything to its right are numbers, aligned right
    // here and made editable in flags.
    if (role == Qt::TextAlignmentRole && index.column() >= PriceUpdateDlg::kValue)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // Hands the text to the page, which decides whether to take it; on refusal the model returns
  // false and announces no change.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !IsCellOf(*this, index)) return false;
    // The cell's editor hands over only a number, written plainly.
    if (!m.PasteIntoCell(index.row(), index.column(), S(value.toString()))) return false;
    // Announces the whole row and not just the edited cell, so a status or highlight that changes
    // along with the value is repainted too.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount({}) - 1));
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!IsCellOf(*this, index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() >= PriceUpdateDlg::kValue) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Column titles come from the page; row headers and sections out of range fall back to Qt's
    // defaults.
    const std::vector<std::string> headings = m.ColumnHeadings();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        static_cast<size_t>(section) < headings.size())
      return Q(headings[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  PriceUpdateDlg& m;
};

// Connects the source buttons, the price table and the actions to the page. Typed values reach the
// page cell by cell through PriceRowsModel, so an edit still open has to be settled before Update
// or Apply.
class PriceUpdateForm : public ImportPageForm {
 public:
  PriceUpdateForm(PriceUpdateDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model), m_Rows(model) {
    auto* layout = new QVBoxLayout(this);
    auto* source = new QGroupBox(tr("Update Price:"), this);
    auto* sourceRows = new QVBoxLayout(source);
    sourceRows->addWidget(new QLabel(tr("1. Choose a source for the update:"), source));
    m_User = new QRadioButton(tr("User (then fill the table below)"), source);
    SetDialogId(m_User, 1408);
    m_Internet = new QRadioButton(tr("Internet (then select the Update button)"), source);
    SetDialogId(m_Internet, 1409);
    sourceRows->addWidget(m_User);
    sourceRows->addWidget(m_Internet);
    sourceRows->addWidget(new QLabel(tr("2. Select Apply to accept the values."), source));
    layout->addWidget(source);
    m_List = new QTableView(this);
    m_List->setModel(&m_Rows);
    // Prices, fees and rates take every key; what is no number, or one
    // below zero, is refused naming its column when the cell is left.
    m_Cells = new NumberCellDelegate(m_List, [this](const QModelIndex& index) {
      std::optional<NumberCellDelegate::Cell> cell;
      // Only number columns get a cell description, which carries the heading used to name the
      // column in a refusal. For status and symbol the result stays empty.
      if (index.column() >= PriceUpdateDlg::kValue) cell = NumberCellDelegate::Cell{m.ColumnHeadings()[index.column()]};
      return cell;
    });
    m_List->setItemDelegate(m_Cells);
    m_List->verticalHeader()->hide();
    m_List->horizontalHeader()->setStretchLastSection(true);
    m_List->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(m_List, 1);
    layout->addWidget(MakeLabel(
        "* Symbols preceded by ! were not found and may not be valid. \nUse Add/Modify Security to correct the "
        "symbols then try this process again. Otherwise manually enter each incorrect \"0\" value."));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_Update = MakeButton(tr("&Update"), 1107, [this] {
      // If the open edit cannot be settled, the download does not start. MakeButton still runs
      // AfterAction, and Refresh then leaves the refused edit alone.
      if (m_Cells->Settle()) m.OnUpdate();
    });
    buttons->addWidget(m_Update);
    QPushButton* apply = MakeButton(tr("&Apply"), 1, [this] {
      // The same guard as for Update: prices are not applied while a cell holds a refused value.
      if (m_Cells->Settle()) m.OnApply();
    });
    apply->setDefault(true);
    buttons->addWidget(apply);
    buttons->addWidget(MakeButton(tr("&Close"), 2, [this] { m.OnClose(); }));
    layout->addLayout(buttons);
    // Switching the source fires toggled on both buttons, once with false and once with true. Only
    // the button turned on tells the model, while AfterAction runs for both.
    connect(m_User, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnSourceUser();
      AfterAction();
    });
    connect(m_Internet, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnSourceInternet();
      AfterAction();
    });
    resize(460, 420);
    Refresh();
    (m.IsUserSource() ? m_User : m_Internet)->setFocus();
  }

 protected:
  // Escape and the close box do the same as the "Close" button, in place of the base's OnCancel.
  void OnEscape() override { m.OnClose(); }
  void Refresh() override {
    // Setting the buttons from the model would otherwise fire toggled, whose handlers run
    // AfterAction and so come back into Refresh.
    const QSignalBlocker b1(m_User), b2(m_Internet);
    m_User->setChecked(m.IsUserSource());
    m_Internet->setChecked(!m.IsUserSource());
    // The model decides whether Update is available, so the button is set again after each change
    // of source.
    m_Update->setEnabled(m.IsUpdateEnabled());
    // A refused price stays in its edit for the user to mend.
    if (!m_Cells->HoldsRefusedEdit()) m_Rows.Reset();
  }

 private:
  PriceUpdateDlg& m;
  // Built from the constructor's argument and owned by the form, not by the view that shows it.
  PriceRowsModel m_Rows;
  QRadioButton* m_User;
  QRadioButton* m_Internet;
  QTableView* m_List;
  NumberCellDelegate* m_Cells;
  QPushButton* m_Update;
};

}  // namespace

// The cast is unchecked and depends on the form table listing this factory under PriceUpdateDlg.
std::unique_ptr<QDialog> MakePriceUpdateForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<PriceUpdateForm>(static_cast<PriceUpdateDlg&>(model), parent);
}

}  // namespace qmui
