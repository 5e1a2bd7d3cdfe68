/*
 * Keeps the reconciliation's account and date range, passes them to the sheet and fills the
 * summary rows from the sheet's figures. OnInitPage sets the pickers, fills the lists from the
 * report criteria and then gives the sheet its account and range. A changed range type, year,
 * period or date follows one path: store the choice, call ReadDateRange, then RefreshIfAccount, so
 * the wizard refreshes with the new range already in the sheet. OnShowDetails goes the other way
 * and saves the page to the application's criteria before a screen is shown.
 */
#include "screens/maintenance/CPropReconSchDAcctsPage.h"

#include <set>

#include "core/AppState.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSelectionManager.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/maintenance/CReconSchDPropDlg.h"

// The position here is the row number used throughout: kDetails and the m_rows assignments in
// FillRows follow the same order, so a row added or moved must change in all three, along with
// kRowCount.
const char* const CPropReconSchDAcctsPage::kRowLabels[kRowCount] = {
    "a) Buys",
    "b) Sells",
    "c) Ungrouped Sells",
    "d) Short Sells to Open",
    "e) Buys to Cover",
    "f) Ungrouped Short Sells",
    "g) Unexpired Old Options Contracts",
    "h) Unresolved Reminder Transactions",
    "i) Unconfirmed Transactions",
    "j) Transaction Screen Sales",
    "k) Tax Report Sales",
    "l) Tax Report Cost",
    "m) Tax Report Gain/Loss",
};
const char* const CPropReconSchDAcctsPage::kCompleteText = "Gain/Loss Reconciliation is complete.";
const char* const CPropReconSchDAcctsPage::kReviewText = "To Review the Reconciliation steps, Click on Continue.";

namespace {

using Page = CPropReconSchDAcctsPage;

// Looked up by row, not by button id. Several rows share a command: c and f both run 32857 on the
// groups screen, and k, l and m all run 32858 on the reports screen.
const Page::Detail kDetails[Page::kRowCount] = {
    {203, Page::kTransactionsScreen, 32853, "Click to view the details of Buys."},
    {1705, Page::kTransactionsScreen, 32854, "Click to view the details of Sales."},
    {1707, Page::kGroupsScreen, 32857, "Click to view the details of Ungrouped Sales."},
    {1704, Page::kTransactionsScreen, 32856, "Click to view the details of Short Sale to Open."},
    {1706, Page::kTransactionsScreen, 32855, "Click to view the details of Buys to Cover."},
    {1643, Page::kGroupsScreen, 32857, "Click to view the details of Ungrouped Short Sales."},
    {1891, Page::kTransactionsScreen, 32898, "Click to view the details of Unexpired Options Contract."},
    {1890, Page::kTransactionsScreen, 32869, "Click to view the details of Reminder Transactions."},
    {1644, Page::kTransactionsScreen, 32862, "Click to view the details of Unconfirmed Transactions."},
    {1645, Page::kTransactionsScreen, 32859, ""},
    {1646, Page::kReportsScreen, 32858, ""},
    {1648, Page::kReportsScreen, 32858, ""},
    {1649, Page::kReportsScreen, 32858, ""},
};

HDateTime DayStartOf(const HDateTime& d) { return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0, 0); }
HDateTime DayEndOf(const HDateTime& d) { return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 23, 59, 59); }
// Compares whole days, so two times on one date are never before each other: 09:00 and 17:00 on 5
// May give false either way round.
bool DayBefore(const HDateTime& a, const HDateTime& b) { return DayStartOf(a).GetValue() < DayStartOf(b).GetValue(); }

}  // namespace

// A row outside 0 to 12 gets row a's entry, so the reference returned is valid for any argument.
const Page::Detail& CPropReconSchDAcctsPage::RowDetail(int row) {
  return kDetails[row >= 0 && row < kRowCount ? row : 0];
}

