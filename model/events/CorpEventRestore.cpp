// Restoring corporate events, tax families and their link rows from a
// backup's table tags, inside the restore's database transaction.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpEventShared.h"
#include "model/events/CorpEventTable.h"

namespace {

const char* const kFamilyMap = "tax_family_table";
const char* const kEventMap = "corp_event_table";
const char* const kTransMap = "trans_table";

// The id a text holds; false for an empty text or one that is not a whole
// number.
bool IdOf(const std::string& text, std::int64_t& id) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return false;
  id = StrToInt64(trimmed);
  return true;
}

// True when the text names a row: an id above 0 (empty, NULL and 0 name none).
bool NamesRow(const std::string& text) {
  std::int64_t id = 0;
  return IdOf(text, id) && id > 0;
}

// The new id of an old id text; false when the text is no id or the map does
// not hold it.
bool Translate(const ImportIds* map, const std::string& text, std::int64_t& newId) {
  std::int64_t oldId = 0;
  if (!map || !IdOf(text, oldId)) return false;
  auto found = map->find(oldId);
  if (found == map->end()) return false;
  newId = found->second;
  return true;
}

const ImportIds* MapOf(const ImportIdMap& ids, const char* table) {
  auto found = ids.find(table);
  return found == ids.end() ? nullptr : &found->second;
}

}  // namespace

bool CorpEventTable::FamilyOfSymbol(const std::string& symbol, std::string& familyId) {
  DBQueryResult found;
  if (!m_Db->Select("select min(tax_family_id) from tax_family_table where sym_name = " + SqlText(symbol), found,
                    false, false, false))
    return false;
  if (found.size() > 0 && !found[0].empty() && NamesRow(found[0][0])) {
    familyId = Trim(found[0][0]);
    return true;
  }
  // A symbol without a family gets one, as the symbol store gives every new
  // symbol.
  TaxFamilyRow family;
  family.Set(TaxFamilyRow::kEntryNum, "1");
  family.Set(TaxFamilyRow::kCorpActionDate, UIntToStr(static_cast<std::uint64_t>(RangeStartDate(1))));
  family.Set(TaxFamilyRow::kSymName, symbol);
  if (!InsertTaxFamily(family)) return false;
  familyId = family.Get(TaxFamilyRow::kTaxFamilyId);
  return true;
}

bool CorpEventTable::LoadTaxFamilyTag(HTag* table, ImportIdMap& idMaps) {
  if (!table) return false;
  ImportIds recorded;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    std::int64_t oldId = 0;
    const bool hasOldId = IdOf(element->GetAttribute("tax_family_id"), oldId);
    element->SetAttribute("tax_family_id", corpevent::kNullText);
    unsigned long newId = 0;
    if (!InsertWithId(element, "tax_family_table", newId)) {
      m_Db->EndTransaction(2);
      return false;
    }
    element->SetAttribute("tax_family_id", UIntToStr(newId));
    if (hasOldId) recorded[oldId] = static_cast<std::int64_t>(newId);
  }
  ImportIds& families = idMaps[kFamilyMap];
  for (const auto& [oldId, newId] : recorded) families[oldId] = newId;
  return true;
}

bool CorpEventTable::LoadEventsTag(HTag* table, ImportIdMap& idMaps) {
  if (!table) return false;
  m_RestoredApplied.clear();
  const ImportIds* families = MapOf(idMaps, kFamilyMap);
  const std::string now = HDateTimeToSql(HDateTime::Now());
  ImportIds recorded;
  std::map<std::int64_t, std::string> applied;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    std::int64_t oldId = 0;
    const bool hasOldId = IdOf(element->GetAttribute("event_id"), oldId);
    const bool wasApplied = StrToInt(element->GetAttribute("ca_applied")) != 0;
    const std::string appliedDate = element->GetAttribute("ca_applied_date");

    // The family of the restored data, or else the symbol's family here.
    std::int64_t family = 0;
    if (Translate(families, element->GetAttribute("tax_family_id"), family)) {
      element->SetAttribute("tax_family_id", std::to_string(family));
    } else {
      std::string familyId;
      if (!FamilyOfSymbol(element->GetAttribute("sym_name"), familyId)) {
        m_Db->EndTransaction(2);
        return false;
      }
      element->SetAttribute("tax_family_id", familyId);
    }

    element->SetAttribute("event_id", corpevent::kNullText);
    element->SetAttribute("ca_applied", "0");
    element->SetAttribute("ca_change_date", now);
    element->SetAttribute("ca_applied_date", corpevent::kNotAppliedDate);
    unsigned long newId = 0;
    if (!InsertWithId(element, "corp_event_table", newId)) {
      m_Db->EndTransaction(2);
      return false;
    }
    element->SetAttribute("event_id", UIntToStr(newId));
    if (hasOldId) recorded[oldId] = static_cast<std::int64_t>(newId);
    if (wasApplied) applied[static_cast<std::int64_t>(newId)] = appliedDate;
  }
  ImportIds& events = idMaps[kEventMap];
  for (const auto& [oldId, newId] : recorded) events[oldId] = newId;
  m_RestoredApplied = std::move(applied);
  return true;
}

bool CorpEventTable::LoadCaTransTag(HTag* table, ImportIdMap& idMaps, bool markMade) {
  if (!table) return false;
  const ImportIds* events = MapOf(idMaps, kEventMap);
  const ImportIds* trades = MapOf(idMaps, kTransMap);
  if (!events || !trades) return true;

  std::set<std::int64_t> linked;
  // The rows go in many at a time, their made trades marked likewise.
  constexpr std::size_t kRowsPerStatement = 500;
  std::vector<CaTransRow> rows;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    std::int64_t event = 0, close = 0;
    if (!Translate(events, element->GetAttribute("event_id"), event) ||
        !Translate(trades, element->GetAttribute("close_trans_id"), close))
      continue;
    // A named trade that did not come back leaves the row out.
    std::int64_t open = 0, origin = 0;
    const std::string& openText = element->GetAttribute("open_trans_id");
    const std::string& originText = element->GetAttribute("orig_trans_id");
    if (NamesRow(openText) && !Translate(trades, openText, open)) continue;
    if (NamesRow(originText) && !Translate(trades, originText, origin)) continue;

    CaTransRow row;
    row.Set(CaTransRow::kEventId, std::to_string(event));
    row.Set(CaTransRow::kCloseTransId, std::to_string(close));
    if (open > 0) row.Set(CaTransRow::kOpenTransId, std::to_string(open));
    if (origin > 0) row.Set(CaTransRow::kOrigTransId, std::to_string(origin));
    rows.push_back(std::move(row));
    linked.insert(event);
  }
  if (!rows.empty() && !InsertCaTransRows(rows, kRowsPerStatement, markMade)) {
    m_Db->EndTransaction(2);
    return false;
  }

  // An event applied in the backup whose link rows came back stays applied;
  // without them it is applied afresh.
  for (std::int64_t event : linked) {
    auto found = m_RestoredApplied.find(event);
    if (found == m_RestoredApplied.end()) continue;
    DBData record("corp_event_schema");
    record.SetField("ca_applied", 1);
    record.SetField("ca_applied_date", found->second.empty() ? HDateTimeToSql(HDateTime::Now()) : found->second);
    if (!m_Db->modify(record, "corp_event_table", "event_id = " + std::to_string(event))) {
      m_Db->EndTransaction(2);
      return false;
    }
  }
  m_RestoredApplied.clear();
  return true;
}
