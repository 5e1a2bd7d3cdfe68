#pragma once
#include "ui/controls/GDialog.h"

class CTransferAcctDlg;
class GCheckListCtrl;
class QComboBox;
class QPushButton;

// The form of "Transfer Account/Transactions": the From and To accounts,
// Find, the found trades with their "Select" ticks (the header's tick sets
// every row; Space ticks the current row), Update and Cancel. A thin window
// over CTransferAcctDlg.
class CTransferAcctForm : public GDialog {
 public:
  CTransferAcctForm(CTransferAcctDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GCheckListCtrl* List() const { return m_List; }

 protected:
  void reject() override;

 private:
  void Act(void (CTransferAcctDlg::*operation)());
  void Refresh();

  CTransferAcctDlg& m;
  bool m_Refreshing = false;
  QComboBox* m_From;
  QComboBox* m_To;
  QPushButton* m_Find;
  GCheckListCtrl* m_List;
  QPushButton* m_Update;
  QPushButton* m_Cancel;
};

namespace qmui {
// Registers the form with the page host.
void RegisterTransferAcctForm();
}  // namespace qmui
