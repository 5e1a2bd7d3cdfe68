#include "model/accounts/HTradeTablesImport.h"

#include <climits>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

const char* const kAccountsMap = "accts_table";
const char* const kTransMap = "trans_table";
const char* const kM2MEventsMap = "m2m_event_table";

// The id a text holds; false for an empty text or one that is not a whole
// number in the range of an id.
bool IdOf(const std::string& text, int& id) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return false;
  const std::int64_t value = StrToInt64(trimmed);
  if (value < INT_MIN || value > INT_MAX) return false;
  id = static_cast<int>(value);
  return true;
}

// The new id of an old id text; false when the text is no id or the map does
// not hold it.
bool Translate(const std::map<int, int>& map, const std::string& text, int& newId) {
  int oldId = 0;
  if (!IdOf(text, oldId)) return false;
  auto it = map.find(oldId);
  if (it == map.end()) return false;
  newId = it->second;
  return true;
}

// True when the text names a row: an id above 0 (empty, NULL and 0 name none).
bool NamesRow(const std::string& text) {
  int id = 0;
  return IdOf(text, id) && id > 0;
}

// Adds the pairs to the map of the table, keeping pairs recorded before.
void Record(ImportIdMap& ids, const std::string& table, const std::map<int, int>& pairs) {
  std::map<int, int>& target = ids[table];
  for (const auto& [oldId, newId] : pairs) target[oldId] = newId;
}

// The old-to-new map recorded for a table; null when that table was not
// imported (the importers that depend on it then import nothing).
const std::map<int, int>* MapOf(const ImportIdMap& ids, const char* table) {
  auto found = ids.find(table);
  return found == ids.end() ? nullptr : &found->second;
}

// Hands each element of the table whose `attribute` holds an id of the map to
// the step, with the new id; elements without one are passed over. The step
// gives false when its insert failed, which ends the import with false. False
// too for a missing table.
template <typename Step>
bool EachTranslated(HTag* table, const std::map<int, int>& map, const char* attribute, Step step) {
  if (!table) return false;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    int newId = 0;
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
  const std::string client = Trim(clientId);
  if (client.empty() || !IsSqlInteger(client)) return false;
  const DBSchemaDef* schema = m_db->GetSchemaMgr() ? m_db->GetSchemaMgr()->get("trans_schema") : nullptr;
  if (!schema || schema->getNumOfNodes() == 0) return false;

  // The columns in the schema's order, as a table dump writes them.
  std::string columns;
  for (const auto& node : *schema) {
    if (!columns.empty()) columns += ", ";
    columns += "t." + node->m_name;
  }
  const std::string sql = "select " + columns +
                          " from trans_table t, accts_table a where a.acct_id = t.acct_id and a.client_id = " +
                          client + " order by t.trans_id";
  int handle = -1;
  if (!m_db->Query(handle, sql, false, false, false)) return false;
  DBQueryResult rows;
  const bool ok = m_db->GetQueryResult(handle, rows);
  m_db->DeleteQuery(handle);
  if (!ok) return false;
  if (result.getFields().empty()) result.addFields(rows.getFields());
  for (const HRow& row : rows) result.addData(row);
  return true;
}

