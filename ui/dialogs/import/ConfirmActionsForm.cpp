// The last discovery page: the action each action word of the file stands
// for, and keywords that group several words.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QApplication>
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
#include "ui/controls/ModelBounds.h"

namespace qmui {
namespace {

// The rows of the page. An action chosen in the third column reaches the
// page at once and changes its own row only. A keyword typed in the second
// column regroups the rows, which closes every editor of the list: it is
// kept here until no editor is open (the list's own editor bookkeeping stays
// whole, and a choice already begun in another row is neither dropped nor
// stored in a row that has moved), then given to the page in one rebuild.
class ActionRowsModel : public QAbstractTableModel {
 public:
  explicit ActionRowsModel(CImportConfirmTransActionsDlg& page) : m(page) {}
  // Shows the page's rows afresh; open editors close without a commit.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  bool HasKeywordsToApply() const { return !m_Keywords.empty(); }
  // Gives the keywords typed since the last rebuild to the page, in the
  // order typed, each to the row of its word.
  void ApplyKeywords() {
    if (m_Keywords.empty()) return;
    beginResetModel();
    const std::vector<std::pair<std::string, std::string>> keywords = std::move(m_Keywords);
    m_Keywords.clear();
    for (const auto& [word, keyword] : keywords) {
      const int row = RowOfWord(word);
      if (row >= 0) m.OnEndEdit(row, 1, keyword);
    }
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.ListRows().size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !IsCellOf(*this, index)) return {};
    const auto& row = m.ListRows()[index.row()];
    if (index.column() == 1) {
      // A keyword not yet given to the page shows as typed.
      for (auto it = m_Keywords.rbegin(); it != m_Keywords.rend(); ++it)
        if (it->first == row.word) return Q(it->second);
    }
    return Q(index.column() == 0 ? row.word : index.column() == 1 ? row.keyword : row.action);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !IsCellOf(*this, index) || index.column() == 0) return false;
    const int row = index.row();
    if (index.column() == 2) {
      m.OnEndEdit(row, 2, S(value.toString()));
    } else {
      m_Keywords.emplace_back(m.ListRows()[static_cast<size_t>(row)].word, S(value.toString()));
    }
    emit dataChanged(this->index(row, 0), this->index(row, 2));
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!IsCellOf(*this, index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() > 0) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const auto& columns = CImportConfirmTransActionsDlg::ListColumns();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        static_cast<size_t>(section) < columns.size())
      return Q(columns[section].first);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  int RowOfWord(const std::string& word) const {
    const auto& rows = m.ListRows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].word == word) return static_cast<int>(i);
    return -1;
  }

  CImportConfirmTransActionsDlg& m;
  // (the word of the row, the keyword typed), in the order typed.
  std::vector<std::pair<std::string, std::string>> m_Keywords;
};

// The list tells the form when an editor has closed and none is open.
class ActionList : public QTableView {
 public:
  ActionList(QWidget* parent, std::function<void()> editsEnded)
      : QTableView(parent), m_EditsEnded(std::move(editsEnded)) {}
  bool Editing() const { return state() == QAbstractItemView::EditingState; }

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    QTableView::closeEditor(editor, hint);
    // Tab may have opened the next cell's editor already.
    if (!Editing()) m_EditsEnded();
  }

 private:
  std::function<void()> m_EditsEnded;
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
      : ImportPageForm(model, parent), m(model), m_Rows(model) {
    for (const auto& [id, text] : CImportConfirmTransActionsDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SupportLinkRow(this));
    m_List = new ActionList(this, [this] { ApplyKeywords(); });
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
    layout->addLayout(WizardButtons([this] { m.OnBack(); },
                                    [this] {
                                      // Every keyword typed counts, an editor open or not.
                                      m_Rows.ApplyKeywords();
                                      m.OnContinue();
                                    }));
    m_List->setFocus();
    if (m_Rows.rowCount({}) > 0) m_List->setCurrentIndex(m_Rows.index(0, 2));
  }

 protected:
  void Refresh() override {
    KeepPlace([this] { m_Rows.Reset(); });
  }

 private:
  // The keywords typed are given to the page once no editor is open.
  void ApplyKeywords() {
    if (!m_Rows.HasKeywordsToApply() || m_List->Editing()) return;
    KeepPlace([this] { m_Rows.ApplyKeywords(); });
  }
  // Rebuilds the rows and keeps the list's place: the same cell current
  // (the last row when the list got shorter), and the keyboard focus in the
  // list when it was there. Focus that has gone elsewhere (a click on a
  // button) stays there.
  void KeepPlace(const std::function<void()>& rebuild) {
    const QModelIndex current = m_List->currentIndex();
    QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && (focus == m_List || m_List->isAncestorOf(focus));
    rebuild();
    const int rows = m_Rows.rowCount({});
    if (current.isValid() && rows > 0)
      m_List->setCurrentIndex(m_Rows.index(std::min(current.row(), rows - 1), current.column()));
    if (focused) m_List->setFocus();
  }

  CImportConfirmTransActionsDlg& m;
  ActionRowsModel m_Rows;
  ActionList* m_List;
};

}  // namespace

std::unique_ptr<QDialog> MakeConfirmActionsForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ConfirmActionsForm>(static_cast<CImportConfirmTransActionsDlg&>(model), parent);
}

}  // namespace qmui
