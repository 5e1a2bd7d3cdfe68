/*
 * Puts the model's choices into a tree and passes each user action back to it as row numbers,
 * keeping no selection state of its own. Selection, double-click, OK and Cancel each call a method
 * of the model; the form then re-reads whether OK is allowed or whether the model has ended. The
 * model must outlive the form, which holds it by reference. The functions in qmui connect the form
 * to the page host and to the hook other screens call to choose a type.
 */
#include "ui/dialogs/maintenance/TransTypeChooserForm.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <algorithm>
#include <memory>

#include "performance/PerfEditDialogs.h"
#include "screens/maintenance/TransTypeChooserDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

TransTypeChooserForm::TransTypeChooserForm(TransTypeChooserDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(Q(TransTypeChooserDlg::kGroupText), this);
  auto* inner = new QVBoxLayout(group);
  m_Tree = new QTreeView(group);
  SetDialogId(m_Tree, TransTypeChooserDlg::kTree);
  m_Tree->setHeaderHidden(true);
  m_Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Tree->setExpandsOnDoubleClick(true);
  m_Items = new QStandardItemModel(m_Tree);
  // Items are appended in the order of m.Tree(), because RowsOf later reports bare row numbers and
  // the model reads them as positions in that same tree. Sorting or filtering the view's items
  // would break this match.
  for (const TransTypeChooserDlg::TypeItem& type : m.Tree()) {
    auto* typeItem = new QStandardItem(Q(type.text));
    QFont bold = typeItem->font();
    bold.setBold(true);
    typeItem->setFont(bold);
    typeItem->setData(type.securityType, Qt::UserRole);
    for (const TransTypeChooserDlg::ActionItem& action : type.actions) {
      auto* actionItem = new QStandardItem(Q(action.text));
      actionItem->setData(action.action, Qt::UserRole);
      typeItem->appendRow(actionItem);
    }
    m_Items->appendRow(typeItem);
  }
  // setModel gives the view a new selection model, so the currentChanged connection further down
  // has to be made after this line.
  m_Tree->setModel(m_Items);
  m_Tree->collapseAll();
  inner->addWidget(m_Tree);
  top->addWidget(group, 1);

  auto* buttons = new QDialogButtonBox(this);
  m_Ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
  SetDialogId(m_Ok, TransTypeChooserDlg::kOk);
  m_Ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  SetDialogId(cancel, TransTypeChooserDlg::kCancel);
  // Without auto-default, Cancel does not become the default button when it gets the focus, so
  // Enter still means OK.
  cancel->setAutoDefault(false);
  top->addWidget(buttons);
  m_Ok->setEnabled(m.IsOkEnabled());

  // The dialog's proportions: a little taller than wide, and wide enough
  // for the longest item.
  const int unit = fontMetrics().averageCharWidth();
  QFont bold = m_Tree->font();
  bold.setBold(true);
  int widest = 0;
  for (const TransTypeChooserDlg::TypeItem& type : m.Tree()) {
    // Type rows are drawn bold and must be measured bold; action rows use the plain font but start
    // one indentation further in.
    widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(Q(type.text)));
    for (const TransTypeChooserDlg::ActionItem& action : type.actions)
      widest = std::max(widest, m_Tree->fontMetrics().horizontalAdvance(Q(action.text)) + m_Tree->indentation());
  }
  // For example, with a unit of 7, a widest text of 300 and an indentation of 20, the width is
  // max(336, 300 + 20 + 70) = 390 and the height max(392, 393) = 393.
  const int width = std::max(unit * 48, widest + m_Tree->indentation() + unit * 10);
  resize(width, std::max(unit * 56, width * 101 / 100));

  connect(m_Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    int typeRow = -1, actionRow = -1;
    RowsOf(current, typeRow, actionRow);
    m.OnSelChanged(typeRow, actionRow);
    m_Ok->setEnabled(m.IsOkEnabled());
  });
  connect(m_Tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
    // The selected item, not the one under the pointer.
    int typeRow = -1, actionRow = -1;
    RowsOf(m_Tree->currentIndex(), typeRow, actionRow);
    m.OnDblClk(typeRow, actionRow);
    m_Ok->setEnabled(m.IsOkEnabled());
    CloseWhenEnded();
  });
  connect(m_Ok, &QPushButton::clicked, this, [this] {
    m.OnOK();
    CloseWhenEnded();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    m.OnCancel();
    CloseWhenEnded();
  });
  m_Tree->setFocus();
}

// Works for a tree of two levels: the third action under the second type gives 1 and 2, and the
// second type itself gives 1 and -1.
void TransTypeChooserForm::RowsOf(const QModelIndex& index, int& typeRow, int& actionRow) {
  typeRow = actionRow = -1;
  if (!index.isValid()) return;
  if (index.parent().isValid()) {
    typeRow = index.parent().row();
    actionRow = index.row();
  } else {
    typeRow = index.row();
  }
}

void TransTypeChooserForm::CloseWhenEnded() {
  // Does nothing while the model is still running, so handlers can call it after each action. An
  // end result other than kIdOk closes the form as rejected.
  if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void TransTypeChooserForm::InitToolTips() {
  for (int id : {TransTypeChooserDlg::kTree, TransTypeChooserDlg::kOk, TransTypeChooserDlg::kCancel})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), TransTypeChooserDlg::ControlTooltip(id));
}

namespace qmui {

void InstallTransTypeChooser() {
  RegisterPageForm(typeid(TransTypeChooserDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new TransTypeChooserForm(static_cast<TransTypeChooserDlg&>(model), parent));
  });
  PerformanceEditDialogs().chooseTransactionType = &TransTypeChooserDlg::Choose;
}

// Clears the hook and leaves the page form registered.
void RemoveTransTypeChooser() { PerformanceEditDialogs().chooseTransactionType = nullptr; }

}  // namespace qmui
