#include "model/tax/ArchiveFileCheck.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "core/WorkerThreads.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpActionWork.h"
#include "model/transactions/TransStoreSql.h"

namespace {

// The tables an archive holds, in the order it writes them; the event
// tables come together.
const char* const kTradeTables[] = {"accts_table", "sym_table", "trans_table"};
const char* const kEventTables[] = {"grp_table",   "corp_event_table", "ca_trans_table",
                                    "event_table", "m2m_event_table",  "m2m_trans_table"};

// An id text: empty (or 0, or NULL) for none, else a whole number above 0.
enum class IdKind { kNone, kId, kBad };
IdKind KindOf(const std::string& text, std::string& id) {
  id = Trim(text);
  if (id.empty() || id == "0" || id == "NULL") return IdKind::kNone;
  if (!IsSqlInteger(id) || StrToInt64(id) < 1) return IdKind::kBad;
  return IdKind::kId;
}

// The ids a table of the file holds, looked up by the rows that name them.
using Ids = std::unordered_set<std::string>;

bool Fail(std::string& problem, const std::string& text) {
  problem = text;
  return false;
}

// How many elements a thread takes at a time.
constexpr std::size_t kPerPart = 2048;

// Runs each(at) for each place 0 .. count-1, in parts side by side.
template <class Each>
void InParts(std::size_t count, const Each& each) {
  const std::size_t parts = (count + kPerPart - 1) / kPerPart;
  RunOnWorkers(parts, WorkersFor(parts), [&](std::size_t, std::size_t part) {
    for (std::size_t at = part * kPerPart; at < count && at < (part + 1) * kPerPart; ++at) each(at);
  });
}

// The place of the first of the elements (in their order) that holds is
// false for; their count when it holds for every one. A year's trades are
// looked at in parts side by side: holds reads only the element (and what
// does not change meanwhile), and is told which of the threads runs it, so
// that each can keep what it learns for its next elements.
template <class Holds>
std::size_t FirstNotHolding(const HTag::ChildList& elements, const Holds& holds) {
  const std::size_t count = elements.size();
  const std::size_t parts = (count + kPerPart - 1) / kPerPart;
  std::atomic<std::size_t> first{count};
  RunOnWorkers(parts, WorkersFor(parts), [&](std::size_t worker, std::size_t part) {
    const std::size_t end = std::min(count, (part + 1) * kPerPart);
    for (std::size_t at = part * kPerPart; at < end && at < first.load(std::memory_order_relaxed); ++at) {
      if (!elements[at] || holds(worker, *elements[at])) continue;
      std::size_t known = first.load();
      while (at < known && !first.compare_exchange_weak(known, at)) {
      }
      return;
    }
  });
  return first.load();
}

// The largest value a scaled column of the store holds (six decimals in a
// signed 64-bit whole number).
constexpr double kLargestStored = 9223372036854.775807;

// The least quantity the store holds as more than 0 (six decimals).
constexpr double kLeastStored = 0.0000005;

// Whether a value of a quantity or price column is a number the store holds:
// plain decimal digits (a point, a plus sign; never a minus, a name such as
// "nan" or an exponent), no larger than the column holds, and at least 0 or,
// where it must be more (a trade's quantity), a value the store does not
// read as 0. The fault in words when it is not.
bool StoredNumber(const std::string& text, bool aboveZero, std::string& fault) {
  const std::string value = Trim(text);
  size_t at = 0;
  if (at < value.size() && (value[at] == '-' || value[at] == '+')) ++at;
  size_t digits = 0;
  bool point = false;
  for (; at < value.size(); ++at) {
    if (value[at] >= '0' && value[at] <= '9') {
      ++digits;
    } else if (value[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || at != value.size()) {
    fault = "which is not a number";
    return false;
  }
  const double number = std::strtod(value.c_str(), nullptr);
  if (!std::isfinite(number) || number < 0.0 || number > kLargestStored) {
    fault = "which lies outside what the store holds";
    return false;
  }
  if (value[0] == '-' || (aboveZero && number < kLeastStored)) {
    fault = aboveZero ? "which is no quantity of a trade (it is not above 0)" : "which lies below 0";
    return false;
  }
  return true;
}

// "12/31/2012".
std::string DateText(PackedTime value) {
  const HDateTime date(value);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.GetMonth(), date.GetDay(), date.GetYear());
  return text;
}

// The calendar day of a stored date text; 0 for none.
PackedTime DayOfText(const std::string& text) {
  const PackedTime value = transsql::DateValue(Trim(text));
  if (value == 0) return 0;
  const HDateTime date(value);
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

const char* const kCashSymbol = "$CASH$";

// What the check of an action's trades reads of one trade of the file.
struct FileTrade {
  std::string symbol;
  int position = -1;
  bool actionLock = false;  // held by a corporate action's lock
  bool journaledIn = false;
  PackedTime tradeDay = 0, journalDay = 0;
  std::string madeBy;  // the corporate action whose mark it carries; empty for none
};

// What it reads of one corporate action of the file.
struct FileAction {
  std::string symbol, target;
  int type = -1;
  PackedTime day = 0;
  bool Names(const std::string& tradeSymbol) const { return tradeSymbol == symbol || tradeSymbol == target; }
};

// Every trade the file marks as made or held by a corporate action is named
// by a link row of that action, and every link row names trades of the kind
// its action makes: the lot it closed (opened in the action's symbol on or
// before its day), the trade that closed it (held by the action's lock, in
// its symbol or target), and the lot or cash it made (journaled in on its
// day in its symbol or target, or cash held by its lock). A trade is marked
// so by the action's lock, by being journaled in on the day of an action of
// its symbol, or by being the closing side of an action's pair. Without
// this, a file whose link rows were edited would come back with made lots
// that no action knows (and the action applied to them again), or with an
// action's links on trades it never made.
bool CheckActionTrades(const std::map<std::string, HTag*>& tables, std::string& problem) {
  auto tableOf = [&](const char* name) -> HTag* {
    auto found = tables.find(name);
    return found == tables.end() ? nullptr : found->second;
  };
  HTag* tradeTable = tableOf("trans_table");
  HTag* actionTable = tableOf("corp_event_table");
  HTag* linkTable = tableOf("ca_trans_table");
  if (!linkTable) return true;
  std::unordered_map<std::string, FileTrade> trades;
  if (tradeTable) {
    // Read side by side, then kept in the file's order.
    const HTag::ChildList& elements = tradeTable->GetChildren("element");
    std::vector<std::pair<std::string, FileTrade>> read(elements.size());
    InParts(elements.size(), [&](std::size_t at) {
      const HTag* element = elements[at];
      if (!element) return;
      FileTrade& trade = read[at].second;
      trade.symbol = element->GetAttribute("sym_name");
      const std::string position = Trim(element->GetAttribute("trans_pos"));
      trade.position = IsSqlInteger(position) ? StrToInt(position) : -1;
      trade.actionLock = Trim(element->GetAttribute("lock_id")) == std::to_string(TransLockStatusCA);
      const std::string journaledIn = Trim(element->GetAttribute("trans_jrnl_in"));
      trade.journaledIn = !journaledIn.empty() && journaledIn != "0";
      trade.tradeDay = DayOfText(element->GetAttribute("trans_dttrade"));
      trade.journalDay = DayOfText(element->GetAttribute("trans_dtjrnl"));
      trade.madeBy = Trim(element->GetAttribute("trans_made_by"));
      if (trade.madeBy == "0") trade.madeBy.clear();
      read[at].first = Trim(element->GetAttribute("trans_id"));
    });
    trades.reserve(elements.size());
    for (std::size_t at = 0; at < elements.size(); ++at)
      if (elements[at]) trades[std::move(read[at].first)] = read[at].second;
  }
  std::map<std::string, FileAction> actions;
  if (actionTable)
    for (HTag* element : actionTable->GetChildren("element")) {
      if (!element) continue;
      FileAction action;
      action.symbol = element->GetAttribute("sym_name");
      action.target = Trim(element->GetAttribute("sym_name_to")).empty() ? action.symbol
                                                                          : element->GetAttribute("sym_name_to");
      action.day = DayOfText(element->GetAttribute("event_date"));
      const std::string type = Trim(element->GetAttribute("event_type"));
      action.type = IsSqlInteger(type) ? StrToInt(type) : -1;
      actions[Trim(element->GetAttribute("event_id"))] = action;
    }

  // The link rows: each names trades of the kind its action makes, and no
  // trade closes or is made under two links.
  std::unordered_set<std::string> named, closes, made;
  for (HTag* element : linkTable->GetChildren("element")) {
    if (!element) continue;
    const std::string event = Trim(element->GetAttribute("event_id"));
    const std::string open = Trim(element->GetAttribute("open_trans_id"));
    const std::string close = Trim(element->GetAttribute("close_trans_id"));
    const std::string origin = Trim(element->GetAttribute("orig_trans_id"));
    auto action = actions.find(event);
    if (action == actions.end()) continue;  // refused above
    const FileAction& by = action->second;
    auto wrong = [&](const char* column, const std::string& id, const char* kind) {
      return Fail(problem, "a row of its table \"ca_trans_table\" for the corporate action " + event + " names " +
                               column + " \"" + id + "\", which is not " + kind);
    };
    std::string id;
    if (KindOf(origin, id) == IdKind::kId) {
      const FileTrade& lot = trades[id];
      if (lot.position != TransPosOpen || !by.Names(lot.symbol) || lot.tradeDay > by.day)
        return wrong("orig_trans_id", id, "a lot of the action's symbol bought on or before its date");
      named.insert(id);
    }
    // A spin-off's lot of the new security has no closing trade of its own:
    // its row names it as both.
    const bool spunOff = by.type == CorpEventTypeSpinOff && KindOf(close, id) == IdKind::kId && close == open;
    if (KindOf(close, id) == IdKind::kId && !spunOff) {
      const FileTrade& closing = trades[id];
      if (!closing.actionLock || !by.Names(closing.symbol) || closing.position == TransPosOpen)
        return wrong("close_trans_id", id, "a trade of the action's symbol that the action closed");
      if (!closes.insert(id).second)
        return Fail(problem, "its table \"ca_trans_table\" names the trade \"" + id +
                                 "\" as close_trans_id of two rows");
      named.insert(id);
    }
    if (KindOf(open, id) == IdKind::kId && id != Trim(origin)) {
      const FileTrade& lot = trades[id];
      const bool cash = lot.symbol == kCashSymbol && lot.actionLock;
      const bool madeLot = lot.position == TransPosOpen && lot.journaledIn && lot.journalDay == by.day &&
                           by.Names(lot.symbol);
      if (!cash && !madeLot)
        return wrong("open_trans_id", id, "a lot or cash the action made on its date");
      if (!cash && !made.insert(id).second)
        return Fail(problem, "its table \"ca_trans_table\" names the trade \"" + id +
                                 "\" as open_trans_id of two rows");
      named.insert(id);
    }
  }

  // Every trade the file marks as an action's is named by a link row; the
  // first such trade in the order of the ids' texts is the one named.
  std::unordered_set<std::string> pairedCloses;
  if (HTag* pairs = tableOf("grp_table"))
    for (HTag* element : pairs->GetChildren("element"))
      if (element && Trim(element->GetAttribute("grp_type")) == std::to_string(GroupTypeQMManagedCA))
        pairedCloses.insert(Trim(element->GetAttribute("trans_id_close")));
  // A file whose writer marks the trades an action made (the action's id in
  // trans_made_by) tells them so; a lot journaled in on an action's date
  // without the mark is the user's own. A file written before trades
  // carried the mark tells them only by that date.
  const bool marksMade =
      std::any_of(trades.begin(), trades.end(), [](const auto& trade) { return !trade.second.madeBy.empty(); });
  const std::string* first = nullptr;
  std::string firstMark;
  for (const auto& [id, trade] : trades) {
    if (first && *first < id) continue;
    std::string mark;
    if (trade.actionLock && !named.count(id)) mark = "held by a corporate action's lock";
    if (mark.empty() && pairedCloses.count(id) && !closes.count(id))
      mark = "the closing side of a corporate action's pair";
    if (mark.empty() && !trade.madeBy.empty() && actions.count(trade.madeBy) && !named.count(id))
      mark = "marked as made by the corporate action " + trade.madeBy;
    if (mark.empty() && !marksMade && trade.position == TransPosOpen && trade.journaledIn && !made.count(id))
      for (const auto& [event, action] : actions)
        if (action.Names(trade.symbol) && trade.journalDay == action.day) {
          mark = "journaled in on the date of the corporate action " + event;
          break;
        }
    if (mark.empty()) continue;
    first = &id;
    firstMark = std::move(mark);
  }
  if (first)
    return Fail(problem, "the row of its table \"trans_table\" with trans_id \"" + *first + "\" is " + firstMark +
                             ", but no row of its table \"ca_trans_table\" names it");
  return true;
}

}  // namespace

bool CheckArchiveTree(HTag* tree, std::string& problem, bool* readFailed) {
  problem.clear();
  if (readFailed) *readFailed = false;
  if (!tree) return Fail(problem, "the file holds no data");
  std::map<std::string, HTag*> tables;
  std::set<std::string> known(std::begin(kTradeTables), std::end(kTradeTables));
  known.insert(std::begin(kEventTables), std::end(kEventTables));
  for (HTag* table : tree->GetChildren("table")) {
    if (!table) continue;
    const std::string& name = table->GetAttribute("name");
    if (!known.count(name)) return Fail(problem, "it holds the table \"" + name + "\", which this version does not know");
    if (!tables.emplace(name, table).second) return Fail(problem, "it holds the table \"" + name + "\" twice");
  }

  // The columns of the database's tables (their names come from the list
  // above, never from the file).
  std::map<std::string, std::set<std::string>> columns;
  for (const std::string& name : known) {
    if (!tables.count(name)) continue;
    DBQueryResult none;
    if (!Database::Instance()->Select("select * from " + name + " limit 0", none, false, false, false)) {
      if (readFailed) *readFailed = true;
      return Fail(problem, "the database's table \"" + name + "\" could not be read");
    }
    columns[name].insert(none.getFields().begin(), none.getFields().end());
  }
  for (const auto& [name, table] : tables) {
    const std::set<std::string>& of = columns[name];
    const HTag::ChildList& elements = table->GetChildren("element");
    // The rows of a table mostly share their columns: a row whose columns
    // are those of a row the same thread found known is known.
    std::vector<std::vector<std::string>> knownRows(WorkersFor(elements.size()));
    const std::size_t first = FirstNotHolding(elements, [&](std::size_t worker, const HTag& element) {
      std::vector<std::string>& knownRow = knownRows[worker];
      const HTag::AttributeMap& attributes = element.GetAttributes();
      if (attributes.size() == knownRow.size() &&
          std::equal(attributes.begin(), attributes.end(), knownRow.begin(),
                     [](const auto& attribute, const std::string& column) { return attribute.first == column; }))
        return true;
      for (const auto& [attribute, value] : attributes)
        if (!of.count(attribute)) return false;
      knownRow.clear();
      for (const auto& [attribute, value] : attributes) knownRow.push_back(attribute);
      return true;
    });
    if (first < elements.size())
      for (const auto& [attribute, value] : elements[first]->GetAttributes())
        if (!of.count(attribute))
          return Fail(problem, "its table \"" + name + "\" holds the column \"" + attribute +
                                   "\", which this version does not know");
  }

  // The event tables all together, or none.
  size_t eventTables = 0;
  for (const char* name : kEventTables) eventTables += tables.count(name);
  if (eventTables != 0 && eventTables != std::size(kEventTables))
    for (const char* name : kEventTables)
      if (!tables.count(name)) return Fail(problem, "its table \"" + std::string(name) + "\" is missing");

  auto idsOf = [&](const char* table, const char* column, Ids& ids, std::string& bad) {
    auto found = tables.find(table);
    if (found == tables.end()) return true;
    ids.reserve(found->second->GetChildren("element").size());
    for (HTag* element : found->second->GetChildren("element")) {
      if (!element) continue;
      std::string id;
      if (KindOf(element->GetAttribute(column), id) != IdKind::kId || !ids.insert(id).second) {
        bad = "its table \"" + std::string(table) + "\" holds a row whose " + column + " \"" +
              element->GetAttribute(column) + "\" is missing, not a number or repeated";
        return false;
      }
    }
    return true;
  };
  Ids accounts, trades, actions, marks;
  std::string bad;
  if (!idsOf("accts_table", "acct_id", accounts, bad) || !idsOf("trans_table", "trans_id", trades, bad) ||
      !idsOf("corp_event_table", "event_id", actions, bad) || !idsOf("m2m_event_table", "event_id", marks, bad))
    return Fail(problem, bad);
  if (auto found = tables.find("trans_table"); found != tables.end()) {
    // The securities the trades are of: those of the file's symbol table,
    // and those of the database that the file's trades name beside them.
    std::unordered_set<std::string> securities;
    if (auto symbols = tables.find("sym_table"); symbols != tables.end())
      for (HTag* element : symbols->second->GetChildren("element"))
        if (element) securities.insert(element->GetAttribute("sym_name"));
    std::set<std::string> elsewhere;
    for (HTag* element : found->second->GetChildren("element"))
      if (element && !securities.count(element->GetAttribute("sym_name")))
        elsewhere.insert(element->GetAttribute("sym_name"));
    // Each looked up as the restore's import of the symbols looks it up (a
    // file of this program names none: it holds the symbols of its trades).
    for (const std::string& name : elsewhere) {
      DBQueryResult stored;
      if (!Database::Instance()->Select("select count(*) from sym_table where sym_name = " + SqlStoredText(name),
                                        stored, false, false, false) ||
          stored.size() != 1 || stored[0].empty())
        return Fail(problem, "the database's securities could not be read");
      if (StrToInt64(stored[0][0]) > 0) securities.insert(name);
    }
    // No archive holds a trade of a year to come: its trades lie on or
    // before a cut-off that was no later than the day it was written.
    const int lastYear = LastCalendarYear();
    // Each trade names an account the file holds and a security the file or
    // the database holds, and has a trade date of a year gone by or this
    // one; its quantity and price are numbers the store holds: a value
    // below 0, or a trade's quantity the store would read as 0, is no trade
    // of this program. The first trade that fails, in the file's order, is
    // named.
    auto holds = [&](const HTag& element, std::string* why) {
      auto fails = [why](const std::string& text) {
        if (why) *why = text;
        return false;
      };
      std::string id;
      const std::string tradeId = Trim(element.GetAttribute("trans_id"));
      if (KindOf(element.GetAttribute("acct_id"), id) != IdKind::kId || !accounts.count(id))
        return fails("its trade " + tradeId + " names an account it does not hold");
      if (!securities.count(element.GetAttribute("sym_name")))
        return fails("its trade " + tradeId + " is of the security \"" +
                     ReadStoredText(element.GetAttribute("sym_name")) +
                     "\", which neither the file nor this database holds");
      const PackedTime traded = transsql::DateValue(element.GetAttribute("trans_dttrade"));
      if (traded == 0) return fails("its trade " + tradeId + " has no trade date");
      if (HDateTime(traded).GetYear() > lastYear)
        return fails("its trade " + tradeId + " is dated " + DateText(traded) + ", a year still to come");
      const std::string position = Trim(element.GetAttribute("trans_pos"));
      const bool trade = position == std::to_string(TransPosOpen) || position == std::to_string(TransPosClose);
      for (const char* column : {"trans_qty", "trans_unitprice"}) {
        std::string fault;
        if (!StoredNumber(element.GetAttribute(column), trade && column == std::string("trans_qty"), fault))
          return fails("the row of its table \"trans_table\" with trans_id \"" + tradeId + "\" holds the " + column +
                       " \"" + Trim(element.GetAttribute(column)) + "\", " + fault);
      }
      return true;
    };
    const HTag::ChildList& elements = found->second->GetChildren("element");
    const std::size_t first =
        FirstNotHolding(elements, [&](std::size_t, const HTag& element) { return holds(element, nullptr); });
    if (first < elements.size()) {
      holds(*elements[first], &problem);
      return false;
    }
  }

  // Each link names what the file holds: (table, column, the ids it must be
  // among, whether it must name one).
  struct Reference {
    const char* table;
    const char* column;
    const Ids* among;
    bool required;
  };
  const Reference references[] = {
      {"grp_table", "trans_id_open", &trades, true},       {"grp_table", "trans_id_close", &trades, false},
      {"ca_trans_table", "event_id", &actions, true},      {"ca_trans_table", "close_trans_id", &trades, true},
      {"ca_trans_table", "open_trans_id", &trades, false}, {"ca_trans_table", "orig_trans_id", &trades, false},
      {"event_table", "trans_id", &trades, true},          {"event_table", "gen_trans_id", &trades, false},
      {"m2m_event_table", "acct_id", &accounts, true},     {"m2m_trans_table", "event_id", &marks, true},
      {"m2m_trans_table", "open_trans_id", &trades, true}, {"m2m_trans_table", "close_trans_id", &trades, true},
  };
  for (const Reference& reference : references) {
    auto found = tables.find(reference.table);
    if (found == tables.end()) continue;
    for (HTag* element : found->second->GetChildren("element")) {
      if (!element) continue;
      std::string id;
      const IdKind kind = KindOf(element->GetAttribute(reference.column), id);
      if (kind == IdKind::kNone && !reference.required) continue;
      if (kind != IdKind::kId || !reference.among->count(id))
        return Fail(problem, "a row of its table \"" + std::string(reference.table) + "\" names " + reference.column +
                                 " \"" + Trim(element->GetAttribute(reference.column)) + "\", which the file does not hold");
    }
  }

  // Every corporate action one that can be applied.
  if (auto found = tables.find("corp_event_table"); found != tables.end())
    for (HTag* element : found->second->GetChildren("element")) {
      if (!element) continue;
      const std::string id = Trim(element->GetAttribute("event_id"));
      const std::string typeText = Trim(element->GetAttribute("event_type"));
      const int type = IsSqlInteger(typeText) ? StrToInt(typeText) : -1;
      if (type < CorpEventTypeSplit || type > CorpEventTypeLiquidation)
        return Fail(problem, "its corporate action " + id + " is of no known kind");
      const PackedTime date = transsql::DateValue(element->GetAttribute("event_date"));
      if (date == 0 || !CorpActionWork::IsCalendarDate(HDateTime(date)))
        return Fail(problem, "its corporate action " + id + " has no date of the calendar");
      if (type == CorpEventTypeSplit || type == CorpEventTypeRevSplit || type == CorpEventTypeMerge)
        if (!(StrToDouble(Trim(element->GetAttribute("event_multiple"))) > 0.0) ||
            !(StrToDouble(Trim(element->GetAttribute("event_divisor"))) > 0.0))
          return Fail(problem, "its corporate action " + id + " has no ratio");
    }
  return CheckActionTrades(tables, problem);
}
