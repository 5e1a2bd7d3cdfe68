#include "ledgerbase/Database.h"

#include <mysql.h>

#include <cstring>
#include <filesystem>
#include <mutex>

#include "core/FileUtil.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/DBTableRegistry.h"
#include "platform/ProgramFolder.h"

Database* Database::m_this = nullptr;
DBConnection* Database::m_pConn = nullptr;
bool Database::m_bServerRunning = false;
std::string Database::ms_strDBname;

namespace {
std::recursive_mutex g_instanceMutex;
// The embedded server runs once per process: started by the first init and
// ended only by close_db, after which it cannot be started again.
bool g_serverStarted = false;
bool g_serverEnded = false;

// Every thread that talks to the embedded server needs its thread state.
struct ThreadState {
  bool ready = false;
  ~ThreadState() {
    if (ready) mysql_thread_end();
  }
  void Ensure() {
    if (!ready) {
      mysql_thread_init();
      ready = true;
    }
  }
};
thread_local ThreadState t_threadState;
}  // namespace

Database* Database::Instance() {
  std::lock_guard<std::recursive_mutex> guard(g_instanceMutex);
  if (!m_this) {
    m_this = new Database;
    RegisterSchemas(*m_this->m_schemaMgr);
    RegisterTables(*m_this->m_tableMgr);
  }
  return m_this;
}

void Database::Destruct() {
  std::lock_guard<std::recursive_mutex> guard(g_instanceMutex);
  delete m_this;
  m_this = nullptr;
}

Database::Database()
    : m_tableMgr(new DBTableMgr),
      m_schemaMgr(new DBSchemaMgr),
      m_connectionMgr(DBConnectionMgr::Instance()),
      m_lastHandle(0),
      m_lastError(0),
      m_transactionOpen(false) {}

Database::~Database() {
  delete m_tableMgr;
  m_tableMgr = nullptr;
  delete m_schemaMgr;
  m_schemaMgr = nullptr;
  for (auto& [id, query] : m_queries) delete query;
  m_queries.clear();
  DBConnectionMgr::Destruct();
  m_connectionMgr = nullptr;
  m_pConn = nullptr;
  m_bServerRunning = false;
}

bool Database::StartServer() {
  if (g_serverStarted) return true;
  if (g_serverEnded) return false;
  std::string home = GetProgramFolder();
  std::string base = home + "/mysql";
  std::string data = base + "/data";
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  std::string messages = "/usr/share/mysql";
  if (const char* env = std::getenv("QUILLMARK_MYSQL_MESSAGES"); env && *env) messages = env;

  std::vector<std::string> args = {
      platform::ExecutablePath(),
      "--no-defaults",
      "--basedir=" + base,
      "--datadir=" + data,
      "--lc-messages-dir=" + messages,
      "--skip-networking",
      "--skip-grant-tables",
      "--default-storage-engine=InnoDB",
      "--character-set-server=latin1",
      "--collation-server=latin1_swedish_ci",
      "--innodb-buffer-pool-size=16M",
      "--innodb-log-file-size=8M",
      "--innodb-log-buffer-size=1M",
      "--log-warnings=0",
  };
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* groups[] = {"embedded", "server", "qm_db_libmysql_SERVER", nullptr};
  int rc = mysql_server_init(static_cast<int>(args.size()), argv.data(), const_cast<char**>(groups));
  if (rc == 1) return false;
  g_serverStarted = true;
  return true;
}

bool Database::init(const char* database, const char* host, const char* user, const char* password,
                    int port, bool& created) {
  created = false;
  HLockGuard guard(m_lock);
  t_threadState.Ensure();
  bool started = StartServer();
  m_pConn = m_connectionMgr->GetConnection();
  if (!m_pConn || !started) return false;
  m_bServerRunning = true;
  m_pConn->SetOption(MYSQL_READ_DEFAULT_GROUP, "client");
  if (m_pConn->IsConnected()) return true;

  m_pConn = m_connectionMgr->Connect(host, database, user, password, static_cast<unsigned>(port), nullptr, 0);
  if (m_pConn) return true;

  // The named database is missing: connect to the server alone and create it.
  m_pConn = m_connectionMgr->GetConnection();
  if (!m_pConn) return false;
  m_bServerRunning = true;
  m_pConn->SetOption(MYSQL_READ_DEFAULT_GROUP, "client");
  if (!connect_db(m_pConn, nullptr, host, user, password, port)) return false;
  if (!DBCreator().create()) return false;
  created = true;
  return true;
}

