/*
 * Wraps a MySQL client handle and shares one such wrapper through a manager that creates it on
 * first use. The handle is made by Init, takes its options before the connect, and then carries
 * statements and their results. Error numbers and texts are copied from the handle into the
 * object, so they outlast it. After a failed connect the handle is closed and the manager deletes
 * the wrapper, so the next attempt starts from a new one.
 */
#include "ledgerbase/DBConnection.h"

DBConnectionMgr* DBConnectionMgr::ms_instance = nullptr;

DBConnection::DBConnection() : m_mysql(nullptr), m_connected(false), m_errorNumber(0) {}

DBConnection::~DBConnection() {
  if (m_mysql) mysql_close(m_mysql);
  m_mysql = nullptr;
}

void DBConnection::TakeError() {
  if (!m_mysql) return;
  m_errorNumber = static_cast<int>(mysql_errno(m_mysql));
  m_errorText = mysql_error(m_mysql);
}

bool DBConnection::Init() {
  // An existing handle is kept, along with the options already set on it.
  if (m_mysql) return true;
  m_mysql = mysql_init(nullptr);
  if (!m_mysql) return false;
  mysql_options(m_mysql, MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
  return true;
}

int DBConnection::FailConnect() {
  // The error belongs to the handle, so it is read before the close. Callers take 0 as success, so
  // a failure without a number becomes -1.
  m_errorNumber = static_cast<int>(mysql_errno(m_mysql));
  m_errorText = mysql_error(m_mysql);
  if (m_errorNumber == 0) m_errorNumber = -1;
  mysql_close(m_mysql);
  m_mysql = nullptr;
  m_connected = false;
  return m_errorNumber;
}

int DBConnection::Connect(const char* host, const char* user, const char* password,
                          const char* database, unsigned int port, const char* socket,
                          unsigned long flags) {
  if (!m_mysql && !Init()) return -1;
  const char* h = (host && *host) ? host : nullptr;
  // No database is named here: it is selected below, once the sql_mode is in place.
  if (mysql_real_connect(m_mysql, h, user, password, nullptr, port, socket, flags) != m_mysql) {
    return FailConnect();
  }
  // Values travel byte for byte. A text longer than its column or a number
  // outside its column's range is a refused statement, never cut or clamped;
  // the zero dates the program writes on purpose are accepted.
  mysql_set_character_set(m_mysql, "latin1");
  if (mysql_query(m_mysql, "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'") != 0) {
    return FailConnect();
  }
  if (database && *database && mysql_select_db(m_mysql, database) != 0) {
    return FailConnect();
  }
  m_connected = true;
  return 0;
}

bool DBConnection::SetOption(mysql_option option, const char* value) {
  if (!m_mysql) return false;
  if (mysql_options(m_mysql, option, value) != 0) {
    TakeError();
    return false;
  }
  return true;
}

bool DBConnection::Query(const char* sql, unsigned long length, std::string& errorText) {
  if (!m_mysql) {
    errorText = "not connected";
    return false;
  }
  if (mysql_real_query(m_mysql, sql, length) != 0) {
    TakeError();
    errorText = m_errorText;
    return false;
  }
  return true;
}

bool DBConnection::StoreResult(MYSQL_RES*& result, std::string& errorText) {
  result = mysql_store_result(m_mysql);
  // A null result is an error only together with an error number: a statement that returns no rows
  // by nature, such as an insert, gives null and true.
  if (!result && mysql_errno(m_mysql) != 0) {
    TakeError();
    errorText = m_errorText;
    return false;
  }
  return true;
}

DBConnectionMgr* DBConnectionMgr::Instance() {
  if (!ms_instance) ms_instance = new DBConnectionMgr;
  return ms_instance;
}

void DBConnectionMgr::Destruct() {
  delete ms_instance;
  ms_instance = nullptr;
}

DBConnectionMgr::~DBConnectionMgr() {
  delete m_connection;
  m_connection = nullptr;
}

DBConnection* DBConnectionMgr::GetConnection() {
  if (!m_connection) {
    m_connection = new DBConnection;
    if (!m_connection->Init()) {
      delete m_connection;
      m_connection = nullptr;
    }
  }
  return m_connection;
}

DBConnection* DBConnectionMgr::Connect(const char* host, const char* database, const char* user,
                                       const char* password, unsigned int port, const char* socket,
                                       unsigned long flags) {
  DBConnection* c = GetConnection();
  if (!c) return nullptr;
  // An open connection is returned even if the arguments name another host or database.
  if (c->IsConnected()) return c;
  if (c->Connect(host, user, password, database, port, socket, flags) != 0) {
    delete m_connection;
    m_connection = nullptr;
    return nullptr;
  }
  return c;
}

void DBConnectionMgr::Close(DBConnection*& connection) {
  // Closing the shared connection makes the manager forget it, so GetConnection builds a new one
  // instead of returning a deleted object.
  if (connection == m_connection) m_connection = nullptr;
  delete connection;
  connection = nullptr;
}
