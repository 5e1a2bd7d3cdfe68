/*
 * Compares the trades of one account and date range with the account's 1099 totals and stores
 * which of them are reconciled. Account, range, security type group and kind form the query;
 * changing one leads to Load, which reads the rows anew and drops unsaved ticks and the list of
 * removed rows. Ticks and moves between the two lists stay in memory, and ShowFigures sets the
 * ticked sum against the stored total. OnSave writes the ticks in one database transaction and
 * then deletes the removed rows after recording them in a file. Outside dialogs are reached
 * through the replaceable functions of Dialogs().
 */
#include "screens/maintenance/CReconcileTransDlg.h"
#include "model/accounts/DisplayPrecision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/StringTable.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/EditDialogs.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"

using Dlg = CReconcileTransDlg;

const char* const Dlg::kCaption = "Reconcile Transactions";
const char* const Dlg::kAccountsUnreadable = "Unable to read accounts data.";
const char* const Dlg::kMoveRefused =
    "You cannot move a transaction that has been manually grouped or involved in a locked group.";
const char* const Dlg::kUpdateFailed = "Unable to update some transactions.";
const char* const Dlg::kTotalFailed = "Unable to update 1099 Total value.";
const char* const Dlg::kCloseQuestion =
    "There are transactions in the \"Remove Excess Transactions\" list for this account.\nSelect \"Ok\" and QM "
    "will save them to a file or select \"Cancel\" and return to the dialog to move them from the list.";
const char* const Dlg::kRemovedFileFailed = "Unable to create Removed transactions file.";
const char* const Dlg::kRemoveFailed = "Unable to remove transaction(s)";
const char* const Dlg::kSaveCaption = "Saving data...";
const char* const Dlg::kEditTotalText = "Click here to edit \"1099 Total\" (select \"Security Types\" if applicable)";
const char* const Dlg::kHeadings[kColumns] = {"Date",       "Action", "Quantity",    "Symbol", "Description",
                                               "Price",      "1099 Amt", "Reconciled", "Click #", "Adjustments",
                                               "Amount",     "ID",     "CUSIP",       "Note"};

namespace {

int Warn(const std::string& text) { return ShowMessage(text, platform::kMbOk | platform::kMbIconWarning); }

// Gives an empty text when the enum is not found. One character of each pair is erased and the
// search goes on behind the one left, so "A && B" becomes "A & B".
std::string GroupText(int group) {
  HEnum* e = HEnum::GetEnum("SecurityTypeGroup");
  std::string text = e ? e->GetFriendlyString(group) : std::string();
  // "&&" in a list text shows as "&".
  for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.erase(at, 1);
  return text;
}

std::string KindText(int kind) {
  HEnum* e = HEnum::GetEnum("TransActionRecon1099");
  return e ? e->GetFriendlyString(kind) : std::string();
}

// Amounts are cut to two decimals as text, and the sums are later read back from these texts, so
// totals agree with the amounts on display.
std::string Money(double value) { return FormatAmount(value, 2, false); }

// "MM/DD/YYYY" as a number that orders by day.
long DayKey(const std::string& text) {
  int m = 0, d = 0, y = 0;
  // Text that does not hold three numbers gives 0, which sorts before the dated rows.
  if (std::sscanf(text.c_str(), "%d/%d/%d", &m, &d, &y) != 3) return 0;
  // 03/15/2024 becomes 20240000 + 300 + 15 = 20240315, so comparing numbers compares days.
  return y * 10000L + m * 100L + d;
}

// Accepts digits only, so blanks, signs and "0" fail. The limit of 18 digits keeps std::stoll,
// which throws beyond the 64-bit range, from overflowing.
bool IsPositiveNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoll(text) > 0;
}

PackedTime DayStartOf(PackedTime value) {
  HDateTime d(value);
  return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0, 0).GetValue();
}
// The end of a range is its last second, 23:59:59, so trades made during the last day are
// included.
PackedTime DayEndOf(PackedTime value) {
  HDateTime d(value);
  return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 23, 59, 59).GetValue();
}
// The time of day is dropped, so a caller that needs the end of a range has to apply DayEndOf to
// the result.
PackedTime OleToPacked(const COleDateTime& date) {
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0).GetValue();
}
COleDateTime PackedToOle(PackedTime value) {
  HDateTime d(value);
  COleDateTime out;
  out.SetDate(d.GetYear(), d.GetMonth(), d.GetDay());
  return out;
}

// The account name is not used by this default. With no sheet installed the answer is kIdCancel,
// which the callers take as nothing stored.
int DefaultSheet(const TransSheetRequest& request, const std::string&) {
  const EditDialogSet& dialogs = EditDialogs();
  return dialogs.transactionSheet ? dialogs.transactionSheet(request) : platform::kIdCancel;
}

}  // namespace

Dlg::Seams& Dlg::Dialogs() {
  // Built on the first call and handed out by reference, so a function replaced in it stays
  // replaced for later dialogs. showTransactions gets no default here, and
  // ApplyViewToTransactionScreen tests it before the call.
  static Seams seams = [] {
    Seams s;
    s.transactionSheet = &DefaultSheet;
    s.askTotal = [](const std::string& prompt, double& value) {
      return platform::AskNumber(prompt, kCaption, value);
    };
    s.totalsDialog = [](bool buyMode, const std::string& acctId) {
      CTotalInput1099Dlg dialog;
      dialog.m_BuyMode = buyMode;
      dialog.m_AcctIdText = acctId;
      return dialog.DoModal();
    };
    s.backupFolder = [] { return GetAppSettingDefault(g_strSettingBackup); };
    return s;
  }();
  return seams;
}

