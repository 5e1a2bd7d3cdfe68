/*
 * Compares one account's calculated positions with the quantities the user states as current, and
 * stores those quantities or leads on to the transactions that close the gaps. The rows in m_Rows
 * are the working copy: resets and typing change them, OnRecalculate judges them without storing,
 * and OnSave writes them in one database transaction. The handlers get the position model through
 * Fresh, so stored changes are seen. Choosing an account goes through AccountChanged, which
 * refills the rows according to the reset choice. OnRowClick and OnAddMissing save first, because
 * the missing trades are worked out from the stored quantities.
 */
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "model/transactions/HTransDAO.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EditDialogs.h"
#include "screens/maintenance/CBaselineDiscActReqDlg.h"
#include "screens/maintenance/PositionHistory.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CBaselineDiscoveryDlg::kCaption = "Reconcile an Account (Missing Position Discovery)";
const char* const CBaselineDiscoveryDlg::kExplanationText =
    "Positions are reconciled when \"QM Calculated\" = \"Current\". \"Current\" means the quantity of a position "
    "according to your brokerage report. After defining \"Current\", add/remove trades and use steps 1-3 to "
    "reconcile your accounts.";
const char* const CBaselineDiscoveryDlg::kNoAction = "No Action Required";
const char* const CBaselineDiscoveryDlg::kRequired = "Reconciliation Required!";
const char* const CBaselineDiscoveryDlg::kCongratulations =
    "\t\tCongratulations!\n\nQM has confirmed your baseline and transactions are\nconsistent with your Current "
    "Positions for this account,\t\n\nPlease run Short Sale discovery to correct Long/Short\nActions and find "
    "transactions that are out of Time/Date\nsequence.";
const char* const CBaselineDiscoveryDlg::kReconciled = "Symbol Reconciled!. No further action needed.";
const char* const CBaselineDiscoveryDlg::kSaveQuestion = "Would you like to save these changes?";
const char* const CBaselineDiscoveryDlg::kInvalidNumber = "Please enter a valid number.";
const char* const CBaselineDiscoveryDlg::kSaveFailed = "Unable to save the positions.";
const char* const CBaselineDiscoveryDlg::kNoAccountForMissing =
    "Please select an Account first: missing transactions are added to one account at a time.";
const char* const CBaselineDiscoveryDlg::kNothingMissing =
    "Nothing is missing: every position of this account agrees with its transactions. No transaction was added.";
const char* const CBaselineDiscoveryDlg::kGapsNotAdded =
    "Not added: Add Missing adds only buys and buys to cover of securities that are not options. These gaps need "
    "sales, short sales or option trades; enter them on the transaction sheet (the symbol's link in the \"Action "
    "Required\" column):";

namespace {

const char* const kAutoCompleteFailed =
    "Auto - Complete for some transactions was not possible. Please review the data and try again";
const char* const kAddedForReview =
    "Transactions have been added but their date and price require review.  These Unconfirmed transactions might "
    "affect the Short Sale discovery process.  For better results go to the Unconfirmed transactions tab and "
    "resolve them before running Short Sale discovery.";

std::string QtyText(double value) { return FormatNumber(value, false, 6, true); }

}  // namespace

const std::vector<std::string>& CBaselineDiscoveryDlg::StepTexts() {
  static const std::vector<std::string> texts = {
      "1. Click in the \"Current\" column to edit position quantities, then \"Recalculate\".",
      "2. Or reset all to: ",
      "or",
      "or",
      "(Choose one)",
      "3. Select a hyperlink in the \"Action Required \" column and follow the instructions."};
  return texts;
}

// The order is the order of the list's columns: the first Long/Short belongs to the calculated
// quantity, the second to the current one.
const std::vector<std::string>& CBaselineDiscoveryDlg::Headings() {
  static const std::vector<std::string> headings = {"Action Required", "Symbol",  "QM Calculated",
                                                    "Long/Short",      "Current", "Long/Short"};
  return headings;
}

