// Page 3 of the import wizard: which field each column of the file carries,
// the optional columns switched off and the rows excluded.
#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "import/wizard/CImportDesignateColumnsDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckHeaderCtrl.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"
#include "ui/controls/ModelBounds.h"

namespace qmui {
namespace {

// The grid's rows as the page model holds them; the "Exclude" column is a
// check box column.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(CImportDesignateColumnsDlg& page) : m(page) {}
  // The rows live in the page, so a reset is how the view learns that their number or headings
  // changed. It also drops the current cell and the selection.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.GridRows().size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.GridColumns().size());
  }
  // Column 1 answers only for its check state and has no text; the other columns give text and
  // alignment.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!IsCellOf(*this, index)) return {};
    const auto& row = m.GridRows()[index.row()];
    const auto& column = m.GridColumns()[index.column()];
    if (index.column() == 1) {
      if (role == Qt::CheckStateRole)
        return static_cast<size_t>(index.row()) < m.ExcludeChecks().size() && m.ExcludeChecks()[index.row()]
                   ? Qt::Checked
                   : Qt::Unchecked;
      return {};
    }
    // A row may have fewer fields than the grid has columns; the cells left over stay empty.
    if (role == Qt::DisplayRole && static_cast<size_t>(index.column()) < row.size())
      return Q(row[index.column()]);
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::AlignVCenter | (column.alignment == 1 ? Qt::AlignRight : Qt::AlignLeft));
    return {};
  }
  // Only the check box of column 1 can be changed, and the new state goes straight to the page.
  // The view sends Qt::Checked or Qt::Unchecked as a number, so anything but Checked includes the
  // row again.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!IsCellOf(*this, index) || index.column() != 1 || role != Qt::CheckStateRole) return false;
    m.SetExclude(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!IsCellOf(*this, index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the box would be drawn but would not react to a click or to Space.
    if (index.column() == 1) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        static_cast<size_t>(section) < m.GridColumns().size())
      return Q(m.GridColumns()[section].heading);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  CImportDesignateColumnsDlg& m;
};