bool HTradeTablesImport::ImportTransactions(HTag* table, ImportIdMap& ids) {
  const std::map<int, int>* accounts = MapOf(ids, kAccountsMap);
  if (!accounts) return true;
  const std::string now = UIntToStr(static_cast<std::uint64_t>(GetNowValue()));

  struct Reference {
    unsigned long transId;  // the new id of the transaction that holds the mark
    int oldRef;             // the old id it refers to
  };
  std::map<int, int> recorded;
  std::vector<Reference> references;

  const bool imported = EachTranslated(table, *accounts, "acct_id", [&](HTag* element, int newAccount) {
    int oldId = 0;
    const bool hasOldId = IdOf(element->GetAttribute("trans_id"), oldId);
    int oldRef = 0;
    const bool hasRef = IdOf(element->GetAttribute("trans_ref_id"), oldRef) && oldRef > 0;

    element->SetAttribute("acct_id", newAccount);
    element->SetAttribute("trans_id", "NULL");
    element->SetAttribute("trans_change_date", now);
    // The reference is written once the transaction it names has its new id.
    if (element->HasAttribute("trans_ref_id")) element->SetAttribute("trans_ref_id", "");

    unsigned long newId = 0;
    if (!InsertWithId(element, "trans_table", newId)) return false;
    element->SetAttribute("trans_id", UIntToStr(newId));
    if (hasOldId) recorded[oldId] = static_cast<int>(newId);
    if (hasRef) references.push_back({newId, oldRef});
    return true;
  });
  if (!imported) return false;

  for (const Reference& reference : references) {
    auto target = recorded.find(reference.oldRef);
    const std::string sql =
        target != recorded.end()
            ? "update trans_table set trans_ref_id = " + std::to_string(target->second) +
                  " where trans_id = " + UIntToStr(reference.transId)
            // The transaction it repeats did not come along: no longer a duplicate.
            : "update trans_table set trans_dup = 0, trans_ref_id = NULL where trans_id = " +
                  UIntToStr(reference.transId);
    if (!m_db->Execute(sql)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  Record(ids, kTransMap, recorded);
  return true;
}

bool HTradeTablesImport::ImportFunds(HTag* table, ImportIdMap& ids) {
  const std::map<int, int>* trades = MapOf(ids, kTransMap);
  if (!trades) return true;
  return EachTranslated(table, *trades, "trans_id", [&](HTag* element, int newTrans) {
    element->SetAttribute("trans_id", newTrans);
    return Insert(element, "mutual_fund_table");
  });
}

bool HTradeTablesImport::ImportOptionEvents(HTag* table, ImportIdMap& ids) {
  const std::map<int, int>* trades = MapOf(ids, kTransMap);
  if (!trades) return true;
  return EachTranslated(table, *trades, "trans_id", [&](HTag* element, int newTrans) {
    const std::string generated = element->GetAttribute("gen_trans_id");
    int newGenerated = 0;
    const bool hasGenerated = NamesRow(generated);
    if (hasGenerated && !Translate(*trades, generated, newGenerated)) return true;  // passed over

    element->SetAttribute("trans_id", newTrans);
    if (hasGenerated) element->SetAttribute("gen_trans_id", newGenerated);
    element->SetAttribute("event_id", "NULL");
    unsigned long newId = 0;
    return InsertWithId(element, "event_table", newId);
  });
}

bool HTradeTablesImport::ImportM2MEvents(HTag* table, ImportIdMap& ids) {
  const std::map<int, int>* accounts = MapOf(ids, kAccountsMap);
  if (!accounts) return true;
  std::map<int, int> recorded;
  const bool imported = EachTranslated(table, *accounts, "acct_id", [&](HTag* element, int newAccount) {
    int oldId = 0;
    const bool hasOldId = IdOf(element->GetAttribute("event_id"), oldId);
    element->SetAttribute("acct_id", newAccount);
    element->SetAttribute("event_id", "NULL");
    unsigned long newId = 0;
    if (!InsertWithId(element, "m2m_event_table", newId)) return false;
    element->SetAttribute("event_id", UIntToStr(newId));
    if (hasOldId) recorded[oldId] = static_cast<int>(newId);
    return true;
  });
  if (!imported) return false;
  Record(ids, kM2MEventsMap, recorded);
  return true;
}

bool HTradeTablesImport::ImportM2MTrades(HTag* table, ImportIdMap& ids) {
  const std::map<int, int>* trades = MapOf(ids, kTransMap);
  const std::map<int, int>* events = MapOf(ids, kM2MEventsMap);
  if (!trades || !events) return true;
  return EachTranslated(table, *events, "event_id", [&](HTag* element, int newEvent) {
    int newOpen = 0, newClose = 0;
    if (!Translate(*trades, element->GetAttribute("open_trans_id"), newOpen) ||
        !Translate(*trades, element->GetAttribute("close_trans_id"), newClose))
      return true;  // passed over
    element->SetAttribute("event_id", newEvent);
    element->SetAttribute("open_trans_id", newOpen);
    element->SetAttribute("close_trans_id", newClose);
    return Insert(element, "m2m_trans_table");
  });
}