// Mode 1 ties the dialog to the given account and mode 0 leaves the choice to OnInitDialog;
// another mode changes nothing. Ids below -1 become -1, the value for no account. Call it before
// DoModal, since OnInitDialog reads both fields.
void CBaselineDiscoveryDlg::SetAccountMode(int mode, int acctId) {
  if (acctId < -1) acctId = -1;
  if (mode == 1) {
    m_FixedAccount = true;
    m_AcctId = acctId;
  } else if (mode == 0) {
    m_FixedAccount = false;
    m_AcctId = -1;
  }
}

// The answer is OK however the page ended, so callers learn nothing from it about whether
// positions were saved.
int CBaselineDiscoveryDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  RunPage();
  return kAnswerOk;
}

// The account is marked as pending before the model is asked for, so that the model reads its
// entries from the database again. Swapping the two steps would hand out entries from before the
// last change. Without an account nothing is marked.
BaselineModel* CBaselineDiscoveryDlg::Fresh() const {
  if (m_AcctId >= 0) HSelectionManager::Instance()->SetBaselineCheckPending(m_AcctId, true);
  return BaselineModel::Instance(true);
}

void CBaselineDiscoveryDlg::OnInitDialog() {
  m_Accounts.clear();
  DBQueryResult rows;
  AccountsTable().GetSyncStatus(rows);
  for (const HRow& row : rows) {
    // Columns 0 to 3 are read below, so a shorter row is left out rather than read past its end.
    if (row.size() < 4) continue;
    Account account;
    account.id = StrToInt(row[0]);
    account.name = row[1];
    account.syncable = StrToInt(row[2]) == 1;
    account.lastSync = row[3];
    m_Accounts.push_back(account);
  }
  m_AccountIndex = -1;
  if (m_FixedAccount) {
    m_FixedFound = false;
    for (size_t i = 0; i < m_Accounts.size(); ++i)
      if (m_Accounts[i].id == m_AcctId) {
        m_AccountIndex = static_cast<int>(i);
        m_FixedFound = true;
      }
    // A fixed account that is not in the list falls back to the first one, and AccountChanged then
    // replaces m_AcctId with that account's id. With an empty list the index stays -1.
    if (!m_FixedFound && !m_Accounts.empty()) m_AccountIndex = 0;
  } else {
    const std::string& current = GetQuillmarkApp()->GetCriteria().m_AccountName;
    // The first account whose name begins with the criteria's account name is taken: "IRA" finds
    // "IRA Main". An empty criteria name matches the first account.
    for (size_t i = 0; i < m_Accounts.size() && m_AccountIndex < 0; ++i)
      if (m_Accounts[i].name.compare(0, current.size(), current) == 0) m_AccountIndex = static_cast<int>(i);
    if (m_AccountIndex < 0 && !m_Accounts.empty()) m_AccountIndex = 0;
  }
  // AccountChanged still acts on the reset choice of an earlier showing. The choice is therefore
  // cleared after it and the list loaded once more, so the dialog opens without a reset applied.
  AccountChanged();
  m_Reset = kResetNone;
  m_LinkEnabled = false;
  m_LinkActive = false;
  m_LastSyncShown = false;
  Reload();
}

void CBaselineDiscoveryDlg::SelectAccount(int index) {
  if (!IsAccountBoxEnabled()) return;
  // An index outside the list means no account. AccountChanged then disables saving and returns
  // early, leaving m_AcctId and the rows as they were.
  m_AccountIndex = index >= 0 && index < static_cast<int>(m_Accounts.size()) ? index : -1;
  AccountChanged();
}

