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
  auto accounts = ids.find(kAccountsMap);
  if (accounts == ids.end()) return true;
  if (!table) return false;
  const std::map<int, int> accountMap = accounts->second;
  const std::string now = UIntToStr(static_cast<std::uint64_t>(GetNowValue()));

  struct Reference {
    unsigned long transId;  // the new id of the transaction that holds the mark
    int oldRef;             // the old id it refers to
  };
  std::map<int, int> recorded;
  std::vector<Reference> references;

  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    int newAccount = 0;
    if (!Translate(accountMap, element->GetAttribute("acct_id"), newAccount)) continue;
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
  }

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
  auto trades = ids.find(kTransMap);
  if (trades == ids.end()) return true;
  if (!table) return false;
  const std::map<int, int> tradeMap = trades->second;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    int newTrans = 0;
    if (!Translate(tradeMap, element->GetAttribute("trans_id"), newTrans)) continue;
    element->SetAttribute("trans_id", newTrans);
    if (!Insert(element, "mutual_fund_table")) return false;
  }
  return true;
}

bool HTradeTablesImport::ImportOptionEvents(HTag* table, ImportIdMap& ids) {
  auto trades = ids.find(kTransMap);
  if (trades == ids.end()) return true;
  if (!table) return false;
  const std::map<int, int> tradeMap = trades->second;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    int newTrans = 0;
    if (!Translate(tradeMap, element->GetAttribute("trans_id"), newTrans)) continue;
    const std::string generated = element->GetAttribute("gen_trans_id");
    int newGenerated = 0;
    const bool hasGenerated = NamesRow(generated);
    if (hasGenerated && !Translate(tradeMap, generated, newGenerated)) continue;

    element->SetAttribute("trans_id", newTrans);
    if (hasGenerated) element->SetAttribute("gen_trans_id", newGenerated);
    element->SetAttribute("event_id", "NULL");
    unsigned long newId = 0;
    if (!InsertWithId(element, "event_table", newId)) return false;
  }
  return true;
}

bool HTradeTablesImport::ImportM2MEvents(HTag* table, ImportIdMap& ids) {
  auto accounts = ids.find(kAccountsMap);
  if (accounts == ids.end()) return true;
  if (!table) return false;
  const std::map<int, int> accountMap = accounts->second;
  std::map<int, int> recorded;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    int newAccount = 0;
    if (!Translate(accountMap, element->GetAttribute("acct_id"), newAccount)) continue;
    int oldId = 0;
    const bool hasOldId = IdOf(element->GetAttribute("event_id"), oldId);
    element->SetAttribute("acct_id", newAccount);
    element->SetAttribute("event_id", "NULL");
    unsigned long newId = 0;
    if (!InsertWithId(element, "m2m_event_table", newId)) return false;
    element->SetAttribute("event_id", UIntToStr(newId));
    if (hasOldId) recorded[oldId] = static_cast<int>(newId);
  }
  Record(ids, kM2MEventsMap, recorded);
  return true;
}

bool HTradeTablesImport::ImportM2MTrades(HTag* table, ImportIdMap& ids) {
  auto trades = ids.find(kTransMap);
  auto events = ids.find(kM2MEventsMap);
  if (trades == ids.end() || events == ids.end()) return true;
  if (!table) return false;
  const std::map<int, int> tradeMap = trades->second;
  const std::map<int, int> eventMap = events->second;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    int newEvent = 0, newOpen = 0, newClose = 0;
    if (!Translate(eventMap, element->GetAttribute("event_id"), newEvent) ||
        !Translate(tradeMap, element->GetAttribute("open_trans_id"), newOpen) ||
        !Translate(tradeMap, element->GetAttribute("close_trans_id"), newClose))
      continue;
    element->SetAttribute("event_id", newEvent);
    element->SetAttribute("open_trans_id", newOpen);
    element->SetAttribute("close_trans_id", newClose);
    if (!Insert(element, "m2m_trans_table")) return false;
  }
  return true;
}
