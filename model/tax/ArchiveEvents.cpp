/*
 * Gathers stored corporate-action, option and mark-to-market events with the trades each one ties
 * together, groups trades into units that hang together, and words trades and events for messages.
 * ReadArchiveEvents runs one query per kind of event and collects the link rows by event id before
 * it hands out the list. ArchiveUnits keeps a parent map in which joined trades lead to one root,
 * and answers whether a trade shares its root with a seed. Its seed roots are cached, and a join
 * or a new seed drops that cache. The text functions at the end look up one trade at a time.
 */
#include "model/tax/ArchiveEvents.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/transactions/TransStoreSql.h"

namespace {

const char* CorporateKind(int type) {
  switch (type) {
    case CorpEventTypeSplit: return "Split";
    case CorpEventTypeRevSplit: return "Reverse Split";
    case CorpEventTypeMerge: return "Merger";
    case CorpEventTypeSpinOff: return "Spin-Off";
    case CorpEventTypeEquivalentSymbols: return "Equivalent Symbols";
    case CorpEventTypeReturnCapital: return "Return of Capital";
    case CorpEventTypeLiquidation: return "Liquidation";
    default: return "Corporate action";
  }
}

// A type outside the list still gets a general word, so the sentence built from it stays readable.
const char* OptionKind(int type) {
  switch (type) {
    case EventTypeJournalOut: return "Journal Out";
    case EventTypeCashReturned: return "Cash Returned";
    case EventTypeCoveredCall: return "Covered Call";
    case EventTypeCoveredPut: return "Covered Put";
    case EventTypeExercise: return "Exercise";
    case EventTypeAssign: return "Assignment";
    case EventTypeExpire: return "Expiry";
    default: return "Option event";
  }
}

// The result is never empty, whatever the symbol or date, because the joining words are always in
// it. ReadArchiveEvents relies on this: there an empty name means a map entry just created.
std::string Named(const std::string& kind, const std::string& symbol, const std::string& date) {
  return kind + " of " + ReadStoredText(symbol) + " on " + DateToText(transsql::DateValue(date));
}

// Blank, non-numeric, zero and negative ids are dropped, so a link column with no trade adds
// nothing. The trimmed text is what is kept: " 42 " is stored as "42", while "0" is skipped.
void AddTrade(ArchiveEvent& event, const std::string& id) {
  const std::string trimmed = Trim(id);
  if (!trimmed.empty() && IsSqlInteger(trimmed) && StrToInt64(trimmed) > 0) event.trades.insert(trimmed);
}

}  // namespace

std::string CorporateActionName(int type, const std::string& symbol, const std::string& date) {
  return Named(CorporateKind(type), symbol, date);
}

std::string OptionEventName(int type, const std::string& symbol, const std::string& date) {
  return Named(OptionKind(type), symbol, date);
}

