/*
 * Sets up the lookups for turning currency-rate replies into cur_table records: reply field to
 * column, and column to its place in the schema.
 */
#include "model/accounts/HCurrencyRateHandler.h"

#include "core/HChunkBuffer.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"

HCurrencyRateHandler::HCurrencyRateHandler(HLineReader* reader) : m_Reader(reader) {
  m_FieldMap["from"] = "cur_sym";
  m_FieldMap["to"] = "cur_name";
  m_FieldMap["rate"] = "cur_per_dollar";
  m_SchemaName = "cur_schema";
  // Without the schema the index stays empty.
  if (const DBSchemaDef* schema = Database::Instance()->GetSchemaMgr()->get(m_SchemaName)) {
    int position = 0;
    for (const auto& column : *schema) m_ColumnIndex[column->m_name] = position++;
  }
}

HCurrencyRateHandler::~HCurrencyRateHandler() = default;