// Takes over the account at m_AccountIndex and refills the rows under the reset choice in force,
// so that choice survives a change of account. The index must be set first.
void CBaselineDiscoveryDlg::AccountChanged() {
  if (m_AccountIndex < 0) {
    m_SaveEnabled = false;
    return;
  }
  m_SaveEnabled = true;
  const Account& account = m_Accounts[m_AccountIndex];
  m_AcctId = account.id;
  if (account.syncable) {
    m_BrokerEnabled = true;
    if (m_Reset == kResetZero)
      OnResetZero();
    else if (m_Reset == kResetCalculated)
      OnResetCalculated();
    else
      Reload();
  } else {
    // An account that cannot sync has no broker figures to reset to, so a broker choice turns into
    // the calculated one. OnResetCalculated records this in m_Reset, and it stays calculated when
    // a syncable account is chosen next.
    if (m_Reset == kResetZero) {
      OnResetZero();
    } else if (m_Reset == kResetCalculated || m_Reset == kResetBroker) {
      OnResetCalculated();
    } else {
      Reload();
    }
    m_BrokerEnabled = false;
    m_LinkEnabled = false;
  }
  // The zero and calculated resets do not set the status themselves, so it is derived here from
  // the refilled rows.
  SetStatus();
}

// Discards edits that were not saved: the rows are emptied and filled again from the model.
// Without an account the list stays empty.
void CBaselineDiscoveryDlg::Reload() {
  m_Rows.clear();
  BaselineModel* model = Fresh();
  if (m_AcctId >= 0) model->FillPositionList(m_Rows, m_AcctId);
  SetStatus();
}

void CBaselineDiscoveryDlg::SetStatus() {
  bool required = false;
  // One row whose action is not "None" is enough to ask for reconciliation; an empty list asks for
  // none.
  for (const HRow& row : m_Rows)
    if (!row.empty() && row[BaselineModel::ListAction] != "None") required = true;
  m_Status = required ? kRequired : kNoAction;
}

// Offers zero as the current quantity of the symbols the model names for the account. This changes
// the rows alone; the database keeps its quantities until OnSave. Without an account just the
// choice and the link state change.
void CBaselineDiscoveryDlg::OnResetZero() {
  m_Reset = kResetZero;
  m_LastSyncShown = false;
  m_LinkActive = false;
  m_LinkEnabled = false;
  if (m_AcctId < 0) return;
  BaselineModel* model = Fresh();
  std::vector<std::string> symbols;
  model->GetSymbols(m_AcctId, symbols);
  std::map<std::string, double> current;
  for (const std::string& symbol : symbols) current[symbol] = 0.0;
  model->FillSymbolRows(m_Rows, m_AcctId, current);
}

void CBaselineDiscoveryDlg::OnResetCalculated() {
  m_Reset = kResetCalculated;
  m_LastSyncShown = false;
  m_LinkActive = false;
  m_LinkEnabled = false;
  if (m_AcctId < 0) return;
  // The account's own calculated positions (the list may still show the
  // account chosen before).
  BaselineModel* model = Fresh();
  std::map<std::string, double> current;
  // An account the model does not know gives a null map, and the rows are then filled from an
  // empty set of quantities.
  if (const BaselineModel::SymbolMap* symbols = model->GetAccount(m_AcctId))
    for (const auto& [symbol, entry] : *symbols) current[symbol] = entry.calculated;
  model->FillSymbolRows(m_Rows, m_AcctId, current);
}

// Unlike the other two resets, this one computes no quantities: it reloads the list from the model
// and shows when the account last synced. It does nothing while the broker choice is disabled.
void CBaselineDiscoveryDlg::OnResetBroker() {
  if (!m_BrokerEnabled) return;
  m_Reset = kResetBroker;
  std::string last;
  if (m_AccountIndex >= 0) last = m_Accounts[m_AccountIndex].lastSync;
  // A missing date arrives as an empty text or as the word NULL; both are shown as "Last Sync
  // Date: None".
  m_LastSyncText = "Last Sync Date: " + (last.empty() || last == "NULL" ? std::string("None") : last);
  m_LastSyncShown = true;
  m_LinkActive = true;
  m_LinkEnabled = true;
  Reload();
}

