/*
 * Runs the Best Fit dialog: it fills the choices, keeps the enabled state of the inputs in step
 * with the boxes, and on Start applies the checked corrections to the stored trades. OnInitDialog
 * must come first, because the other methods work on the account, symbol and grouping lists it
 * builds. OnStart turns the choices into one filter that both corrections receive, with a snapshot
 * of the store taken before and after them. The closing message is counted from the difference of
 * the two snapshots, not from what the corrections answer. A checked box without a correction
 * here, such as zero crossing, changes no trade and adds nothing to the message.
 */
#include "screens/maintenance/CReconBestGuessDlg.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupDAO.h"
#include "model/transactions/TradeNames.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/maintenance/HTextLogFile.h"
#include "services/QmServices.h"

using platform::COleDateTime;

const char* const CReconBestGuessDlg::kCaption = "Reconcile - Best Fit";
const char* const CReconBestGuessDlg::kGroupsNotRebuilt =
    "The groups could not be rebuilt from the stored data, so nothing was changed. Please try again.";
const char* const CReconBestGuessDlg::kOrderText =
    "If all check boxes are selected, QM will apply Best Fit in the order indicated (1 then 2). If you manually "
    "apply a Best Fit feature, follow the same order for best results.";
const char* const CReconBestGuessDlg::kSeeAlsoText =
    "See Tools/Sequence Errors Discovery to fix trades that go from long to short or short to long in one action.  "
    "See Tools/Long/Short Transaction Discovery to fix trades with incorrect Actions, for example a Sell that should be Short Sell.";

namespace {

// The boxes in the order of the preselection values 0 to 3.
const int kBoxes[4] = {CReconBestGuessDlg::kSmartTime, CReconBestGuessDlg::kZeroCrossing,
                       CReconBestGuessDlg::kLongShort, CReconBestGuessDlg::kExpireOptions};

// The result indexes m_checked as well as kBoxes, so both must keep the order of the preselection
// values: kExpireOptions gives 3, the same slot that preselection 3 checks. An id that is not a
// box gives -1, which callers must test before indexing.
int BoxIndex(int id) {
  for (int i = 0; i < 4; ++i)
    if (kBoxes[i] == id) return i;
  return -1;
}

// Both ends belong to the range. The status is tested first, so an invalid date is refused before
// it is compared.
bool InRange(const COleDateTime& day, const COleDateTime& first, const COleDateTime& last) {
  return day.GetStatus() == COleDateTime::valid && !(day < first) && !(last < day);
}

// Only the calendar day of the argument is used; its own time of day is dropped, which lets
// OnStart stretch the range to whole days.
HDateTime At(const COleDateTime& day, int hour, int minute, int second) {
  return HDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, minute, second);
}

// A display text with its doubled ampersands shown single.
std::string Shown(std::string text) {
  // The search resumes one past the ampersand that was kept, so that one is not paired again:
  // "A&&&&B" becomes "A&&&B", then "A&&B", one ampersand for each doubled pair.
  for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.erase(at, 1);
  return text;
}

}  // namespace

CReconBestGuessDlg::CReconBestGuessDlg(int preselection)
    : m_preselection(preselection),
      m_log(HTextLogFile::Instance(GetLogsFolder() + "QMPro.log", "", true)) {}

// The lists and defaults are filled before the page runs, so the page opens with its choices in
// place.
int CReconBestGuessDlg::DoModal() {
  OnInitDialog();
  return RunPage();
}

std::string CReconBestGuessDlg::Text(int id) {
  switch (id) {
    case kSmartTime:
      return "1. Smart Time";
    case kExpireOptions:
      return "2. Expire Options";
    case kZeroCrossing:
      return "2. Zero Crossing (Sequence Error)";
    case kLongShort:
      return "3. Long vs. Short";
    case kAccounts:
      return "For Account:";
    case kGrouping:
      return "Grouping:";
    case kStartDate:
      return "Start Date:";
    case kEndDate:
      return "End Date:";
    case kSymbols:
      return "Symbol:";
    case kStart:
      return "Start";
    case kCancel:
      return "Cancel";
    default:
      return "";
  }
}

std::string CReconBestGuessDlg::ControlTooltip(int id) {
  switch (id) {
    case kAccounts:
      return "List of accounts having sync support.";
    case kStartDate:
      return "Select the Date On/Before which all the Groups will be Locked.";
    case kEndDate:
      return "Select the Date On/Before which all the Groups will be Unlocked.";
    case kStart:
      return "Click to Apply the Operation.";
    case kCancel:
      return "Click to close the dialog.";
    default:
      return "";
  }
}

