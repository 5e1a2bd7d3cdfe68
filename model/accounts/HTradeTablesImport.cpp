#include "model/accounts/HTradeTablesImport.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/transactions/HTransDAO.h"

namespace {

const char* const kTransMap = "trans_table";
const char* const kAccountsMap = "accts_table";
const char* const kM2MEventsMap = "m2m_event_table";

// The id a text holds; false for an empty text or one that is not a whole
// number. Ids are 64-bit, as the widest id columns are.
bool IdOf(const std::string& text, std::int64_t& id) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return false;
  id = StrToInt64(trimmed);
  return true;
}

// The new id of an old id text; false when the text is no id or the map does
// not hold it.
bool Translate(const ImportIds& map, const std::string& text, std::int64_t& newId) {
  std::int64_t oldId = 0;
  if (!IdOf(text, oldId)) return false;
  auto it = map.find(oldId);
  if (it == map.end()) return false;
  newId = it->second;
  return true;
}

// True when the text names a row: an id above 0 (empty, NULL and 0 name none).
bool NamesRow(const std::string& text) {
  std::int64_t id = 0;
  return IdOf(text, id) && id > 0;
}

// Adds the pairs to the map of the table, keeping pairs recorded before.
void Record(ImportIdMap& ids, const std::string& table, const ImportIds& pairs) {
  ImportIds& target = ids[table];
  for (const auto& [oldId, newId] : pairs) target[oldId] = newId;
}

// The old-to-new map recorded for a table; null when that table was not
// imported (the importers that depend on it then import nothing).
const ImportIds* MapOf(const ImportIdMap& ids, const char* table) {
  auto found = ids.find(table);
  return found == ids.end() ? nullptr : &found->second;
}

// Hands each element of the table whose `attribute` holds an id of the map to
// the step, with the new id; elements without one are passed over. The step
// gives false when its insert failed, which ends the import with false. False
// too for a missing table.
template <typename Step>
bool EachTranslated(HTag* table, const ImportIds& map, const char* attribute, Step step) {
  if (!table) return false;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    std::int64_t newId = 0;
    if (!Translate(map, element->GetAttribute(attribute), newId)) continue;
    if (!step(element, newId)) return false;
  }
  return true;
}

}  // namespace

HTradeTablesImport::HTradeTablesImport() : m_db(Database::Instance()) {}

bool HTradeTablesImport::InsertWithId(HTag* element, const std::string& table, unsigned long& id) {
  id = 0;
  bool ok;
  {
    // The insert and the read of its key run with no other statement between.
    HLockGuard guard(m_db->GetLock());
    ok = m_db->insert(element, table, false) && m_db->GetLastID(id) && id != 0;
  }
  if (!ok) m_db->EndTransaction(2);
  return ok;
}

bool HTradeTablesImport::Insert(HTag* element, const std::string& table) {
  if (m_db->insert(element, table, false)) return true;
  m_db->EndTransaction(2);
  return false;
}

bool HTradeTablesImport::GetClientTransactions(DBQueryResult& result, const std::string& clientId) {
  HTransDAO store;
  return store.GetClientTransactions(clientId, result);
}

bool HTradeTablesImport::ImportTransactions(HTag* table, ImportIdMap& ids) {
  HTransDAO store;
  return store.InsertTree(table, ids);
}

bool HTradeTablesImport::ImportTransactions(
    HTag* table, ImportIdMap& ids, const std::function<void(const HTag& element, const std::string& reason)>& refused) {
  HTransDAO store;
  return store.InsertTree(table, ids, refused);
}

bool HTradeTablesImport::ImportFunds(HTag* table, ImportIdMap& ids) {
  HTransDAO store;
  return store.InsertTreeWithFunds(table, ids);
}

bool HTradeTablesImport::ImportOptionEvents(HTag* table, ImportIdMap& ids) {
  const ImportIds* trades = MapOf(ids, kTransMap);
  if (!trades) return true;
  return EachTranslated(table, *trades, "trans_id", [&](HTag* element, std::int64_t newTrans) {
    const std::string generated = element->GetAttribute("gen_trans_id");
    std::int64_t newGenerated = 0;
    const bool hasGenerated = NamesRow(generated);
    if (hasGenerated && !Translate(*trades, generated, newGenerated)) return true;  // passed over

    element->SetAttribute("trans_id", std::to_string(newTrans));
    if (hasGenerated) element->SetAttribute("gen_trans_id", std::to_string(newGenerated));
    element->SetAttribute("event_id", "NULL");
    unsigned long newId = 0;
    return InsertWithId(element, "event_table", newId);
  });
}

bool HTradeTablesImport::ImportM2MEvents(HTag* table, ImportIdMap& ids) {
  const ImportIds* accounts = MapOf(ids, kAccountsMap);
  if (!accounts) return true;
  ImportIds recorded;
  const bool imported = EachTranslated(table, *accounts, "acct_id", [&](HTag* element, std::int64_t newAccount) {
    std::int64_t oldId = 0;
    const bool hasOldId = IdOf(element->GetAttribute("event_id"), oldId);
    element->SetAttribute("acct_id", std::to_string(newAccount));
    element->SetAttribute("event_id", "NULL");
    unsigned long newId = 0;
    if (!InsertWithId(element, "m2m_event_table", newId)) return false;
    element->SetAttribute("event_id", UIntToStr(newId));
    if (hasOldId) recorded[oldId] = static_cast<std::int64_t>(newId);
    return true;
  });
  if (!imported) return false;
  Record(ids, kM2MEventsMap, recorded);
  return true;
}

bool HTradeTablesImport::ImportM2MTrades(HTag* table, ImportIdMap& ids) {
  const ImportIds* trades = MapOf(ids, kTransMap);
  const ImportIds* events = MapOf(ids, kM2MEventsMap);
  if (!trades || !events) return true;
  return EachTranslated(table, *events, "event_id", [&](HTag* element, std::int64_t newEvent) {
    std::int64_t newOpen = 0, newClose = 0;
    if (!Translate(*trades, element->GetAttribute("open_trans_id"), newOpen) ||
        !Translate(*trades, element->GetAttribute("close_trans_id"), newClose))
      return true;  // passed over
    element->SetAttribute("event_id", std::to_string(newEvent));
    element->SetAttribute("open_trans_id", std::to_string(newOpen));
    element->SetAttribute("close_trans_id", std::to_string(newClose));
    return Insert(element, "m2m_trans_table");
  });
}