void CBaselineDiscoveryDlg::OnDownloaded() {
  // The sync stored the brokers' positions and dates: the accounts are read
  // again for the last sync date.
  DBQueryResult rows;
  if (AccountsTable().GetSyncStatus(rows))
    for (const HRow& row : rows)
      for (Account& account : m_Accounts)
        if (row.size() >= 4 && account.id == StrToInt(row[0])) account.lastSync = row[3];
  // AccountChanged refills the rows but does not rebuild the last sync text, so OnResetBroker runs
  // again afterwards when the broker choice is in force, and picks up the date just read.
  Reload();
  AccountChanged();
  if (m_Reset == kResetBroker) OnResetBroker();
}

bool CBaselineDiscoveryDlg::IsAcceptedChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Drops characters that cannot belong to a number, so "1,250 sh" is kept as "1250". The order of
// the characters is not checked here: "1-2" passes and is refused later by ReadNumber.
void CBaselineDiscoveryDlg::SetCurrentText(int row, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return;
  std::string kept;
  for (char c : text)
    if (IsAcceptedChar(c)) kept += c;
  m_Rows[row][BaselineModel::ListCurrentQty] = kept;
}

void CBaselineDiscoveryDlg::SetCurrentPosition(int row, const std::string& longShort) {
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return;
  // Other texts are ignored, because the sign of the quantity is later decided by comparing this
  // cell with "Short".
  if (longShort == "Long" || longShort == "Short") m_Rows[row][BaselineModel::ListCurrentPosition] = longShort;
}

