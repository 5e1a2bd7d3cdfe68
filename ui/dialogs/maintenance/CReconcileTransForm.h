#pragma once
#include <map>
#include <string>

#include "ui/controls/GDialog.h"

class CReconcileTransDlg;
class GCheckListCtrl;
class GCheckListCtrlEx;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

// The form of "Reconcile Transactions": the account and range, the group and
// kind, the 1099 figures with their links, the account's trades with their
// tick boxes, the moved trades, and Save and Close. A thin window over
// CReconcileTransDlg.
class CReconcileTransForm : public GDialog {
 public:
  CReconcileTransForm(CReconcileTransDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GCheckListCtrlEx* TransList() const { return m_Trans; }
  GCheckListCtrl* RemovedList() const { return m_Removed; }
  QPushButton* Button(int id) const;
  QLabel* Figure(int id) const;
  QComboBox* Combo(int id) const;

 protected:
  void reject() override;

 private:
  void Act(void (CReconcileTransDlg::*operation)());
  void Refresh();
  void FillLists();
  void SyncTicks();
  static void SetLinkActive(QPushButton* link, bool active);

  CReconcileTransDlg& m;
  bool m_Refreshing = false;
  unsigned m_ShownRevision = ~0u;
  QComboBox* m_Account;
  QComboBox* m_RangeType;
  QComboBox* m_Year;
  QComboBox* m_Period;
  QDateEdit* m_From;
  QDateEdit* m_To;
  QLabel* m_FromLabel;
  QLabel* m_ToLabel;
  QComboBox* m_Group;
  QComboBox* m_Kind;
  GCheckListCtrlEx* m_Trans;
  GCheckListCtrl* m_Removed;
  QLabel* m_ApplyLabel;
  std::map<int, QPushButton*> m_Buttons;
  std::map<int, QLabel*> m_Figures;
};

namespace qmui {
// Registers the form with the page host.
void RegisterReconcileTransForms();
}  // namespace qmui