bool Database::connect_db(DBConnection*& connection, const char* database, const char* host,
                          const char* user, const char* password, int port) {
  if (connection && connection->IsConnected()) return true;
  connection = m_connectionMgr->Connect(host, database, user, password, static_cast<unsigned>(port), nullptr, 0);
  return connection != nullptr;
}

void Database::disconnect_db(DBConnection*& connection) {
  HLockGuard guard(m_lock);
  if (connection == m_pConn) m_pConn = nullptr;
  m_connectionMgr->Close(connection);
}

bool Database::close_db() {
  HLockGuard guard(m_lock);
  if (m_bServerRunning) {
    if (m_pConn) m_connectionMgr->Close(m_pConn);
    m_pConn = nullptr;
    for (auto& [id, query] : m_queries) delete query;
    m_queries.clear();
    mysql_server_end();
    g_serverStarted = false;
    g_serverEnded = true;
    m_bServerRunning = false;
  }
  return true;
}

bool Database::ReCreateDB() {
  HLockGuard guard(m_lock);
  if (!m_pConn || !m_pConn->IsConnected()) return false;
  DBCreator creator;
  return creator.drop() && creator.create();
}

bool Database::Query(int& id, const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount) {
  HLockGuard guard(m_lock);
  id = -1;
  if (!m_pConn || sql.size() < 5) return false;
  t_threadState.Ensure();
  DBQuery* query = new DBQuery;
  query->m_fmtDate = fmtDate;
  query->m_enumText = enumText;
  query->m_fmtAmount = fmtAmount;
  int error = 0;
  if (!query->Execute(*m_pConn, sql, error)) {
    if (error != 0) m_lastError = error;
    delete query;
    return false;
  }
  ++m_lastHandle;
  m_queries[m_lastHandle] = query;
  id = m_lastHandle;
  return true;
}

bool Database::GetQueryResult(int id, DBQueryResult& result) {
  HLockGuard guard(m_lock);
  auto it = m_queries.find(id);
  if (it == m_queries.end()) return false;
  DBQuery* query = it->second;
  if (!query->HasResult()) return false;
  t_threadState.Ensure();
  MYSQL_RES* res = query->TakeResult();
  unsigned long long rows = mysql_num_rows(res);
  unsigned int fieldCount = mysql_num_fields(res);
  result.reserve(static_cast<int>(rows));
  query->m_fields.clear();
  mysql_field_seek(res, 0);

  std::vector<const DBSchemaNode*> columns(fieldCount, nullptr);
  std::string lastTable;
  const DBSchemaDef* schema = nullptr;
  bool first = true;
  for (unsigned int i = 0; i < fieldCount; ++i) {
    MYSQL_FIELD* field = mysql_fetch_field(res);
    if (!field) break;
    query->m_fields.push_back(field->name ? field->name : "");
    std::string table = field->table ? field->table : "";
    if (first || table != lastTable) {
      first = false;
      lastTable = table;
      schema = nullptr;
      if (!table.empty()) {
        DBTableBase* t = m_tableMgr->get(query->ResolveTable(table));
        if (t) schema = t->getSchema();
      }
    }
    if (schema) columns[i] = schema->node(field->name ? field->name : "");
  }

  MYSQL_ROW row;
  while ((row = mysql_fetch_row(res)) != nullptr) {
    std::vector<std::string> values;
    values.reserve(fieldCount);
    for (unsigned int i = 0; i < fieldCount; ++i)
      values.push_back(DBQuery::ConvertValue(row[i], columns[i], query->m_fmtDate, query->m_enumText,
                                             query->m_fmtAmount));
    result.addData(std::move(values));
  }
  result.addFields(query->m_fields);
  mysql_free_result(res);
  return true;
}