// Gives an empty text for a code without a case. OnModify and OnMove take the refusals concerning
// corporate actions from TransEditRefusalText instead.
std::string Dlg::RestrictionMessage(int restriction) {
  switch (restriction) {
    case 1:
      return "You can not modify or delete a locked transaction.  This transaction is\nManually Locked by the user.  "
             "Use the Groups Screen, View = Change\nGroups, select the effected group, indicated by a locked \u201cA\u201d "
             "or \u201cM\u201d icon,\nthen select Unlock to remove the restriction.";
    case 2:
      return "You can not modify or delete a locked transaction.  This transaction is\nlocked by QM because of a Manual "
             "Group.  Use the Groups Screen, View =\nChange Groups, select the effected manually grouped "
             "transaction(s),\nindicated by an \u201cM\u201d icon, then select Ungroup to remove the restriction.";
    case 3:
      return "You can not modify or delete a locked transaction.  This transaction is\nlocked by QM because of a "
             "Journaled Out Event.  Use the Edit Menu, select\n\u201cTransaction(s) \u2013 Journal Out\u201d, then select "
             "and delete the restriction\ncausing Journal Out transactions.";
    case 4:
    case 5:
      return "You can not modify or delete a locked transaction.  This transaction is\nlocked by QM because of a Mark "
             "to Market Event.  Use the Edit Menu,\nselect \u201cMark to Market\u201d, and then select and delete the "
             "restriction causing\nMark to Market Event(s).";
    case 6:
      return "You can not modify or delete a locked transaction.  This transaction is\nlocked by QM because of a "
             "Manual Exercise, Assign or Expire Event.  Use\nthe Tools Menu, select \u201cOptions \u2013 Manual "
             "Exercise/Assign Dialog\u201d, and\nthen select the effected transaction, then select and delete the "
             "restriction\ncausing Spouse and Children transactions.";
    case kTransEditGroupsUnread:
      // The texts are registered before the load by id, so that the id can be found.
      RegisterTransEditTexts();
      return platform::LoadStringById(TransEditChangeMessage(restriction));
    default:
      return std::string();
  }
}

std::string Dlg::ControlTooltip(int id) {
  static const std::map<int, std::string> tips = {
      {kAccountCombo, "Select Account from which transactions will be reconciled."},
      {kRangeTypeCombo, "Select a Range Type."},
      {kYearCombo, "Select a Year."},
      {kPeriodCombo, "Select a Period."},
      {kFromPicker, "Select Start Date of Date Range."},
      {kToPicker, "Select End Date of Date Range."},
      {kGroupCombo, "Select type of Transactions to be shown in list."},
      {kKindCombo, "Select action type of Transactions to be shown in list."},
      {kSecurityTypesButton, "Shows the security types included in the current view."},
      {kEditTotalLink, "Click to update 1099 Buys or Sales Total."},
      {kTotalButton, "Click to update 1099 Buys or Sales Total."},
      {kTotalStatic, "1099 Total of the selected account."},
      {kReconciledStatic, "Reconciled Total of the selected account."},
      {kDifferenceStatic, "Difference between 1099 total and reconciled total."},
      {kTransList, "Shows the list of Transactions in Source Account."},
      {kRemovedList, "Shows the list of removed Transactions."},
      {kResetButton, "Clears the 'Click' count column of Transactions list."},
      {kUpdateButton, "Click to update 1099 totals."},
      {kAddButton, "Click to add transaction."},
      {kModifyButton, "Click to modify selected transaction."},
      {kMoveButton, "Click to move selected transaction from one list to other."},
      {kApplyButton, "Click to match the results with Transaction Screen."},
      {kSaveButton, "Click to save reconcile status and Excess Transactions to a file."},
      {kCloseButton, "Click to close the dialog without any operation."},
  };
  auto it = tips.find(id);
  return it == tips.end() ? std::string() : it->second;
}

// Maps the kinds 0 to 6 to the transaction screen's view commands. The commands do not follow the
// order of the kinds, so they are listed rather than computed; a kind out of range gives 0.
int Dlg::ViewCommandOfKind(int kind) {
  static const int commands[] = {32895, 32896, 32853, 32855, 32897, 32854, 32856};
  return kind >= 0 && kind < 7 ? commands[kind] : 0;
}

// Group numbers are not security types: group 2 stands for type 5, and group 1 for four types.
// Load uses an empty filter for All Types, so a group added to the list needs its own case here or
// it would not be narrowed.
std::string Dlg::TypesOfGroup(int group) {
  switch (group) {
    case 0: return "0";
    case 1: return "1, 2, 3, 4";
    case 2: return "5";
    case 3: return "6";
    case 4: return "7";
    case 5: return "8,9";
    case 6: return "10";
    // Currency conversion trades are their own security type.
    case kGroupCurrencyConversion: return "13";
    default: return std::string();
  }
}

std::string Dlg::WithoutUnconfirmed(const std::string& note) {
  std::string out = note;
  const std::string marker = g_strUnconfirmed;
  // The search resumes at the place of the erased marker, because the text behind it has moved up;
  // two markers in a row are both found.
  for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) out.erase(at, marker.size());
  // The words left keep their own spacing; the ends lose the blanks the
  // marker stood beside.
  const size_t first = out.find_first_not_of(' ');
  // A note that held nothing but markers and blanks ends up empty.
  if (first == std::string::npos) return std::string();
  const size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

