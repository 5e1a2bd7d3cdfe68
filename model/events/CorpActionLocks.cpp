// The action's lock kept in step with the link rows, and the lots an action
// leaves as they were on purpose.
#include "model/events/CorpActionLocks.h"

#include <map>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"

namespace {

// " and t.sym_name IN (...)" for the symbols; "" for every symbol.
std::string OfSymbols(const std::set<std::string>* symbols) {
  if (!symbols) return {};
  return " and t.sym_name IN (" + SqlTextList(std::vector<std::string>(symbols->begin(), symbols->end())) + ")";
}

// The trades of the symbols are reached through the symbol's index, never
// through the lock's: from statistics older than the rows an action has
// just written, the server would take every locked (or every unlocked)
// trade of the history instead.
std::string TradesOf(const std::set<std::string>* symbols) {
  return symbols ? "trans_table t force index (trans_index2)" : "trans_table t";
}

// A lock is explained by a link whose originating trade the trade is (the
// lot the action closed), or whose closing trade it is (a spun-off lot is
// its own link's closing id, and locked by no action of its own). Each test
// is one lookup of an indexed link column.
const char* const kClosedByALink =
    "exists (select 1 from ca_trans_table o force index (ca_trans_index4) where o.orig_trans_id = t.trans_id)";
const char* const kMadeByALink =
    "exists (select 1 from ca_trans_table c force index (ca_trans_index2) where c.close_trans_id = t.trans_id and "
    "(c.open_trans_id IS NULL or c.open_trans_id <> c.close_trans_id))";

}  // namespace

bool ClearUnexplainedActionLocks(Database& db, const std::set<std::string>* symbols) {
  if (symbols && symbols->empty()) return true;
  // The cash an action paid (no position) stays as it was made.
  return db.Execute("update " + TradesOf(symbols) + " set t.lock_id = NULL where t.lock_id = " +
                    std::to_string(TransLockStatusCA) + " and t.trans_pos <> " + std::to_string(TransPosNull) +
                    OfSymbols(symbols) + " and not " + kClosedByALink + " and not " + kMadeByALink);
}

bool MendActionLocks(Database& db, const std::set<std::string>& symbols) {
  if (symbols.empty()) return true;
  // A trade that loses the lock is the origin of no link, so it never needs
  // it put on again, and one that gets it had none: each trade's new lock
  // depends on its own row and links alone, and one walk of the symbols'
  // trades finds them all. Each trade's links are joined to it through their
  // indexed columns, one lookup a trade: the same tests as exists-subqueries
  // would make, which the server may instead answer by copying the whole
  // link table aside for every walk. Only the trades that may be out of step
  // come back (those with the action's lock, and the unlocked origins of a
  // link), once for each pair of their links.
  const std::string ca = std::to_string(TransLockStatusCA);
  // Most often every lock agrees with the links already: the walk is a
  // plain read, which takes no row lock, and only the trades it finds out
  // of step are written, by their ids.
  DBQueryResult rows;
  if (!db.Select("select t.trans_id, t.lock_id IS NULL, t.trans_pos IS NOT NULL and t.trans_pos <> " +
                     std::to_string(TransPosNull) +
                     ", o.orig_trans_id IS NOT NULL, c.close_trans_id IS NOT NULL from " + TradesOf(&symbols) +
                     " left join ca_trans_table o force index (ca_trans_index4) on o.orig_trans_id = t.trans_id"
                     " left join ca_trans_table c force index (ca_trans_index2) on t.lock_id = " + ca +
                     " and c.close_trans_id = t.trans_id and (c.open_trans_id IS NULL or c.open_trans_id <> "
                     "c.close_trans_id) where (t.lock_id = " + ca +
                     " or (t.lock_id IS NULL and o.orig_trans_id IS NOT NULL))" + OfSymbols(&symbols),
                 rows, false, false, false))
    return false;
  // Per trade, in the order of the walk: whether it is unlocked, whether it
  // holds a position (the cash an action paid stays as it was made), and
  // whether a link closes it as its origin or as the trade the action made.
  struct Trade {
    std::string id;
    bool unlocked = false, positioned = false, origin = false, made = false;
  };
  std::vector<Trade> trades;
  std::map<std::string, std::size_t> at;
  for (const HRow& row : rows) {
    std::string id;
    if (row.size() < 5 || !SqlWholeNumber(row[0], id)) return false;
    auto [found, added] = at.emplace(id, trades.size());
    if (added) {
      trades.push_back({id, Trim(row[1]) == "1", Trim(row[2]) == "1"});
    }
    Trade& trade = trades[found->second];
    trade.origin = trade.origin || Trim(row[3]) == "1";
    trade.made = trade.made || Trim(row[4]) == "1";
  }
  std::vector<std::string> lock, unlock;
  for (const Trade& trade : trades) {
    if (trade.unlocked && trade.origin) lock.push_back(trade.id);
    if (!trade.unlocked && trade.positioned && !trade.origin && !trade.made) unlock.push_back(trade.id);
  }
  // Each list in parts, so that the server looks each id up.
  constexpr std::size_t kPerStatement = 500;
  auto set = [&db](const std::vector<std::string>& ids, const std::string& to, const std::string& from) {
    for (std::size_t first = 0; first < ids.size(); first += kPerStatement) {
      std::string list;
      for (std::size_t i = first; i < ids.size() && i < first + kPerStatement; ++i)
        list += (list.empty() ? "" : ",") + ids[i];
      if (!db.Execute("update trans_table force index (PRIMARY) set lock_id = " + to + " where trans_id IN (" +
                      list + ") and " + from))
        return false;
    }
    return true;
  };
  return set(lock, ca, "lock_id IS NULL") && set(unlock, "NULL", "lock_id = " + ca);
}

bool ActionLeavesLotAsItWas(const CorpActionRecord& record, double quantity) {
  if (record.m_Type != CorpEventTypeSplit && record.m_Type != CorpEventTypeRevSplit &&
      record.m_Type != CorpEventTypeMerge)
    return false;
  // The quantity the action computes from its two numbers, as it applies
  // them.
  CorpActionWork work;
  work.m_Type = record.m_Type;
  work.m_Multiple = record.m_Multiple;
  work.m_Divisor = record.m_Divisor;
  return quantity > 0.0 && work.NewQuantity(quantity) == 0.0;
}