void CReconBestGuessDlg::OnInitDialog() {
  // Clears the result of an earlier run before the state is set up again.
  ResetEnd();
  std::fill(std::begin(m_checked), std::end(m_checked), false);
  // Values 0 to 3 are used directly as the index of the box; 4 checks all of them, the hidden ones
  // included, and -1 leaves them clear.
  if (m_preselection >= 0 && m_preselection <= 3) m_checked[m_preselection] = true;
  if (m_preselection == 4) std::fill(std::begin(m_checked), std::end(m_checked), true);
  // Without a preselection Start is off until OnCheck sees a box that enables it, while the inputs
  // can already be used.
  m_startEnabled = m_preselection != -1;
  m_inputsEnabled = m_accountEnabled = true;

  m_rangeFirst = DayStart(1);
  m_rangeLast = DayEnd(1);
  m_start = m_rangeFirst;
  m_end = HReportCriteria::Today();

  m_accounts.clear();
  m_accountIndex = m_lastAccount = -1;
  DBQueryResult rows;
  if (AccountsTable().GetAccountNames(rows) && rows.size() > 0) {
    // "All" is added only when the query returned accounts, so an empty list means that there is
    // nothing to work on; Start is then switched off below.
    m_accounts.emplace_back("-1", "All");
    for (const HRow& row : rows)
      if (row.size() >= 2 && !row[0].empty()) m_accounts.emplace_back(row[0], row[1]);
  }
  if (m_accounts.empty()) {
    m_startEnabled = false;
  } else {
    m_accountIndex = 0;
    const CQuillmarkApp* app = GetQuillmarkApp();
    // The account of the program's current criteria is preselected by the start of its name: the
    // first entry in list order that begins with that text wins. Without a match, or without a
    // current name, the selection stays on the first entry, "All".
    const std::string current = app ? app->GetCriteria().m_AccountName : std::string();
    if (!current.empty())
      for (size_t i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].second.compare(0, current.size(), current) == 0) {
          m_accountIndex = static_cast<int>(i);
          break;
        }
    // Remembered so that choosing the same account again in SelectAccount does not refill the
    // symbols.
    m_lastAccount = m_accountIndex;
  }
  // Needs m_accountIndex, so it runs after the account is chosen; the grouping index below in turn
  // depends on whether it produced any symbols.
  FillSymbols();

  // The position in this list is the view value itself, because OnStart hands the index on as the
  // view type. Each value from 0 to 4 must therefore get an entry, with its number as the text
  // when the enumeration is not available.
  m_groupings.clear();
  const HEnum* views = HEnum::GetEnum("GroupsViewType");
  for (int value = 0; value <= 4; ++value)
    m_groupings.push_back(views ? Shown(views->GetFriendlyString(value)) : std::to_string(value));
  m_groupingIndex = m_symbols.empty() ? -1 : 0;
}

// Leaves the list empty and the index at -1 without an account. Otherwise index 0 is "All", and it
// is the only entry when the query fails, so a failed read still leaves a usable choice. Any
// symbol chosen before is lost.
void CReconBestGuessDlg::FillSymbols() {
  m_symbols.clear();
  m_symbolIndex = -1;
  if (m_accountIndex < 0) return;
  m_symbols.push_back("All");
  const std::string& account = m_accounts[static_cast<size_t>(m_accountIndex)].first;
  DBQueryResult rows;
  HTransDAO store;
  // The account id "-1" stands for every account, so the symbols are then asked for the client as
  // a whole instead of for one account.
  const bool read = account == "-1" ? store.GetClientSymbols(rows) : store.GetSymbolsWithTransactions(account, rows);
  if (read)
    for (const HRow& row : rows)
      if (!row.empty() && !row[0].empty() && std::find(m_symbols.begin(), m_symbols.end(), row[0]) == m_symbols.end())
        m_symbols.push_back(row[0]);
  m_symbolIndex = 0;
}

bool CReconBestGuessDlg::IsChecked(int id) const {
  const int index = BoxIndex(id);
  return index >= 0 && m_checked[index];
}

// Start and the inputs are first switched off and then given back according to all boxes, not only
// the one clicked. Smart time uses the dates, symbol and grouping, so it enables everything. The
// expiry alone reads only the account, so the other inputs stay off. With neither of them checked,
// everything stays off.
void CReconBestGuessDlg::OnCheck(int id, bool checked) {
  const int index = BoxIndex(id);
  if (index < 0) return;
  m_checked[index] = checked;
  m_startEnabled = m_accountEnabled = m_inputsEnabled = false;
  if (IsChecked(kSmartTime)) {
    m_startEnabled = m_accountEnabled = m_inputsEnabled = true;
  } else if (IsChecked(kExpireOptions)) {
    m_startEnabled = m_accountEnabled = true;
  }
  // No account to work on: nothing to start.
  if (m_accounts.empty()) m_startEnabled = false;
}

