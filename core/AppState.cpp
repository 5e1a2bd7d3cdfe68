/*
 * Keeps the program's shared state: named texts behind a lock, the report criteria and the
 * installed application object. SetCriteria derives the report range from the criteria, so the two
 * agree only while changes go through it.
 */
#include "core/AppState.h"

#include <atomic>

namespace {
const char* const kReportCurrencyKey = "rpt_cur";
std::atomic<CQuillmarkApp*> g_installedApp{nullptr};
}  // namespace

CQuillmarkApp::CQuillmarkApp() = default;

CQuillmarkApp::~CQuillmarkApp() {
  CQuillmarkApp* self = this;
  // Clears the pointer only if it still names this object, so destroying a replaced application
  // leaves its successor installed.
  g_installedApp.compare_exchange_strong(self, nullptr);
}

std::string CQuillmarkApp::GetValue(const std::string& key) const {
  HLockGuard guard(m_lock);
  auto it = m_values.find(key);
  return it == m_values.end() ? std::string() : it->second;
}

void CQuillmarkApp::SetValue(const std::string& key, const std::string& value) {
  HLockGuard guard(m_lock);
  m_values[key] = value;
}

bool CQuillmarkApp::HasValue(const std::string& key) const {
  HLockGuard guard(m_lock);
  return m_values.count(key) != 0;
}

void CQuillmarkApp::SetCriteria(const HReportCriteria& criteria) {
  m_Criteria = criteria;
  m_ReportRange.m_bTaxPeriod = criteria.m_RangeType == 1;
  // YearOfLists settles a year not yet chosen, so the range gets a usable value while m_Criteria
  // keeps the original.
  m_ReportRange.m_nYear = YearOfLists(criteria.m_Year);
  m_ReportRange.m_nPeriodType = criteria.m_PeriodIndex;
  m_ReportRange.m_From = criteria.m_From;
  m_ReportRange.m_To = criteria.m_To;
}

std::string CQuillmarkApp::GetReportCurrency() const { return GetValue(kReportCurrencyKey); }

void CQuillmarkApp::SetReportCurrency(const std::string& code) { SetValue(kReportCurrencyKey, code); }

CQuillmarkApp* GetQuillmarkApp() {
  CQuillmarkApp* installed = g_installedApp.load();
  if (installed) return installed;
  static CQuillmarkApp defaultApp;
  return &defaultApp;
}

void SetQuillmarkApp(CQuillmarkApp* app) { g_installedApp.store(app); }
