#include "model/tax/ArchiveFileCheck.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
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

}  // namespace

bool CheckArchiveTree(HTag* tree, std::string& problem) {
  problem.clear();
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
    if (!Database::Instance()->Select("select * from " + name + " limit 0", none, false, false, false))
      return Fail(problem, "the database's tables could not be read");
    columns[name].insert(none.getFields().begin(), none.getFields().end());
  }
  for (const auto& [name, table] : tables) {
    const std::set<std::string>& of = columns[name];
    // The rows of a table mostly share their columns: a row whose columns
    // are those of a row found known is known.
    std::vector<std::string> knownRow;
    for (HTag* element : table->GetChildren("element")) {
      if (!element) continue;
      const HTag::AttributeMap& attributes = element->GetAttributes();
      if (attributes.size() == knownRow.size() &&
          std::equal(attributes.begin(), attributes.end(), knownRow.begin(),
                     [](const auto& attribute, const std::string& column) { return attribute.first == column; }))
        continue;
      for (const auto& [attribute, value] : attributes)
        if (!of.count(attribute))
          return Fail(problem, "its table \"" + name + "\" holds the column \"" + attribute +
                                   "\", which this version does not know");
      knownRow.clear();
      for (const auto& [attribute, value] : attributes) knownRow.push_back(attribute);
    }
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
  if (auto found = tables.find("trans_table"); found != tables.end())
    for (HTag* element : found->second->GetChildren("element")) {
      if (!element) continue;
      std::string id;
      if (KindOf(element->GetAttribute("acct_id"), id) != IdKind::kId || !accounts.count(id))
        return Fail(problem, "its trade " + Trim(element->GetAttribute("trans_id")) + " names an account it does not hold");
      if (transsql::DateValue(element->GetAttribute("trans_dttrade")) == 0)
        return Fail(problem, "its trade " + Trim(element->GetAttribute("trans_id")) + " has no trade date");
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
  return true;
}