void CPropReconSchDAcctsPage::OnInitPage() {
  // The pickers span the years the lists offer; the criteria's dates are
  // kept inside them.
  m_pickFirst = DayStartOf(HDateTime(DayStart(2)));
  m_pickLast = DayEndOf(HDateTime(DayEnd(2)));
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  HDateTime from(criteria.m_From), to(criteria.m_To);
  // A from date with no usable year, or outside the span on either side, becomes the span's first
  // day.
  if (from.GetYear() < 1 || DayBefore(from, m_pickFirst) || DayBefore(m_pickLast, from)) from = m_pickFirst;
  // Here the to date is checked against the span's end but not its start. One before the start is
  // caught by the next line, because from already lies in the span: from 10 March with to 2 March
  // gives the single day 10 March.
  if (to.GetYear() < 1 || DayBefore(m_pickLast, to)) to = m_pickLast;
  if (DayBefore(to, from)) to = from;
  m_pickFrom = DayStartOf(from);
  m_pickTo = DayEndOf(to);
  // Must be set before ReadDateRange below, which otherwise returns without touching the sheet.
  m_ready = true;
  // FillCombos comes first because FillPeriods needs the year list and the chosen year to work out
  // which periods are blocked.
  FillCombos();
  FillPeriods();
  // When the criteria's account is not in the list, the sheet gets an empty id, which counts as no
  // account chosen.
  m_sheet.SetAccountId(m_accountIndex >= 0 ? std::to_string(m_accounts[m_accountIndex].first) : std::string());
  ReadDateRange();
}

void CPropReconSchDAcctsPage::FillCombos() {
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  m_accounts.clear();
  m_accountIndex = -1;
  if (HSelectionManager* selections = HSelectionManager::Instance()) {
    for (const HRow& row : selections->GetAccountList()) {
      if (row.size() < 2) continue;
      const int id = StrToInt(row[0]);
      if (id < 1) continue;
      // Taken before the append, so it is the position the account is about to get. Skipped rows
      // don't count: if the first row is dropped, the second becomes index 0.
      if (row[0] == criteria.m_AccountId) m_accountIndex = static_cast<int>(m_accounts.size());
      m_accounts.emplace_back(id, row[1]);
    }
  }
  // Listed in RangeKind order, so a type's value is also its position; RangeTypeIndex relies on
  // this when it returns m_rangeType.
  m_rangeTypes = {{kFromToDates, "From & To Dates"},
                  {kYearAndPeriod, "Year & Tax Period"},
                  {kFromDateAndPeriod, "From Date & Period"}};
  m_years.clear();
  // "All" has to stay at index 0 with value 0: the period list is disabled and the year read as 0
  // by that index.
  m_years.emplace_back(0, "All");
  for (int year : YearListYears()) m_years.emplace_back(year, std::to_string(year));
  m_rangeType = criteria.m_RangeType >= 0 && criteria.m_RangeType <= kFromDateAndPeriod ? criteria.m_RangeType
                                                                                        : kFromToDates;
  m_periodIndex = 0;
  // Emptied so that FillPeriods finds no earlier choice to keep and turns to the criteria's
  // period.
  m_periods.clear();
  // The screens' year by its value; one the list lacks is "All". The
  // criteria's period is chosen by FillPeriods.
  const int shared = YearOfLists(criteria.m_Year);
  m_yearIndex = 0;
  for (size_t i = 1; i < m_years.size(); ++i)
    if (m_years[i].first == shared) m_yearIndex = static_cast<int>(i);
}