// False means no database or a failed query, and the list is then empty, since it is filled only
// after all three queries succeeded. Rows with too few columns are skipped.
bool ReadArchiveEvents(std::vector<ArchiveEvent>& events) {
  events.clear();
  Database* db = Database::Instance();
  if (!db) return false;

  // Corporate actions: every link row of the event.
  std::map<std::int64_t, ArchiveEvent> corporate;
  if (!db->SelectEach(
          "select c.event_id, c.open_trans_id, c.close_trans_id, c.orig_trans_id, e.event_type, e.sym_name, "
          "e.event_date from ca_trans_table c, corp_event_table e where c.event_id = e.event_id",
          [&](const HRow& row) {
            if (row.size() < 7) return;
            const std::int64_t id = StrToInt64(row[0]);
            ArchiveEvent& event = corporate[id];
            // Only the first row of an event sets its kind, id and name; the later rows just add
            // trades.
            if (event.name.empty()) {
              event.kind = ArchiveEvent::kCorporateAction;
              event.id = id;
              event.name = Named(CorporateKind(StrToInt(row[4])), row[5], row[6]);
            }
            for (int column : {1, 2, 3}) AddTrade(event, row[static_cast<size_t>(column)]);
          },
          false, false, false))
    return false;

  // Option and journal events; a cover event belongs to the event after it.
  struct OptionRow {
    int type = -1;
    std::string trade, generated, symbol, date;
  };
  // Read in full before grouping, because a cover row needs to know whether the next id exists.
  // The inner join leaves out events whose trade is not in trans_table.
  std::map<std::int64_t, OptionRow> options;
  if (!db->SelectEach(
          "select e.event_id, e.event_type, e.trans_id, e.gen_trans_id, t.sym_name, e.event_date "
          "from event_table e, trans_table t where t.trans_id = e.trans_id",
          [&](const HRow& row) {
            if (row.size() < 6) return;
            options[StrToInt64(row[0])] = OptionRow{StrToInt(row[1]), row[2], row[3], row[4], row[5]};
          },
          false, false, false))
    return false;
  std::map<std::int64_t, ArchiveEvent> optionEvents;
  for (const auto& [id, row] : options) {
    const bool cover = row.type == EventTypeCoveredCall || row.type == EventTypeCoveredPut;
    std::int64_t owner = id;
    // With a covered call under id 7 and an exercise under id 8, both rows land in entry 8. A
    // cover with no event at the next id keeps an entry of its own.
    if (cover && options.count(id + 1)) owner = id + 1;
    ArchiveEvent& event = optionEvents[owner];
    // Ids come in ascending order, so the cover row 7 reaches entry 8 first and names it; row 8,
    // being no cover, then replaces that name with its own. The entry is thus named after the main
    // event, not its cover.
    if (event.name.empty() || (owner == id && !cover)) {
      event.kind = ArchiveEvent::kOptionEvent;
      event.id = owner;
      event.name = Named(OptionKind(row.type), row.symbol, row.date);
    }
    AddTrade(event, row.trade);
    AddTrade(event, row.generated);
  }

  // Mark-to-market events: every lot of the event.
  std::map<std::int64_t, ArchiveEvent> marks;
  if (!db->SelectEach(
          "select m.event_id, m.open_trans_id, m.close_trans_id, e.event_date, a.acct_name "
          "from m2m_trans_table m, m2m_event_table e, accts_table a where m.event_id = e.event_id and "
          "e.acct_id = a.acct_id",
          [&](const HRow& row) {
            if (row.size() < 5) return;
            const std::int64_t id = StrToInt64(row[0]);
            ArchiveEvent& event = marks[id];
            if (event.name.empty()) {
              event.kind = ArchiveEvent::kMarkToMarket;
              event.id = id;
              event.name = "Mark-to-market of the account " + ReadStoredText(row[4]) + " on " +
                           DateToText(transsql::DateValue(row[3]));
            }
            AddTrade(event, row[1]);
            AddTrade(event, row[2]);
          },
          false, false, false))
    return false;

  // Within each kind the events come out in ascending id order. The maps are emptied by the move
  // and not used again.
  for (auto* source : {&corporate, &optionEvents, &marks})
    for (auto& [id, event] : *source) events.push_back(std::move(event));
  return true;
}

// Ties every trade to the first one. A single trade has nothing to join but is still registered as
// a unit of its own; an empty list does nothing.
void ArchiveUnits::Join(const std::vector<std::string>& trades) {
  for (size_t i = 1; i < trades.size(); ++i) Join(trades[0], trades[i]);
  if (trades.size() == 1) Root(trades[0]);
}

void ArchiveUnits::Join(const std::string& a, const std::string& b) {
  const std::string rootA = Root(a);
  const std::string rootB = Root(b);
  // Only a root is re-pointed, and only to a different root, so the chains cannot form a loop and
  // the walk in Root ends. Joining 1, 2, 3 sets 1 under 2, then 2 under 3.
  if (rootA != rootB) m_Parent[rootA] = rootB;
  // A seed's root may just have gone under another, so the cached roots no longer hold.
  m_SeedRootsKnown = false;
}

void ArchiveUnits::Seed(const std::string& trade) {
  Root(trade);
  m_Seeds.insert(trade);
  m_SeedRootsKnown = false;
}