// Accepts "-1,250.5" as -1250.5 and refuses "", "-", "." and "1.2.3". For such malformed text the
// value is left untouched, so callers must test the result before using it.
bool CBaselineDiscoveryDlg::ReadNumber(const std::string& text, double& value) {
  // An optional minus, digits with at most one point, at least one digit;
  // thousands separators written by the list are dropped first.
  std::string plain;
  for (char c : text)
    if (c != ',') plain += c;
  size_t i = 0;
  if (i < plain.size() && plain[i] == '-') ++i;
  bool digit = false, point = false;
  for (; i < plain.size(); ++i) {
    if (plain[i] >= '0' && plain[i] <= '9') {
      digit = true;
    } else if (plain[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  value = StrToDouble(plain);
  // A very long run of digits can exceed the range of a double, so an infinite result is refused
  // too.
  return std::isfinite(value);
}

// Turns the rows into signed quantities at the same indexes as m_Rows, which the callers rely on
// when they use typed[i]. It stops at the first unreadable row, remembers it in m_RefusedRow and
// tells the user; the output is then incomplete and must not be used.
bool CBaselineDiscoveryDlg::TypedQuantities(std::vector<double>& out) {
  out.clear();
  m_RefusedRow = -1;
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    double value = 0;
    if (!ReadNumber(m_Rows[i][BaselineModel::ListCurrentQty], value)) {
      m_RefusedRow = static_cast<int>(i);
      ShowMessage(kInvalidNumber, platform::kMbIconWarning);
      return false;
    }
    value = RoundTo(value, 6);
    // Shorts are negative outside the list: "50" with "Short" becomes -50, with "Long" 50.
    out.push_back(m_Rows[i][BaselineModel::ListCurrentPosition] == "Short" ? -value : value);
  }
  return true;
}

// Judges the typed quantities without storing them: the action column and the status change, the
// database does not. One unreadable number leaves both as they were.
void CBaselineDiscoveryDlg::OnRecalculate() {
  std::vector<double> typed;
  if (!TypedQuantities(typed)) return;
  BaselineModel* model = Fresh();
  bool agree = true;
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    const std::string& symbol = m_Rows[i][BaselineModel::ListSymbol];
    const double calculated = RoundTo(model->GetCalculatedQty(m_AcctId, symbol), 6);
    m_Rows[i][BaselineModel::ListAction] = model->GetQtyDifference(m_AcctId, symbol, typed[i]);
    // Both sides are rounded to six decimals, so a calculated 100.0000004 agrees with a typed 100,
    // while 100.00001 does not.
    if (RoundTo(typed[i] - calculated, 6) != 0) agree = false;
  }
  if (agree) {
    m_Status = kNoAction;
    ShowMessage(kCongratulations, platform::kMbIconInformation);
  } else {
    m_Status = kRequired;
  }
}

// Returns true once the rows are stored, and callers go on only then. The numbers are read before
// the database transaction begins, so a refused entry never leaves one open.
bool CBaselineDiscoveryDlg::OnSave() {
  if (m_AcctId < 0) return false;
  std::vector<double> typed;
  if (!TypedQuantities(typed)) return false;
  BaselineModel* model = Fresh();
  Database* db = Database::Instance();
  // Every row or none.
  bool saved = db->BeginTransaction();
  std::set<std::string> symbols;
  for (size_t i = 0; saved && i < m_Rows.size(); ++i) {
    const std::string& symbol = m_Rows[i][BaselineModel::ListSymbol];
    saved = model->SaveCurrentPosition(m_AcctId, symbol, typed[i]);
    symbols.insert(symbol);
  }
  if (saved) {
    // The result of the commit counts as well: when it fails, the save is reported as failed even
    // though each row was accepted.
    saved = db->EndTransaction(1);
  } else {
    db->EndTransaction(2);
  }
  if (!saved) {
    // The model's entries follow the database again on its next load.
    HSelectionManager::Instance()->SetBaselineCheckPending(m_AcctId, true);
    ShowMessage(kSaveFailed, platform::kMbIconError);
    return false;
  }
  // This runs after the transaction has ended, so what follows the change works on stored data.
  FollowStoredSymbols("The current positions were stored.", symbols);
  // The rows and the status follow what was stored.
  BaselineModel* stored = Fresh();
  for (size_t i = 0; i < m_Rows.size(); ++i)
    m_Rows[i][BaselineModel::ListAction] =
        stored->GetQtyDifference(m_AcctId, m_Rows[i][BaselineModel::ListSymbol], typed[i]);
  SetStatus();
  return true;
}

// Returns to the state after opening: no reset choice, no sync link or date, and the rows read
// again, which discards unsaved edits.
void CBaselineDiscoveryDlg::OnRestore() {
  m_Reset = kResetNone;
  m_LinkEnabled = false;
  m_LinkActive = false;
  m_LastSyncShown = false;
  Reload();
}

void CBaselineDiscoveryDlg::OnClose() {
  if (m_AcctId >= 0 && !m_Rows.empty()) {
    BaselineModel* model = Fresh();
    bool changed = false;
    for (const HRow& row : m_Rows) {
      const double stored = model->GetCurrentQty(m_AcctId, row[BaselineModel::ListSymbol]);
      double typed = 0;
      // The list shows quantities without a sign, so the typed number is compared with the
      // absolute stored one and the side is compared separately: a stored -50 matches "50" with
      // "Short". Text that is not a number counts as a change.
      if (!ReadNumber(row[BaselineModel::ListCurrentQty], typed) ||
          RoundTo(typed, 6) != RoundTo(std::fabs(stored), 6) ||
          row[BaselineModel::ListCurrentPosition] != BaselineModel::PositionText(stored))
        changed = true;
    }
    // OnSave runs only after a Yes. No closes the dialog and drops the edits, while a Yes whose
    // save fails keeps it open.
    if (changed && ShowMessage(kSaveQuestion, platform::kMbYesNo | platform::kMbIconQuestion) == platform::kIdYes &&
        !OnSave())
      return;  // the refused or failed values stay for the user to mend
  }
  EndPage(kAnswerOk);
}

// Handles the action link of one row. Just this row's number has to be readable to get as far as
// the choice; adding transactions then needs the whole list to be valid, because OnSave stores all
// rows.
void CBaselineDiscoveryDlg::OnRowClick(int row) {
  if (m_AcctId < 0 || row < 0 || row >= static_cast<int>(m_Rows.size())) return;
  const std::string symbol = m_Rows[row][BaselineModel::ListSymbol];
  double typed = 0;
  if (!ReadNumber(m_Rows[row][BaselineModel::ListCurrentQty], typed)) {
    m_RefusedRow = row;
    ShowMessage(kInvalidNumber, platform::kMbIconWarning);
    return;
  }
  typed = RoundTo(typed, 6);
  if (m_Rows[row][BaselineModel::ListCurrentPosition] == "Short") typed = -typed;
  BaselineModel* model = Fresh();
  // The test uses what is typed now, not the action text, which may date from before the last
  // edit. Typed 100 against a calculated 60 leaves 40 and goes on to the choice.
  if (RoundTo(typed - RoundTo(model->GetCalculatedQty(m_AcctId, symbol), 6), 6) == 0) {
    ShowMessage(kReconciled, platform::kMbIconInformation);
    return;
  }
  CBaselineDiscActReqDlg route;
  route.SetMode(0);
  if (route.DoModal() != kAnswerOk) return;
  if (route.GetOption() == CBaselineDiscActReqDlg::kPositionHistory) {
    ShowPositionHistory(std::to_string(m_AcctId), AccountName(), "All", symbol);
    return;
  }
  if (!OnSave()) return;
  const auto& sheet = EditDialogs().transactionSheet;
  if (!sheet) return;
  std::vector<TransRecord*> records;
  Fresh()->AddMissingTransaction(records, symbol, m_AcctId, false);
  // The records come back as raw pointers that this method must free; the owning vector does so on
  // leaving, also when a sheet is cancelled.
  std::vector<std::unique_ptr<TransRecord>> owned(records.begin(), records.end());
  bool lastOk = false;
  for (const auto& record : owned) {
    TransSheetRequest request;
    request.mode = 12;
    request.hasRow = true;
    request.row = *record;
    lastOk = sheet(request) == platform::kIdOk;
  }
  if (lastOk) AccountChanged();
}

void CBaselineDiscoveryDlg::OnPrint() {
  if (m_AcctId < 0) return;
  auto selection = std::make_unique<HSelectionRecord>();
  selection->m_From = DayStart(1);
  selection->m_To = DayEnd(1);
  selection->m_AcctId = m_AcctId;
  // The selection must be in place before the command is sent, since the command carries nothing
  // but its number. The manager takes ownership of the record.
  HSelectionManager::Instance()->SetCurrentSelection(std::move(selection));
  if (EditDialogs().frameCommand) EditDialogs().frameCommand(32861);
}

// Stores the typed positions, lets the model add the missing trades for the whole account, and
// reports in one message what was added, refused or left to the user. A refused save ends it
// before a trade is added.
void CBaselineDiscoveryDlg::OnAddMissing() {
  if (m_AcctId < 0) {
    ShowMessage(kNoAccountForMissing, platform::kMbIconInformation);
    return;
  }
  if (!OnSave()) return;
  BaselineModel* model = Fresh();
  if (model->CountUnreconciledSymbols(m_AcctId) == 0) {
    ShowMessage(kNothingMissing, platform::kMbIconInformation);
    AccountChanged();
    return;
  }
  // The gaps that need what Add Missing does not add, read before the run
  // changes the account.
  std::vector<BaselineModel::Gap> notAdded;
  model->GetGapsNotAdded(m_AcctId, notAdded);
  std::vector<std::string> symbols;
  model->GetSymbols(m_AcctId, symbols);
  const int result = model->AddMissingTransactions(m_AcctId);
  // The two lists are copied, because Fresh is called again further down and the message must
  // describe this run.
  const std::vector<BaselineModel::Gap> added = model->GetLastAdded();
  const std::vector<BaselineModel::Gap> refused = model->GetLastRefused();
  // What was stored is grouped with the rest of its symbols' trades.
  std::string followUpFailure;
  // The follow-up covers the account's symbols as read before the run, not just those that gained
  // a trade. Its failure does not undo the additions; the text is kept for the end of the message.
  if (result == BaselineModel::StatusAllAdded || result == BaselineModel::StatusSomeAdded) {
    bool failed = false;
    const std::string told = FollowStoredChangeText(
        "", [&symbols] { NotifyStoredChange(std::set<std::string>(symbols.begin(), symbols.end())); }, &failed);
    if (failed) followUpFailure = told;
  }

  const auto list = [](const std::vector<BaselineModel::Gap>& gaps) {
    std::string text;
    for (const auto& gap : gaps)
      text += "\n    " + BaselineModel::GapText(gap) + (gap.reason.empty() ? "" : ": " + gap.reason);
    return text;
  };
  std::string text;
  unsigned icon = platform::kMbIconInformation;
  if (!added.empty()) text = std::string(kAddedForReview) + "\n\nAdded:" + list(added);
  if (!refused.empty()) {
    text += std::string(text.empty() ? "" : "\n\n") + kAutoCompleteFailed + "\n\nNot stored:" + list(refused);
    icon = platform::kMbIconError;
  }
  if (!notAdded.empty()) {
    if (added.empty() && refused.empty()) text = "No transaction was added.";
    text += std::string("\n\n") + kGapsNotAdded + list(notAdded);
    // The icon only rises in severity: gaps left over turn information into a warning, but an
    // error set for refused trades stays an error.
    if (icon == platform::kMbIconInformation) icon = platform::kMbIconWarning;
  }
  if (text.empty()) text = kNothingMissing;
  if (!followUpFailure.empty()) {
    text += "\n\n" + followUpFailure;
    if (icon == platform::kMbIconInformation) icon = platform::kMbIconWarning;
  }
  ShowMessage(text, icon);
  if (!added.empty()) {
    // The model is read again before the screens refresh, so that both show the trades just added.
    Fresh();
    FollowStoredRefresh("");
  }
  AccountChanged();
}

void CBaselineDiscoveryDlg::OnFindMissing() {
  // Nothing to review: said here, rather than switching to an empty list.
  const int unconfirmed = HTransDAO().CountUnconfirmed(m_AcctId >= 0 ? std::to_string(m_AcctId) : "-1");
  if (unconfirmed == 0) {
    ShowMessage(NothingToFindText(), platform::kMbIconInformation);
    return;
  }
  if (m_AcctId >= 0) {
    ShowOnTransactionsScreen(32862, std::to_string(m_AcctId), AccountName(), "", "");
  } else if (EditDialogs().showTransactions) {
    EditDialogs().showTransactions(32862);
  }
  // The target screen is requested first, then the dialog closes by the usual way, so unsaved
  // quantities still bring up the save question and a failed save keeps the dialog open.
  OnClose();
}

std::string CBaselineDiscoveryDlg::NothingToFindText() const {
  const std::string where = m_AcctId >= 0 ? "the account " + AccountName() : std::string("any account");
  return "No added transaction waits for review in " + where +
         ": Find Missing lists the transactions that Add Missing stored (their notes begin with \"Unconfirmed\").";
}

std::string CBaselineDiscoveryDlg::AccountName() const {
  // Without a chosen row the name is empty, which also keeps the index -1 from reaching the list.
  return m_AccountIndex >= 0 ? m_Accounts[m_AccountIndex].name : std::string();
}

std::string CBaselineDiscoveryDlg::ControlTooltip(int id) {
  switch (id) {
    case kAccountBox:
      return "Select an Account.";
    case kPositionList:
      return "This list displays the positions and Actions Required.";
    case kZeroRadio:
      return "Click to Initialize the value of Current as zero.";
    case kCalculatedRadio:
      return "Click to Initialize the value of Current as value calculated by QM.";
    case kBrokerRadio:
      return "Click to Initialize the value of Current as value updated through Sync. with broker.";
    case kDownloadLink:
      return "Click to import the positions from Broker.";
    case kRecalculate:
      return "Click to recalculate the position values.";
    case kRestore:
      return "Click to Restore the Data.";
    case kSave:
      return "Click to Save the Data.";
    case kClose:
      return "Click to close the dialog.";
    case kPrint:
      return "Click to Print the results.";
    case kHelp:
      return "Click to Open help";
    case kAddMissing:
      return "Click to automatically add the missing transactions with a Price default as zero.";
    case kFindMissing:
      return "Click to find the transactions that were added automatically.";
    default:
      return std::string();
  }
}
