#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// "Transfer Account/Transactions": moves chosen trades of one account of the
// current client to another of its accounts, with their position rows, in
// one database transaction. Trades that an event, a locked group or a
// managed group ties to their account are refused and stay listed.
//
// The list always holds the trades of the account of the last Find, and
// Update moves them from that account: choosing another From account empties
// the list until the next Find.
//
// After the dialog the caller reads Transferred(): the corporate actions are
// re-applied and the groups rebuilt after OK or a move.
class CTransferAcctDlg : public WizardPageModel {
 public:
  enum Control {
    kFromCombo = 1294,
    kToCombo = 1304,
    kFindButton = 1454,
    kTransactionList = 1472,
    kUpdateButton = 1,
    kCancelButton = 2,
  };
  // The list's cells.
  enum Column {
    kColId = 0,
    kColSelect = 1,
    kColDate = 2,
    kColSymbol = 3,
    kColType = 4,
    kColAction = 5,
    kColQuantity = 6,
    kColPrice = 7,
    kColCommission = 8,
    kColAmount = 9,
    kColReconciled = 10,
    kColumnCount = 11,
  };

  static const char* const kCaption;
  static const char* const kIntroText;
  static const char* const kNoSelectionMessage;
  static const char* const kSameAccountMessage;
  static const char* const kQuestion;
  static const char* const kRefusedMessage;
  static const char* const kFailedMessage;

  CTransferAcctDlg() = default;

  std::string Caption() const override { return kCaption; }
  // Fills the accounts and shows the dialog: IDOK after a transfer without
  // refusals (or Update with nothing to move), IDCANCEL from Cancel.
  int DoModal();
  // Whether a transfer moved at least one trade.
  bool Transferred() const { return m_Transferred; }

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  static const std::map<int, std::string>& ToolTips();
  // The column headings and their share of the list's width.
  static const std::vector<std::pair<std::string, int>>& Columns();

  // The client's accounts (id, name) by name, the same in both combos.
  const std::vector<std::pair<int, std::string>>& Accounts() const { return m_Accounts; }
  int FromIndex() const { return m_FromIndex; }
  int ToIndex() const { return m_ToIndex; }
  // The listed trades (the select cell empty) and their ticks.
  const HTable& Rows() const { return m_Rows; }
  const std::vector<bool>& Ticks() const { return m_Ticks; }
  bool IsUpdateEnabled() const { return m_Rows.size() > 0; }
  // The account the listed trades were found in; 0 before a Find.
  int FoundAccountId() const { return m_FoundAcctId; }

  // ------------------------------------------------------------ user input
  void OnFromChange(int index);
  void OnToChange(int index);
  void OnFind();
  void SetTick(int row, bool ticked);
  // The header tick: every row.
  void SetAllTicks(bool ticked);
  void OnUpdate();
  void OnCancel() { EndPage(kAnswerCancel); }

 private:
  std::vector<std::pair<int, std::string>> m_Accounts;
  int m_FromIndex = -1;
  int m_ToIndex = -1;
  int m_FoundAcctId = 0;
  HTable m_Rows;
  std::vector<bool> m_Ticks;
  bool m_Transferred = false;
};
