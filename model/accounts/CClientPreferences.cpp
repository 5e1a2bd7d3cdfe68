#include "model/accounts/CClientPreferences.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/EnumTypes.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HClientDAO.h"
#include "model/tax/HGroupManager.h"
#include "platform/OleDateTime.h"
#include "platform/ProgramFolder.h"

int g_nExportsPrecision = 6;
int g_nScreensPrecision = 2;
int g_nDefaultPrecision = 6;
bool g_bTradeSequenceNotByTime = false;
bool g_bShowDuplicates = true;

namespace {

const std::string kEmpty;

// Keys that the ClientPref enumeration does not name.
constexpr int kPrefTradeSequence = 27;

// The address of the program's own research page.
std::string ResearchPageDefault() { return "res://" + platform::ExecutablePath() + "/left.htm"; }

}  // namespace

CClientPreferences::CClientPreferences() {
  // Three defaults are completed when the store is built: the program's own
  // research page and the first and last day of the default date range. The
  // shared defaults take the completed texts too, so the preferences sheet and
  // the research view read the same ones.
  CompleteClientPrefDefault(ClientPrefURLResearchPage, ResearchPageDefault());
  CompleteClientPrefDefault(ClientPrefLastDateFrom, "01/01/1900");
  CompleteClientPrefDefault(ClientPrefLastDateTo, "12/31/1995");
  for (const ClientPrefDefault& d : g_ClientPrefDefaults) {
    const char* value = FindClientPrefDefault(d.key);
    m_defaults[d.key] = value ? value : "";
  }
}

bool CClientPreferences::Load(const std::string& clientId) {
  m_values.clear();
  DBQueryResult rows;
  bool ok = HClientDAO::Instance()->GetClientPreferences(rows, clientId);
  if (ok) {
    for (const HRow& row : rows) {
      if (row.size() < 3) continue;
      m_values.emplace(StrToInt(row[1]), row[2]);  // the first row of a key stays
    }
  }
  if (GetString(ClientPrefURLResearchPage).empty())
    m_values[ClientPrefURLResearchPage] = GetDefault(ClientPrefURLResearchPage);
  m_clientId = clientId;
  Publish();
  return ok;
}

HDateTime ParseWashLotInterval(const std::string& text) {
  int hour = 0, minute = 0, second = 0;
  // Only the time of a text that starts with a date counts.
  std::string time = text;
  const std::string::size_type blank = text.find(' ');
  if (blank != std::string::npos && text.find_first_of("/-") < blank) time = text.substr(blank + 1);
  if (std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second) < 2 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return HDateTime(0, 0, 0, 0, 0, 0);
  return HDateTime(0, 0, 0, hour, minute, second);
}

void CClientPreferences::Publish() const {
  g_nExportsPrecision = GetInt(ClientPrefExportsPrecision);
  g_nScreensPrecision = GetInt(ClientPrefScreensPrecision);
  g_nDefaultPrecision = GetInt(ClientPrefDefaultPrecision);
  g_bTradeSequenceNotByTime = GetString(kPrefTradeSequence) != "time";
  g_bShowDuplicates = GetBool(ClientPrefShowDupTrans);
  // The matching settings go to the group manager when it exists.
  if (HGroupManager* groups = GetGroupManager()) {
    groups->SetGroupMethod(std::string(GetString(ClientPrefGroupMethod)));
    groups->SetWashSale(GetBool(ClientPrefWashSale));
    groups->SetWashLotInterval(ParseWashLotInterval(GetString(ClientPrefWashLotInterval)));
  }
}

bool CClientPreferences::Save() {
  if (m_clientId.empty()) return false;
  return HClientDAO::Instance()->SavePreferences(m_values, m_clientId);
}

bool CClientPreferences::ResetToDefaults() {
  for (const auto& [key, value] : m_defaults) m_values[key] = value;
  return true;
}

const std::string& CClientPreferences::GetString(int key) const {
  auto it = m_values.find(key);
  return it == m_values.end() ? kEmpty : it->second;
}

const std::string& CClientPreferences::GetDefault(int key) const {
  auto it = m_defaults.find(key);
  return it == m_defaults.end() ? kEmpty : it->second;
}

int CClientPreferences::GetInt(int key) const {
  const std::string& text = GetString(key);
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool CClientPreferences::GetBool(int key) const { return GetString(key) == "true"; }

HDateTime CClientPreferences::GetDate(int key) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return HDateTime();
  platform::COleDateTime date;
  date.ParseDateTime(it->second, 0);
  return HDateTime(date);  // the invalid marker when the text is not a date
}

void CClientPreferences::SetString(int key, const std::string& text) { m_values[key] = text; }

void CClientPreferences::SetInt(int key, int value) { m_values[key] = IntToStr(value, false); }

void CClientPreferences::SetBool(int key, bool value) { m_values[key] = value ? "true" : "false"; }
