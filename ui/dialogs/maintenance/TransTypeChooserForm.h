#pragma once
#include "ui/controls/GDialog.h"

class QDialogButtonBox;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class TransTypeChooserDlg;

// The form of "Select Transaction Type": the model's tree of security types
// (bold, collapsed) and their transaction types in a tree view (1512), OK
// and Cancel. Selecting an item and double-clicking one go to the model; OK
// is on while the model says so and closes the form once the model ended.
class TransTypeChooserForm : public GDialog {
 public:
  TransTypeChooserForm(TransTypeChooserDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  QTreeView* Tree() const { return m_Tree; }

 private:
  // The rows of an index: the security type's row and the transaction
  // type's row under it (-1 for a security type; both -1 for none).
  static void RowsOf(const QModelIndex& index, int& typeRow, int& actionRow);
  void CloseWhenEnded();

  TransTypeChooserDlg& m;
  QTreeView* m_Tree;
  QStandardItemModel* m_Items;
  QPushButton* m_Ok;
};

namespace qmui {
// Registers the form with the page host and fills the editing seam's
// "Select Transaction Type" with the dialog.
void InstallTransTypeChooser();
void RemoveTransTypeChooser();
}  // namespace qmui
