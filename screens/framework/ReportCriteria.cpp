#include "screens/framework/ReportCriteria.h"

#include <string>

#include "core/EnumTypes.h"
#include "core/YearLists.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"

namespace {

CClientPreferences* Preferences() {
  HSession* session = HSession::Instance();
  return session ? session->GetPreferences() : nullptr;
}

// The text read as "%m/%d/%Y" (month first, whatever the locale); false when
// it does not read as a real date.
bool ParseStoredDate(const std::string& text, COleDateTime& out) {
  long long fields[3] = {0, 0, 0};
  if (ScanDateNumbers(text, "%d/%d/%d", fields, 3) != 3) return false;
  if (fields[0] < 1 || fields[0] > 12 || fields[1] < 1 || fields[1] > 31 || fields[2] < 100 || fields[2] > 9999)
    return false;
  COleDateTime date;
  if (date.SetDate(static_cast<int>(fields[2]), static_cast<int>(fields[0]), static_cast<int>(fields[1])) != 0)
    return false;
  out = date;
  return true;
}

// The name of an account of the current client; false when the id is not one.
bool CurrentClientAccountName(const std::string& acctId, std::string& name) {
  AccountsTable accounts;
  DBQueryResult rows;
  if (!accounts.GetAccountNames(rows)) return false;
  for (const HRow& row : rows) {
    if (row.size() >= 2 && row[0] == acctId) {
      name = row[1];
      return true;
    }
  }
  return false;
}

}  // namespace

bool HReportCriteria::Load() {
  CClientPreferences* prefs = Preferences();
  if (!prefs) return false;
  m_Mode = prefs->GetInt(ClientPrefLastMode);
  m_View = prefs->GetInt(ClientPrefLastView);

  m_AccountId = prefs->GetString(ClientPrefLastAccount);
  if (m_AccountId == "-1") {
    m_AccountName = "All";
  } else if (m_AccountId == "-2") {
    m_AccountName = "All Taxable";
  } else if (m_AccountId == "-3") {
    m_AccountName = "All Non-Taxable";
  } else if (m_AccountId.empty() || !CurrentClientAccountName(m_AccountId, m_AccountName)) {
    m_AccountId = "-1";
    m_AccountName = "All";
  }

  m_RangeType = prefs->GetInt(ClientPrefRangeType);
  // A stored value that names no range (the seeded client holds "10") reads
  // as the tax period of a year; taken as it stood, the screens showed a
  // calendar range of 01/01/1900 to 01/01/1900 on a first start.
  if (m_RangeType < RangeTypeCalendar || m_RangeType > RangeTypeCalendarPeriod) m_RangeType = RangeTypeTaxPeriod;

  const COleDateTime rangeStart = DayStart(1);
  const COleDateTime rangeEnd = DayEnd(1);

  // The year is kept by its value; what names no year up to this one (an
  // older list position, a future year) reads as "All".
  if (prefs->GetString(ClientPrefLastYear).empty()) {
    m_Year = kYearNotChosen;
  } else {
    m_Year = prefs->GetInt(ClientPrefLastYear);
    if (m_Year < rangeStart.GetYear() || m_Year > rangeEnd.GetYear()) m_Year = 0;
  }
  m_PeriodIndex = prefs->GetInt(ClientPrefLastPeriod);

  COleDateTime date;
  if (ParseStoredDate(prefs->GetString(ClientPrefLastDateFrom), date))
    m_From = (date < rangeStart || date > rangeEnd) ? rangeStart : date;
  else
    m_From = rangeStart;

  if (ParseStoredDate(prefs->GetString(ClientPrefLastDateTo), date)) {
    m_To = (date < rangeStart || date > rangeEnd) ? rangeEnd : date;
  } else {
    m_To = Today();
  }
  return true;
}

bool HReportCriteria::Save() const {
  CClientPreferences* prefs = Preferences();
  if (!prefs) return false;
  prefs->SetInt(ClientPrefLastMode, m_Mode);
  prefs->SetInt(ClientPrefLastView, m_View);
  prefs->SetString(ClientPrefLastAccount, m_AccountId);
  prefs->SetInt(ClientPrefRangeType, m_RangeType);
  // A year never chosen is stored as the one the screens show for it.
  prefs->SetInt(ClientPrefLastYear, m_Year == kYearNotChosen ? YearOfLists(m_Year) : m_Year);
  prefs->SetInt(ClientPrefLastPeriod, m_PeriodIndex);
  prefs->SetString(ClientPrefLastDateFrom, m_From.Format(std::string("%m/%d/%Y")));
  prefs->SetString(ClientPrefLastDateTo, m_To.Format(std::string("%m/%d/%Y")));
  return true;
}

void ApplyAppCriteria(const HReportCriteria& criteria) {
  GetQuillmarkApp()->SetCriteria(criteria);
  HSelectionManager::SetReportCriteria(criteria);
}

bool LoadAppCriteria() {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  if (!criteria.Load()) return false;
  ApplyAppCriteria(criteria);
  return true;
}

bool SaveAppCriteria() { return GetQuillmarkApp()->GetCriteria().Save(); }
