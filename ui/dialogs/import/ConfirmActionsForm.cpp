// The last discovery page: the action each action word of the file stands
// for, and keywords that group several words.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "import/wizard/CImportConfirmTransActionsDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

class ActionRowsModel : public QAbstractTableModel {
 public:
  ActionRowsModel(CImportConfirmTransActionsDlg& page, std::function<void()> changed)
      : m(page), m_Changed(std::move(changed)) {}
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.ListRows().size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const auto& row = m.ListRows()[index.row()];
    return Q(index.column() == 0 ? row.word : index.column() == 1 ? row.keyword : row.action);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || index.column() == 0) return false;
    m.OnEndEdit(index.row(), index.column(), S(value.toString()));
    // The rows are rebuilt from the page once the editor has closed.
    QMetaObject::invokeMethod(this, [this] { m_Changed(); }, Qt::QueuedConnection);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() > 0) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const auto& columns = CImportConfirmTransActionsDlg::ListColumns();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && static_cast<size_t>(section) < columns.size())
      return Q(columns[section].first);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  CImportConfirmTransActionsDlg& m;
  std::function<void()> m_Changed;
};

// Column 2 is chosen from the program's actions, column 1 typed freely.
class ActionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != 2) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    for (const std::string& action : CImportConfirmTransActionsDlg::ActionChoices()) box->addItem(Q(action));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentText(index.data(Qt::EditRole).toString());
    else QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) model->setData(index, box->currentText(), Qt::EditRole);
    else QStyledItemDelegate::setModelData(editor, model, index);
  }
};

class ConfirmActionsForm : public ImportPageForm {
 public:
  ConfirmActionsForm(CImportConfirmTransActionsDlg& model, QWidget* parent)
      : ImportPageForm(model, parent), m(model), m_Rows(model, [this] { AfterAction(); }) {
    for (const auto& [id, text] : CImportConfirmTransActionsDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SupportLinkRow(this));
    m_List = new QTableView(this);
    SetDialogId(m_List, 1302);
    m_List->setModel(&m_Rows);
    m_List->setItemDelegate(new ActionDelegate(m_List));
    m_List->verticalHeader()->hide();
    m_List->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_List->setSelectionMode(QAbstractItemView::SingleSelection);
    m_List->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    const auto& columns = CImportConfirmTransActionsDlg::ListColumns();
    for (size_t i = 0; i < columns.size(); ++i) m_List->setColumnWidth(static_cast<int>(i), columns[i].second);
    layout->addWidget(m_List, 1);
    for (const std::string& line : m.Instructions()) layout->addWidget(MakeLabel(line));
    layout->addLayout(WizardButtons([this] { m.OnBack(); }, [this] { m.OnContinue(); }));
    m_List->setFocus();
    if (m_Rows.rowCount({}) > 0) m_List->setCurrentIndex(m_Rows.index(0, 2));
  }

 protected:
  void Refresh() override {
    const QModelIndex current = m_List->currentIndex();
    m_Rows.Reset();
    if (current.isValid() && current.row() < m_Rows.rowCount({}))
      m_List->setCurrentIndex(m_Rows.index(current.row(), current.column()));
  }

 private:
  CImportConfirmTransActionsDlg& m;
  ActionRowsModel m_Rows;
  QTableView* m_List;
};

}  // namespace

std::unique_ptr<QDialog> MakeConfirmActionsForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ConfirmActionsForm>(static_cast<CImportConfirmTransActionsDlg&>(model), parent);
}

}  // namespace qmui
