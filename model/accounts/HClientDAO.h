#pragma once
#include <map>
#include <memory>
#include <string>

#include "core/HFieldRecord.h"
#include "core/ImportIdMap.h"

class Database;
class DBQueryResult;
class HTag;

// One client as the program keeps it.
class HClientRecord : public HFieldRecord {
 public:
  enum {
    kClientId = 0,
    kClientName = 1,
    kClientFirst = 2,
    kClientMid = 3,
    kClientLast = 4,
    kClientSfx = 5,
    kClientSsn = 6,
    kUserId = 7,
  };
  HClientRecord();
};

// The clients of the signed-in user, their preference rows, and the import of
// clients from a data file.
class HClientDAO {
 public:
  using ClientMap = std::map<std::string, std::unique_ptr<HClientRecord>>;

  static HClientDAO* Instance();
  static void Destroy();

  // Empties the client map and fills it with the clients of the user.
  bool LoadClients(std::string userId);
  void Clear();
  // The client of that exact name, or null.
  const HClientRecord* FindClient(const std::string& name) const;
  const ClientMap& GetClients() const { return m_clients; }

  // Rows (client id, preference key, value, key name) of the client, or of
  // every client when the id is empty.
  bool GetClientPreferences(DBQueryResult& result, const std::string& clientId);
  // Writes every value into the client's preference rows, creating a row that
  // is missing; all or nothing.
  bool SavePreferences(std::map<int, std::string> values, const std::string& clientId);
  // Matches or inserts every client of the tag and records old id to new id
  // under "client_table".
  bool ImportClients(HTag* table, ImportIdMap& ids);

  virtual ~HClientDAO();

 private:
  HClientDAO();
  ClientMap m_clients;
  Database* m_db;
};

// Writes a user's login state.
class HUserDAO {
 public:
  static HUserDAO* Instance();
  static void Destroy();
  bool SetLoginStatus(const std::string& userId, bool loggedIn);
  virtual ~HUserDAO() = default;

 private:
  HUserDAO();
  Database* m_db;
};
