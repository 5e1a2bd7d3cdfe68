/*
 * Keeps the tax report method chosen per account, investor type and security type, in the database
 * and in a cache of AcctRptPrefSet objects keyed by account id text. The cache starts with just a
 * default set under "-1"; Load fills in the stored accounts, and readers fall back on the default
 * set for an account without entries. AddAccountDefaults, Save and DeleteAccount change the
 * database first and the cache only once that has succeeded. The cache owns its sets, so pointers
 * from Find and GetDefaultSet are borrowed and end when their entry is replaced or cleared.
 */
#include "model/accounts/AcctRptPref.h"

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSession.h"

namespace {

AcctRptPrefTable* g_acctRptPrefTable = nullptr;

const char* const kTable = "acct_rpt_pref_table";
const char* const kSchema = "acct_rpt_pref_schema";

// Runs a select with every display flag off and reads its rows; false when the
// statement fails.
bool SelectPlain(Database* db, const std::string& sql, DBQueryResult& result) {
  return db->Select(sql, result, false, false, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// AcctRptPrefSet

bool AcctRptPrefSet::SetDefaults() {
  m_prefs.clear();
  // Both loops rely on the enum values between their bounds being consecutive; a security type
  // outside the two ranges gets no default method.
  for (int sec = SecurityTypeStock; sec <= SecurityTypeBond; ++sec) {
    m_prefs[InvestorTypesInvestor][sec] = ReportMethodScheduleD;
    m_prefs[InvestorTypesTrader][sec] = ReportMethodMtoM;
    m_prefs[InvestorTypesDealer][sec] = ReportMethodMtoM;
  }
  // Contracts are reported the same way for all three investor types, unlike the types above.
  for (int sec = SecurityTypeStockFuture; sec <= SecurityTypeForCurContract; ++sec) {
    m_prefs[InvestorTypesInvestor][sec] = ReportMethodContracts;
    m_prefs[InvestorTypesTrader][sec] = ReportMethodContracts;
    m_prefs[InvestorTypesDealer][sec] = ReportMethodContracts;
  }
  return true;
}

bool AcctRptPrefSet::Set(int investorType, int securityType, int method) {
  // If a table holds two rows for the same account, investor type and security type, the first one
  // read therefore decides the method.
  m_prefs[investorType].emplace(securityType, method);  // an existing entry stays
  return true;
}

void AcctRptPrefSet::SetInvestorPrefs(int investorType, MethodMap prefs) {
  // Replaces the investor type's whole map, so methods set earlier for other security types are
  // dropped as well.
  m_prefs[investorType] = std::move(prefs);
}

bool AcctRptPrefSet::GetSecurityTypes(int investorType, int method, std::set<int>& out) const {
  auto it = m_prefs.find(investorType);
  if (it == m_prefs.end()) return false;
  // Matches are added to what the caller's set already holds. The result is true even when no type
  // uses the method; false means the investor type has no entry.
  for (const auto& [sec, m] : it->second)
    if (m == method) out.insert(sec);
  return true;
}

bool AcctRptPrefSet::GetInvestorPrefs(int investorType, MethodMap& out) const {
  auto it = m_prefs.find(investorType);
  if (it == m_prefs.end()) {
    out.clear();
    return false;
  }
  out = it->second;
  return true;
}

// ---------------------------------------------------------------------------
// AcctRptPrefTable

AcctRptPrefTable* AcctRptPrefTable::Instance() {
  if (!g_acctRptPrefTable) g_acctRptPrefTable = new AcctRptPrefTable;
  return g_acctRptPrefTable;
}

void AcctRptPrefTable::DestroyInstance() {
  // Frees every cached set along with the table. A later Instance call builds a new table that
  // knows only the defaults until Load runs again.
  delete g_acctRptPrefTable;
  g_acctRptPrefTable = nullptr;
}

AcctRptPrefTable::AcctRptPrefTable() : m_db(Database::Instance()), m_defaultKey("-1") { PutDefaultSet(); }

AcctRptPrefTable::~AcctRptPrefTable() { Clear(); }

void AcctRptPrefTable::PutDefaultSet() {
  auto set = std::make_unique<AcctRptPrefSet>();
  set->SetDefaults();
  // Assigning frees a set already stored under this key.
  m_cache[m_defaultKey] = std::move(set);
}

void AcctRptPrefTable::Clear() { m_cache.clear(); }

bool AcctRptPrefTable::Load() {
  // With a client signed in only that client's accounts are loaded; without one, the accounts of
  // all clients are.
  std::string client;
  if (HSession* session = HSession::Instance()) client = session->GetClientId();
  std::string sql;
  if (!client.empty()) {
    if (!IsSqlInteger(client)) return false;
    sql =
        "select a.acct_id, a.invest_type, a.sec_type, a.acct_report_mthd "
        "from acct_rpt_pref_table a, accts_table b "
        "where a.acct_id = b.acct_id and b.client_id = " +
        client + " order by acct_id, invest_type";
  } else {
    sql =
        "select acct_id, invest_type, sec_type, acct_report_mthd "
        "from acct_rpt_pref_table order by acct_id, invest_type";
  }
  DBQueryResult rows;
  // The read comes before Clear, so a failed statement leaves the cache as it was.
  if (!SelectPlain(m_db, sql, rows)) return false;

  // All sets handed out earlier are freed here, so callers must fetch their pointers again after a
  // load.
  Clear();
  PutDefaultSet();
  for (const HRow& row : rows) {
    if (row.size() < 4) continue;
    // The lookup creates an empty entry for an account's first row; its later rows add to the same
    // set.
    std::unique_ptr<AcctRptPrefSet>& set = m_cache[row[0]];
    if (!set) set = std::make_unique<AcctRptPrefSet>();
    set->Set(StrToInt(row[1]), StrToInt(row[2]), StrToInt(row[3]));
  }
  return true;
}

bool AcctRptPrefTable::Find(const std::string& acctId, AcctRptPrefSet*& set) {
  auto it = m_cache.find(acctId);
  set = it == m_cache.end() ? nullptr : it->second.get();
  return set != nullptr;
}

bool AcctRptPrefTable::GetDefaultSet(AcctRptPrefSet*& set) {
  auto it = m_cache.find(m_defaultKey);
  if (it == m_cache.end() || !it->second) PutDefaultSet();  // after Clear
  set = m_cache[m_defaultKey].get();
  return true;
}

bool AcctRptPrefTable::GetReportedTypes(const std::string& acctId, int method, std::set<int>& out) {
  // Keeps out the default key "-1" and the other negative account selectors, which name no single
  // account.
  if (StrToInt(acctId) < 1) return false;
  AcctRptPrefSet* set = nullptr;
  // An account is taken to have one investor type, so only the first entry of its set is
  // consulted.
  if (Find(acctId, set) && set && !set->GetPrefs().empty())
    return set->GetSecurityTypes(set->GetPrefs().begin()->first, method, out);
  AcctRptPrefSet* defaults = nullptr;
  GetDefaultSet(defaults);
  // For an account without a set, asking for ReportMethodContracts yields the types from
  // SecurityTypeStockFuture to SecurityTypeForCurContract.
  if (defaults) defaults->GetSecurityTypes(InvestorTypesInvestor, method, out);
  return true;
}

bool AcctRptPrefTable::AddAccountDefaults(const std::string& acctId) {
  if (acctId.empty() || !IsSqlInteger(acctId)) return false;
  AcctRptPrefSet* defaults = nullptr;
  GetDefaultSet(defaults);
  // Only the investor part of the defaults is copied, so a new account does not also get trader
  // and dealer rows.
  AcctRptPrefSet::MethodMap investor;
  defaults->GetInvestorPrefs(InvestorTypesInvestor, investor);
  auto set = std::make_unique<AcctRptPrefSet>();
  set->SetInvestorPrefs(InvestorTypesInvestor, investor);
  if (!InsertRows(acctId, set.get())) return false;
  m_cache.emplace(acctId, std::move(set));  // an entry already there stays
  return true;
}

// Writes one row per investor and security type and stops at the first failure. It opens no
// transaction, so rows already written stay unless the caller rolls back, as Save does.
bool AcctRptPrefTable::InsertRows(const std::string& acctId, const AcctRptPrefSet* set) {
  if (acctId.empty() || !set || !IsSqlInteger(acctId)) return false;
  for (const auto& [investor, methods] : set->GetPrefs()) {
    for (const auto& [sec, method] : methods) {
      DBData record(kSchema);
      record.SetField("acct_id", acctId);
      record.SetField("invest_type", investor);
      record.SetField("sec_type", sec);
      record.SetField("acct_report_mthd", method);
      if (!m_db->insert(record, kTable, false)) return false;
    }
  }
  return true;
}

bool AcctRptPrefTable::Save(const std::string& acctId, AcctRptPrefSet* set) {
  if (acctId.empty() || !set || !IsSqlInteger(acctId)) return false;
  // A set owned by two entries would be deleted twice. The default set, for example, cannot be
  // saved under an account id; the caller has to pass a copy.
  for (const auto& [key, cached] : m_cache)
    if (cached.get() == set && key != acctId) return false;  // owned under another key

  if (!m_db->BeginTransaction()) return false;
  DBData key(kSchema);
  key.SetField("acct_id", acctId);
  // The old rows go first, so a security type that is no longer in the set leaves no row behind.
  // An empty set simply removes the account's rows.
  if (!m_db->erase(key, kTable) || !InsertRows(acctId, set)) {
    m_db->EndTransaction(2);
    return false;
  }
  if (!m_db->EndTransaction(1)) return false;

  std::unique_ptr<AcctRptPrefSet>& entry = m_cache[acctId];
  // The cache takes the set over only at this point; after any false result it still belongs to
  // whoever held it before. Resetting the entry to the pointer it already holds would delete the
  // set in use, hence the test.
  if (entry.get() != set) entry.reset(set);
  return true;
}

bool AcctRptPrefTable::DeleteAccount(const std::string& acctId) {
  if (acctId.empty() || !IsSqlInteger(acctId)) return false;
  DBData key(kSchema);
  key.SetField("acct_id", acctId);
  if (!m_db->erase(key, kTable)) return false;
  // The default set has to outlive any deletion, since other accounts fall back on it.
  if (acctId != m_defaultKey) m_cache.erase(acctId);
  return true;
}

bool AcctRptPrefTable::GetClientRows(DBQueryResult& result, const std::string& clientId) {
  if (!IsSqlInteger(clientId)) return false;
  // The preference rows carry no client id, so the client is matched through accts_table. This
  // reads the stored rows, not the cache.
  return SelectPlain(m_db,
                     "select a.acct_id, a.invest_type, a.sec_type, a.acct_report_mthd "
                     "from acct_rpt_pref_table a, accts_table b "
                     "where a.acct_id = b.acct_id and b.client_id = " +
                         clientId,
                     result);
}

bool AcctRptPrefTable::ImportFromTag(HTag* table, ImportIdMap& ids) {
  auto accounts = ids.find("accts_table");
  if (accounts == ids.end()) return true;
  if (!table) return false;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    auto mapped = accounts->second.find(StrToInt(element->GetAttribute("acct_id")));
    if (mapped == accounts->second.end() || mapped->second <= 0) continue;
    const std::string newId = std::to_string(mapped->second);

    // The cache decides between insert and update. An account given its defaults by
    // AddAccountDefaults is cached and has rows to overwrite; the inserts here leave the cache
    // alone, so all elements of an uncached account are inserted.
    AcctRptPrefSet* cached = nullptr;
    bool ok;
    if (!Find(newId, cached)) {
      element->SetAttribute("acct_id", newId);
      ok = m_db->insert(element, kTable, false);
    } else {
      // The security type comes from the file: it enters the statement only
      // when it is a number.
      const std::string& secType = element->GetAttribute("sec_type");
      ok = IsSqlInteger(secType);
      if (ok) {
        DBData record(kSchema);
        record.SetField("acct_report_mthd", element->GetAttribute("acct_report_mthd"));
        record.SetField("invest_type", element->GetAttribute("invest_type"));
        // The investor type is a value being written, so it is not part of the condition: new id
        // 12 and security type 3 update the rows matching "acct_id = 12 and sec_type = 3".
        ok = m_db->modify(record, kTable, "acct_id = " + newId + " and sec_type = " + Trim(secType));
      }
    }
    if (!ok) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  // The loop wrote only to the database, so the cache is rebuilt to show the imported methods.
  Load();
  return true;
}
