#include "model/tax/ArchiveRestoreEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventTable.h"
#include "model/events/HM2MEventDAO.h"
#include "model/tax/ArchiveEvents.h"
#include "model/tax/HGroupDAO.h"
#include "model/transactions/TransStoreSql.h"
#include "ledgerbase/HomeIdentity.h"

namespace {

const ImportIds* MapOf(const ImportIdMap& maps, const char* table) {
  auto found = maps.find(table);
  return found == maps.end() ? nullptr : &found->second;
}

// An id text as a number above 0; 0 for none (empty, NULL, 0).
std::int64_t IdOf(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return 0;
  const std::int64_t id = StrToInt64(trimmed);
  return id > 0 ? id : 0;
}

bool Mapped(const ImportIds* map, const std::string& text, std::int64_t& newId) {
  const std::int64_t id = IdOf(text);
  if (!map || id == 0) return false;
  auto found = map->find(id);
  if (found == map->end()) return false;
  newId = found->second;
  return true;
}

// Takes the elements the test refuses out of the table (and deletes them).
void KeepOnly(HTag* table, const std::function<bool(const HTag&)>& keep) {
  const HTag::ChildList children = table->GetChildren("element");
  for (HTag* element : children)
    if (element && !keep(*element) && table->DetachChild(element)) delete element;
}

bool SameText(const std::string& a, const std::string& b) { return Trim(a) == Trim(b); }

bool SameNumber(const std::string& a, const std::string& b) {
  return std::fabs(StrToDouble(Trim(a)) - StrToDouble(Trim(b))) < 1e-9;
}

// The calendar day of a date as the store reads it.
PackedTime DayOf(const std::string& text) {
  const HDateTime date(transsql::DateValue(text));
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

bool Near(double a, double b) { return std::fabs(a - b) < 5e-7; }

// The symbol of the cash an action pays.
const char* const kCashSymbol = "$CASH$";

double Round6(double value) { return std::round(value * 1e6) / 1e6; }

}  // namespace

bool ArchiveEventRestore::KeepsEvents(HTag* tree) {
  if (!tree) return false;
  for (HTag* table : tree->GetChildren("table"))
    if (table && table->GetAttribute("name") == "ca_trans_table") return true;
  return false;
}

bool ArchiveEventRestore::RestoreTable(HTag* table, ImportIdMap& maps) {
  if (!table) return true;
  const std::string& name = table->GetAttribute("name");
  const ImportIds* trades = MapOf(maps, "trans_table");
  if (name == "grp_table") return HGroupDAO().ImportGroups(table, maps);
  if (name == "corp_event_table") return RestoreCorporateActions(table, maps);
  if (name == "ca_trans_table") {
    const ImportIds* events = MapOf(maps, "corp_event_table");
    // A link row comes back only with its event and every trade it names.
    KeepOnly(table, [&](const HTag& row) {
      std::int64_t id = 0;
      if (!Mapped(events, row.GetAttribute("event_id"), id) || !Mapped(trades, row.GetAttribute("close_trans_id"), id))
        return false;
      for (const char* column : {"open_trans_id", "orig_trans_id"})
        if (IdOf(row.GetAttribute(column)) != 0 && !Mapped(trades, row.GetAttribute(column), id)) return false;
      return true;
    });
    for (HTag* row : table->GetChildren("element"))
      for (const char* column : {"open_trans_id", "close_trans_id", "orig_trans_id"})
        if (IdOf(row->GetAttribute(column)) != 0) m_Linked.insert(Trim(row->GetAttribute(column)));
    if (table->GetChildren("element").empty()) return true;
    m_ChangedActions = true;
    return CorpEventTable::Instance()->LoadCaTransTag(table, maps, !m_MarksStored);
  }
  if (name == "event_table") {
    KeepOnly(table, [&](const HTag& row) {
      std::int64_t id = 0;
      const std::string& generated = row.GetAttribute("gen_trans_id");
      return Mapped(trades, row.GetAttribute("trans_id"), id) && (IdOf(generated) == 0 || Mapped(trades, generated, id));
    });
    for (HTag* row : table->GetChildren("element"))
      for (const char* column : {"trans_id", "gen_trans_id"})
        if (IdOf(row->GetAttribute(column)) != 0) m_Linked.insert(Trim(row->GetAttribute(column)));
    return EventTable().ImportTag(table, maps);
  }
  if (name == "m2m_event_table") return RestoreMarkToMarketEvents(table, maps);
  if (name == "m2m_trans_table") {
    const ImportIds* events = MapOf(maps, "m2m_event_table");
    KeepOnly(table, [&](const HTag& row) {
      std::int64_t id = 0;
      return Mapped(events, row.GetAttribute("event_id"), id) && Mapped(trades, row.GetAttribute("open_trans_id"), id) &&
             Mapped(trades, row.GetAttribute("close_trans_id"), id);
    });
    for (HTag* row : table->GetChildren("element"))
      for (const char* column : {"open_trans_id", "close_trans_id"}) m_Linked.insert(Trim(row->GetAttribute(column)));
    return HM2MEventDAO().ImportTransTag(table, maps);
  }
  return true;
}

namespace {

// The fields of an action that decide what it does to the lots: its kind,
// ratio, prices, bases, fraction handling, date, symbols and its place
// among the actions of its day. An archived action is the stored one only
// when each of them is the same: an action deleted and entered again alike
// is the same action. Its id, number shown to the user, description, tax
// family, record date, the range fields the entry form fills from the day
// it was entered, and the dates it was changed and applied do not decide
// it.
const char* const kActionFields[] = {"event_type",  "event_multiple",  "event_divisor", "event_price",
                                     "event_date",  "sym_name",        "sym_name_to",   "event_rem_price",
                                     "old_basis",   "new_basis",       "frac_mgmt_type", "ca_seq_num"};

HTag* TableOf(HTag* tree, const char* name) {
  for (HTag* table : tree->GetChildren("table"))
    if (table && table->GetAttribute("name") == name) return table;
  return nullptr;
}

}  // namespace

bool ArchiveEventRestore::MarksKnownBeforeTrades(HTag* tree) const {
  if (!tree || !m_NeverHeld.empty()) return false;
  // The place of each of the three tables among the file's tables.
  int at = 0, trades = -1, actions = -1, links = -1;
  for (HTag* table : tree->GetChildren("table")) {
    if (!table) continue;
    const std::string& name = table->GetAttribute("name");
    int* place = name == "trans_table" ? &trades : name == "corp_event_table" ? &actions
                                                 : name == "ca_trans_table" ? &links : nullptr;
    if (place && *place >= 0) return false;
    if (place) *place = at;
    ++at;
  }
  return trades >= 0 && trades < actions && actions < links;
}

void ArchiveEventRestore::MarksOfLinks(HTag* tree, const std::set<std::int64_t>& stored,
                                       std::map<std::int64_t, std::int64_t>& marks) {
  marks.clear();
  m_MarksStored = true;
  HTag* table = tree ? TableOf(tree, "ca_trans_table") : nullptr;
  if (!table) return;
  auto isStored = [&](const std::string& text) {
    const std::int64_t id = IdOf(text);
    return id != 0 && stored.count(id) != 0;
  };
  // The rows RestoreTable keeps (their action and every trade they name
  // restored), each marking its closing trade and the lot it made, but
  // the origin; a trade two actions mark keeps the mark of the action whose
  // id comes last as text, as the link rows' marks leave it.
  for (HTag* row : table->GetChildren("element")) {
    if (!row) continue;
    const auto action = m_Actions.find(IdOf(row->GetAttribute("event_id")));
    if (action == m_Actions.end() || !isStored(row->GetAttribute("close_trans_id"))) continue;
    bool kept = true;
    for (const char* column : {"open_trans_id", "orig_trans_id"})
      if (IdOf(row->GetAttribute(column)) != 0 && !isStored(row->GetAttribute(column))) kept = false;
    if (!kept) continue;
    const std::int64_t origin = IdOf(row->GetAttribute("orig_trans_id"));
    for (const char* column : {"close_trans_id", "open_trans_id"}) {
      const std::int64_t trade = IdOf(row->GetAttribute(column));
      if (trade == 0 || trade == origin) continue;
      const auto [mark, added] = marks.emplace(trade, action->second);
      if (!added && std::to_string(action->second) > std::to_string(mark->second)) mark->second = action->second;
    }
  }
}

bool ArchiveEventRestore::PlanActions(HTag* tree) {
  m_MarksStored = false;
  m_Actions.clear();
  m_Replaced.clear();
  m_NeverHeld.clear();
  m_Stored.clear();
  m_EventsLeftOut.clear();
  m_EventTradesOut = 0;
  m_Remakes.clear();
  m_EventsRemade.clear();
  m_RemadeHeld = 0;
  m_OptionsTakenBack = 0;
  if (!tree) return true;
  HTag* actions = TableOf(tree, "corp_event_table");
  HTag* links = TableOf(tree, "ca_trans_table");
  HTag* trades = TableOf(tree, "trans_table");
  if (!actions) return true;

  // The stored actions, by id, with their fields.
  std::string columns = "event_id, ca_applied";
  for (const char* field : kActionFields) columns += std::string(", ") + field;
  struct Stored {
    std::vector<std::string> fields;
    bool applied = false;
    bool taken = false;
  };
  std::map<std::int64_t, Stored> stored;
  if (!Database::Instance()->SelectEach(
          "select " + columns + " from corp_event_table where event_type IS NOT NULL",
          [&](const HRow& row) {
            if (row.size() < 2 + std::size(kActionFields)) return;
            Stored& action = stored[IdOf(row[0])];
            action.applied = StrToInt(row[1]) != 0;
            for (size_t i = 0; i < std::size(kActionFields); ++i) action.fields.push_back(Trim(row[i + 2]));
          },
          false, false, false))
    return false;
  auto same = [](const Stored& action, const HTag& archived) {
    for (size_t i = 0; i < std::size(kActionFields); ++i)
      if (action.fields[i] != Trim(archived.GetAttribute(kActionFields[i]))) return false;
    return true;
  };
  // The stored action of the same id first (in the database the file was
  // written in), else one alike not taken yet. A file that names the data
  // it was written from, where this home knows its own data and has never
  // held that data (neither its own nor data it took in by a backup): an
  // action of it that none here matches was never held here, and comes back
  // as the file holds it (it is the only record of it). A file of this
  // data, or where either side does not say, is taken as before: such an
  // action was changed or deleted since.
  std::string home;
  std::set<std::string> known;
  if (!ReadHomeIdentity(*Database::Instance(), home) || !ReadDataIdentities(*Database::Instance(), known))
    return false;
  const std::string fileHome = Trim(tree->GetAttribute("home"));
  const bool elsewhere = !fileHome.empty() && !home.empty() && known.count(fileHome) == 0;
  const bool writtenHere = fileHome.empty() || fileHome == home;
  std::set<std::int64_t> unmatched;
  std::map<std::int64_t, const HTag*> archivedById;
  for (HTag* element : actions->GetChildren("element")) {
    if (!element) continue;
    const std::int64_t oldId = IdOf(element->GetAttribute("event_id"));
    archivedById[oldId] = element;
    auto own = stored.find(oldId);
    std::int64_t match = 0;
    // The stored action of the same id is the archived one only in the
    // database the file was written in.
    if (writtenHere && own != stored.end() && !own->second.taken && same(own->second, *element)) match = oldId;
    for (auto it = stored.begin(); match == 0 && it != stored.end(); ++it)
      if (!it->second.taken && same(it->second, *element)) match = it->first;
    if (match == 0 && elsewhere) {
      m_NeverHeld.push_back(element);
      m_Stored.push_back(CorporateActionName(StrToInt(element->GetAttribute("event_type")),
                                             element->GetAttribute("sym_name"), element->GetAttribute("event_date")));
      continue;
    }
    if (match == 0) {
      unmatched.insert(oldId);
      continue;
    }
    stored[match].taken = true;
    m_Actions[oldId] = match;
  }

  // The trades the unmatched actions made (and, in turn, those of every
  // action over them) are left out with their links.
  struct Link {
    std::int64_t event;
    std::string open, close, origin;
  };
  std::vector<Link> rows;
  if (links)
    for (HTag* element : links->GetChildren("element"))
      if (element)
        rows.push_back({IdOf(element->GetAttribute("event_id")), Trim(element->GetAttribute("open_trans_id")),
                        Trim(element->GetAttribute("close_trans_id")), Trim(element->GetAttribute("orig_trans_id"))});
  std::set<std::string> dropped;
  for (bool grew = true; grew;) {
    grew = false;
    for (const Link& link : rows) {
      const bool out = unmatched.count(link.event) != 0;
      if (!out) {
        if (dropped.count(link.open) || dropped.count(link.close) || dropped.count(link.origin)) {
          unmatched.insert(link.event);
          m_Actions.erase(link.event);
          grew = true;
        }
        continue;
      }
      for (const std::string* id : {&link.open, &link.close})
        if (IdOf(*id) != 0 && *id != link.origin && dropped.insert(*id).second) grew = true;
    }
  }
  // Which action's lot each left-out trade was, for the notice, and the lot
  // each left-out made lot was made of.
  std::map<std::string, std::int64_t> droppedBy;
  std::map<std::string, std::string> originOf;
  for (const Link& link : rows)
    if (unmatched.count(link.event)) {
      for (const std::string* id : {&link.open, &link.close})
        if (dropped.count(*id)) droppedBy.emplace(*id, link.event);
      if (IdOf(link.open) != 0 && IdOf(link.origin) != 0 && dropped.count(link.open))
        originOf.emplace(link.open, link.origin);
    }
  // Option and journal events over those lots go out whole, or are made
  // again after the re-apply.
  PlanEventsOnDroppedLots(tree, dropped, droppedBy, originOf, archivedById);
  // Origins that only a dropped action closed come back free of its lock.
  std::set<std::string> stillClosed;
  for (const Link& link : rows)
    if (!unmatched.count(link.event) && IdOf(link.origin) != 0) stillClosed.insert(link.origin);
  std::set<std::string> freed;
  for (const Link& link : rows)
    if (unmatched.count(link.event) && IdOf(link.origin) != 0 && !stillClosed.count(link.origin) &&
        !dropped.count(link.origin))
      freed.insert(link.origin);
  if (trades && !dropped.empty())
    KeepOnly(trades, [&](const HTag& row) { return dropped.count(Trim(row.GetAttribute("trans_id"))) == 0; });
  if (trades && !freed.empty())
    for (HTag* element : trades->GetChildren("element"))
      if (element && freed.count(Trim(element->GetAttribute("trans_id"))) &&
          StrToInt(element->GetAttribute("lock_id")) == TransLockStatusCA)
        element->SetAttribute("lock_id", "");
  for (const std::int64_t id : unmatched) {
    auto archived = archivedById.find(id);
    if (archived == archivedById.end()) continue;
    const HTag& action = *archived->second;
    m_Replaced.push_back(CorporateActionName(StrToInt(action.GetAttribute("event_type")),
                                             action.GetAttribute("sym_name"), action.GetAttribute("event_date")));
  }
  // Whether a matched stored action waits to be applied.
  m_NotApplied.clear();
  for (const auto& [oldId, newId] : m_Actions)
    if (!stored[newId].applied) m_NotApplied.push_back(newId);
  return true;
}

void ArchiveEventRestore::PlanEventsOnDroppedLots(HTag* tree, std::set<std::string>& dropped,
                                                  const std::map<std::string, std::int64_t>& droppedBy,
                                                  const std::map<std::string, std::string>& originOf,
                                                  const std::map<std::int64_t, const HTag*>& actions) {
  m_EventsLeftOut.clear();
  m_EventTradesOut = 0;
  HTag* events = TableOf(tree, "event_table");
  HTag* trades = TableOf(tree, "trans_table");
  if (!events || !trades || dropped.empty()) return;
  struct Event {
    std::int64_t id = 0;
    int type = -1;
    std::string trade, generated, date, quantity;
    bool madeByEvent = false;  // gen_made 1: the program made the generated trade for the event
    int made = -1;             // gen_made as stored (-1: not recorded)
  };
  std::map<std::int64_t, Event> byId;
  for (HTag* element : events->GetChildren("element")) {
    if (!element) continue;
    Event event;
    event.id = IdOf(element->GetAttribute("event_id"));
    event.type = StrToInt(element->GetAttribute("event_type"));
    event.trade = Trim(element->GetAttribute("trans_id"));
    event.generated = IdOf(element->GetAttribute("gen_trans_id")) != 0 ? Trim(element->GetAttribute("gen_trans_id"))
                                                                        : std::string();
    event.date = element->GetAttribute("event_date");
    event.madeByEvent = StrToInt(element->GetAttribute("gen_made")) == 1;
    const std::string made = Trim(element->GetAttribute("gen_made"));
    event.made = made.empty() || !IsSqlInteger(made) ? -1 : StrToInt(made);
    event.quantity = Trim(element->GetAttribute("event_qty"));
    if (event.id != 0) byId[event.id] = event;
  }
  std::map<std::string, const HTag*> tradeById;
  for (HTag* element : trades->GetChildren("element"))
    if (element) tradeById[Trim(element->GetAttribute("trans_id"))] = element;
  const auto isCover = [](int type) { return type == EventTypeCoveredCall || type == EventTypeCoveredPut; };
  // An event and the events it goes with: a cover event and the exercise or
  // assignment written right after it are one.
  const auto unitOf = [&](std::int64_t id) {
    std::vector<const Event*> unit;
    auto at = byId.find(id);
    if (at == byId.end()) return unit;
    std::int64_t first = id;
    if (!isCover(at->second.type)) {
      auto cover = byId.find(id - 1);
      if (cover != byId.end() && isCover(cover->second.type)) first = id - 1;
    }
    unit.push_back(&byId[first]);
    if (isCover(byId[first].type)) {
      auto next = byId.find(first + 1);
      if (next != byId.end() && (next->second.type == EventTypeExercise || next->second.type == EventTypeAssign))
        unit.push_back(&next->second);
    }
    return unit;
  };
  // The trades a unit takes out with it: every trade it names, but a lot the
  // user entered or chose that only opens (the option sold or bought to
  // open that a cover event names, an underlying lot the user designated),
  // which stays as a plain trade. A closing trade never comes back without
  // its event and pair.
  const auto staysPlain = [&](const Event& event, const std::string& id) {
    auto trade = tradeById.find(id);
    if (trade == tradeById.end()) return false;
    const bool opens = StrToInt(trade->second->GetAttribute("trans_pos")) == TransPosOpen;
    if (!opens) return false;
    if (isCover(event.type)) return id == event.trade || !event.madeByEvent;
    if (event.type == EventTypeExercise || event.type == EventTypeAssign)
      return id == event.generated && !event.madeByEvent;
    // A Journal Out's or Cash Returned's source lot.
    return (event.type == EventTypeJournalOut || event.type == EventTypeCashReturned) && id == event.trade;
  };
  std::set<std::int64_t> out;
  std::vector<std::int64_t> order;
  std::map<std::int64_t, std::string> lotOf;  // first event of a unit -> the dropped lot it sat on
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [id, event] : byId) {
      if (out.count(id)) continue;
      std::string lot;
      for (const std::string* trade : {&event.trade, &event.generated})
        if (!trade->empty() && dropped.count(*trade) && lot.empty()) lot = *trade;
      if (lot.empty()) continue;
      const std::vector<const Event*> unit = unitOf(id);
      if (unit.empty()) continue;
      lotOf.emplace(unit.front()->id, lot);
      order.push_back(unit.front()->id);
      for (const Event* member : unit) {
        out.insert(member->id);
        for (const std::string* trade : {&member->trade, &member->generated})
          if (!trade->empty() && !staysPlain(*member, *trade) && dropped.insert(*trade).second &&
              tradeById.count(*trade))
            ++m_EventTradesOut;
      }
      grew = true;
    }
  }
  // Named unit by unit: the events, the lot they sat on and why, then the
  // trades that stay in the archive file with them.
  const auto tradeText = [&](const std::string& id) {
    auto trade = tradeById.find(id);
    if (trade == tradeById.end()) return std::string("the trade ") + id;
    const HTag& t = *trade->second;
    return FormatNumber(StrToDouble(Trim(t.GetAttribute("trans_qty"))), false, 6, true) + " " +
           ReadStoredText(t.GetAttribute("sym_name")) + " " +
           (StrToInt(t.GetAttribute("trans_pos")) == TransPosClose ? "closed " : "opened ") +
           DateToText(transsql::DateValue(t.GetAttribute("trans_dttrade")));
  };
  // The lots the units sat on: a unit one of whose trades another unit sat
  // on is left out whole with it.
  std::set<std::string> unitLots;
  for (const auto& [first, lot] : lotOf) unitLots.insert(lot);
  const auto attribute = [&](const std::string& id, const char* name) {
    auto trade = tradeById.find(id);
    return trade == tradeById.end() ? std::string() : Trim(trade->second->GetAttribute(name));
  };
  // The archive trade a trade of the file stands for: the one it was
  // restored from, when it was, else itself.
  const auto markOf = [&](const std::string& id) {
    const std::string from = attribute(id, "trans_restored_from");
    return IdOf(from) != 0 ? std::to_string(IdOf(from)) : id;
  };
  // What a unit over a lot the action made needs to be made again after the
  // re-apply: a Journal Out or Cash Returned of the lot, or a cover event
  // that covers the lot with the exercise or assignment that delivered its
  // shares. Other shapes stay out whole.
  const auto planRemake = [&](const std::vector<const Event*>& unit, const std::string& lot, PlannedRemake& remake) {
    for (const Event* member : unit)
      for (const std::string* trade : {&member->trade, &member->generated})
        if (!trade->empty() && *trade != lot && !staysPlain(*member, *trade) && unitLots.count(*trade)) return false;
    // The restored lot the archived one was made of, through the other left-
    // out lots of a chain.
    auto from = originOf.find(lot);
    for (int step = 0; from != originOf.end() && dropped.count(from->second) && step < 64; ++step)
      from = originOf.find(from->second);
    if (from == originOf.end() || dropped.count(from->second) || !tradeById.count(from->second)) return false;
    remake.origin = from->second;
    remake.symbol = attribute(lot, "sym_name");
    remake.account = attribute(lot, "acct_id");
    remake.lotText = tradeText(lot);
    const auto closes = [&](const std::string& id) {
      return tradeById.count(id) && StrToInt(attribute(id, "trans_pos")) == TransPosClose;
    };
    const auto takeClosing = [&](const std::string& id) {
      remake.closingMark = markOf(id);
      remake.closingMarkHome = IdOf(attribute(id, "trans_restored_from")) != 0
                                   ? attribute(id, "trans_restored_home")
                                   : std::string();
      remake.closingDate = attribute(id, "trans_dttrade");
      remake.date = transsql::DateValue(remake.closingDate);
      remake.tradeLines.push_back("  " + tradeText(id));
      return remake.date != 0;
    };
    const Event& head = *unit.front();
    if (unit.size() == 1 && (head.type == EventTypeJournalOut || head.type == EventTypeCashReturned) &&
        head.trade == lot && closes(head.generated)) {
      remake.type = head.type;
      remake.quantity = StrToDouble(attribute(head.generated, "trans_qty"));
      return takeClosing(head.generated) && remake.quantity > 0.0;
    }
    if (unit.size() != 2 || !isCover(head.type) || head.generated != lot || head.madeByEvent) return false;
    const Event& exercise = *unit.back();
    if ((exercise.type != EventTypeExercise && exercise.type != EventTypeAssign) || !tradeById.count(head.trade) ||
        dropped.count(head.trade) || !closes(exercise.trade) || !closes(exercise.generated) ||
        attribute(exercise.generated, "sym_name") != remake.symbol)
      return false;
    remake.cover = true;
    remake.type = exercise.type;
    remake.option = head.trade;
    remake.optionLine = "  " + tradeText(head.trade);
    remake.contracts = StrToDouble(attribute(exercise.trade, "trans_qty"));
    remake.price = StrToDouble(attribute(exercise.trade, "trans_unitprice"));
    remake.coverMade = head.made;
    remake.stockMade = exercise.made;
    remake.stock = exercise.generated;
    // The shares covered, at most the stock trade's.
    const double stockShares = StrToDouble(attribute(exercise.generated, "trans_qty"));
    const double covered = IsSqlNumber(head.quantity) ? StrToDouble(head.quantity) : 0.0;
    remake.quantity = covered > 0.0 && covered <= stockShares + 5e-7 ? covered : stockShares;
    if (!takeClosing(exercise.trade) || remake.contracts < 1.0 || remake.quantity <= 0.0) return false;
    remake.tradeLines.push_back("  " + tradeText(exercise.generated));
    return true;
  };
  std::set<std::int64_t> named;
  for (const std::int64_t first : order) {
    if (!named.insert(first).second) continue;
    const std::vector<const Event*> unit = unitOf(first);
    std::string names;
    for (const Event* member : unit) {
      auto trade = tradeById.find(member->trade);
      const std::string symbol = trade == tradeById.end() ? std::string() : trade->second->GetAttribute("sym_name");
      names += (names.empty() ? "The " : " with the ") + OptionEventName(member->type, symbol, member->date);
    }
    const std::string& lot = lotOf[first];
    auto by = droppedBy.find(lot);
    auto archived = by == droppedBy.end() ? actions.end() : actions.find(by->second);
    if (archived != actions.end()) {
      const std::string actionName =
          CorporateActionName(StrToInt(archived->second->GetAttribute("event_type")),
                              archived->second->GetAttribute("sym_name"), archived->second->GetAttribute("event_date"));
      PlannedRemake remake;
      if (planRemake(unit, lot, remake)) {
        remake.names = names;
        remake.actionName = actionName;
        // The trade the user chose for it comes back only with the event.
        if (remake.cover) {
          remake.aside = std::make_shared<HTag>("table");
          remake.aside->SetAttribute("name", "trans_table");
          auto stock = tradeById.find(remake.stock);
          HTag* element = const_cast<HTag*>(stock->second);
          if (trades->DetachChild(element)) remake.aside->AddChild(element);
        }
        m_Remakes.push_back(std::move(remake));
        continue;
      }
      m_EventsLeftOut.push_back(names + " sat on " + tradeText(lot) + ", a lot the " + actionName +
                                " made; that action was changed or deleted since, and the lot it makes now is "
                                "another. The event was left out whole:");
    } else {
      // A lot an event made, which went out with that event (named above).
      m_EventsLeftOut.push_back(names + " sat on " + tradeText(lot) +
                                ", which was left out with the event that made it. The event was left out whole:");
    }
    // The option a cover event names goes out with the event left out: its
    // assignment or exercise closed it, and without them it would come back
    // as an option still open after its expiry.
    for (const Event* member : unit)
      for (const std::string* trade : {&member->trade, &member->generated}) {
        if (trade->empty() || !tradeById.count(*trade) || *trade == lot) continue;
        const bool option = isCover(member->type) && *trade == member->trade;
        if (staysPlain(*member, *trade) && !option) continue;
        if (option && dropped.insert(*trade).second) ++m_EventTradesOut;
        m_EventsLeftOut.push_back("  " + tradeText(*trade));
      }
  }
}