// Ids without a state of their own, such as Cancel and the boxes, count as enabled.
bool CReconBestGuessDlg::IsEnabled(int id) const {
  switch (id) {
    case kStart:
      return m_startEnabled;
    case kAccounts:
      return m_accountEnabled;
    case kStartDate:
    case kEndDate:
    case kSymbols:
    case kGrouping:
      return m_inputsEnabled;
    default:
      return true;
  }
}

void CReconBestGuessDlg::SelectAccount(int index) {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return;
  m_accountIndex = index;
  // Choosing the same account again keeps the symbol selection; another account refills the list
  // and puts it back to "All".
  if (index == m_lastAccount) return;
  m_lastAccount = index;
  FillSymbols();
}

void CReconBestGuessDlg::SelectSymbol(int index) {
  if (index >= 0 && index < static_cast<int>(m_symbols.size())) m_symbolIndex = index;
}

void CReconBestGuessDlg::SelectGrouping(int index) {
  if (index >= 0 && index < static_cast<int>(m_groupings.size())) m_groupingIndex = index;
}

// A refused day leaves the earlier date in place and is reported by false.
bool CReconBestGuessDlg::SetStartDate(const COleDateTime& day) {
  if (!InRange(day, m_rangeFirst, m_rangeLast)) return false;
  m_start = day;
  return true;
}

bool CReconBestGuessDlg::SetEndDate(const COleDateTime& day) {
  if (!InRange(day, m_rangeFirst, m_rangeLast)) return false;
  m_end = day;
  return true;
}