// 5 March 2024, 14:07:09 gives Removed_20240305_140709. The zero padding makes the names sort by
// time.
std::string Dlg::RemovedFileName(const HDateTime& now) {
  char text[64];
  std::snprintf(text, sizeof text, "Removed_%04d%02d%02d_%02d%02d%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                now.GetHour(), now.GetMinute(), now.GetSecond());
  return text;
}

// The result is kIdCancel however the dialog ends, so a caller cannot learn from it whether data
// changed. OnClose starts the refresh of the other screens itself when m_DataChanged is set.
int Dlg::DoModal() {
  OnInitDialog();
  RunPage();
  return platform::kIdCancel;
}

PackedTime Dlg::PickerMin() const { return DayStartOf(RangeStartDate(1)); }
PackedTime Dlg::PickerMax() const { return DayEndOf(RangeEndDate(1)); }

// Finds the position of the chosen group. It differs from the group number because Index and Cash
// are left out of the list; -1 means the group is not listed.
int Dlg::GroupIndex() const {
  for (size_t i = 0; i < m_Groups.size(); ++i)
    if (m_Groups[i].first == m_SecTypeGroup) return static_cast<int>(i);
  return -1;
}

// The position within the kinds currently listed, which BuildTypeFilter may have narrowed, so it
// is not the kind itself.
int Dlg::KindIndex() const {
  for (size_t i = 0; i < m_Kinds.size(); ++i)
    if (m_Kinds[i].first == m_ReconKind) return static_cast<int>(i);
  return -1;
}

std::string Dlg::FigureText(int id) const {
  switch (id) {
    case kTotalStatic: return Money(m_Total1099);
    case kReconciledStatic: return Money(m_Reconciled);
    case kDifferenceStatic: return Money(m_Difference);
    case kAmountStatic: return Money(m_TotalAmount);
    case kAdjustStatic: return Money(m_BasisAdjust);
    // The net figure is worked out on request from the two running sums: an amount of 1000 with
    // adjustments of 50 shows 950.
    case kNetStatic: return Money(m_TotalAmount - m_BasisAdjust);
    default: return std::string();
  }
}

// The order matters. The group and kind are settled first, then the range, whose year and period
// lists must exist before a tax period can be turned into dates. The accounts come last, because
// filling them selects one and so runs the first Load with all of those values.
void Dlg::OnInitDialog() {
  ResetEnd();
  // The groups: All Types, then every group but Index and Cash.
  m_AllTypes = kAllTypes;
  m_Groups.clear();
  m_Groups.emplace_back(m_AllTypes, "All Types");
  for (int group = 0; group < kAllTypes; ++group)
    if (group != kGroupIndex && group != kGroupCash) m_Groups.emplace_back(group, GroupText(group));
  // A group set before the dialog opened is kept if it is in the list; otherwise All Types is
  // taken.
  if (GroupIndex() < 0) m_SecTypeGroup = m_AllTypes;
  FillAllKinds();
  m_ReconKind = kKindSellsAll;
  // The type lists of the two combined groups may still be empty at this point, as they depend on
  // the account; Load builds them and sets the filter again.
  if (m_SecTypeGroup != m_AllTypes) BuildTypeFilter();
  // A preset dialog keeps the dates its caller gave. Otherwise the screens' shared range is taken,
  // with its end moved to the last second of the day.
  if (!m_Preset) {
    const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
    m_From = HDateTime(OleToPacked(criteria.m_From));
    m_To = HDateTime(DayEndOf(OleToPacked(criteria.m_To)));
  }
  FillRangeControls();
  // Shown as a year and a tax period, the range is that year's period: the
  // screens' dates may be those of another range (a screen that keeps its
  // year apart from its dates stores only the year).
  if (!m_Preset) TakeTaxPeriodRange();
  FillAccounts();
}

void Dlg::FillAccounts() {
  m_Accounts.clear();
  m_AccountIndex = -1;
  // Stays false when the names cannot be read or there are none, and Load then stops after
  // clearing its lists.
  m_HasAccounts = false;
  DBQueryResult names;
  if (!AccountsTable().GetAccountNames(names)) {
    Warn(kAccountsUnreadable);
    ShowFigures();
    return;
  }
  for (const HRow& row : names)
    if (row.size() >= 2) m_Accounts.emplace_back(StrToInt(row[0]), row[1]);
  if (m_Accounts.empty()) {
    m_ApplyVisible = false;
    m_SecurityTypesActive = false;
    m_TotalButtonActive = false;
    return;
  }
  m_HasAccounts = true;
  // A preset account that is not in the list falls back to the first one.
  int index = 0;
  if (m_Preset)
    for (size_t i = 0; i < m_Accounts.size(); ++i)
      if (m_Accounts[i].first == m_AcctId) index = static_cast<int>(i);
  OnSelChangeAccount(index);
}

std::string Dlg::AccountName() const {
  return m_AccountIndex >= 0 && m_AccountIndex < static_cast<int>(m_Accounts.size()) ? m_Accounts[m_AccountIndex].second
                                                                                     : std::string();
}

void Dlg::FillRangeControls() {
  m_RangeTypes = {{0, "From & To Dates"}, {1, "Year & Tax Period"}};
  m_Years.clear();
  // "All" holds position 0, so real years start at position 1 and the code tests for a position
  // above 0 before it takes a year.
  m_Years.emplace_back(0, "All");
  for (int year : YearListYears()) m_Years.emplace_back(year, std::to_string(year));
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  // A stored range type other than 1 shows as From & To Dates.
  m_RangeTypeIndex = criteria.m_RangeType == 1 ? 1 : 0;
  m_PeriodIndex = 0;
  // The screens' year by its value; one the list lacks is "All".
  const int shared = YearOfLists(criteria.m_Year);
  m_YearIndex = 0;
  for (size_t i = 1; i < m_Years.size(); ++i)
    if (m_Years[i].first == shared) m_YearIndex = static_cast<int>(i);
  RefillPeriods();
  // When the dialog is initialised a second time, RefillPeriods finds the old list and keeps its
  // first period. This pass then moves to the period of the shared criteria.
  if (m_PeriodIndex == 0 && m_Periods.size() > 1)
    for (size_t i = 0; i < m_Periods.size(); ++i)
      if (m_Periods[i].first == criteria.m_PeriodIndex) m_PeriodIndex = static_cast<int>(i);
}

void Dlg::RefillPeriods() {
  // The period is remembered by its value, because its position shifts with the blocked ones. With
  // periods 1 and 2 blocked, period 4 moves from position 4 to position 2.
  const int remembered =
      m_PeriodIndex >= 0 && m_PeriodIndex < static_cast<int>(m_Periods.size()) ? m_Periods[m_PeriodIndex].first : -1;
  std::set<int> blocked;
  // The call gets the position of the year in the list and the last position, not year numbers.
  GetBlockedPeriods(m_YearIndex, static_cast<int>(m_Years.size()) - 1, blocked, true);
  HEnum* e = HEnum::GetEnum("PeriodType");
  m_Periods.clear();
  for (int period = 0; period < 9; ++period)
    if (!blocked.count(period)) m_Periods.emplace_back(period, e ? e->GetFriendlyString(period) : std::string());
  m_PeriodIndex = 0;
  int stored = GetQuillmarkApp()->GetCriteria().m_PeriodIndex;
  bool found = false;
  for (size_t i = 0; i < m_Periods.size(); ++i)
    if (m_Periods[i].first == remembered) {
      m_PeriodIndex = static_cast<int>(i);
      found = true;
    }
  // If the remembered period is now blocked, the shared criteria's period is tried; if that is
  // missing too, the first entry stays selected.
  if (!found)
    for (size_t i = 0; i < m_Periods.size(); ++i)
      if (m_Periods[i].first == stored) m_PeriodIndex = static_cast<int>(i);
}

// Does nothing for a range given by dates. Otherwise the year and period replace both dates; year
// 0 stands for "All".
void Dlg::TakeTaxPeriodRange() {
  if (!IsTaxPeriodRange()) return;
  const int year = m_YearIndex > 0 && m_YearIndex < static_cast<int>(m_Years.size()) ? m_Years[m_YearIndex].first : 0;
  const int period =
      m_PeriodIndex >= 0 && m_PeriodIndex < static_cast<int>(m_Periods.size()) ? m_Periods[m_PeriodIndex].first : 0;
  PackedTime from = 0, to = 0;
  GetPeriodRange(year, period, RangeEndDate(1), RangeFirstYear(1), from, to);
  m_From = HDateTime(from);
  m_To = HDateTime(to);
}

void Dlg::ApplyDateRange() {
  TakeTaxPeriodRange();
  // A reversed range is repaired by moving its end: from 10 June to 1 June becomes 10 June
  // 00:00:00 to 23:59:59 when the start is a day's start.
  if (m_From.GetValue() > m_To.GetValue()) m_To = HDateTime(DayEndOf(m_From.GetValue()));
  Load();
}

void Dlg::FillAllKinds() {
  m_Kinds.clear();
  for (int kind = 0; kind < 7; ++kind) m_Kinds.emplace_back(kind, KindText(kind));
}

// A kind that is not listed leaves the current one in place; OnSelChangeGroup relies on this.
void Dlg::SelectKind(int kind) {
  for (const Choice& choice : m_Kinds)
    if (choice.first == kind) m_ReconKind = kind;
}

// Starts from the full list of kinds and the sells default, so nothing remains of the narrowing
// for an earlier group. The two combined groups copy the type lists of BuildSeveralTypes, which
// therefore has to run first for them to be current.
void Dlg::BuildTypeFilter() {
  FillAllKinds();
  m_ReconKind = kKindSellsAll;
  m_SecTypeFilter = TypesOfGroup(m_SecTypeGroup);
  auto keep = [this](std::initializer_list<int> kinds) {
    std::vector<Choice> kept;
    for (const Choice& choice : m_Kinds)
      if (std::find(kinds.begin(), kinds.end(), choice.first) != kinds.end()) kept.push_back(choice);
    m_Kinds = kept;
  };
  if (m_SecTypeGroup == kGroupGrossProceeds) {
    // Gross proceeds concern sells, kinds 4 to 6, and purchases concern buys, kinds 1 to 3.
    // ComputeTotal1099 splits the kinds the same way.
    keep({4, 5, 6});
    m_ReconKind = kKindSellsAll;
    m_SecTypeFilter = m_GrossProceedsTypes;
  } else if (m_SecTypeGroup == kGroupTotalPurchases) {
    keep({1, 2, 3});
    m_ReconKind = kKindBuysAll;
    m_SecTypeFilter = m_TotalPurchaseTypes;
  }
}

void Dlg::BuildSeveralTypes() {
  auto build = [this](bool gross, std::string& types, std::string& text) {
    // Both texts are cleared before the read, so a failed read leaves them empty and not with
    // those of the previous account.
    types.clear();
    text.clear();
    DBQueryResult groups;
    Acct1099Table table;
    if (!(gross ? table.GetGrossProceedsGroups(groups, m_AcctId) : table.GetTotalPurchaseGroups(groups, m_AcctId)))
      return;
    for (const HRow& row : groups) {
      if (row.empty()) continue;
      const int group = GetEnumValue("SecurityTypeGroup", row[0]);
      // Only groups 0 to 6 add types to the filter. Another group in the table is still named in
      // the text shown to the user.
      if (group >= 0 && group <= 6) {
        if (!types.empty()) types += ",";
        // Groups 0 and 1 together give "0,1, 2, 3, 4".
        types += TypesOfGroup(group);
      }
      if (!text.empty()) text += ", ";
      text += group == 2 ? std::string("ETF") : GroupText(group);
    }
  };
  build(true, m_GrossProceedsTypes, m_GrossProceedsText);
  build(false, m_TotalPurchaseTypes, m_TotalPurchaseText);
}

bool Dlg::FormatRow(HRow& row, bool& reconciled) const {
  if (row.size() < kColumns) row.resize(kColumns);
  // The stored state is read from the cell's text and the cell is then blanked. A second run on
  // the same row would report it as not reconciled, so this belongs only on rows fresh from the
  // database.
  reconciled = row[kColReconciled] == "Reconciled";
  row[kColReconciled].clear();
  row[kColClick] = "0";
  // A quantity is no amount: 0.035 shares stay 0.035.
  row[kColQuantity] = QuantityText(StrToDouble(row[kColQuantity]));
  row[kColPrice] = FormatAmount(StrToDouble(row[kColPrice]), 4, false);
  for (int column : {kCol1099, kColAdjustments, kColAmount}) row[column] = Money(StrToDouble(row[column]));
  return true;
}

// Keeps the running sums in step with m_Trans: a row that enters the list is added with sign 1,
// and one that leaves it is taken off with -1. The cells must have been through FormatRow first,
// so that the same rounded amount goes in and comes out.
void Dlg::AddSums(const HRow& cells, double sign) {
  m_TotalAmount += sign * StrToDouble(cells[kColAmount]);
  m_BasisAdjust += sign * StrToDouble(cells[kColAdjustments]);
}

// The lists, sums, click numbers and selection are cleared before anything is read, so an early
// return leaves no rows of another account or range behind.
void Dlg::Load() {
  // Goes up wherever the dialog itself reloads, reorders or rewrites rows. OnTick does not raise
  // it.
  ++m_Revision;
  m_Trans.clear();
  m_Removed.clear();
  m_TotalAmount = m_BasisAdjust = 0;
  m_ClickCount = 0;
  m_ModifyEnabled = false;
  m_SelectedTransId.clear();
  m_SelTrans = m_SelRemoved = -1;
  if (!m_HasAccounts) return;
  // Which types the combined groups cover depends on the account, so the lists are rebuilt on each
  // load.
  BuildSeveralTypes();
  std::string filter = m_SecTypeFilter;
  std::string shown;
  if (m_SecTypeGroup == kGroupGrossProceeds) {
    // With no group marked for gross proceeds the filter becomes "-1" and not an empty text,
    // because the empty filter is the one used for All Types. The purchases branch does the same.
    filter = m_GrossProceedsTypes.empty() ? "-1" : m_GrossProceedsTypes;
    shown = m_GrossProceedsText.empty() ? "None" : m_GrossProceedsText;
  } else if (m_SecTypeGroup == kGroupTotalPurchases) {
    filter = m_TotalPurchaseTypes.empty() ? "-1" : m_TotalPurchaseTypes;
    shown = m_TotalPurchaseText.empty() ? "None" : m_TotalPurchaseText;
  } else if (m_SecTypeGroup == m_AllTypes) {
    filter.clear();
    shown = "All";
  } else {
    shown = GroupText(m_SecTypeGroup);
  }
  // Kept for RefreshTransaction, which reads a single trade back through the same filter.
  m_SecTypeFilter = filter;
  DBQueryResult rows;
  if (!HTransDAO().Get1099ReconRows(rows, AccountIdText(), filter, m_ReconKind, m_From, m_To, "")) return;
  m_Trans.reserve(static_cast<size_t>(rows.size()));
  for (HRow& source : rows) {
    Row row;
    row.cells = std::move(source);
    // The stored reconciled state becomes the tick. Formatting comes before AddSums, which reads
    // the formatted cells.
    FormatRow(row.cells, row.ticked);
    AddSums(row.cells, 1);
    m_Trans.push_back(std::move(row));
  }
  SortTrans();
  m_SecurityTypesText = "(Security Types = " + shown + "):";
  const bool several = m_SecTypeGroup == kGroupGrossProceeds || m_SecTypeGroup == kGroupTotalPurchases;
  // Set only for the two combined groups, when they cover no security type or the load found no
  // rows.
  m_SecurityTypesActive = several && (shown == "None" || m_Trans.empty());
  // The total has to be known before ShowFigures, which subtracts it.
  ComputeTotal1099();
  ShowFigures();
}

// Orders the rows by day and then by symbol; rows equal in both keep the order they had. Positions
// can change here, so callers clear the selection before or after the call.
void Dlg::SortTrans() {
  // The day of each row is read once.
  std::vector<std::pair<long, size_t>> keys;
  keys.reserve(m_Trans.size());
  for (size_t i = 0; i < m_Trans.size(); ++i) keys.emplace_back(DayKey(m_Trans[i].cells[kColDate]), i);
  // Small pairs of day and position are sorted instead of whole rows. The comparison looks up
  // symbols in m_Trans, so the rows may only be moved once the sort is done.
  std::stable_sort(keys.begin(), keys.end(), [this](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return m_Trans[a.second].cells[kColSymbol] < m_Trans[b.second].cells[kColSymbol];
  });
  bool sorted = true;
  for (size_t i = 0; i < keys.size() && sorted; ++i) sorted = keys[i].second == i;
  // Rows already in order are not moved at all.
  if (sorted) return;
  std::vector<Row> ordered;
  ordered.reserve(m_Trans.size());
  for (const auto& key : keys) ordered.push_back(std::move(m_Trans[key.second]));
  m_Trans = std::move(ordered);
}

void Dlg::ComputeTotal1099() {
  double sales = 0, buys = 0;
  Acct1099Table table;
  // All Types takes the sums over the whole account, while a single or combined group takes its
  // own totals.
  if (m_SecTypeGroup == m_AllTypes) {
    table.SumBuysTotal(AccountIdText(), true, buys);
    table.SumSalesTotal(AccountIdText(), true, sales);
  } else {
    bool gross = false, purchases = false;
    table.GetTotals(AccountIdText(), m_SecTypeGroup, sales, buys, gross, purchases);
  }
  // With buys of 200 and sales of 500, kinds 1 to 3 show 200 and kinds 4 to 6 show 500. The
  // remaining kind shows 700 for a group and 0 for All Types.
  if (m_ReconKind >= 1 && m_ReconKind <= 3)
    m_Total1099 = buys;
  else if (m_ReconKind >= 4 && m_ReconKind <= 6)
    m_Total1099 = sales;
  else
    m_Total1099 = m_SecTypeGroup == m_AllTypes ? 0 : buys + sales;
}

// Adds up only the ticked rows, afresh on each call, so it must run again after a change to ticks,
// rows or total for the figures to follow.
void Dlg::ShowFigures() {
  m_Reconciled = 0;
  for (const Row& row : m_Trans) {
    if (!row.ticked) continue;
    double value = StrToDouble(row.cells[kCol1099]);
    // Changes the value in place according to the row's action, so a trade can count against the
    // sum.
    ApplyActionSign(value, GetEnumValue("TransAction", row.cells[kColAction]), 1);
    m_Reconciled += value;
  }
  // Negative while less is reconciled than the 1099 states: 950 against 1000 gives -50.
  m_Difference = m_Reconciled - m_Total1099;
  // A total is stored for buys or for sells, so there is nothing to edit while all kinds are
  // shown.
  if (m_ReconKind == kKindAll) {
    m_EditTotalVisible = false;
    m_TotalButtonActive = false;
  } else {
    m_EditTotalVisible = true;
    m_TotalButtonActive = IsEditTotalEnabled();
  }
  // The transaction screen can be matched only when no security type filter narrows the list.
  m_ApplyVisible = m_HasAccounts && m_SecTypeGroup == m_AllTypes;
}

void Dlg::OnSelChangeAccount(int index) {
  if (m_Accounts.empty() || index < 0 || index >= static_cast<int>(m_Accounts.size())) return;
  m_AccountIndex = index;
  // The id and the position are set together before Load, which queries by account.
  m_AcctId = m_Accounts[index].first;
  Load();
}

void Dlg::OnSelChangeGroup(int index) {
  // Rebuilding the kinds resets the choice, so the user's kind is remembered and put back if the
  // new group still lists it. Kind 5 survives a change to gross proceeds (4, 5, 6), but with total
  // purchases (1, 2, 3) the default for buys stays.
  const int rememberedKind = m_ReconKind;
  if (index >= 0 && index < static_cast<int>(m_Groups.size())) {
    m_SecTypeGroup = m_Groups[index].first;
    if (m_SecTypeGroup == m_AllTypes) {
      FillAllKinds();
      m_ReconKind = kKindSellsAll;
      m_SecTypeFilter.clear();
    } else {
      // Must come before BuildTypeFilter, which copies the type lists built here.
      BuildSeveralTypes();
      BuildTypeFilter();
    }
  }
  SelectKind(rememberedKind);
  Load();
}

void Dlg::OnSelChangeKind(int index) {
  if (index >= 0 && index < static_cast<int>(m_Kinds.size())) m_ReconKind = m_Kinds[index].first;
  Load();
}

void Dlg::OnSelChangeRangeType(int index) {
  m_RangeTypeIndex = index > 0 ? 1 : 0;
  RefillPeriods();
  ApplyDateRange();
}

void Dlg::OnSelChangeYear(int index) {
  if (index >= 0 && index < static_cast<int>(m_Years.size())) m_YearIndex = index;
  // "All" years starts again at the first period. The position is set before RefillPeriods, which
  // would otherwise remember the old period.
  if (m_YearIndex == 0) m_PeriodIndex = 0;
  RefillPeriods();
  ApplyDateRange();
}

void Dlg::OnSelChangePeriod(int index) {
  if (index >= 0 && index < static_cast<int>(m_Periods.size())) m_PeriodIndex = index;
  RefillPeriods();
  ApplyDateRange();
}

// A day picked here counts only for a range given by dates; with a year and tax period,
// ApplyDateRange overwrites it at once. The same holds for OnToChanged.
void Dlg::OnFromChanged(PackedTime day) {
  m_From = HDateTime(DayStartOf(day));
  ApplyDateRange();
}

void Dlg::OnToChanged(PackedTime day) {
  m_To = HDateTime(DayEndOf(day));
  ApplyDateRange();
}

void Dlg::OnTick(int row, bool ticked) {
  if (row < 0 || row >= static_cast<int>(m_Trans.size())) return;
  Row& r = m_Trans[row];
  const bool wasTicked = r.ticked;
  r.ticked = ticked;
  // Only a change from unticked to ticked takes a new number. Ticking, unticking and ticking the
  // same row gives 1 and then 2, and unticking leaves the number shown. The figures do not move
  // until ShowFigures runs.
  if (ticked && !wasTicked) r.cells[kColClick] = std::to_string(++m_ClickCount);
}

void Dlg::OnSelectTrans(int row) {
  // The two lists share one selection: choosing in one clears the other, and OnMove reads the
  // direction of the move from this.
  m_SelRemoved = -1;
  if (row >= 0 && row < static_cast<int>(m_Trans.size())) {
    m_SelTrans = row;
    m_SelectedTransId = m_Trans[row].cells[kColId];
    m_ModifyEnabled = true;
  } else {
    m_SelTrans = -1;
    m_SelectedTransId.clear();
    m_ModifyEnabled = false;
  }
}

void Dlg::OnSelectRemoved(int row) {
  m_SelTrans = -1;
  m_SelectedTransId.clear();
  m_ModifyEnabled = false;
  m_SelRemoved = row >= 0 && row < static_cast<int>(m_Removed.size()) ? row : -1;
}

// Numbering starts again at 1 with the next tick; the ticks themselves stay.
void Dlg::OnResetClickCount() {
  ++m_Revision;
  m_ClickCount = 0;
  for (Row& row : m_Trans) row.cells[kColClick] = "0";
}

void Dlg::OnEdit1099Total() {
  if (!m_HasAccounts) return;
  // A single group has one total that can be typed in directly. The combined groups and All Types
  // span several, so they go to the totals dialog.
  const bool single =
      m_SecTypeGroup != kGroupGrossProceeds && m_SecTypeGroup != kGroupTotalPurchases && m_SecTypeGroup != m_AllTypes;
  if (single) {
    // Goes into the prompt as the current figure and comes back as the one entered.
    double value = m_Total1099;
    Seams& seams = Dialogs();
    if (!seams.askTotal || !seams.askTotal(GroupText(m_SecTypeGroup) + " 1099 Total:", value)) return;
    // An entry beyond one billion in either direction is dropped without a message, and the old
    // total stays.
    if (std::fabs(value) > 1000000000.0) return;
    m_Total1099 = RoundTo(value, 2);
    if (!Acct1099Table().SetTotal(m_AcctId, m_SecTypeGroup, m_ReconKind, m_Total1099)) Warn(kTotalFailed);
    // The total is read back from the table, so after a failed write the figure returns to what is
    // stored.
    ComputeTotal1099();
    ShowFigures();
    return;
  }
  Seams& seams = Dialogs();
  const bool buyMode = m_ReconKind >= 1 && m_ReconKind <= 3;
  if (seams.totalsDialog && seams.totalsDialog(buyMode, AccountIdText()) == platform::kIdOk) {
    // The totals dialog may change which groups the combined types cover, so everything is read
    // again, and ticks not yet saved are lost.
    Load();
  }
}

int Dlg::RunSheet(const TransSheetRequest& request) {
  Seams& seams = Dialogs();
  return seams.transactionSheet ? seams.transactionSheet(request, AccountName()) : platform::kIdCancel;
}

void Dlg::OnAdd() {
  if (m_Accounts.empty()) return;
  HTransDAO store;
  // The sheet reports only which button closed it. Comparing the last insert id before and after
  // shows whether a trade was stored: "120" and then "121" means one was, and the new id is the
  // one to show.
  const std::string before = std::to_string(store.GetLastInsertId());
  TransSheetRequest request;
  // The new trade starts with a security type of the group on view, so that it is likely to fit
  // the list. A group of several types offers one of them, as type 8 for group 5.
  switch (m_SecTypeGroup) {
    case 1: request.securityType = 1; request.action = TransActionBuyCall; break;
    case 2: request.securityType = 5; break;
    case 3: request.securityType = 6; break;
    case 4: request.securityType = 7; break;
    case 5: request.securityType = 8; break;
    case 6: request.securityType = 10; break;
    default: request.securityType = 0; break;
  }
  // A negative action means none was chosen above, so a plain buy is proposed; only group 1 sets
  // its own.
  if (request.action < 0) request.action = TransActionBuy;
  if (RunSheet(request) != platform::kIdOk) return;
  const std::string after = std::to_string(store.GetLastInsertId());
  if (after == before) return;
  TransRecord rec;
  if (store.GetTransaction(after, rec) && !rec.Get(TransColumnSymName).empty()) {
    FollowStoredSymbols("The transaction was added.", {rec.Get(TransColumnSymName)});
    m_DataChanged = true;
  }
  // The new row enters unticked, and only if it passes the current filter, kind and range.
  RefreshTransaction(after, false);
}

void Dlg::OnModify() {
  if (!IsPositiveNumber(m_SelectedTransId)) return;
  // A copy is needed: RefreshTransaction takes the id by reference and clears m_SelectedTransId on
  // its way.
  const std::string id = m_SelectedTransId;
  const int restriction = GetTransEditRestriction(id);
  TransSheetRequest request;
  request.key = id;
  // A lot a corporate action made opens as any other: the sheet keeps its
  // date, quantity, price, action and symbol, and lets the rest change.
  if (restriction == 0 || restriction == kTransEditMadeByAction) {
    HTransDAO store;
    // The trade is read before the sheet opens, because an edit may change its symbol. Both the
    // old and the new symbol then need the follow-up; the set merges them when they are equal.
    TransRecord before;
    store.GetTransaction(id, before);
    request.mode = 1;
    if (RunSheet(request) != platform::kIdOk) return;
    TransRecord after;
    std::set<std::string> symbols;
    if (!before.Get(TransColumnSymName).empty()) symbols.insert(before.Get(TransColumnSymName));
    if (store.GetTransaction(id, after) && !after.Get(TransColumnSymName).empty())
      symbols.insert(after.Get(TransColumnSymName));
    if (!symbols.empty()) FollowStoredSymbols("The transaction was changed.", symbols);
    m_DataChanged = true;
    RefreshTransaction(id, true);
  } else if (restriction >= 1 && restriction <= 6) {
    Warn(RestrictionMessage(restriction));
    // The sheet still opens after the warning, in mode 14. Its result is not used and the row is
    // not read again.
    request.mode = 14;
    RunSheet(request);
  } else if (restriction == kTransEditGroupsUnread) {
    // Whether it is locked cannot be told: refused, and not shown as if it
    // were.
    Warn(RestrictionMessage(restriction));
  } else if (restriction == 8) {
    Warn(TransEditRefusalText(id, TransEditChangeMessage(restriction)));
  }
}

// Replaces or adds one row without a full Load, which would lose the other ticks and the removed
// list. A changed trade that no longer fits the filter, kind or range simply leaves the list.
void Dlg::RefreshTransaction(const std::string& transId, bool modified) {
  ++m_Revision;
  bool wasTicked = false;
  if (modified) {
    for (size_t i = 0; i < m_Trans.size(); ++i)
      if (m_Trans[i].cells[kColId] == transId) {
        wasTicked = m_Trans[i].ticked;
        // The old amounts come off the sums before the row is erased; the row read back is added
        // with its new ones.
        AddSums(m_Trans[i].cells, -1);
        m_Trans.erase(m_Trans.begin() + static_cast<long>(i));
        break;
      }
  }
  DBQueryResult rows;
  if (HTransDAO().Get1099ReconRows(rows, AccountIdText(), m_SecTypeFilter, m_ReconKind, m_From, m_To, transId)) {
    for (const HRow& source : rows) {
      Row row;
      row.cells = source;
      bool stored = false;
      FormatRow(row.cells, stored);
      // The tick is carried over from the list and not from the database, since it may not have
      // been saved yet. An added trade starts unticked.
      row.ticked = modified && wasTicked;
      AddSums(row.cells, 1);
      m_Trans.push_back(std::move(row));
    }
  }
  SortTrans();
  OnSelectTrans(-1);
  ComputeTotal1099();
  ShowFigures();
}

// Moves the selected row to the other list in memory only; the trade is not deleted until
// RemoveExcessTransactions runs.
void Dlg::OnMove() {
  if (m_SelTrans >= 0 && m_SelTrans < static_cast<int>(m_Trans.size())) {
    const int restriction = IsPositiveNumber(m_SelectedTransId) ? GetTransEditRestriction(m_SelectedTransId) : 0;
    // Tested before the general refusal below, so that the user is told the particular reason.
    if (restriction == 8 || restriction == kTransEditMadeByAction) {
      // Moved out means deleted: what a corporate action holds stays.
      Warn(TransEditRefusalText(m_SelectedTransId, TransEditDeleteMessage(restriction)));
      return;
    }
    if (restriction != 0) {
      Warn(kMoveRefused);
      return;
    }
    // Copied before the erase, which ends the life of the element. The tick is dropped on both
    // ways, so a row moved back has to be ticked again.
    Row row = m_Trans[m_SelTrans];
    m_Trans.erase(m_Trans.begin() + m_SelTrans);
    row.ticked = false;
    AddSums(row.cells, -1);
    m_Removed.push_back(std::move(row));
  } else if (m_SelRemoved >= 0 && m_SelRemoved < static_cast<int>(m_Removed.size())) {
    Row row = m_Removed[m_SelRemoved];
    m_Removed.erase(m_Removed.begin() + m_SelRemoved);
    row.ticked = false;
    AddSums(row.cells, 1);
    m_Trans.push_back(std::move(row));
  } else {
    return;
  }
  ++m_Revision;
  // Both positions refer to the lists as they were before the move, so they are cleared.
  m_SelTrans = m_SelRemoved = -1;
  m_SelectedTransId.clear();
  m_ModifyEnabled = false;
  SortTrans();
  ShowFigures();
}

void Dlg::ApplyViewToTransactionScreen() {
  if (!m_ApplyVisible) return;
  // Works on a copy, so criteria not set below keep their values.
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountId = AccountIdText();
  criteria.m_AccountName = AccountName();
  criteria.m_From = PackedToOle(m_From.GetValue());
  criteria.m_To = PackedToOle(m_To.GetValue());
  criteria.m_RangeType = m_RangeTypeIndex;
  criteria.m_Year = m_YearIndex > 0 && m_YearIndex < static_cast<int>(m_Years.size()) ? m_Years[m_YearIndex].first : 0;
  criteria.m_PeriodIndex =
      m_PeriodIndex >= 0 && m_PeriodIndex < static_cast<int>(m_Periods.size()) ? m_Periods[m_PeriodIndex].first : 0;
  // The criteria are stored before the screen is shown, so that they are in place when the view
  // command runs.
  GetQuillmarkApp()->SetCriteria(criteria);
  Seams& seams = Dialogs();
  if (seams.showTransactions) seams.showTransactions(ViewCommandOfKind(m_ReconKind));
}

void Dlg::OnSave() {
  // The job works on a copy of the rows: the lists stay the UI thread's.
  struct Tick {
    std::string id;
    bool ticked;
    std::string note;
  };
  std::vector<Tick> ticks;
  ticks.reserve(m_Trans.size());
  for (const Row& row : m_Trans) {
    // Only a reviewed (ticked) trade loses the "Unconfirmed" marker.
    const std::string& note = row.cells[kColNote];
    ticks.push_back({row.cells[kColId], row.ticked, row.ticked ? WithoutUnconfirmed(note) : note});
  }
  const bool saved = platform::RunWithProgress(kSaveCaption, [&ticks](const platform::ProgressReport& report) {
    report.SetStatusText(kSaveCaption);
    Database* db = Database::Instance();
    // All ticks are written in one transaction, so they are kept or given up together.
    if (!db || !db->BeginTransaction()) return false;
    HTransDAO store;
    size_t done = 0;
    for (const Tick& tick : ticks) {
      if (!store.SetReconciled(tick.id, tick.ticked, tick.note)) {
        // The first row that fails ends the transaction with 2, where the good path passes 1, and
        // no further rows are tried.
        db->EndTransaction(2);
        return false;
      }
      // Reported once in 500 rows and kept at 99 or below until the commit is done: row 500 of
      // 2000 gives 500 * 99 / 2000 = 24.
      if (++done % 500 == 0) report.SetPercent(static_cast<int>(done * 99 / ticks.size()));
    }
    return db->EndTransaction(1);
  });
  if (!saved) {
    ShowMessage(kUpdateFailed, platform::kMbOk | platform::kMbIconError);
  } else {
    // The shortened notes reach the list only after the save succeeded, so after a failure the
    // rows still show their old notes.
    for (size_t i = 0; i < m_Trans.size() && i < ticks.size(); ++i) m_Trans[i].cells[kColNote] = ticks[i].note;
  }
  if (!m_Removed.empty()) RemoveExcessTransactions();
  ++m_Revision;
  ShowFigures();
}

// Ticks are not saved here. With rows in the removed list the dialog closes only once they are
// recorded and deleted: Cancel at the question, no file chosen or a failed removal all keep it
// open.
void Dlg::OnClose() {
  if (!m_Removed.empty()) {
    if (ShowMessage(kCloseQuestion, platform::kMbOkCancel | platform::kMbIconQuestion) != platform::kIdOk) return;
    if (!RemoveExcessTransactions()) return;
  }
  // The other screens are refreshed only if this dialog added, changed or deleted a trade.
  if (m_DataChanged) FollowStoredRefresh("");
  EndPage(platform::kIdCancel);
}

// True only when the trades were deleted. On every other way out the removed list is left as it
// was, so the user can try again.
bool Dlg::RemoveExcessTransactions() {
  FileDialogRequest request;
  request.save = true;
  request.title = "Save Removed Transaction(s) Data As...";
  request.filters = {{"Removed Excess Transactions file (*.csv)", "*.csv"}};
  request.defaultExtension = "csv";
  request.proposedName = RemovedFileName(HDateTime::Now());
  Seams& seams = Dialogs();
  request.startFolder = seams.backupFolder ? seams.backupFolder() : std::string();
  request.overwritePrompt = true;
  IFileDialogs* dialogs = InstalledFileDialogs();
  std::string path;
  // A cancelled choice, an empty path or no installed file dialog ends here, before anything is
  // written or deleted.
  if (!dialogs || !dialogs->Choose(request, path) || path.empty()) return false;
  // A name without an extension gets one, so "trades" becomes "trades.csv"; "trades.txt" is kept.
  std::filesystem::path file(path);
  if (!file.has_extension()) file += ".csv";

  // Sets, so that a symbol shared by several removed trades is followed up once.
  std::set<std::string> ids, symbols;
  for (const Row& row : m_Removed) {
    ids.insert(row.cells[kColId]);
    symbols.insert(row.cells[kColSymbol]);
  }

  // The file is in place and marked pending before the deletion commits; a
  // deletion that does not commit takes it back (and a start after an end of
  // the process in between does the same), so the file never holds trades
  // that are still in the account.
  const std::vector<std::string> idVector(ids.begin(), ids.end());
  switch (RemoveTransactionsToChosenFile(idVector, file.string())) {
    case RemovalResult::Removed: break;
    case RemovalResult::FileFailed: Warn(kRemovedFileFailed); return false;
    default: {
      // Refused at its commit by the re-apply of the corporate actions:
      // nothing was deleted, and the refusal is told.
      const std::string refusal = CommitFailureText("");
      // The refusal's own text is shown if there is one, otherwise the general message.
      Warn(refusal.empty() ? std::string(kRemoveFailed) : refusal);
      return false;
    }
  }
  if (HSelectionManager* selection = HSelectionManager::Instance()) selection->MarkAccountChanged(m_AcctId);
  // Makes OnClose refresh the other screens even when nothing else was edited.
  m_DataChanged = true;
  FollowStoredSymbols(ids.size() == 1 ? "The moved transaction was deleted and recorded in the file."
                                      : std::to_string(ids.size()) +
                                            " moved transactions were deleted and recorded in the file.",
                      symbols);
  // The list is emptied only after the deletion succeeded, so OnClose does not ask about these
  // rows again and a second save does not try to delete them twice.
  m_Removed.clear();
  m_SelRemoved = -1;
  ++m_Revision;
  return true;
}
