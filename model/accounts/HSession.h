#pragma once
#include <string>

class AcctRptPrefTable;
class CClientPreferences;
class HClientDAO;
class HClientRecord;
class HUserDAO;

// The program-wide context of the signed-in user and the current client: the
// id that client-limited queries use, the client's preference store, and the
// life of the client and user accessors and of the account report choices.
// Only the UI thread selects clients; workers read the client id while the UI
// thread waits for them, so the session has no lock.
class HSession {
 public:
  static HSession* Instance();
  static void Destroy();

  virtual ~HSession();

  // True when a client is current.
  bool HasClient() const { return !m_clientName.empty(); }
  // The current client's record in the client accessor, or null.
  const HClientRecord* GetCurrentClient() const;
  // Makes the named client of the user current and loads its data, after
  // saving the previous client's. A name the user has no client of changes
  // nothing and returns false.
  bool SelectClient(const std::string& name);
  // Loads the current client's preferences, account report choices and page
  // data; false when one of them fails.
  bool LoadClientData();
  // Saves the current client's preferences and hands its id to the page layer;
  // false when no client is current or the save fails.
  bool SaveClientData();

  const std::string& GetUserId() const { return m_userId; }
  const std::string& GetUserName() const { return m_userName; }
  const std::string& GetClientName() const { return m_clientName; }
  // The current client's client_id as decimal text; empty when none is current.
  const std::string& GetClientId() const { return m_clientId; }
  const std::string& GetPassword() const { return m_password; }
  const std::string& GetLocation() const { return m_location; }
  // The signed-in user's password and place, kept in memory only for the
  // client administration program, which is handed them on its standard
  // input.
  void SetSignOn(const std::string& password, const std::string& location) {
    m_password = password;
    m_location = location;
  }

  CClientPreferences* GetPreferences() const { return m_preferences; }
  HClientDAO* GetClientDAO() const { return m_clientDao; }
  HUserDAO* GetUserDAO() const { return m_userDao; }
  AcctRptPrefTable* GetAcctRptPrefs() const { return m_acctRptPrefs; }

 private:
  HSession();
  HSession(const HSession&) = delete;
  HSession& operator=(const HSession&) = delete;

  std::string m_userId;
  std::string m_userName;
  std::string m_clientName;
  std::string m_clientId;
  std::string m_password;
  std::string m_location;
  CClientPreferences* m_preferences;
  HClientDAO* m_clientDao;
  HUserDAO* m_userDao;
  AcctRptPrefTable* m_acctRptPrefs;
};