bool ArchiveEventRestore::RestoreCorporateActions(HTag* table, ImportIdMap& maps) {
  (void)table;
  // Each archived action is the stored one PlanActions found, or none: an
  // archived action is never stored anew.
  // An action of another database that this one never held is stored as
  // the file holds it, under a new id (applied again once its link rows
  // are back).
  if (!m_NeverHeld.empty()) {
    HTag actions("table");
    actions.SetAttribute("name", "corp_event_table");
    for (const HTag* archived : m_NeverHeld) {
      auto* element = new HTag("element");
      for (const auto& [name, value] : archived->GetAttributes()) element->SetAttribute(name, value);
      // Its tax family is of the other database: the symbol's family here.
      element->SetAttribute("tax_family_id", "");
      actions.AddChild(element);
    }
    if (!CorpEventTable::Instance()->LoadEventsTag(&actions, maps)) return false;
    m_ChangedActions = true;
  }
  ImportIds& events = maps["corp_event_table"];
  for (const auto& [oldId, newId] : m_Actions) events[oldId] = newId;
  // The database's event that waits to be applied has the archived lots
  // already adjusted: it is applied, and the re-apply of the restored
  // symbols adjusts its other lots.
  for (const std::int64_t id : m_NotApplied) {
    m_ChangedActions = true;
    if (!Database::Instance()->Execute("update corp_event_table set ca_applied = 1 where event_id = " +
                                       std::to_string(id)))
      return false;
  }
  return true;
}

