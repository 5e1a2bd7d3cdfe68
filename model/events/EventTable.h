#pragma once
#include <set>
#include <string>

#include "core/HDateTime.h"
#include "core/ImportIdMap.h"

class Database;
class DBQueryResult;
class HFieldRecord;
class HTag;
class HTaxGroupPair;
class TransRecord;

// The accessor of event_table: the journal-out and cash-returned events, the
// option exercise, assignment and expiry events and the cover events that tie
// a covering stock lot to an exercised or assigned option. It writes event
// rows with the trades and gain/loss groups they generate, runs the lookups
// of the dialogs, the option-event processor, the edit restrictions and the
// deletion logic, deletes option events with what they generated, and
// restores event rows from a backup. Built on the caller's stack.
//
// Records are read by field id: 0 event_id, 1 trans_id, 2 event_type,
// 3 event_date (text that ParseDateTime reads), 4 event_qty (plain decimal),
// 5 gen_trans_id, 6 the trade's symbol (the journal-out dialog's record).
//
// Ids enter statements only as checked whole numbers, symbols as encoded
// literals: a call given anything else gives false (or -1, or no rows) before
// a statement is sent. Writes of several statements run as one unit (see
// EventWriteUnit): inside the caller's transaction they join it. The fixed
// grouping in memory changes only after a unit's work stands, but for a new
// Journal Out's pair, which the actions applied again at the commit need
// (InsertJournalEvent).
//
// Only the current client's events are deleted: an event whose trade lies in
// an account of another client is refused.
class EventTable {
 public:
  EventTable();
  virtual ~EventTable();

  // ------------------------------------------------------------ writes

  // Inserts the row of fields 1 to 5 (event_id NULL); the new id goes into
  // field 0.
  bool insert(HFieldRecord& record);
  // Changes the event of field 0 and its journal-out trade, group and pair.
  bool ModifyEvent(HFieldRecord& record);
  // Creates the journal-out (or cash-returned) trade, its Journal Out group
  // and the event row in one unit. The event holds its shares of the lot
  // from the lot's first day: when it takes shares the grouping had matched
  // to sales, the lot's symbol is queued from the first such sale's day
  // (from the lot's own day when the grouping was not current), and the
  // actions after it are applied again at the unit's commit, with the pair
  // already in the fixed grouping. False, with nothing stored and the pair
  // out of the fixed grouping again, when any step fails or the re-apply is
  // refused.
  bool InsertJournalEvent(HFieldRecord& record);
  // Deletes one journal-out or cash-returned event with its trade and group;
  // refuses, with a message, while the generated trade's group is locked.
  bool DeleteEvent(const std::string& eventId, const std::string& genTransId, const std::string& symbol);
  // Deletes an option event with its closing trade and option group (and,
  // with children, the underlying trade it names, with the events that trade
  // takes along); with useTransaction false the caller holds the
  // transaction. Its cover event and cover groups go; the covering lot goes
  // only with covered (the program generated it for the event, or it is the
  // trade the user deletes), with the events it covers. The two flags are
  // independent: either trade may go while the other stays.
  bool DeleteOptionEvent(const std::string& eventId, int coverEventId, bool withChildren, bool covered,
                         bool useTransaction);
  // The other exercises and assignments whose option closing trade a
  // deletion with these flags removes (their covering lot, or the trade they
  // generated, goes with it) while their own underlying trade stays: columns
  // event_id and the closing trade's action as a number. Their premium is
  // to be taken out of that trade. No rows when neither flag is set.
  bool EventsRemovedAlong(const std::string& eventId, int coverEventId, bool withChildren, bool covered,
                          DBQueryResult& result);
  // Deletes an index option's event through its trade, in one unit; refuses
  // while the trade is locked (with the message when asked).
  bool DeleteIndexOptionEvent(const std::string& eventId, bool showMessage);
  // Restores event rows of a backup inside the caller's transaction; a cover
  // event and the event after it stay adjacent.
  bool ImportTag(HTag* element, ImportIdMap& maps);

  // ------------------------------------------------------------ journal helpers

  // Writes the generated trade (field 5 gets its id); the pair that goes with
  // it is built into pair (the caller owns it) and stored with AddJournalGroup.
  bool CreateJournalTrade(HFieldRecord& record, HTaxGroupPair*& pair);
  // Moves the source's fees and adjustments, prorated, into the generated
  // trade's basis adjustment and computes its total.
  void ProrateJournalTrade(const TransRecord& source, TransRecord& generated);
  // Builds the Journal Out pair of the two trades into pair (the caller owns
  // it) and inserts it into grp_table; false when the insert failed.
  bool AddJournalGroup(const TransRecord& source, const TransRecord& generated, HTaxGroupPair*& pair);
  bool UpdateJournalTrade(HFieldRecord& record);

  // ------------------------------------------------------------ lookups

  bool IsGeneratedTradeGrouped(const std::string& eventId);
  bool FindCoverEvent(const std::string& eventId, DBQueryResult& result);
  void ListEvents(DBQueryResult& result, const std::string& symbol);
  // The long opening trades of the client (of the symbol, when given): trade
  // id, trade date, symbol, unit price, the quantity no stored group uses,
  // account name and the trade's whole quantity.
  void GetAvailableOpenLots(DBQueryResult& result, const std::string& symbol);
  bool GetEventGroups(DBQueryResult& result, const std::string& openTransId);
  bool FindEventsByGeneratedTrade(const std::string& transId);
  bool GetEventAdjustment(const std::string& eventId, DBQueryResult& result);
  bool FindEventsByTrade(const std::string& transId);
  void GetOpenLotEventDates(DBQueryResult& result);
  bool SelectEventsOfType(DBQueryResult& result, const std::string& accountSelector, int eventType,
                          const HDateTime& from, const HDateTime& to);
  // For a trade of the action: its events (columns event_id, event_type and
  // the event trade's action as a number).
  bool FindEventsOfTrade(const std::string& transId, int action, DBQueryResult& result);
  int GetOpenLotEventDate(const std::string& openTransId, const std::string& date);

  // ------------------------------------------------------------ deletion check

  // Whether the event may be deleted with the trades the flags add. When a
  // trade of it holds it (locked, in a pair matched by hand, in another
  // event's pair or a mark-to-market event), why says which trade, what holds
  // it and the way round, naming the event.
  bool CanDeleteOptionEvent(const std::string& eventId, int coverEventId, bool withChildren, bool covered,
                            std::string* why = nullptr);

  // True when the event's trade lies in an account of the current client (or
  // no client is selected).
  bool IsClientEvent(const std::string& eventId);

 private:
  bool Select(const std::string& sql, DBQueryResult& result, bool dates = true, bool enums = true,
              bool amounts = true);
  // The trades a deletion of the event whose underlying trade is g removes
  // besides the event's own closing trade: with children g and the event
  // trades of the events that generated g or whose cover lot is g; when
  // covered, the cover event's lot with the option closing trades of the
  // events that generated it and of the other events it covers.
  bool RemovedTrades(const std::string& g, int coverEventId, bool withChildren, bool covered,
                     std::set<std::string>& trades);

  Database* m_db;
};

// CSV writers of the exports. WriteResultToCsvFile writes the header (when
// not appending, or when the file is new) and then the rows; the header
// carries its own line end. WriteRecordsToCsvFile appends the record as one
// line, the header first into a new file. False when the file cannot be
// written.
bool WriteResultToCsvFile(const DBQueryResult& result, const std::string& header, const std::string& path,
                          bool append);
bool WriteRecordsToCsvFile(const HFieldRecord& record, const std::string& header, const std::string& path);
