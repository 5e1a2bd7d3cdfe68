#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"
#include "model/transactions/LongShortDiscovery.h"

// "Long/Short Transaction Discovery": walks the trades of chosen accounts in
// time order per symbol and lists every trade whose action belongs to the
// other side of the position it meets (a "Sell" that opens a short position,
// a "Buy" that covers one, and the reverse), with the recommended action. The
// user ticks "Ignore" or "Change" per row; Update rewrites the action of the
// rows ticked "Change" and drops the ones ticked "Ignore", which later
// searches leave out (HSelectionManager::SetLongShortIgnored). A trade that takes
// a position across zero in one step is a sequence error: the account's
// first one is shown as a question that opens the sequence-error dialog for
// the same accounts.
//
// Opened plainly, Find asks for the accounts. Opened with a list of accounts
// (the reconciliation's short-sale step), the search runs at once, and when
// it finds nothing the dialog ends by itself.
//
// The rows are the scan's rows; their cells 1 ("Ignore") and 2 ("Change")
// hold the boxes' states as "true" or "false".
class CShortDiscoveryDlg : public WizardPageModel {
 public:
  enum Control {
    kGroupBox = 1413,
    kList = 1414,
    kInstruction = 1415,
    kFindButton = 1416,
    kUpdateButton = 1417,
    kCloseButton = 1,
    kCancelButton = 2,
  };
  static constexpr int kIgnoreColumn = LongShortCellSelected;
  static constexpr int kChangeColumn = LongShortCellConfirmed;

  struct Column {
    const char* title;
    bool right;
    int width;
  };
  // The ten columns of the list, in the rows' cell order.
  static const std::vector<Column>& Columns();

  static const char* const kCaption;
  static const char* const kInstructionText;
  static const char* const kSearchText;
  static const char* const kNotReconciled;
  static const char* const kNothingFound;
  static const char* const kConfirmUpdate;
  static const char* const kNotModified;
  static const char* const kNothingTicked;
  static const char* const kFinished;
  static const char* const kFinishedUnreconciled;

  // Opens the sequence-error dialog for the accounts; its end code. The
  // dialog of this program unless replaced.
  using SequenceDialog = std::function<int(const std::vector<std::string>& accounts)>;

  CShortDiscoveryDlg();
  // Searches the accounts (acct_id texts) at once; none is a plain dialog.
  explicit CShortDiscoveryDlg(const std::vector<std::string>& accounts);

  std::string Caption() const override { return kCaption; }

  // Sets the dialog up (the search of the given accounts) and shows it,
  // unless that search already ended it: IDOK when a trade was changed (or
  // the sequence-error dialog changed some), else IDCANCEL.
  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  void OnFind();
  void OnUpdate();
  // Close and Cancel alike: the accounts of the changed trades are marked
  // for the invalid-transaction check; IDOK when something changed.
  void OnClose();

  // A box of a row (kIgnoreColumn or kChangeColumn), or of every row.
  void SetChecked(int row, int column, bool checked);
  void SetColumnChecked(int column, bool checked);
  bool IsChecked(int row, int column) const;
  // The header box of a check column: 2 ticked while every row is ticked
  // in it (and there are rows), else 1.
  int HeaderImage(int column) const;

  const HTable& Rows() const { return m_Results; }
  bool IsUpdateEnabled() const { return m_UpdateEnabled; }
  bool ChangesMade() const { return m_ChangesMade; }
  bool IsAutoStart() const { return m_AutoStart; }
  const std::vector<std::string>& Accounts() const { return m_Accounts; }
  const std::vector<std::string>& ChangedTrades() const { return m_ChangedTrades; }

  static const std::map<int, std::string>& ToolTips();
  // Replaces how the sequence-error dialog is opened (empty: this program's).
  static void SetSequenceDialog(SequenceDialog dialog);

 private:
  void Find(bool automatic);
  // Clears the pending short-sale check of every account searched.
  void ClearShortSaleChecks();
  bool AnyUnreconciled() const;

  std::vector<std::string> m_Accounts;
  bool m_AutoStart = false;
  HTable m_Results;
  std::vector<std::string> m_Messages;
  std::vector<std::string> m_ChangedTrades;
  bool m_ChangesMade = false;
  bool m_UpdateEnabled = false;
};