// Finds the trade that stands for the whole unit, and registers an unknown trade as its own root.
// Lookups therefore change the map, but never which trades belong together. With 1 under 2 under
// 3, Root(1) returns 3 and leaves 1 and 2 both directly under 3.
std::string ArchiveUnits::Root(const std::string& trade) {
  auto it = m_Parent.find(trade);
  if (it == m_Parent.end()) {
    m_Parent.emplace(trade, trade);
    return trade;
  }
  std::string root = trade;
  while (true) {
    const std::string& parent = m_Parent.find(root)->second;
    if (parent == root) break;
    root = parent;
  }
  // Every trade on the way now points at the root.
  std::string at = trade;
  while (at != root) {
    std::string& parent = m_Parent.find(at)->second;
    // The old parent must be copied before the entry is overwritten, or the rest of the chain
    // would be lost.
    at = parent;
    parent = root;
  }
  return root;
}

// True when the trade's unit holds at least one seed. The seed roots are worked out once and
// reused until the next Join or Seed, so many questions in a row stay cheap.
bool ArchiveUnits::Stays(const std::string& trade) {
  if (!m_SeedRootsKnown) {
    m_SeedRoots.clear();
    for (const std::string& seed : m_Seeds) m_SeedRoots.insert(Root(seed));
    m_SeedRootsKnown = true;
  }
  // An unknown trade is answered here so that asking about it does not register it through Root.
  if (!m_Parent.count(trade)) return m_Seeds.count(trade) != 0;
  return m_SeedRoots.count(Root(trade)) != 0;
}

// Falls back to "trade" and the given id when the id is not a whole number, the query fails, or no
// single row with its account is found. The quantity is stored in millionths: 3000000 reads as 3.
std::string ArchiveTradeText(const std::string& transId) {
  std::string id;
  if (!SqlWholeNumber(transId, id)) return "trade " + transId;
  DBQueryResult rows;
  if (!Database::Instance()->Select(
          "select round(t.trans_qty/1000000,6), t.sym_name, t.trans_dttrade, t.trans_pos, a.acct_name "
          "from trans_table t, accts_table a where t.acct_id = a.acct_id and t.trans_id = " + id,
          rows, false, false, false) ||
      rows.size() != 1 || rows[0].size() < 5)
    return "trade " + transId;
  const HRow& row = rows[0];
  const int position = StrToInt(row[3]);
  const char* verb = position == TransPosClose ? "closed" : position == TransPosOpen ? "opened" : "entered";
  return FormatNumber(StrToDouble(row[0]), false, 6, true) + " " + ReadStoredText(row[1]) + " " + verb + " " +
         DateToText(transsql::DateValue(row[2])) + " in the account " + ReadStoredText(row[4]);
}

// Empty when the id is not a whole number, the query fails or no applied action matches. The
// search by symbol and date runs only for a trade with no trans_made_by; one whose maker is not
// applied gives an empty text. Among several matches the earliest date wins, then the lower
// ca_seq_num, then the lower event id.
std::string ArchiveActionHolding(const std::string& transId) {
  std::string id;
  if (!SqlWholeNumber(transId, id)) return "";
  // The action that made it, else the first applied action of its symbol
  // (as the action's symbol or its target) on or after its date.
  DBQueryResult rows;
  if (!Database::Instance()->Select(
          "select e.event_type, e.sym_name, e.event_date from trans_table t, corp_event_table e where t.trans_id = " +
              id + " and e.event_type IS NOT NULL and e.ca_applied = 1 and (e.event_id = t.trans_made_by or "
              "(t.trans_made_by IS NULL and (e.sym_name = t.sym_name or e.sym_name_to = t.sym_name) and "
              "date(e.event_date) >= date(t.trans_dttrade))) order by e.event_id = t.trans_made_by desc, "
              "e.event_date, e.ca_seq_num, e.event_id limit 1",
          rows, false, false, false) ||
      rows.size() != 1 || rows[0].size() < 3)
    return "";
  return CorporateActionName(StrToInt(rows[0][0]), rows[0][1], rows[0][2]);
}