namespace {

// What the run changed, read from the store before and after it: the trade
// times of the chosen account's trades (every account of the client for
// "All") and the number of their expiry events.
struct RunSnapshot {
  std::map<std::string, std::string> times;
  long long expiries = 0;
};

// Returns an empty snapshot when the database or session is not there or an id does not pass
// SqlWholeNumber. The ids enter the SQL text only in the form that this check wrote.
RunSnapshot TakeSnapshot(const std::string& account) {
  RunSnapshot snapshot;
  Database* db = Database::Instance();
  HSession* session = HSession::Instance();
  std::string client, acct;
  if (!db || !session || !SqlWholeNumber(session->GetClientId(), client) || !SqlWholeNumber(account, acct))
    return snapshot;
  // Both queries share this text, so the times and the expiry events are read over the same set of
  // trades. "-1" adds no account condition and leaves the whole client.
  std::string where = " from trans_table t join accts_table a on a.acct_id = t.acct_id where a.client_id = " + client;
  if (acct != "-1") where += " and t.acct_id = " + acct;
  DBQueryResult rows;
  if (db->Select("select t.trans_id, t.trans_dttrade" + where, rows, false, false, false))
    for (const HRow& row : rows)
      if (row.size() >= 2) snapshot.times[row[0]] = row[1];
  DBQueryResult count;
  // The trades form a subquery joined to the events, so the count is of expiry events: a trade
  // with two of them counts twice.
  if (db->Select("select count(*) from event_table e join (select t.trans_id" + where +
                     ") s on s.trans_id = e.trans_id where e.event_type = " + std::to_string(EventTypeExpire),
                 count, false, false, false) &&
      count.size() == 1 && !count[0].empty())
    snapshot.expiries = StrToInt64(count[0][0]);
  return snapshot;
}

std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void CReconBestGuessDlg::OnStart() {
  if (m_accountIndex < 0 || m_accountIndex >= static_cast<int>(m_accounts.size())) return;
  // A grouping that waits for its rebuild (after a failed regroup or read of
  // the stored groups) is rebuilt before the run changes trades under it.
  if (HGroupManager* manager = GetGroupManager()) {
    bool ready = false;
    try {
      // An exception counts like a failed rebuild. In both cases the message is shown and the
      // method returns without EndPage, so the dialog does not end and the user can press Start
      // again.
      ready = manager->RegroupIfPending();
    } catch (...) {
      ready = false;
    }
    if (!ready) {
      ShowMessage(kGroupsNotRebuilt, platform::kMbOk | platform::kMbIconError);
      return;
    }
  }
  TransFilter criteria;
  criteria.m_strAccount = m_accounts[static_cast<size_t>(m_accountIndex)].first;
  // Start and end are widened to whole days, so trades at any time on the end day fall within the
  // filter.
  criteria.m_strFromDate = HDateTimeToSql(At(m_start, 0, 0, 0));
  criteria.m_strToDate = HDateTimeToSql(At(m_end, 23, 59, 59));
  // Index 0 is "All" and sets no symbol filter; only a later entry narrows the filter to its
  // symbol.
  if (m_symbolIndex > 0 && m_symbolIndex < static_cast<int>(m_symbols.size())) {
    criteria.m_strSymbol = m_symbols[static_cast<size_t>(m_symbolIndex)];
    criteria.m_nSecurityFilter = 11;  // by symbol
  }
  // An index of -1, when no grouping is selected, becomes view 0.
  criteria.m_nViewType = m_groupingIndex > 0 ? m_groupingIndex : 0;

  // Must be read before either correction runs, since it is what the later snapshot is compared
  // with.
  const RunSnapshot before = TakeSnapshot(criteria.m_strAccount);
  // Smart time first, then the expiry, as the dialog's text says.
  const bool timed = IsChecked(kSmartTime) && ApplySmartTime(criteria);
  // A statement of its own, so the expiry runs even when smart time returned false. The groups are
  // then reloaded once for both, and only if one of them succeeded.
  const bool expired = IsChecked(kExpireOptions) && ExpireOptions(criteria);
  if (timed || expired) ReloadGroups();

  // One message says what the run changed.
  const RunSnapshot after = TakeSnapshot(criteria.m_strAccount);
  long long moved = 0;
  std::vector<std::string> movedIds;
  for (const auto& [id, time] : after.times) {
    auto was = before.times.find(id);
    // Only trades present in both snapshots can count as moved, so a trade that first appears
    // during the run is not reported as having a new time.
    if (was != before.times.end() && was->second != time) {
      ++moved;
      movedIds.push_back(id);
    }
  }
  // Three expiry events before and five after give 2 closed positions; a count that did not grow
  // gives 0, so the message shows no negative number.
  const long long closed = after.expiries > before.expiries ? after.expiries - before.expiries : 0;
  std::string said;
  if (IsChecked(kSmartTime))
    said += moved > 0 ? "Smart Time moved the trade time of " + Counted(moved, "transaction:", "transactions:") +
                            "\n" + TradeNamesText(movedIds, true)
                      : std::string("Smart Time found no trades that needed a new time.");
  if (IsChecked(kExpireOptions)) {
    if (!said.empty()) said += "\n";
    said += closed > 0 ? Counted(closed, "expired option position was", "expired option positions were") +
                             " closed at expiry."
                       : std::string("No open positions of expired options were found.");
  }
  // Empty when neither smart time nor the expiry is checked; then the dialog ends without a
  // message.
  if (!said.empty()) {
    if (moved == 0 && closed == 0) said += "\nNothing was changed.";
    ShowMessage(said, platform::kMbOk | platform::kMbIconInformation);
  }
  EndPage(kAnswerOk);
}

// The group query is used only for its rows; the four totals it also fills are dropped. The
// transaction id is taken from the thirteenth column, and shorter rows are skipped.
bool CReconBestGuessDlg::ApplySmartTime(const TransFilter& criteria) {
  DBQueryResult rows;
  double quantity = 0, commission = 0, fees = 0, amount = 0;
  HGroupDAO groups;
  groups.GroupTotalsFor(rows, criteria, quantity, commission, fees, amount);
  std::vector<std::string> ids;
  for (const HRow& row : rows)
    if (row.size() > 12) ids.push_back(row[12]);
  return QmServices::ApplySmartTime(ids, nullptr);
}

std::map<std::string, std::string> CReconBestGuessDlg::ExpiryQuantities(const DBQueryResult& rows) {
  std::map<std::string, std::string> quantities;
  for (const HRow& row : rows) {
    if (row.size() < 6) continue;
    // A zero row is skipped before the map is touched, so it does not remove an earlier entry of
    // the same id. The number is parsed only for this test: "-5" is handed on as that text.
    if (StrToDouble(row[5]) == 0.0) continue;
    quantities[row[0]] = row[5];
  }
  return quantities;
}

// Uses only the account of the filter; the dates, symbol and grouping do not narrow the expiry. A
// failed query returns false without calling the service.
bool CReconBestGuessDlg::ExpireOptions(const TransFilter& criteria) {
  DBQueryResult rows;
  HTransDAO store;
  if (!store.GetOptionTransactions(rows, criteria.m_strAccount, HSession::Instance()->GetClientId())) return false;
  return QmServices::ExpireOptions(ExpiryQuantities(rows), nullptr);
}

void CReconBestGuessDlg::ReloadGroups() {
  // Does nothing when there is no group manager.
  if (HGroupManager* manager = GetGroupManager()) manager->LoadGroups();
}
