#pragma once
#include <string>

#include <mysql.h>

// One connection to the embedded server.
class DBConnection {
 public:
  DBConnection();
  virtual ~DBConnection();
  DBConnection(const DBConnection&) = delete;
  DBConnection& operator=(const DBConnection&) = delete;

  // Prepares the server handle (embedded connection); false when none results.
  bool Init();
  // Connects; 0 on success, else the server's error number. A database that
  // cannot be made current counts as a failed connect.
  int Connect(const char* host, const char* user, const char* password, const char* database,
              unsigned int port, const char* socket, unsigned long flags);
  bool SetOption(mysql_option option, const char* value);
  bool Query(const char* sql, unsigned long length, std::string& errorText);
  bool StoreResult(MYSQL_RES*& result, std::string& errorText);

  bool IsConnected() const { return m_connected; }
  MYSQL* Handle() const { return m_mysql; }
  const std::string& GetErrorText() const { return m_errorText; }
  int GetErrorNumber() const { return m_errorNumber; }

 private:
  void TakeError();
  // Takes the error of a failed connect and closes the handle; returns the number.
  int FailConnect();

  MYSQL* m_mysql;
  std::string m_errorText;
  bool m_connected;
  int m_errorNumber;
};

// Owner of the one connection all threads share.
class DBConnectionMgr {
 public:
  static DBConnectionMgr* Instance();
  static void Destruct();

  // The one connection, created and initialised on first use; null when that fails.
  DBConnection* GetConnection();
  // Connects the one connection (returned unchanged when already connected);
  // null when the connect fails, after which the connection object is gone.
  DBConnection* Connect(const char* host, const char* database, const char* user,
                        const char* password, unsigned int port, const char* socket,
                        unsigned long flags);
  // Deletes the given connection; the pointer becomes null.
  void Close(DBConnection*& connection);

 private:
  DBConnectionMgr() = default;
  ~DBConnectionMgr();
  static DBConnectionMgr* ms_instance;
  DBConnection* m_connection = nullptr;
};
