#include "model/transactions/TradeHolds.h"

#include <cstdlib>
#include <set>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransStoreSql.h"

namespace {

// The kinds of the rows SelectHolds gives.
enum Kind {
  kMadeLink = 1,
  kCloseLink = 2,
  kOriginLink = 3,
  kOpenOfPair = 4,
  kCloseOfPair = 5,
  kOfEvent = 6,
  kOfMarkToMarket = 7,
};

// Whether the pair g is a corporate action's own: its closing trade is one
// the action made (a liquidation's locked Manual pair among them).
const char* const kActionPair =
    "exists (select 1 from ca_trans_table c force index (ca_trans_index2) where c.close_trans_id = "
    "g.trans_id_close)";

// The stored rows that hold the listed trades: kind, trade id, pair type,
// whether the pair is an action's own and the holding event (0 where they
// do not apply). One
// lookup a table and column, each through the index of its column, named:
// the server's statistics may predate the rows just written (an action's
// apply or delete writes thousands), and from those it would read whole
// tables for a long list; and a union of the lookups costs it many times
// their sum. So the read grows with the trades asked about, never with the
// history.
bool SelectHolds(const std::string& list, DBQueryResult& rows) {
  Database* db = Database::Instance();
  if (!db) return false;
  const std::string in = " IN ( " + list + " )";
  const std::string lookups[] = {
      "select 1, open_trans_id, 0, 0, event_id from ca_trans_table force index (ca_trans_index3) where open_trans_id" + in,
      "select 2, close_trans_id, 0, 0, event_id from ca_trans_table force index (ca_trans_index2) where close_trans_id" + in +
          " and (open_trans_id IS NULL or open_trans_id <> close_trans_id)",
      "select 3, orig_trans_id, 0, 0, event_id from ca_trans_table force index (ca_trans_index4) where orig_trans_id" + in,
      "select 3, trans_id, 0, 0, 0 from trans_table force index (PRIMARY) where trans_id" + in +
          " and lock_id = " + std::to_string(TransLockStatusCA),
      "select 4, g.trans_id_open, g.grp_type, " + std::string(kActionPair) +
          ", 0 from grp_table g force index (grp_index1) where g.trans_id_open" + in,
      "select 5, g.trans_id_close, g.grp_type, " + std::string(kActionPair) +
          ", 0 from grp_table g force index (grp_index2) where g.trans_id_close" + in,
      "select 6, gen_trans_id, 0, 0, event_id from event_table force index (event_index2) where gen_trans_id" + in,
      "select 6, trans_id, 0, 0, event_id from event_table force index (event_index1) where event_type IN (2,3) and trans_id" +
          in,
      "select 7, open_trans_id, 0, 0, event_id from m2m_trans_table force index (m2m_trans_index2) where open_trans_id" + in,
      "select 7, close_trans_id, 0, 0, event_id from m2m_trans_table force index (m2m_trans_index3) where close_trans_id" + in,
  };
  for (const std::string& sql : lookups) {
    DBQueryResult found;
    if (!db->Select(sql, found, false, false, false)) return false;
    for (const HRow& row : found) rows.addData(row);
  }
  return true;
}

// The hold a pair gives the trade on one of its sides.
unsigned PairHold(int type, bool actionPair, bool openSide) {
  if (actionPair || type == GroupTypeQMManagedCA) return openSide ? kHoldActionOrigin : kHoldActionClose;
  switch (type) {
    case GroupTypeQMManagedOption:
    case GroupTypeQMManagedJournalOut:
    case GroupTypeQMManagedCover:
      return kHoldOptionEvent;
    case GroupTypeQMManagedM2M:
      return kHoldMarkToMarket;
    default:
      return 0u;
  }
}

unsigned HoldOfRow(const HRow& row) {
  switch (StrToInt(row[0])) {
    case kMadeLink: return kHoldMadeLot;
    case kCloseLink: return kHoldActionClose;
    case kOriginLink: return kHoldActionOrigin;
    case kOpenOfPair: return PairHold(StrToInt(row[2]), StrToInt(row[3]) != 0, true);
    case kCloseOfPair: return PairHold(StrToInt(row[2]), StrToInt(row[3]) != 0, false);
    case kOfEvent: return kHoldOptionEvent;
    case kOfMarkToMarket: return kHoldMarkToMarket;
    default: return 0u;
  }
}

}  // namespace

