#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/ImportIdMap.h"

class Database;
class DBQueryResult;
class HTag;

// One account's choice of tax form (ReportMethod) for each investor type
// (InvestorTypes) and security type (SecurityType).
class AcctRptPrefSet {
 public:
  using MethodMap = std::map<int, int>;            // security type -> report method
  using InvestorMap = std::map<int, MethodMap>;    // investor type -> its methods

  AcctRptPrefSet() = default;
  AcctRptPrefSet(const AcctRptPrefSet&) = default;
  AcctRptPrefSet& operator=(const AcctRptPrefSet&) = default;
  virtual ~AcctRptPrefSet() = default;

  // Replaces the whole content with the built-in choices: security types 0 to
  // 7 on Schedule D for investors and mark-to-market for traders and dealers,
  // 8 to 10 on the section 1256 form for all three; no entry for 11 to 14.
  bool SetDefaults();
  // Adds the entry; an entry already present keeps its method.
  bool Set(int investorType, int securityType, int method);
  // Replaces (or adds) the whole map of one investor type.
  void SetInvestorPrefs(int investorType, MethodMap prefs);
  // Adds to the caller's set every security type of the investor type that
  // reports under the method; false when the investor type has no entry.
  bool GetSecurityTypes(int investorType, int method, std::set<int>& out) const;
  // The map of one investor type; false (and out emptied) when it has none.
  bool GetInvestorPrefs(int investorType, MethodMap& out) const;

  const InvestorMap& GetPrefs() const { return m_prefs; }

 private:
  InvestorMap m_prefs;
};

// The program-wide cache of the current client's account report choices, with
// the built-in default set under the key "-1". The table owns every cached set.
// No lock guards the cache: it is reloaded and changed on the UI thread only.
class AcctRptPrefTable {
 public:
  static AcctRptPrefTable* Instance();
  static void DestroyInstance();

  virtual ~AcctRptPrefTable();

  // Reloads the cache from the rows of the current client's accounts (of all
  // accounts when no client is current). A failing statement leaves the cache
  // as it was and returns false.
  bool Load();
  // The cached set of the account (still owned by the table); null and false
  // when the cache holds none.
  bool Find(const std::string& acctId, AcctRptPrefSet*& set);
  // The cached default set.
  bool GetDefaultSet(AcctRptPrefSet*& set);
  // Adds to out the security types that the account reports under the method:
  // those of the lowest investor type of its own set, or, for an account
  // without a set or with an empty one, those of the default set's investor
  // entry (the choices a new account gets). The one lookup of the tax reports,
  // the exports and the status summary; false (nothing added) for an id that
  // is not a real account id (not above 0).
  bool GetReportedTypes(const std::string& acctId, int method, std::set<int>& out);
  // Gives a new account the default investor choices: writes its rows within
  // the caller's transaction and caches the set. False for an id that is not a
  // number or when a write fails (the caller rolls back).
  bool AddAccountDefaults(const std::string& acctId);
  // Inserts one row per entry of the set, within the caller's transaction.
  bool InsertRows(const std::string& acctId, const AcctRptPrefSet* set);
  // Replaces the account's rows by the set's entries in one transaction. On
  // success the table owns the set and caches it under the id (a different set
  // cached before is deleted); on failure nothing changes and a set that was
  // not cached stays the caller's. A set cached under another account is
  // refused.
  bool Save(const std::string& acctId, AcctRptPrefSet* set);
  // Erases the account's rows within the caller's transaction and, when that
  // succeeds, drops its cached set.
  bool DeleteAccount(const std::string& acctId);
  // Deletes every cached set, the default set included.
  void Clear();
  // The rows of every account of the client, for its backup.
  bool GetClientRows(DBQueryResult& result, const std::string& clientId);
  // Imports the "element" children of a backup's acct_rpt_pref_table, with
  // account ids translated through the "accts_table" map; rolls back the
  // caller's transaction and returns false when a write fails.
  bool ImportFromTag(HTag* table, ImportIdMap& ids);

  const std::string& GetDefaultKey() const { return m_defaultKey; }

 private:
  AcctRptPrefTable();
  AcctRptPrefTable(const AcctRptPrefTable&) = delete;
  AcctRptPrefTable& operator=(const AcctRptPrefTable&) = delete;

  void PutDefaultSet();

  Database* m_db;
  std::string m_defaultKey;
  std::map<std::string, std::unique_ptr<AcctRptPrefSet>> m_cache;
};
