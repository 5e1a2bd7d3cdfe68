#pragma once
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

class BaselineModel;

// "Reconcile an Account (Missing Position Discovery)": for every symbol of
// one account, the position the stored trades add up to ("QM Calculated")
// beside the position the broker reports ("Current"). The user types or
// resets the Current values, saves them as the account's positions, and
// resolves each symbol that differs: by adding the missing trades in the
// transaction sheet, or through its position history. The numbers and the
// action texts are the baseline model's; this dialog shows and edits them.
//
// DoModal ends with IDOK on Close (or the close box); the result carries no
// meaning for the callers, since every change is stored when it is made.
class CBaselineDiscoveryDlg : public WizardPageModel {
 public:
  enum Control {
    kAccountBox = 1614,
    kPositionList = 1599,
    kZeroRadio = 1300,
    kCalculatedRadio = 1602,
    kBrokerRadio = 1603,
    kDownloadLink = 1604,
    kRecalculate = 1605,
    kRestore = 1618,
    kSave = 1,
    kClose = 2,
    kPrint = 1608,
    kHelp = 57670,
    kLastSync = 1609,
    kStatus = 1678,
    kExplanation = 1607,
    kAddMissing = 1673,
    kFindMissing = 1672,
  };
  // The reset last applied (the checked radio).
  enum Reset { kResetNone = 0, kResetZero = 1, kResetCalculated = 2, kResetBroker = 3 };
  // One account of the client.
  struct Account {
    int id = -1;
    std::string name;
    bool syncable = false;
    std::string lastSync;
  };

  static const char* const kCaption;
  static const char* const kExplanationText;
  static const char* const kNoAction;
  static const char* const kRequired;
  static const char* const kCongratulations;
  static const char* const kReconciled;
  static const char* const kSaveQuestion;
  static const char* const kInvalidNumber;
  static const char* const kSaveFailed;
  static const std::vector<std::string>& StepTexts();
  static const std::vector<std::string>& Headings();

  CBaselineDiscoveryDlg() = default;

  // Before DoModal: mode 1 fixes the account (the box is then disabled),
  // mode 0 leaves the choice free with no account; other modes change
  // nothing. An id below -1 is -1.
  void SetAccountMode(int mode, int acctId);
  int DoModal();

  // The start: the accounts of the client, the chosen one, its list.
  void OnInitDialog();
  // The account box's choice (-1: none).
  void SelectAccount(int index);
  // The three resets and the download link's follow-up (the broker values
  // stored by the sync download: the model reloaded and the account step).
  void OnResetZero();
  void OnResetCalculated();
  void OnResetBroker();
  void OnDownloaded();
  // The Current cells as typed or chosen.
  void SetCurrentText(int row, const std::string& text);
  void SetCurrentPosition(int row, const std::string& longShort);
  // Whether a typed character reaches the Current editor.
  static bool IsAcceptedChar(char c);
  void OnRecalculate();
  // Saves every row's Current in one transaction; false when refused or
  // failed (then nothing is stored and the typed values stay).
  bool OnSave();
  void OnRestore();
  // Close and the close box: asks once whether to save changed values.
  void OnClose();
  // A click on a row's first column.
  void OnRowClick(int row);
  void OnPrint();
  // The commands without buttons: the automatic add of every missing trade,
  // and the Transactions screen's list of the trades added automatically.
  // Adds the buys and buys to cover (of securities that are not options)
  // that close gaps of the chosen account, as placeholders to review,
  // stores them through the transaction store and regroups their symbols.
  // One message says what was added (by symbol), what the store refused and
  // which gaps it did not add because they need sales, short sales or
  // option trades (by symbol); or that nothing is missing.
  void OnAddMissing();
  void OnFindMissing();
  // What Find Missing says when no added transaction waits for review.
  std::string NothingToFindText() const;

  const std::vector<Account>& Accounts() const { return m_Accounts; }
  int AccountIndex() const { return m_AccountIndex; }
  int AccountId() const { return m_AcctId; }
  bool IsAccountBoxEnabled() const { return !m_FixedAccount || !m_FixedFound; }
  bool IsSaveEnabled() const { return m_SaveEnabled; }
  const HTable& Rows() const { return m_Rows; }
  int GetReset() const { return m_Reset; }
  bool IsBrokerEnabled() const { return m_BrokerEnabled; }
  bool IsLinkEnabled() const { return m_LinkEnabled; }
  bool IsLinkActive() const { return m_LinkActive; }
  bool IsLastSyncShown() const { return m_LastSyncShown; }
  const std::string& LastSyncText() const { return m_LastSyncText; }
  const std::string& Status() const { return m_Status; }
  // Red light and the steps shown while reconciliation is required.
  bool IsReconciled() const { return m_Status == kNoAction; }
  // The row whose Current was refused last (-1: none); the form selects it.
  int RefusedRow() const { return m_RefusedRow; }

  static std::string ControlTooltip(int id);
  static const char* const kNoAccountForMissing;
  static const char* const kNothingMissing;
  // Heads the list of the gaps Add Missing does not add.
  static const char* const kGapsNotAdded;
  std::string Caption() const override { return kCaption; }

 private:
  // The baseline model with the chosen account loaded afresh.
  BaselineModel* Fresh() const;
  void AccountChanged();
  void Reload();
  void SetStatus();
  // The typed Current of every row, signed; false (the row refused with the
  // message) when one does not read as a number.
  bool TypedQuantities(std::vector<double>& out);
  static bool ReadNumber(const std::string& text, double& value);
  std::string AccountName() const;

  int m_AcctId = -1;
  bool m_FixedAccount = false;
  bool m_FixedFound = true;
  std::vector<Account> m_Accounts;
  int m_AccountIndex = -1;
  bool m_SaveEnabled = false;
  HTable m_Rows;
  int m_Reset = kResetNone;
  bool m_BrokerEnabled = true;
  bool m_LinkEnabled = false;
  bool m_LinkActive = false;
  bool m_LastSyncShown = false;
  std::string m_LastSyncText;
  std::string m_Status;
  int m_RefusedRow = -1;
};
