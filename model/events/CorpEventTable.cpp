#include "model/events/CorpEventTable.h"

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"

namespace {

CorpEventTable* g_corpEventTable = nullptr;

// The columns written by insert, with the slot of the row that fills each.
struct EventColumn {
  int slot;
  const char* column;
};

const EventColumn kInsertedColumns[] = {
    {CorpActionRow::kEventType, "event_type"},         {CorpActionRow::kEventMultiple, "event_multiple"},
    {CorpActionRow::kEventDivisor, "event_divisor"},   {CorpActionRow::kEventPrice, "event_price"},
    {CorpActionRow::kEventDate, "event_date"},         {CorpActionRow::kSymName, "sym_name"},
    {CorpActionRow::kSymNameTo, "sym_name_to"},        {CorpActionRow::kEventRemPrice, "event_rem_price"},
    {CorpActionRow::kEventDesc, "event_desc"},         {CorpActionRow::kSymNameRoot, "sym_name_root"},
    {CorpActionRow::kCaStartDate, "ca_start_date"},    {CorpActionRow::kCaEndDate, "ca_end_date"},
    {CorpActionRow::kOldBasis, "old_basis"},           {CorpActionRow::kNewBasis, "new_basis"},
    {CorpActionRow::kCaRange, "ca_range"},             {CorpActionRow::kCaBranch, "ca_branch"},
    {CorpActionRow::kFracMgmtType, "frac_mgmt_type"},  {CorpActionRow::kTaxFamilyId, "tax_family_id"},
    {CorpActionRow::kCaSeqNum, "ca_seq_num"},          {CorpActionRow::kCaNum, "ca_num"},
    {CorpActionRow::kCaRecordDate, "ca_record_date"},
};

const char* const kNullText = "NULL";
const char* const kNotAppliedDate = "1900-01-01 00:00:00";

// The value that the record gets for a slot: "NULL" in a column that is not
// text becomes the empty value, which the database library writes as NULL
// (dates have no NULL form there and keep the text's date).
std::string ColumnValue(const DBSchemaDef* schema, const std::string& column, const std::string& text) {
  if (text != kNullText || !schema) return text;
  int type = schema->fieldType(column);
  if (type == eText || type == eDateTime) return text;
  return std::string();
}

}  // namespace

CorpActionRow::CorpActionRow() {
  for (int id = 0; id < kFieldCount; ++id) AddField(id);
}

CorpActionRow* CorpActionRow::Clone() const { return new CorpActionRow(*this); }

CorpEventTable* CorpEventTable::Instance() {
  if (!g_corpEventTable) g_corpEventTable = new CorpEventTable;
  return g_corpEventTable;
}

void CorpEventTable::DestroyInstance() {
  delete g_corpEventTable;
  g_corpEventTable = nullptr;
}

CorpEventTable::CorpEventTable() : m_EventTypes(HEnum::GetEnum("CorpEventType")), m_Db(Database::Instance()) {}

CorpEventTable::~CorpEventTable() = default;

bool CorpEventTable::InsertWithId(const DBData& record, const std::string& table, unsigned long& id) {
  id = 0;
  // The database lock is recursive: holding it across the insert keeps every
  // other thread's statement (and its generated key) out until the key is read.
  HLockGuard guard(m_Db->GetLock());
  if (!m_Db->insert(record, table, false)) return false;
  return m_Db->GetLastID(id) && id != 0;
}

bool CorpEventTable::InsertTaxFamily(TaxFamilyRow& row) {
  DBData record("tax_family_schema");
  record.SetField("tax_family_id", std::string());
  record.SetField("tf_entry_num", row.Get(TaxFamilyRow::kEntryNum));
  record.SetField("corp_action_date", row.Get(TaxFamilyRow::kCorpActionDate));
  record.SetField("sym_name", row.Get(TaxFamilyRow::kSymName));
  unsigned long id = 0;
  if (!InsertWithId(record, "tax_family_table", id)) return false;
  row.Set(TaxFamilyRow::kTaxFamilyId, UIntToStr(id));
  return true;
}

bool CorpEventTable::insert(CorpActionRow& row) {
  DBData record("corp_event_schema");
  const DBSchemaDef* schema = record.GetSchema();
  record.SetField("event_id", std::string());
  for (const EventColumn& c : kInsertedColumns) record.SetField(c.column, ColumnValue(schema, c.column, row.Get(c.slot)));
  // Local now: the database library stores date-times in UTC.
  record.SetField("ca_change_date", HDateTimeToSql(HDateTime::Now()));
  record.SetField("ca_applied", 0);
  record.SetField("ca_applied_date", kNotAppliedDate);
  unsigned long id = 0;
  if (!InsertWithId(record, "corp_event_table", id)) return false;
  if (row.Get(CorpActionRow::kEventType) != kNullText) row.Set(CorpActionRow::kEventId, UIntToStr(id));
  return true;
}
