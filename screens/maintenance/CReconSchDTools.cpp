// The repair tools the reconciliation wizard's steps open: the program's own
// dialogs (their models, shown through the page host) for the wizard's
// account and range.
#include "model/transactions/HSequenceFixer.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"
#include "screens/edit/StoredChangeFollowUp.h"

CReconSchDPropDlg::Seams CReconSchDPropDlg::ProgramTools() {
  Seams tools;
  // A step's tool has stored what it changed: a failure of the refresh after
  // it is told, and the grouping rebuilt on its next use.
  tools.notifyAllPages = [] { FollowStoredRefresh(""); };
  tools.update1099 = [](const std::string& acctId) {
    CTotalInput1099Dlg dialog;
    dialog.m_BuyMode = false;
    dialog.m_AcctIdText = acctId;
    return dialog.DoModal();
  };
  tools.reconcileTransactions = [](int acct, const HDateTime& from, const HDateTime& to, bool allTypes) {
    CReconcileTransDlg dialog;
    dialog.m_Preset = true;
    dialog.m_AcctId = acct;
    dialog.m_From = from;
    dialog.m_To = to;
    if (allTypes) {
      int all = CReconcileTransDlg::kAllTypes;
      dialog.SetSecurityTypeGroup(all);
    }
    return dialog.DoModal();
  };
  tools.invalidBaseline = [](int acct) {
    CInvalidTransDlg dialog;
    dialog.m_AcctSelector = acct;
    return dialog.DoModal();
  };
  tools.reconcileAccount = [](int acct) {
    CBaselineDiscoveryDlg dialog;
    dialog.SetAccountMode(1, acct);
    return dialog.DoModal();
  };
  tools.longShortDiscovery = [](const std::string& acctId) {
    CShortDiscoveryDlg dialog(std::vector<std::string>{acctId});
    return dialog.DoModal();
  };
  tools.fixSequences = [](const std::string& acctId) {
    HSequenceFixer fixer;
    return fixer.Run(acctId);
  };
  tools.autoExpire = [] {
    CAutoExerciseAssignExpireDlg dialog;
    return dialog.DoModal();
  };
  tools.deleteExpiredReminders = [](const std::string& acctId) {
    return HTransDAO().DeleteExpiredJournalOutReminders(acctId);
  };
  tools.corporateActions = [] {
    CCorporateActionsDlg dialog;
    dialog.DoModal();
    return dialog.IsModified();
  };
  return tools;
}