void CPropReconSchDAcctsPage::FillPeriods() {
  // The choice is remembered by period number before the list is rebuilt, since blocked periods
  // shift the positions. With periods 1 and 2 blocked, period 4 sits at index 2 instead of 4.
  const int chosen = m_periodIndex >= 0 && m_periodIndex < static_cast<int>(m_periods.size())
                         ? m_periods[m_periodIndex].first
                         : -1;
  std::set<int> blocked;
  GetBlockedPeriods(m_yearIndex, static_cast<int>(m_years.size()) - 1, blocked, true);
  HEnum* names = HEnum::GetEnum("PeriodType");
  m_periods.clear();
  for (int period = 0; period < 9; ++period)
    if (!blocked.count(period)) m_periods.emplace_back(period, names ? names->GetFriendlyString(period) : std::string());
  // The first period offered is the fallback when neither the earlier choice nor the stored one is
  // in the list. The index is 0 even for an empty list, so readers check the size first.
  m_periodIndex = 0;
  const int stored = GetQuillmarkApp()->GetCriteria().m_PeriodIndex;
  int found = -1;
  for (size_t i = 0; i < m_periods.size(); ++i)
    if (m_periods[i].first == chosen) found = static_cast<int>(i);
  if (found < 0)
    for (size_t i = 0; i < m_periods.size(); ++i)
      if (m_periods[i].first == stored) found = static_cast<int>(i);
  if (found >= 0) m_periodIndex = found;
}

void CPropReconSchDAcctsPage::ReadDateRange() {
  // Before the page's start the sheet keeps the range it was given.
  if (!m_ready) return;
  if (m_rangeType == kFromToDates) {
    m_sheet.SetRange(DayStartOf(m_pickFrom), DayEndOf(m_pickTo));
    return;
  }
  // Both period range types take the year and period they show.
  const int year = m_yearIndex > 0 && m_yearIndex < static_cast<int>(m_years.size()) ? m_years[m_yearIndex].first : 0;
  const int period =
      m_periodIndex >= 0 && m_periodIndex < static_cast<int>(m_periods.size()) ? m_periods[m_periodIndex].first : 0;
  PackedTime from = 0, to = 0;
  GetPeriodRange(year, period, RangeEndDate(1), RangeFirstYear(1), from, to);
  m_sheet.SetRange(HDateTime(from), HDateTime(to));
}

void CPropReconSchDAcctsPage::SaveCriteria() {
  CQuillmarkApp* app = GetQuillmarkApp();
  // Starts from a copy of the current criteria, so fields this page does not set keep their
  // values.
  HReportCriteria criteria = app->GetCriteria();
  criteria.m_AccountId = m_sheet.AccountId();
  if (m_accountIndex >= 0 && m_accountIndex < static_cast<int>(m_accounts.size()))
    criteria.m_AccountName = m_accounts[m_accountIndex].second;
  // The dates come from the sheet, not the pickers, so a range worked out from a year and period
  // is saved as well.
  criteria.m_From = HDateTimeToOleDate(m_sheet.From().GetValue());
  criteria.m_To = HDateTimeToOleDate(m_sheet.To().GetValue());
  // Both period types take the year and period shown, so the screens get
  // them as "Year & Tax Period" (their own "From Date & Period", where they
  // have one, is a from date and a length).
  criteria.m_RangeType = m_rangeType == kFromToDates ? kFromToDates : kYearAndPeriod;
  // Holds the period's number, not its list position, which is how FillPeriods looks it up again.
  criteria.m_PeriodIndex =
      m_periodIndex >= 0 && m_periodIndex < static_cast<int>(m_periods.size()) ? m_periods[m_periodIndex].first : 0;
  criteria.m_Year = m_yearIndex > 0 && m_yearIndex < static_cast<int>(m_years.size()) ? m_years[m_yearIndex].first : 0;
  app->SetCriteria(criteria);
}

void CPropReconSchDAcctsPage::RefreshIfAccount() {
  if (!m_sheet.Initialised() || m_sheet.AccountId().empty()) return;
  m_sheet.RefreshWizard();
  // Set after the refresh because the status page's ShowStep writes the same flag.
  m_sheet.m_ContinueEnabled = true;
}

void CPropReconSchDAcctsPage::OnAccountChosen(const std::string& acctId) {
  m_sheet.SetAccountId(acctId);
  m_accountIndex = -1;
  for (size_t i = 0; i < m_accounts.size(); ++i)
    if (std::to_string(m_accounts[i].first) == acctId) m_accountIndex = static_cast<int>(i);
  if (!m_sheet.Initialised()) return;
  m_sheet.RefreshWizard();
  m_sheet.m_ContinueEnabled = !acctId.empty();
}