// Every change goes to the page first and then through AfterAction; Refresh reads the page back
// into the header, the heading menu and the grid. The widgets therefore hold no choices of their
// own.
class DesignateColumnsForm : public ImportPageForm {
 public:
  DesignateColumnsForm(CImportDesignateColumnsDlg& model, QWidget* parent)
      : ImportPageForm(model, parent), m(model), m_Model(model) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Designate Columns:"), this);
    auto* inner = new QVBoxLayout(group);
    const int ids[] = {1467, 1684, 1685, 1686};
    // Stops at the shorter of the two lists, since each label needs one of the four ids.
    for (size_t i = 0; i < m.Instructions().size() && i < 4; ++i)
      inner->addWidget(MakeLabel(m.Instructions()[i], ids[i]));
    m_Heading = new QPushButton(tr("Change Column Heading"), group);
    // Keeps Enter from opening the heading menu in place of pressing the wizard's default button.
    m_Heading->setAutoDefault(false);
    SetDialogId(m_Heading, 1197);
    // The menu starts empty; Refresh fills it.
    m_Heading->setMenu(new QMenu(m_Heading));
    inner->addWidget(m_Heading, 0, Qt::AlignLeft);
    inner->addWidget(new QLabel(tr("Sample Parsed Import:"), group));
    m_Grid = new QTableView(group);
    SetDialogId(m_Grid, 1303);
    m_Header = new GCheckHeaderCtrl(m_Grid);
    m_Grid->setHorizontalHeader(m_Header);
    m_Grid->setModel(&m_Model);
    m_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_Grid->verticalHeader()->hide();
    m_Grid->installEventFilter(this);
    inner->addWidget(m_Grid, 1);
    layout->addWidget(group, 1);
    layout->addWidget(new QLabel(tr("Preview of data"), this));
    auto* preview = new QPlainTextEdit(this);
    preview->setReadOnly(true);
    // Tab moves on to the next control instead of being kept by the text box.
    preview->setTabChangesFocus(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview->setPlainText(Q(m.m_PreviewText));
    preview->setMaximumHeight(preview->fontMetrics().lineSpacing() * 6);
    SetDialogId(preview, 1462);
    layout->addWidget(preview);
    layout->addWidget(SupportLinkRow(this));
    // The explicit std::function gives both branches one type, as a lambda and nullptr have none
    // in common. Without a Back step the callback is empty.
    layout->addLayout(WizardButtons(m.BackVisible() ? std::function<void()>([this] { m.OnBack(); }) : nullptr,
                                    [this] { m.OnContinue(); }));
    m_Heading->setVisible(m.HeadingButtonVisible());

    m_Header->SetClickHandler([this](int column, int offset) {
      const auto& columns = m.GridColumns();
      // A click inside the box zone of a column that has a header box flips that box; a click
      // anywhere else on the header selects the column.
      if (static_cast<size_t>(column) < columns.size() && columns[column].hasHeaderCheck &&
          offset >= GCheckHeaderCtrl::kBoxZoneLeft && offset <= GCheckHeaderCtrl::kBoxZoneRight) {
        m.SetHeaderCheck(column, !columns[column].headerChecked);
      } else {
        m.OnSelectColumn(column);
      }
      AfterAction();
    });
    // Connected after setModel, which is what creates the selection model; a reset of the rows
    // keeps the same one, so the connection lasts.
    connect(m_Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
              // Only a change of column matters to the page: moving from row 2 to row 3 within
              // column 4 does nothing, moving on to column 5 selects that column.
              if (!current.isValid() || current.column() == m.SelectedColumn()) return;
              m.OnSelectColumn(current.column());
              AfterAction();
            });
    Refresh();
    m_Grid->setFocus();
  }

 protected:
  void Refresh() override {
    // Resets the grid only when its size or headings changed, because a reset loses the current
    // cell. The size is packed into one number: 6 columns and 20 rows give 20006.
    if (m_Shape != m.GridColumns().size() + 1000 * m.GridRows().size() || m_Headings != m.Headings()) {
      m_Shape = m.GridColumns().size() + 1000 * m.GridRows().size();
      m_Headings = m.Headings();
      m_Model.Reset();
      // Widths are set again after each reset, with 40 as the least: a column of width 25 gets 40,
      // one of 90 keeps 90.
      for (size_t i = 0; i < m.GridColumns().size(); ++i)
        m_Grid->setColumnWidth(static_cast<int>(i), std::max(m.GridColumns()[i].width, 40));
    }
    for (size_t i = 0; i < m.GridColumns().size(); ++i) {
      const auto& column = m.GridColumns()[i];
      // Image 0 is no box, 1 an empty box and 2 a checked one.
      m_Header->SetItemImage(static_cast<int>(i), column.hasHeaderCheck ? (column.headerChecked ? 2 : 1) : 0);
    }
    m_Header->SetSelectedColumn(m.SelectedColumn());
    m_Heading->setEnabled(m.HeadingButtonEnabled());
    QMenu* menu = m_Heading->menu();
    menu->clear();
    for (const auto& entry : m.HeadingMenu()) {
      // Copied so that the action keeps its own id after the loop has moved on from entry.
      const int id = entry.id;
      menu->addAction(Q(entry.text), this, [this, id] {
        m.OnChangeHeading(id);
        AfterAction();
      });
    }
    // Without a reset the model sends no signal for changes made in the page, so the cells are
    // repainted to read them again.
    m_Grid->viewport()->update();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Space on a column with a header box switches the column on or off.
    if (watched == m_Grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
      const QModelIndex current = m_Grid->currentIndex();
      const auto& columns = m.GridColumns();
      // Columns 0 and 1 are left out, so Space in column 1 still reaches the grid and toggles the
      // check box of the current row.
      if (current.isValid() && current.column() >= 2 && static_cast<size_t>(current.column()) < columns.size() &&
          columns[current.column()].hasHeaderCheck) {
        m.SetHeaderCheck(current.column(), !columns[current.column()].headerChecked);
        AfterAction();
        return true;
      }
    }
    return ImportPageForm::eventFilter(watched, event);
  }

 private:
  CImportDesignateColumnsDlg& m;
  // The view does not own its model, so the form holds it as a member.
  GridModel m_Model;
  QTableView* m_Grid;
  GCheckHeaderCtrl* m_Header;
  QPushButton* m_Heading;
  // The largest size_t matches no real grid, so the first Refresh resets the rows and sets the
  // widths.
  size_t m_Shape = static_cast<size_t>(-1);
  std::vector<std::string> m_Headings;
};

}  // namespace

std::unique_ptr<QDialog> MakeDesignateColumnsForm(WizardPageModel& model, QWidget* parent) {
  // The cast is unchecked: the caller must pass the model of this page.
  return std::make_unique<DesignateColumnsForm>(static_cast<CImportDesignateColumnsDlg&>(model), parent);
}

}  // namespace qmui
