#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/HTable.h"
#include "core/ImportIdMap.h"

class Database;
struct DBSchemaNode;
class DBQueryResult;
class GroupRow;
class HTag;
class HTaxGroup;
class HTaxGroupPair;
class HTranItem;
class TransFilter;

// The accessor of the stored gain/loss groups: the rows of grp_table and the
// two adjustment tables that hang off them (cb_adj_table, ws_adj_table). It
// is built on the caller's stack and holds the database for its lifetime.
// Beside the table operations it holds the statements that read trades for
// matching and for the manual lots screen, the loader of one trade into an
// HTranItem and the listing of trade lots with their still-ungrouped
// quantity.
//
// Values from outside enter SQL only through the literal encoder: ids and id
// lists must be whole numbers, or the call gives false before any statement
// is sent; symbols are written as string literals. Ids are decimal text, id
// lists joined by commas.
//
// Reads ask for dates as packed values and enumerations as numbers unless
// said otherwise; amounts come back divided by 1,000,000.
//
// Changes that take more than one statement (DeleteGroups, SaveGroups) land
// whole or not at all: inside the caller's database transaction when one is
// open (a failure takes back only their own statements), otherwise in one of
// their own.
//
// The process-wide last group id (64-bit, like grp_id) is the grp_id of the
// last group inserted, or the highest stored id after LoadNextId. Every read
// and write of it holds GroupIdLock; that lock is never held while a
// statement runs, so it cannot be taken in the opposite order to the
// database's own lock.
class HGroupDAO {
 public:
  HGroupDAO();
  virtual ~HGroupDAO();
  HGroupDAO(const HGroupDAO&) = delete;
  HGroupDAO& operator=(const HGroupDAO&) = delete;

  // ------------------------------------------------------------ writes

  // Inserts the pair as a new group (the server numbers it): its gains by
  // term, quantity, the opening item's used quantity, the opening and (when
  // there is one) the closing trade, type and lock state. On success the new
  // grp_id becomes the pair's m_Id and the last group id. False, and nothing
  // changed, for a pair without an opening item, trade ids that are not
  // whole numbers, or a failing statement.
  bool insert(HTaxGroupPair* pair);
  // Deletes the listed groups with their adjustment rows; an empty list does
  // nothing (true).
  bool DeleteGroups(const std::string& idList);
  // Writes fields 1 to 9 of the row over the group of field 0.
  bool modify(GroupRow& row);
  // grp_locked of one group: 1 or 0.
  bool SetLocked(const std::string& grpId);
  bool SetUnlocked(const std::string& grpId);
  // Inserts the pairs as new groups as insert does, many rows to a
  // statement; each pair gets its new grp_id, in list order. False when a
  // pair cannot be written, a statement is refused or the server did not
  // number a statement's rows one after the other (pairs already numbered
  // keep their new ids; the caller's transaction takes the rows back).
  bool InsertMany(const std::vector<HTaxGroupPair*>& pairs);
  // grp_locked of the listed groups (grp_id texts), many to a statement.
  bool SetLockedMany(const std::vector<std::string>& grpIds, bool locked);
  // Replaces the current client's stored groups (those whose opening trade
  // is in one of the client's accounts) by the collection's pairs, inserted
  // in the collection's order; other clients' groups stay. All of it lands or
  // nothing does: any failed insert gives false, leaves the stored groups as
  // they were and the pairs' ids and the last group id as they were.
  bool SaveGroups(HTaxGroup* groups);
  // Restores the "element" children of a backup's grp_table tag under new
  // grp_ids, with trans_id_open and trans_id_close translated through the
  // map's "trans_table" entry, and records old to new group ids under
  // "grp_table". Runs inside the caller's transaction. Without a
  // "trans_table" entry nothing is imported and the result is true. A group
  // whose opening trade, or whose closing trade, was not restored is skipped
  // and the rest imported; a closing trade id that is empty or not above 0
  // means the group has none. When an insert fails the caller's transaction
  // is rolled back and the result is false.
  bool ImportGroups(HTag* table, ImportIdMap& ids);

  // ------------------------------------------------------------ ids

  // Sets the last group id to the highest stored grp_id (0 for no groups).
  // False, and the id unchanged, when the statement fails.
  bool LoadNextId();
  // The last group id.
  static std::int64_t GetLastGroupId();

  // ------------------------------------------------------------ reads