bool ArchiveEventRestore::RestoreMarkToMarketEvents(HTag* table, ImportIdMap& maps) {
  Database* db = Database::Instance();
  const ImportIds* accounts = MapOf(maps, "accts_table");
  ImportIds matched;
  const HTag::ChildList children = table->GetChildren("element");
  for (HTag* element : children) {
    if (!element) continue;
    std::int64_t account = 0;
    if (!Mapped(accounts, element->GetAttribute("acct_id"), account)) {
      if (table->DetachChild(element)) delete element;
      continue;
    }
    DBQueryResult rows;
    if (!db->Select("select event_id, event_date from m2m_event_table where acct_id = " + std::to_string(account), rows,
                    false, false, false))
      return false;
    for (const HRow& row : rows) {
      if (row.size() < 2 || transsql::DateValue(row[1]) != transsql::DateValue(element->GetAttribute("event_date"))) continue;
      matched[IdOf(element->GetAttribute("event_id"))] = IdOf(row[0]);
      if (table->DetachChild(element)) delete element;
      break;
    }
  }
  if (!table->GetChildren("element").empty() && !HM2MEventDAO().ImportEventTag(table, maps)) return false;
  ImportIds& events = maps["m2m_event_table"];
  for (const auto& [oldId, newId] : matched) events[oldId] = newId;
  return true;
}