void CPropReconSchDAcctsPage::OnAccountIndexChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return;
  m_accountIndex = index;
  OnAccountChosen(std::to_string(m_accounts[index].first));
}

void CPropReconSchDAcctsPage::OnRangeTypeChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_rangeTypes.size())) return;
  m_rangeType = m_rangeTypes[index].first;
  FillPeriods();
  ReadDateRange();
  RefreshIfAccount();
}

void CPropReconSchDAcctsPage::OnYearChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_years.size())) return;
  m_yearIndex = index;
  // Choosing "All" drops back to the first period; FillPeriods then keeps that one if it is still
  // offered.
  if (index == 0) m_periodIndex = 0;
  FillPeriods();
  ReadDateRange();
  RefreshIfAccount();
}

void CPropReconSchDAcctsPage::OnPeriodChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_periods.size())) return;
  // Must precede FillPeriods, which reads this index to know which period to keep.
  m_periodIndex = index;
  FillPeriods();
  ReadDateRange();
  RefreshIfAccount();
}

void CPropReconSchDAcctsPage::OnDatesChanged(HDateTime& from, HDateTime& to, bool fromChanged) {
  // With from 5 May and to 1 May, a changed from moves to to the end of 5 May, while a changed to
  // moves from to the start of 1 May. Both are references, so the caller's pickers can show the
  // corrected dates.
  if (DayBefore(to, from)) {
    if (fromChanged)
      to = DayEndOf(from);
    else
      from = DayStartOf(to);
  }
  m_pickFrom = DayStartOf(from);
  m_pickTo = DayEndOf(to);
  ReadDateRange();
  RefreshIfAccount();
}

void CPropReconSchDAcctsPage::OnShowDetails(int row) {
  if (row < 0 || row >= kRowCount) return;
  SaveCriteria();
  const Detail& detail = RowDetail(row);
  m_sheet.NoteSteppedAside();
  m_sheet.BeginAction();
  if (m_sheet.m_Seams.showScreen) m_sheet.m_Seams.showScreen(detail.screen, detail.command);
  m_sheet.EndAction();
}

void CPropReconSchDAcctsPage::Refresh() {
  ReadDateRange();
  m_sheet.LoadTotalsWithProgress();
  FillRows();
}

void CPropReconSchDAcctsPage::FillRows() {
  // Has to run before the rows are read, as rows g to m take their text from the sheet's display
  // values; a to f come straight from the summary counts.
  m_sheet.BuildDisplayValues();
  const HStatusSummary& s = m_sheet.Summary();
  m_rows[0] = IntToStr(s.buyCount, false);
  m_rows[1] = IntToStr(s.sellCount, false);
  m_rows[2] = IntToStr(s.ungroupedSellCount, false);
  m_rows[3] = IntToStr(s.shortSellCount, false);
  m_rows[4] = IntToStr(s.buyToCoverCount, false);
  m_rows[5] = IntToStr(s.ungroupedShortSellCount, false);
  m_rows[6] = m_sheet.Value(CReconSchDPropDlg::kOldOptionCount);
  m_rows[7] = m_sheet.Value(CReconSchDPropDlg::kReminderCount);
  m_rows[8] = m_sheet.Value(CReconSchDPropDlg::kUnconfirmedCount);
  m_rows[9] = "$" + m_sheet.Value(CReconSchDPropDlg::kTransScreenSales);
  m_rows[10] = "$" + m_sheet.Value(CReconSchDPropDlg::kTaxReportSales);
  m_rows[11] = "$" + m_sheet.Value(CReconSchDPropDlg::kTaxReportCost);
  m_rows[12] = "$" + m_sheet.Value(CReconSchDPropDlg::kTaxReportGain);
}

// Called at the end of the status page's RefreshSteps; until then the page shows the review prompt
// and yellow.
void CPropReconSchDAcctsPage::SetOverallStatus(bool allDone) {
  m_statusText = allDone ? kCompleteText : kReviewText;
  m_square = allDone ? kGreen : kYellow;
}