  // The first group that uses the trade, as opening or closing trade, into
  // the row (fields in GroupRow order); no group leaves the row as it was.
  // False for an id that is no whole number or a failing statement.
  bool GetGroupsOfTrade(GroupRow& row, const std::string& transId);
  // The current client's groups that have a closing trade, by grp_id:
  // grp_id, grp_type, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl,
  // trans_id_open, trans_id_close, grp_open_qty, grp_locked, the closing
  // trade's sym_name and its account's acct_mtom.
  bool GetClientGroups(DBQueryResult& out);
  // GetClientGroups with each pair's two trades in the same statement: the
  // 12 columns of GetClientGroups, then the opening trade's and the closing
  // trade's columns as LoadTransItem reads them (kTransItemColumns each,
  // for TransItemFromRow). A pair whose trade, or a trade's account or
  // symbol, is not stored is left out.
  bool GetClientGroupsWithTrades(DBQueryResult& out);
  // The same for the pairs either of whose trades is of one of the symbols
  // (none for no symbol).
  bool GetClientGroupsWithTrades(DBQueryResult& out, const std::set<std::string>& symbols);
  // The trades of the symbol for matching, of the current client, without
  // the reminders and rows without a position, up to the local date when the
  // text is not empty, by trade date and id: sym_name, trans_type, trans_qty,
  // trans_unitprice, trans_dttrade, trans_id, acct_name, trans_commission,
  // trans_total, trans_action, trans_pos, trans_sec_fee, trans_misc_fee,
  // trans_fed_tax, basis adjustment, exercise/assignment adjustment, acct_id,
  // acct_mtom, sym_cont_size, trans_fx, trans_dtjrnl, and 1 where the trade
  // is a lot a corporate action made (0 otherwise).
  bool GetSymbolTrades(DBQueryResult& out, const std::string& symbol, const std::string& upToDate);
  // The same rows but those whose trans_id is in `skip` (as the rows give
  // it, trimmed), appended to out; a row passed over is never converted.
  bool GetSymbolTrades(std::vector<HRow>& out, const std::string& symbol, const std::string& upToDate,
                       const std::unordered_set<std::string>& skip);
  // GetSymbolTrades for several symbols in one statement: the same columns
  // (sym_name, trans_type and sym_cont_size empty) followed by
  // the symbol's position in the list, by that position, then
  // trade date and id. A trade matching several listed texts comes once for
  // each. An empty list gives true and no rows. byAccount reads through the
  // client's accounts instead of the symbol index (for long lists). The rows
  // are handed to onRow one at a time, in that order.
  bool GetSymbolsTrades(const std::vector<std::string>& symbols, const std::string& upToDate, bool byAccount,
                        const std::function<void(const HRow&)>& onRow);
  // Every trade of the current client that GetSymbolsTrades reads, of every
  // symbol, in one pass over the trades and in no particular order: its
  // first 21 columns, then the trade's symbol exactly as stored and its trade
  // time as the number YYYYMMDDhhmmss (as stored, in UTC). The rows come
  // in `parts` runs on several threads at once, each row's values as the
  // server sent them with their schema columns (Database::SelectCellsInParts).
  // Before its rows, each run's number and its count of rows go to onPart.
  bool GetClientTrades(std::size_t parts, const std::function<void(std::size_t part, std::size_t rows)>& onPart,
                       const std::function<void(std::size_t part, const char* const* cells,
                                                const std::vector<const DBSchemaNode*>& columns)>& onRow);
  // Reads one trade into a new item (the caller owns it) as a row builds an
  // item: nothing allocated to a pair yet, the multiplier 1.0 or, with
  // withMultiplier, the symbol's multiplier. A currency rate that is empty or
  // 0 reads as 1.0. False, and no item, when the trade is not found.
  // readFailed (when given) is set when the read itself failed, as against
  // a trade that is not there.
  bool LoadTransItem(const std::string& transId, HTranItem*& item, bool withMultiplier, bool* readFailed = nullptr);
  // The columns LoadTransItem reads of a trade, and the item they build as
  // LoadTransItem builds it, from the row's columns starting at `first`
  // (nullptr, and nothing allocated, for a row too short).
  static constexpr std::size_t kTransItemColumns = 20;
  static HTranItem* TransItemFromRow(const HRow& row, std::size_t first, bool withMultiplier);

  // The manual lots screen's lists of closing and of opening trades of the
  // filter's accounts (and of the symbols, when any are given), with their
  // fees and adjustments; quantities, prices and totals formatted at the
  // screens precision. The opening list is limited to the filter's trade-date
  // range, shows its trade date as "MM/DD/YYYY" and ends with two columns
  // that repeat the formatted quantity and unit price for editing.
  bool GetCloseCandidates(DBQueryResult& out, const std::set<std::string>& symbols, const TransFilter& filter);
  bool GetOpenCandidates(DBQueryResult& out, const std::set<std::string>& symbols, const TransFilter& filter);

  // The type of the fixed pair that holds the transaction, as the manual
  // lots screen (page 2 of the page registry) answers it; false when no such
  // screen is registered or no fixed pair holds the transaction.
  static bool GetFixedGroupType(const std::string& transId, int& groupType);

  // Appends to out one row of 13 texts per trade of the filter that still
  // has quantity outside the current grouping: trans_id, an empty text, the
  // trade date, symbol, action, position, the quantity text ("50 (of 100)"
  // for a partly grouped trade), unit price, commission, fees, amount,
  // account name and trans_id again; the four totals are summed over the
  // rows listed. 0, or -1 (nothing listed, totals untouched) when there is no
  // current grouping.
  int CollectTradeLots(DBQueryResult& out, const TransFilter& filter, double& quantity, double& commission,
                       double& fees, double& amount);
  // CollectTradeLots over a copy of the filter.
  int GroupTotalsFor(DBQueryResult& out, TransFilter filter, double& quantity, double& commission, double& fees,
                     double& amount);

 private:
  // GetClientGroupsWithTrades, of the listed symbols only when given.
  bool SelectGroupsWithTrades(DBQueryResult& out, const std::set<std::string>* symbols);

  Database* m_db;
};
