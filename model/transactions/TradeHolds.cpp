#include "model/transactions/TradeHolds.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransStoreSql.h"

namespace {

// Terms per statement (ids alone and runs of consecutive ids): fewer than
// the server's threshold (1,000) past which it turns a list into a table of
// its own, which it may then join with a whole table instead of looking
// each id up.
constexpr size_t kTermsPerStatement = 999;

// The shortest run of consecutive ids asked as one range rather than id by
// id.
constexpr long long kShortestRun = 3;

// What one statement asks about: ids alone, and runs of consecutive ids
// (first and last), each a term.
struct IdTerms {
  std::string singles;
  std::vector<std::pair<long long, long long>> runs;
  size_t count = 0;

  void Add(long long first, long long last) {
    if (last - first + 1 >= kShortestRun) {
      runs.emplace_back(first, last);
      ++count;
      return;
    }
    for (long long id = first; id <= last; ++id, ++count)
      singles += (singles.empty() ? "" : ",") + std::to_string(id);
  }

  // The condition that `column` is one of the ids: a range of the column's
  // index for each run, so a run costs its rows whatever its length (the
  // trades an event made are mostly consecutive).
  std::string On(const std::string& column) const {
    std::string condition;
    if (!singles.empty()) condition = column + " IN ( " + singles + " )";
    for (const auto& [first, last] : runs)
      condition += (condition.empty() ? "" : " or ") + column + " between " + std::to_string(first) + " and " +
                   std::to_string(last);
    return "(" + condition + ")";
  }
};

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

// The holds of every kind.
constexpr unsigned kEveryHold = kHoldsAgainstDeletion;

// The holds of a corporate action.
constexpr unsigned kActionHolds = kHoldMadeLot | kHoldActionClose | kHoldActionOrigin;

// The pairs that can give one of the `wanted` holds: a condition on g, empty
// for every pair. Any pair may be an action's own, so while an action's hold
// is wanted every pair is read; otherwise only the types of the events'
// pairs.
std::string PairTypesFor(unsigned wanted) {
  if (wanted & kActionHolds) return std::string();
  std::string types;
  auto add = [&types](int type) { types += (types.empty() ? "" : ", ") + std::to_string(type); };
  if (wanted & kHoldOptionEvent) {
    add(GroupTypeQMManagedOption);
    add(GroupTypeQMManagedJournalOut);
    add(GroupTypeQMManagedCover);
  }
  if (wanted & kHoldMarkToMarket) add(GroupTypeQMManagedM2M);
  return " and g.grp_type IN (" + types + ")";
}

// The stored rows that give the listed trades one of the `wanted` holds:
// kind, trade id, pair type, whether the pair is an action's own and the
// holding event (0 where they do not apply); a lookup that can give none of them is not
// made. One lookup a table and column, each through the index of its
// column, named: the server's statistics may predate the rows just written
// (an action's apply or delete writes thousands), and from those it would
// read whole tables for a long list; and a union of the lookups costs it
// many times their sum. So the read grows with the trades asked about,
// never with the history.
bool SelectHolds(const IdTerms& ids, unsigned wanted, DBQueryResult& rows) {
  Database* db = Database::Instance();
  if (!db) return false;
  const std::string pairTypes = PairTypesFor(wanted);
  const struct {
    unsigned gives;
    std::string sql;
  } lookups[] = {
      {kHoldMadeLot, "select 1, open_trans_id, 0, 0, event_id from ca_trans_table force index (ca_trans_index3) where " +
                         ids.On("open_trans_id")},
      {kHoldActionClose, "select 2, close_trans_id, 0, 0, event_id from ca_trans_table force index (ca_trans_index2) where " +
                             ids.On("close_trans_id") +
                             " and (open_trans_id IS NULL or open_trans_id <> close_trans_id)"},
      {kHoldActionOrigin, "select 3, orig_trans_id, 0, 0, event_id from ca_trans_table force index (ca_trans_index4) where " +
                              ids.On("orig_trans_id")},
      {kHoldActionOrigin, "select 3, trans_id, 0, 0, 0 from trans_table force index (PRIMARY) where " +
                              ids.On("trans_id") + " and lock_id = " + std::to_string(TransLockStatusCA)},
      {kHoldActionOrigin | kHoldOptionEvent | kHoldMarkToMarket,
       "select 4, g.trans_id_open, g.grp_type, " + std::string(kActionPair) +
           ", 0 from grp_table g force index (grp_index1) where " + ids.On("g.trans_id_open") + pairTypes},
      {kHoldActionClose | kHoldOptionEvent | kHoldMarkToMarket,
       "select 5, g.trans_id_close, g.grp_type, " + std::string(kActionPair) +
           ", 0 from grp_table g force index (grp_index2) where " + ids.On("g.trans_id_close") + pairTypes},
      {kHoldOptionEvent, "select 6, gen_trans_id, 0, 0, event_id from event_table force index (event_index2) where " +
                             ids.On("gen_trans_id")},
      {kHoldOptionEvent, "select 6, trans_id, 0, 0, event_id from event_table force index (event_index1) where event_type IN "
                         "(2,3) and " + ids.On("trans_id")},
      {kHoldMarkToMarket, "select 7, open_trans_id, 0, 0, event_id from m2m_trans_table force index (m2m_trans_index2) where " +
                              ids.On("open_trans_id")},
      {kHoldMarkToMarket, "select 7, close_trans_id, 0, 0, event_id from m2m_trans_table force index (m2m_trans_index3) "
                          "where " + ids.On("close_trans_id")},
  };
  for (const auto& lookup : lookups) {
    if ((lookup.gives & wanted) == 0u) continue;
    DBQueryResult found;
    if (!db->Select(lookup.sql, found, false, false, false)) return false;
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

// The `wanted` holds of each listed trade (ReadTradeHoldings), others
// left out, with the events that give them.
bool ReadHolds(const std::vector<std::string>& transIds, unsigned wanted,
               std::unordered_map<std::string, TradeHolding>& holdings) {
  holdings.reserve(transIds.size());
  // The ids as the server gives them back ("007" comes back as "7"), each
  // with the texts it was asked by.
  std::unordered_map<std::string, std::vector<std::string>> asked;
  asked.reserve(transIds.size());
  for (const std::string& id : transIds) {
    holdings[id] = TradeHolding();
    std::string number;
    if (!transsql::WholeNumber(id, number)) continue;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (value <= 0) continue;
    asked[std::to_string(value)].push_back(id);
  }
  std::unordered_map<std::string, TradeHolding> found;
  IdTerms terms;
  auto flush = [&]() {
    if (terms.count == 0) return true;
    DBQueryResult rows;
    const bool read = SelectHolds(terms, wanted, rows);
    terms = IdTerms();
    if (!read) return false;
    for (const HRow& row : rows) {
      if (row.size() < 5) continue;
      const unsigned hold = HoldOfRow(row) & wanted;
      if (hold == 0u) continue;
      TradeHolding& holding = found[Trim(row[1])];
      holding.holds |= hold;
      const long long event = std::strtoll(Trim(row[4]).c_str(), nullptr, 10);
      if (event > 0) holding.events[hold].insert(event);
    }
    return true;
  };
  std::vector<long long> numbers;
  numbers.reserve(asked.size());
  for (const auto& entry : asked) numbers.push_back(std::strtoll(entry.first.c_str(), nullptr, 10));
  std::sort(numbers.begin(), numbers.end());
  for (size_t at = 0; at < numbers.size();) {
    size_t end = at + 1;
    while (end < numbers.size() && numbers[end] == numbers[end - 1] + 1) ++end;
    terms.Add(numbers[at], numbers[end - 1]);
    at = end;
    // Room is kept for the ids of a short run.
    if (terms.count + kShortestRun > kTermsPerStatement && !flush()) return false;
  }
  if (!flush()) return false;
  for (const auto& [number, holding] : found) {
    auto texts = asked.find(number);
    if (texts == asked.end()) continue;
    for (const std::string& id : texts->second) holdings[id] = holding;
  }
  return true;
}

}  // namespace

unsigned HoldsOfWork(const TradeWriteRight& right) {
  switch (right.work()) {
    case TradeWriteRight::Work::kCorporateAction:
      return kActionHolds;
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
  std::unordered_map<std::string, TradeHolding> read;
  if (!ReadHolds(transIds, kEveryHold, read)) return false;
  for (auto& [id, holding] : read) holdings[id] = std::move(holding);
  return true;
}

bool ReadTradeHolds(const std::vector<std::string>& transIds, std::map<std::string, unsigned>& holds) {
  std::unordered_map<std::string, TradeHolding> read;
  if (!ReadHolds(transIds, kEveryHold, read)) return false;
  for (const auto& [id, holding] : read) holds[id] = holding.holds;
  return true;
}

bool FindHeldTrade(const std::vector<std::string>& transIds, unsigned against, const TradeWriteRight& right,
                   std::string& heldId, unsigned& heldBy) {
  heldId.clear();
  heldBy = 0u;
  // Only what could refuse is looked up: a right for its kind's events at
  // large lets its kind through unread; a right built for events must know
  // which events hold what of its kind.
  const unsigned wanted = right.events().empty() ? against & ~HoldsOfWork(right) : against;
  if (wanted == 0u || transIds.empty()) return true;
  std::unordered_map<std::string, TradeHolding> holdings;
  if (!ReadHolds(transIds, wanted, holdings)) return false;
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
