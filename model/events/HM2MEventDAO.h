#pragma once
#include <string>

#include "core/HDateTime.h"
#include "core/ImportIdMap.h"

class Database;
class DBQueryResult;
class HTag;
class M2MEventRow;
class M2MTransRow;

// The store of mark-to-market events: m2m_event_table (one row per event of
// an account) and m2m_trans_table (one row per marked lot: the reopening and
// the closing trade the event generated). Built on the caller's stack; it
// keeps no state of its own.
//
// Ids and id lists enter statements only as checked whole numbers: a call
// given anything else fails (or answers "no events") before a statement is
// sent.
class HM2MEventDAO {
 public:
  HM2MEventDAO();
  virtual ~HM2MEventDAO() = default;

  // event_id, event_date, acct_id and acct_name of the current client's
  // events, newest first.
  bool ListEvents(DBQueryResult& result);
  // Inserts (NULL, slot 1 as a packed local date, slot 2); the new id goes
  // into slot 0.
  bool InsertEvent(M2MEventRow& row);
  // Inserts the link row of slots 0 to 2.
  bool InsertTrans(const M2MTransRow& row);
  // True when an event generated one of the listed trades (ids joined by
  // commas, blanks allowed); false for none, a failing query or a list that
  // is not all numbers.
  bool HasEventsForTrades(const std::string& idList);
  bool HasEventsOfAccount(const std::string& acctId);
  // The date of the account's latest event in local time, or 1900-01-01
  // 00:00:00 when it has none; false when the query fails.
  bool GetAccountSummary(int acctId, HDateTime& latest);
  // Undoes the event (its account's latest): refuses, with a message, while a
  // locked group or a group other than a mark-to-market group touches its
  // trades, or when the event belongs to an account of another client;
  // otherwise deletes its groups, generated trades and event row in one unit
  // and then takes its pairs out of the fixed grouping.
  bool UndoEvent(const std::string& eventId);
  // Restore hooks; both run inside the importer's transaction.
  bool ImportEventTag(HTag* tag, ImportIdMap& maps);
  bool ImportTransTag(HTag* tag, ImportIdMap& maps);

 private:
  Database* m_db;
};