bool Database::GetQueryResultFields(int id, std::vector<std::string>& fields) {
  HLockGuard guard(m_lock);
  auto it = m_queries.find(id);
  if (it == m_queries.end()) return false;
  fields = it->second->m_fields;
  return true;
}

bool Database::DeleteQuery(int id) {
  HLockGuard guard(m_lock);
  if (id < 0) return false;
  auto it = m_queries.find(id);
  if (it == m_queries.end()) return false;
  delete it->second;
  m_queries.erase(it);
  return true;
}

bool Database::Select(const std::string& sql, DBQueryResult& result, bool fmtDate, bool enumText,
                      bool fmtAmount) {
  HLockGuard guard(m_lock);
  int id = -1;
  if (!Query(id, sql, fmtDate, enumText, fmtAmount)) return false;
  bool ok = GetQueryResult(id, result);
  DeleteQuery(id);
  return ok;
}

bool Database::Execute(const std::string& sql) {
  HLockGuard guard(m_lock);
  int id = -1;
  bool ok = Query(id, sql, true, true, true);
  if (ok) DeleteQuery(id);
  return ok;
}

bool Database::InsertAndGetId(const std::string& sql, unsigned long long& id) {
  HLockGuard guard(m_lock);
  id = 0;
  if (!Execute(sql)) return false;
  id = m_pConn && m_pConn->Handle() ? mysql_insert_id(m_pConn->Handle()) : 0;
  return true;
}

bool Database::HoldsTransaction() const {
  return m_transactionOpen && m_transactionOwner == std::this_thread::get_id();
}

void Database::ReleaseTransaction() {
  m_transactionOpen = false;
  m_lock.Unlock();
}

bool Database::BeginTransaction() {
  m_lock.Lock();  // kept until the transaction ends
  if (HoldsTransaction()) {
    // Already inside this thread's transaction: the server commits it and
    // begins another; the thread keeps its one hold on the lock.
    m_lock.Unlock();
    return Execute("BEGIN");
  }
  m_transactionOpen = true;
  m_transactionOwner = std::this_thread::get_id();
  if (!Execute("BEGIN")) {
    ReleaseTransaction();
    return false;
  }
  return true;
}

bool Database::EndTransaction(const long& mode) {
  if (mode != 1 && mode != 2) return false;
  HLockGuard guard(m_lock);
  bool ok = Execute(mode == 1 ? "COMMIT" : "ROLLBACK");
  if (HoldsTransaction()) ReleaseTransaction();
  return ok;
}

bool Database::LockTable(const std::string& table, const long& mode) {
  std::string sql = "lock tables " + table;
  if (mode == 0) sql += " read;";
  else if (mode == 1) sql += " write;";
  return Execute(sql);
}

bool Database::UnLockTable() { return Execute("unlock tables;"); }

bool Database::LockTransactions(const std::string& table, const std::string& where, const long& mode) {
  if (!BeginTransaction()) return false;
  std::string sql = "select * from " + table + " where " + where;
  if (mode == 0) sql += " for update;";
  else if (mode == 1) sql += " Lock in share mode;";
  if (!Execute(sql)) {
    // Do not leave the transaction begun here open (and its lock held).
    EndTransaction(2);
    return false;
  }
  return true;
}

bool Database::UnLockTransactions() { return EndTransaction(1); }

bool Database::GetLastID(unsigned long& id) {
  HLockGuard guard(m_lock);
  id = (m_pConn && m_pConn->Handle()) ? static_cast<unsigned long>(mysql_insert_id(m_pConn->Handle())) : 0;
  return true;
}

bool Database::GetTables(std::set<std::string>& names) {
  HLockGuard guard(m_lock);
  int id = -1;
  if (!Query(id, "show tables", true, true, true)) return false;
  DBQueryResult result;
  GetQueryResult(id, result);
  DeleteQuery(id);
  for (const auto& row : result)
    if (!row.empty()) names.insert(row[0]);
  return true;
}
