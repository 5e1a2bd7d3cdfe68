#include "model/accounts/HSession.h"

#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HClientDAO.h"
#include "screens/HPageData.h"

namespace {
HSession* g_session = nullptr;
}  // namespace

HSession* HSession::Instance() {
  if (!g_session) g_session = new HSession;
  return g_session;
}

void HSession::Destroy() {
  delete g_session;
  g_session = nullptr;
}

HSession::HSession()
    : m_preferences(nullptr),
      m_clientDao(HClientDAO::Instance()),
      m_userDao(HUserDAO::Instance()),
      m_acctRptPrefs(AcctRptPrefTable::Instance()) {
  m_preferences = new CClientPreferences;
  m_userId = "1";
  m_userName = "admin";
}

HSession::~HSession() {
  delete m_preferences;
  m_preferences = nullptr;
  AcctRptPrefTable::DestroyInstance();
  m_acctRptPrefs = nullptr;
  HClientDAO::Destroy();
  m_clientDao = nullptr;
  HUserDAO::Destroy();
  m_userDao = nullptr;
}

const HClientRecord* HSession::GetCurrentClient() const {
  if (!m_clientDao || m_clientName.empty()) return nullptr;
  return m_clientDao->FindClient(m_clientName);
}

bool HSession::SelectClient(const std::string& name) {
  if (!m_clientDao || name.empty()) return false;

  // Find the client first: a name the user has no client of must leave the
  // current client, its id and its loaded data exactly as they are.
  m_clientDao->LoadClients(std::string(m_userId));
  const HClientRecord* record = m_clientDao->FindClient(name);
  if (!record) return false;
  const std::string clientId = record->Get(HClientRecord::kClientId);
  if (!IsSqlInteger(clientId)) return false;

  if (HasClient()) {
    m_preferences->Save();
    ExchangePageDataName(std::string(m_clientId));
  }
  m_clientName = name;
  m_clientId = clientId;
  return LoadClientData();
}

bool HSession::LoadClientData() {
  // Every part is loaded even when an earlier one fails, so the screens never
  // show a mix of two clients' data.
  bool ok = m_preferences->Load(m_clientId);
  if (!m_acctRptPrefs || !m_acctRptPrefs->Load()) ok = false;
  if (!ResetPageData(std::string(m_clientId))) ok = false;
  return ok;
}

bool HSession::SaveClientData() {
  if (!HasClient()) return false;
  bool saved = m_preferences->Save();
  bool named = ExchangePageDataName(std::string(m_clientId));
  return saved && named;
}