// ---------------------------------------------------------------------------
// Archives written before archives kept events

namespace {

// The option event an option's closing action stands for; -1 for none.
int OptionEventOf(int action) {
  switch (action) {
    case TransActionExerciseCall:
    case TransActionExercisePut:
    case TransActionAutoExerciseCall:
    case TransActionAutoExercisePut:
      return EventTypeExercise;
    case TransActionAssignCall:
    case TransActionAssignPut:
    case TransActionAutoAssignCall:
    case TransActionAutoAssignPut:
      return EventTypeAssign;
    case TransActionExpireBuyCall:
    case TransActionExpireSaleCallOpen:
    case TransActionExpireBuyPut:
    case TransActionExpireSalePutOpen:
      return EventTypeExpire;
    default:
      return -1;
  }
}

}  // namespace

bool ArchiveEventRestore::PlanOldArchive(HTag* trades, HTag* accounts, HTag* symbols) {
  m_Planned.clear();
  m_PlannedEvents.clear();
  m_LeftOut.clear();
  if (!trades) return true;
  struct Action {
    std::int64_t id = 0;
    int type = -1;
    std::string symbol, target, date;
    PackedTime day = 0;
    double ratio = 1.0;
    int fractions = 0;
  };
  std::vector<Action> actions;
  if (!Database::Instance()->SelectEach(
          "select event_id, event_type, sym_name, sym_name_to, event_date, event_multiple, event_divisor, "
          "frac_mgmt_type from corp_event_table where event_type IS NOT NULL and ca_applied = 1 "
          "order by event_date, ca_seq_num, event_id",
          [&](const HRow& row) {
            if (row.size() < 8) return;
            Action action;
            action.id = IdOf(row[0]);
            action.type = StrToInt(row[1]);
            action.symbol = row[2];
            action.target = Trim(row[3]).empty() ? row[2] : row[3];
            action.date = row[4];
            action.day = DayOf(row[4]);
            const double divisor = StrToDouble(row[6]);
            action.ratio = divisor > 0 ? StrToDouble(row[5]) / divisor : 1.0;
            action.fractions = StrToInt(row[7]);
            actions.push_back(action);
          },
          false, false, false))
    return false;

  struct Trade {
    HTag* element = nullptr;
    std::string id, account, symbol, tradedText;
    int position = 0, action = -1;
    double quantity = 0.0, price = 0.0;
    PackedTime traded = 0, tradeDay = 0, journalDay = 0;
    bool caLocked = false, journaledIn = false;
    // What a link planned takes it as: the lot an action closed, the
    // closing trade, the lot it made (a lot made by one action is the lot
    // the next one of a chain closes).
    bool origin = false, closing = false, made = false;
    bool Used() const { return origin || closing || made; }
  };
  std::vector<Trade> all;
  for (HTag* element : trades->GetChildren("element")) {
    if (!element) continue;
    Trade trade;
    trade.element = element;
    trade.id = Trim(element->GetAttribute("trans_id"));
    trade.account = Trim(element->GetAttribute("acct_id"));
    trade.symbol = element->GetAttribute("sym_name");
    trade.tradedText = element->GetAttribute("trans_dttrade");
    trade.position = StrToInt(element->GetAttribute("trans_pos"));
    trade.action = StrToInt(element->GetAttribute("trans_action"));
    trade.quantity = StrToDouble(Trim(element->GetAttribute("trans_qty")));
    trade.price = StrToDouble(Trim(element->GetAttribute("trans_unitprice")));
    trade.traded = transsql::DateValue(trade.tradedText);
    trade.tradeDay = DayOf(trade.tradedText);
    trade.journalDay = Trim(element->GetAttribute("trans_dtjrnl")).empty() ? 0 : DayOf(element->GetAttribute("trans_dtjrnl"));
    trade.caLocked = StrToInt(element->GetAttribute("lock_id")) == TransLockStatusCA;
    trade.journaledIn = StrToInt(element->GetAttribute("trans_jrnl_in")) != 0;
    all.push_back(trade);
  }
  auto find = [&](const std::function<bool(const Trade&)>& test) -> Trade* {
    for (Trade& trade : all)
      if (!trade.Used() && test(trade)) return &trade;
    return nullptr;
  };
  // The lot an action closed: of the closing trade's quantity, or, where
  // part of it was sold before, of more.
  auto findOrigin = [&](const std::function<bool(const Trade&)>& test, double quantity) -> Trade* {
    Trade* larger = nullptr;
    for (Trade& trade : all) {
      if (trade.origin || trade.closing || !test(trade)) continue;
      if (Near(trade.quantity, quantity)) return &trade;
      if (!larger && trade.quantity > quantity) larger = &trade;
    }
    return larger;
  };
  // The one lot an event names: of the test, the exact quantity first, else
  // one larger; none when two such lots differ in what the event's pair
  // reports (date or price), since the trades cannot tell which it was.
  auto findOnly = [&](const std::function<bool(const Trade&)>& test, double quantity) -> Trade* {
    Trade* exact = nullptr;
    Trade* larger = nullptr;
    for (Trade& trade : all) {
      if (trade.closing || !test(trade) || trade.quantity < quantity - 5e-7) continue;
      Trade*& slot = Near(trade.quantity, quantity) ? exact : larger;
      if (slot && (slot->traded != trade.traded || !Near(slot->price, trade.price))) return nullptr;
      if (!slot) slot = &trade;
    }
    return exact ? exact : larger;
  };

  for (const Action& action : actions) {
    if (action.type != CorpEventTypeSplit && action.type != CorpEventTypeRevSplit && action.type != CorpEventTypeMerge)
      continue;
    for (Trade& close : all) {
      if (close.Used() || close.symbol != action.symbol || close.position != TransPosClose ||
          close.action != TransActionJournalOut || close.tradeDay != action.day)
        continue;
      Trade* origin = findOrigin(
          [&](const Trade& t) {
            return t.symbol == action.symbol && t.account == close.account && t.position == TransPosOpen &&
                   t.caLocked && t.tradeDay <= action.day && Near(t.price, close.price);
          },
          close.quantity);
      if (!origin) continue;
      const double made = Round6(close.quantity * action.ratio);
      const double fraction = Round6(made - std::floor(made));
      const bool closesFraction = fraction > 0 && (action.fractions == 1 || action.fractions == 2);
      const double reopened = closesFraction ? Round6(made - fraction) : made;
      auto madeLot = [&](double quantity) {
        return [&, quantity](const Trade& t) {
          return t.symbol == action.target && t.account == close.account && t.position == TransPosOpen &&
                 t.journalDay == action.day && t.traded == origin->traded && Near(t.quantity, quantity);
        };
      };
      origin->origin = close.closing = true;
      Trade* lot = find(madeLot(reopened));
      Trade* fractionOpen = nullptr;
      Trade* fractionClose = nullptr;
      if (lot) lot->made = true;
      if (lot && closesFraction) {
        fractionOpen = find(madeLot(fraction));
        if (fractionOpen) fractionOpen->made = true;
        fractionClose = find([&](const Trade& t) {
          return t.symbol == action.target && t.account == close.account && t.position == TransPosClose &&
                 t.tradeDay == action.day && Near(t.quantity, fraction);
        });
      }
      if (!lot || (closesFraction && (!fractionOpen || !fractionClose))) {
        // Not told apart: left as they are, named below.
        origin->origin = close.closing = false;
        if (lot) lot->made = false;
        if (fractionOpen) fractionOpen->made = false;
        continue;
      }
      m_Planned.push_back({action.id, lot->id, close.id, origin->id, close.quantity, GroupTypeQMManagedCA, true});
      if (closesFraction) {
        fractionClose->closing = true;
        m_Planned.push_back({action.id, fractionOpen->id, fractionClose->id, origin->id, fraction, GroupTypeManual});
      }
    }
  }

  // A liquidation: the lot, its sale on the action's date and the cash the
  // action paid for it (dated as the lot, journaled on the action's date).
  for (const Action& action : actions) {
    if (action.type != CorpEventTypeLiquidation) continue;
    for (Trade& close : all) {
      if (close.Used() || close.symbol != action.symbol || close.position != TransPosClose ||
          close.action == TransActionJournalOut || OptionEventOf(close.action) >= 0 || close.tradeDay != action.day)
        continue;
      Trade* origin = findOrigin(
          [&](const Trade& t) {
            return t.symbol == action.symbol && t.account == close.account && t.position == TransPosOpen &&
                   t.caLocked && t.tradeDay <= action.day;
          },
          close.quantity);
      if (!origin) continue;
      Trade* cash = find([&](const Trade& t) {
        return t.symbol == kCashSymbol && t.account == close.account && t.caLocked && t.journalDay == action.day &&
               t.traded == origin->traded && Near(t.quantity, close.quantity);
      });
      if (!cash) continue;
      origin->origin = close.closing = cash->made = true;
      m_Planned.push_back({action.id, cash->id, close.id, origin->id, close.quantity, GroupTypeManual, true, true});
    }
  }

  // The file's options: their underlying.
  std::map<std::string, std::string> underlying;
  if (symbols)
    for (HTag* symbol : symbols->GetChildren("element"))
      if (symbol && !Trim(symbol->GetAttribute("sym_under")).empty())
        underlying[symbol->GetAttribute("sym_name")] = symbol->GetAttribute("sym_under");

  // An option's exercise, assignment or expiry: its closing trade, the lot
  // of the option it closed and, for an exercise or assignment, the lot of
  // the underlying it opened on the event's date and time (a covered one,
  // which closed a stock lot through a cover event, cannot be told from the
  // trades).
  std::map<std::string, std::string> eventNames;  // closing trade's old id -> the event as named
  for (Trade& close : all) {
    const int type = OptionEventOf(close.action);
    if (type < 0 || close.Used() || close.position != TransPosClose) continue;
    eventNames[close.id] = OptionEventName(type, close.symbol, close.tradedText);
    Trade* option = findOnly(
        [&](const Trade& t) {
          return !t.origin && t.symbol == close.symbol && t.account == close.account && t.position == TransPosOpen &&
                 t.traded <= close.traded;
        },
        close.quantity);
    if (!option) continue;
    Trade* stock = nullptr;
    if (type != EventTypeExpire) {
      auto under = underlying.find(close.symbol);
      if (under == underlying.end()) continue;
      int candidates = 0;
      for (Trade& t : all)
        if (!t.Used() && t.symbol == under->second && t.account == close.account && t.traded == close.traded &&
            OptionEventOf(t.action) < 0 && t.action != TransActionJournalOut && ++candidates == 1)
          stock = &t;
      if (candidates != 1 || stock->position != TransPosOpen) continue;
      stock->made = true;
    }
    close.closing = true;
    m_PlannedEvents.push_back({type, close.id, stock ? stock->id : std::string(), option->id, close.id,
                               close.quantity, close.traded, GroupTypeQMManagedOption});
  }
  // A Journal Out or Cash Returned: its closing trade and the lot it took it
  // out of (of the same price, dated before it).
  for (Trade& close : all) {
    const bool journal = close.action == TransActionJournalOut && !close.caLocked;
    if ((!journal && close.action != TransActionCashReturned) || close.Used() || close.position != TransPosClose)
      continue;
    // A closing trade an action made on its day and no link took is the
    // action's, named with it below.
    const bool actionsDay = std::any_of(actions.begin(), actions.end(), [&](const Action& action) {
      return action.day == close.tradeDay && (close.symbol == action.symbol || close.symbol == action.target);
    });
    if (journal && actionsDay) continue;
    const int type = journal ? EventTypeJournalOut : EventTypeCashReturned;
    eventNames[close.id] = OptionEventName(type, close.symbol, close.tradedText);
    Trade* source = findOnly(
        [&](const Trade& t) {
          return t.symbol == close.symbol && t.account == close.account && t.position == TransPosOpen &&
                 t.traded <= close.traded && Near(t.price, close.price);
        },
        close.quantity);
    if (!source) continue;
    close.closing = true;
    m_PlannedEvents.push_back({type, source->id, close.id, source->id, close.id, close.quantity, close.traded,
                               GroupTypeQMManagedJournalOut});
  }

  // What cannot be put back stays out whole with the events it names: each
  // (account, symbol) kept out, with the events that keep it out.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> blocked;
  auto block = [&](const std::pair<std::string, std::string>& key, const std::string& reason) {
    auto [at, added] = blocked.try_emplace(key);
    if (std::find(at->second.begin(), at->second.end(), reason) == at->second.end()) at->second.push_back(reason);
    return added;
  };
  // A trade an applied action closed or made and that no link planned
  // takes: restored without its links, the action would adjust it again. Its
  // chain stays out with it (every trade of the account in the action's
  // symbols, and of any linked action one of whose trades is out), so that
  // no sale comes back without its lot and no action half linked.
  for (const Trade& trade : all) {
    if (trade.Used()) continue;
    for (const Action& action : actions) {
      if (trade.symbol != action.symbol && trade.symbol != action.target) continue;
      if (!(trade.caLocked && trade.tradeDay <= action.day) && !(trade.journaledIn && trade.journalDay == action.day))
        continue;
      const std::string name = CorporateActionName(action.type, action.symbol, action.date);
      block({trade.account, action.symbol}, name);
      block({trade.account, action.target}, name);
      break;
    }
  }
  // An option or journal event not put back: its symbol, and an option's
  // underlying, whose trades the event made or named.
  for (const Trade& trade : all) {
    auto named = eventNames.find(trade.id);
    if (named == eventNames.end() || trade.Used()) continue;
    block({trade.account, trade.symbol}, named->second);
    auto under = underlying.find(trade.symbol);
    if (under != underlying.end()) block({trade.account, under->second}, named->second);
  }
  // A symbol of an account whose lots the file does not close as it opens
  // them was closed or opened by an event the file does not hold.
  std::map<std::pair<std::string, std::string>, double> held;
  for (const Trade& trade : all) {
    if (trade.position == TransPosOpen) held[{trade.account, trade.symbol}] += trade.quantity;
    if (trade.position == TransPosClose) held[{trade.account, trade.symbol}] -= trade.quantity;
  }
  for (const auto& [key, quantity] : held)
    if (!Near(quantity, 0.0) && key.second != kCashSymbol && !blocked.count(key))
      block(key, "Trades of " + ReadStoredText(key.second) + " that the file does not close as it opens them");

  std::map<std::string, const Trade*> byId;
  for (const Trade& trade : all) byId[trade.id] = &trade;
  auto isOut = [&](const std::string& id) {
    auto found = byId.find(id);
    return found != byId.end() && blocked.count({found->second->account, found->second->symbol}) != 0;
  };
  // A planned link or event one of whose trades is out takes the others
  // along, under the same events.
  auto spread = [&](std::initializer_list<const std::string*> ids) {
    std::vector<std::string> reasons;
    for (const std::string* id : ids) {
      auto found = byId.find(*id);
      if (found == byId.end()) continue;
      auto out = blocked.find({found->second->account, found->second->symbol});
      if (out != blocked.end()) reasons.insert(reasons.end(), out->second.begin(), out->second.end());
    }
    bool grew = false;
    for (const std::string* id : ids) {
      auto found = byId.find(*id);
      if (found == byId.end() || reasons.empty()) continue;
      for (const std::string& reason : reasons)
        if (block({found->second->account, found->second->symbol}, reason)) grew = true;
    }
    return grew;
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const PlannedLink& link : m_Planned)
      if (spread({&link.open, &link.close, &link.origin})) grew = true;
    for (const PlannedEvent& event : m_PlannedEvents)
      if (spread({&event.trade, &event.generated, &event.pairOpen, &event.pairClose})) grew = true;
  }
  std::vector<PlannedLink> kept;
  for (const PlannedLink& link : m_Planned)
    if (!isOut(link.open) && !isOut(link.close)) kept.push_back(link);
  m_Planned = std::move(kept);
  std::vector<PlannedEvent> keptEvents;
  for (const PlannedEvent& event : m_PlannedEvents)
    if (!isOut(event.pairOpen) && !isOut(event.pairClose)) keptEvents.push_back(event);
  m_PlannedEvents = std::move(keptEvents);
  // The cash an action paid for a lot that stays out stays out with it.
  std::map<std::string, std::pair<std::string, std::string>> cashOut;  // cash trade -> the key it goes with
  for (const Trade& trade : all)
    if (trade.symbol == kCashSymbol && trade.caLocked && !trade.made)
      for (const Action& action : actions)
        if ((trade.journalDay == action.day || trade.tradeDay == action.day) &&
            blocked.count({trade.account, action.symbol})) {
          cashOut[trade.id] = {trade.account, action.symbol};
          break;
        }

  // Named event by event: what each (account, symbol) kept out holds.
  std::map<std::string, std::string> accountNames;
  if (accounts)
    for (HTag* account : accounts->GetChildren("element"))
      if (account) accountNames[Trim(account->GetAttribute("acct_id"))] = account->GetAttribute("acct_name");
  std::map<std::pair<std::string, std::string>, std::vector<Trade*>> outByKey;
  for (Trade& trade : all) {
    auto cash = cashOut.find(trade.id);
    if (cash != cashOut.end()) {
      outByKey[cash->second].push_back(&trade);
    } else if (isOut(trade.id)) {
      outByKey[{trade.account, trade.symbol}].push_back(&trade);
    } else if (trade.Used()) {
      m_Linked.insert(trade.id);
    }
  }
  for (auto& [key, list] : outByKey) {
    std::string heading;
    for (const std::string& reason : blocked[key]) heading += (heading.empty() ? "" : "; ") + reason;
    m_LeftOut.push_back(heading + " in the account " + ReadStoredText(accountNames[key.first]) + ":");
    for (Trade* trade : list) {
      const char* verb =
          trade->position == TransPosClose ? "closed" : trade->position == TransPosOpen ? "opened" : "entered";
      m_LeftOut.push_back("  " + FormatNumber(trade->quantity, false, 6, true) + " " + ReadStoredText(trade->symbol) +
                          " " + verb + " " + DateToText(trade->traded));
      if (trades->DetachChild(trade->element)) delete trade->element;
    }
  }
  return true;
}