unsigned HoldsOfWork(const TradeWriteRight& right) {
  switch (right.work()) {
    case TradeWriteRight::Work::kCorporateAction:
      return kHoldMadeLot | kHoldActionClose | kHoldActionOrigin;
    case TradeWriteRight::Work::kOptionEvent:
      return kHoldOptionEvent;
    case TradeWriteRight::Work::kMarkToMarket:
      return kHoldMarkToMarket;
    case TradeWriteRight::Work::kArchive:
      return kHoldsAgainstDeletion;
    case TradeWriteRight::Work::kNone:
      break;
  }
  return 0u;
}

unsigned HoldsLetThrough(const TradeWriteRight& right, const TradeHolding& holding) {
  unsigned through = HoldsOfWork(right) & holding.holds;
  if (right.events().empty()) return through;
  for (const auto& [hold, events] : holding.events) {
    if ((through & hold) == 0u) continue;
    for (long long event : events)
      if (!right.ForEvent(event)) through &= ~hold;
  }
  return through;
}

bool MayWriteActionLock(const TradeWriteRight& right) {
  return right.work() == TradeWriteRight::Work::kCorporateAction || right.work() == TradeWriteRight::Work::kArchive;
}

bool ReadTradeHoldings(const std::vector<std::string>& transIds, std::map<std::string, TradeHolding>& holdings) {
  // The ids as the server gives them back ("007" comes back as "7"), each
  // with the texts it was asked by.
  std::map<std::string, std::set<std::string>> asked;
  for (const std::string& id : transIds) {
    holdings[id] = TradeHolding();
    std::string number;
    if (!transsql::WholeNumber(id, number)) continue;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (value <= 0) continue;
    asked[std::to_string(value)].insert(id);
  }
  std::map<std::string, TradeHolding> found;
  std::string list;
  size_t inList = 0;
  auto flush = [&]() {
    if (inList == 0) return true;
    DBQueryResult rows;
    const bool read = SelectHolds(list, rows);
    list.clear();
    inList = 0;
    if (!read) return false;
    for (const HRow& row : rows) {
      if (row.size() < 5) continue;
      const unsigned hold = HoldOfRow(row);
      if (hold == 0u) continue;
      TradeHolding& holding = found[Trim(row[1])];
      holding.holds |= hold;
      const long long event = std::strtoll(Trim(row[4]).c_str(), nullptr, 10);
      if (event > 0) holding.events[hold].insert(event);
    }
    return true;
  };
  for (const auto& entry : asked) {
    list += (list.empty() ? "" : ",") + entry.first;
    if (++inList == transsql::kIdsPerStatement && !flush()) return false;
  }
  if (!flush()) return false;
  for (const auto& [number, holding] : found) {
    auto texts = asked.find(number);
    if (texts == asked.end()) continue;
    for (const std::string& id : texts->second) holdings[id] = holding;
  }
  return true;
}

bool ReadTradeHolds(const std::vector<std::string>& transIds, std::map<std::string, unsigned>& holds) {
  std::map<std::string, TradeHolding> holdings;
  if (!ReadTradeHoldings(transIds, holdings)) return false;
  for (const auto& [id, holding] : holdings) holds[id] = holding.holds;
  return true;
}

bool FindHeldTrade(const std::vector<std::string>& transIds, unsigned against, const TradeWriteRight& right,
                   std::string& heldId, unsigned& heldBy) {
  heldId.clear();
  heldBy = 0u;
  // A right for its kind's events at large lets its kind through unread.
  if (transIds.empty() || (right.events().empty() && (against & ~HoldsOfWork(right)) == 0u)) return true;
  std::map<std::string, TradeHolding> holdings;
  if (!ReadTradeHoldings(transIds, holdings)) return false;
  for (const std::string& id : transIds) {
    const TradeHolding& holding = holdings[id];
    const unsigned hold = holding.holds & against & ~HoldsLetThrough(right, holding);
    if (hold == 0u) continue;
    heldId = id;
    heldBy = hold;
    return true;
  }
  return true;
}
