/*
 * Reads and writes client, preference and login rows through the Database singleton, behind two
 * lazily created singletons of its own. LoadClients turns rows into records keyed by name, which
 * FindClient and GetClients serve until the next load or Clear. Preferences are not cached but
 * pass straight between caller and tables. Ids are joined into the SQL as bare text, so the
 * methods taking one check it with IsSqlInteger first. ImportClients works inside its caller's
 * transaction, whereas SavePreferences opens its own.
 */
#include "model/accounts/HClientDAO.h"

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
HClientDAO* g_clientDao = nullptr;
HUserDAO* g_userDao = nullptr;

}  // namespace

HClientRecord::HClientRecord() {
  // Relies on the enum running without gaps from kClientId to kUserId; a field added after kUserId
  // would not be registered.
  for (int id = kClientId; id <= kUserId; ++id) AddField(id);
}

HClientDAO* HClientDAO::Instance() {
  if (!g_clientDao) g_clientDao = new HClientDAO;
  return g_clientDao;
}

void HClientDAO::Destroy() {
  delete g_clientDao;
  // Nulling the pointer lets a later Instance build a fresh object; pointers handed out earlier
  // are dead.
  g_clientDao = nullptr;
}

HClientDAO::HClientDAO() : m_db(Database::Instance()) {}

HClientDAO::~HClientDAO() { Clear(); }

void HClientDAO::Clear() { m_clients.clear(); }

const HClientRecord* HClientDAO::FindClient(const std::string& name) const {
  auto it = m_clients.find(name);
  // The map keeps ownership, so the pointer dies with the next Clear or LoadClients.
  return it == m_clients.end() ? nullptr : it->second.get();
}

bool HClientDAO::LoadClients(std::string userId) {
  // Clearing comes before the id check, so a refused id or a failed select leaves the map empty,
  // not holding the former user's clients.
  Clear();
  if (!IsSqlInteger(userId)) return false;
  DBQueryResult rows;
  if (!m_db->Select("select client_id, client_name, client_first, client_mid, \t\t\t\t\t\tclient_last, client_sfx, "
              "client_ssn, user_id from client_table where user_id =" +
                  userId,
              rows))
    return false;
  for (const HRow& row : rows) {
    if (row.size() < 7) continue;
    auto record = std::make_unique<HClientRecord>();
    record->Set(HClientRecord::kClientId, row[0]);
    // The select lists its columns in enum order, so one number serves as field id and column
    // index: 2 is client_first in both.
    for (int f = HClientRecord::kClientFirst; f <= HClientRecord::kClientSsn; ++f)
      record->Set(f, row[static_cast<size_t>(f)]);
    record->Set(HClientRecord::kClientName, row[1]);
    m_clients.emplace(row[1], std::move(record));  // the first of a name stays
  }
  return true;
}

bool HClientDAO::GetClientPreferences(DBQueryResult& result, const std::string& clientId) {
  std::string sql =
      "select a.client_id, a.pref_id, a.pref_value, b.pref_name from client_pref_table a, pref_table b where ";
  if (!clientId.empty()) {
    if (!IsSqlInteger(clientId)) return false;
    sql += " a.client_id = " + clientId + " and ";
  }
  sql += "a.pref_id = b.pref_id";
  // Filled locally so that a failed select leaves the caller's result as it was.
  DBQueryResult rows;
  if (!m_db->Select(sql, rows)) return false;
  result = rows;
  return true;
}

bool HClientDAO::SavePreferences(std::map<int, std::string> values, const std::string& clientId) {
  if (!IsSqlInteger(clientId)) return false;
  // A value longer than the column's limit is cut to it on a whole character.
  const DBSchemaDef* schema = m_db->GetSchemaMgr()->get("client_pref_schema");
  const DBSchemaNode* column = schema ? schema->node("pref_value") : nullptr;
  // Checked before the transaction opens, so this return has nothing to roll back.
  if (!column) return false;
  if (!m_db->BeginTransaction()) return false;
  for (const auto& [key, value] : values) {
    std::string stored;
    if (!DBSchemaDef::LimitedStoredText(*column, value, stored)) {
      // 2 rolls back the values already written; the 1 at the end commits.
      m_db->EndTransaction(2);
      return false;
    }
    // A key without a row gets one; an existing row takes the new value.
    std::string sql = "insert into client_pref_table (client_id, pref_id, pref_value) values (" + clientId + ", " +
                      std::to_string(key) + ", " + SqlStoredText(stored) +
                      ") on duplicate key update pref_value = values(pref_value)";
    if (!m_db->Execute(sql)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  return m_db->EndTransaction(1);
}

bool HClientDAO::ImportClients(HTag* table, ImportIdMap& ids) {
  if (!table) return false;
  ImportIds local;
  for (HTag* element : table->GetChildren("element")) {
    DBQueryResult found;
    if (!m_db->Select("select client_id, client_name from client_table where client_name = " +
                    SqlText(element->GetAttribute("client_name")),
                found))
      return false;
    int oldId = StrToInt(element->GetAttribute("client_id").c_str());
    int newId = 1;
    if (found.size() == 0) {
      // NULL lets the database assign a new id; the insert and the read of
      // its key run with no other statement between.
      element->SetAttribute("client_id", "NULL");
      HLockGuard guard(m_db->GetLock());
      if (!m_db->insert(element, "client_table", false)) {
        m_db->EndTransaction(2);
        return false;
      }
      unsigned long last = 0;
      m_db->GetLastID(last);
      newId = static_cast<int>(last);
    } else if (found.size() == 1) {
      newId = StrToInt(found[0][0].c_str());
    }
    if (found.size() <= 1) element->SetAttribute("client_id", newId);
    // For a file client with id 7 whose name is stored once under id 3, the element now says 3 and
    // the map gets 7 to 3. A repeated old id keeps its first mapping.
    local.emplace(oldId, newId);
  }
  // Set only after every element went through, so a failure leaves the caller's ids unchanged.
  ids["client_table"] = local;
  return true;
}

HUserDAO* HUserDAO::Instance() {
  if (!g_userDao) g_userDao = new HUserDAO;
  return g_userDao;
}

void HUserDAO::Destroy() {
  delete g_userDao;
  g_userDao = nullptr;
}

HUserDAO::HUserDAO() : m_db(Database::Instance()) {}

bool HUserDAO::SetLoginStatus(const std::string& userId, bool loggedIn) {
  if (!IsSqlInteger(userId)) return false;
  return m_db->Execute(std::string("update user_table set user_login_status = ") + (loggedIn ? "1" : "0") +
                       " where user_id = " + userId);
}