bool ArchiveEventRestore::InsertPair(std::int64_t open, std::int64_t close, double quantity, int type, bool locked) {
  const std::string scaled = std::to_string(static_cast<long long>(std::llround(quantity * 1e6)));
  return Database::Instance()->Execute(
      "insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, trans_id_close, "
      "grp_open_qty, grp_locked) values (" + scaled + ", 0, 0, 0, " + std::to_string(type) + ", " +
      std::to_string(open) + ", " + std::to_string(close) + ", " + scaled + ", " + (locked ? "1" : "0") + ")");
}

bool ArchiveEventRestore::StorePlanned(ImportIdMap& maps) {
  const ImportIds* trades = MapOf(maps, "trans_table");
  for (const PlannedLink& planned : m_Planned) {
    std::int64_t open = 0, close = 0, origin = 0;
    if (!Mapped(trades, planned.open, open) || !Mapped(trades, planned.close, close) ||
        !Mapped(trades, planned.origin, origin))
      continue;
    CaTransRow link;
    link.Set(CaTransRow::kEventId, std::to_string(planned.event));
    link.Set(CaTransRow::kOpenTransId, std::to_string(open));
    link.Set(CaTransRow::kCloseTransId, std::to_string(close));
    link.Set(CaTransRow::kOrigTransId, std::to_string(origin));
    if (!CorpEventTable::Instance()->InsertCaTrans(link)) return false;
    if (!InsertPair(planned.pairFromOrigin ? origin : open, close, planned.quantity, planned.pairType,
                    planned.pairLocked))
      return false;
    m_ChangedActions = true;
  }
  for (const PlannedEvent& planned : m_PlannedEvents) {
    std::int64_t trade = 0, generated = 0, open = 0, close = 0;
    if (!Mapped(trades, planned.trade, trade) || !Mapped(trades, planned.pairOpen, open) ||
        !Mapped(trades, planned.pairClose, close) ||
        (!planned.generated.empty() && !Mapped(trades, planned.generated, generated)))
      continue;
    if (!Database::Instance()->Execute(
            "insert into event_table (trans_id, event_type, event_date, event_qty, gen_trans_id) values (" +
            std::to_string(trade) + ", " + std::to_string(planned.type) + ", " +
            SqlText(HDateTimeToSqlUtc(HDateTime(planned.date))) + ", " +
            std::to_string(std::llround(planned.quantity * 1e6)) + ", " +
            (generated > 0 ? std::to_string(generated) : std::string("NULL")) + ")"))
      return false;
    if (!InsertPair(open, close, planned.quantity, planned.pairType, false)) return false;
  }
  return true;
}
