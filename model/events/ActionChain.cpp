/*
 * Gathers a transaction and the trades linked to it through corporate actions, directly or over
 * several actions, and decides whether the whole set may be transferred. A level-by-level walk
 * over ca_trans_table fills the chain; archive locks and foreign holds are then tested on the
 * finished chain. On refusal whyNot explains the reason, while the chain may keep what was
 * gathered, so callers must go by the return value.
 */
#include "model/events/ActionChain.h"

#include <map>
#include <set>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/transactions/TradeHolds.h"

namespace {

// The holds an action's own chain carries.
constexpr unsigned kActionHolds = kHoldMadeLot | kHoldActionClose | kHoldActionOrigin;

// The ids (whole numbers all) as an SQL list.
std::string IdList(const std::vector<std::string>& ids) {
  std::string list;
  JoinStrings(ids, list);
  return list;
}

// When both bits are set, only the option or Journal Out event is named.
std::string HoldText(unsigned holds) {
  if (holds & kHoldOptionEvent) return "an option or Journal Out event holds it";
  if (holds & kHoldMarkToMarket) return "a mark-to-market event holds it";
  return "it is held";
}

}  // namespace

bool CollectActionChain(const std::string& transId, std::vector<std::string>& chain, std::string& whyNot) {
  chain.clear();
  whyNot.clear();
  std::string id;
  Database* db = Database::Instance();
  if (!db || !SqlWholeNumber(transId, id)) {
    whyNot = "Trans. ID " + transId + " is not a stored transaction.";
    return false;
  }
  chain.push_back(id);
  std::set<std::string> seen{id};
  std::vector<std::string> frontier{id};
  // If 10 links to lot 20 and close 21, and 20 links to 30 and 31, the chain becomes 10, 20, 21,
  // 30, 31; the second round asks for 20 only.
  while (!frontier.empty()) {
    DBQueryResult links;
    if (!db->Select("select open_trans_id, close_trans_id from ca_trans_table where orig_trans_id IN ( " +
                        IdList(frontier) + " )",
                    links, false, false, false)) {
      whyNot = "The corporate actions' links of Trans. ID " + id + " could not be read.";
      return false;
    }
    frontier.clear();
    for (const HRow& row : links)
      for (std::size_t column = 0; column < 2 && column < row.size(); ++column) {
        std::string linked;
        // An id already seen is not queued again, which ends the walk even if links form a circle.
        if (!SqlWholeNumber(row[column], linked) || !seen.insert(linked).second) continue;
        chain.push_back(linked);
        // A made lot may be closed by a later action in its turn.
        if (column == 0) frontier.push_back(linked);
      }
  }
  // The user's own locks and pairs, and other events' holds, stay.
  std::map<std::string, unsigned> holds;
  DBQueryResult locks;
  if (!ReadTradeHolds(chain, holds) ||
      !db->Select("select trans_id from trans_table where lock_id = " + std::to_string(TransLockStatusArchive) +
                      " and trans_id IN ( " + IdList(chain) + " ) limit 1",
                  locks, false, false, false)) {
    whyNot = "What holds Trans. ID " + id + " could not be read.";
    return false;
  }
  if (locks.size() > 0 && !locks[0].empty()) {
    whyNot = "Trans. ID " + locks[0][0] + " is locked by the prior-year archive and cannot be transferred.";
    return false;
  }
  for (const std::string& member : chain) {
    // A member without an entry reads as 0 and passes; masking leaves only holds from outside the
    // chain's own actions.
    const unsigned other = holds[member] & ~kActionHolds;
    if (other == 0) continue;
    whyNot = "Trans. ID " + member + " cannot be transferred: " + HoldText(other) +
             ". Delete that event first to transfer it.";
    return false;
  }
  return true;
}
