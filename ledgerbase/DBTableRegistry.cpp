/*
 * Fills each registry by passing it to the master data, securities and trade groups in turn.
 */
#include "ledgerbase/DBTableRegistry.h"

#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/SchemaMasterData.h"
#include "ledgerbase/SchemaSecurities.h"
#include "ledgerbase/SchemaTrades.h"

void RegisterSchemas(DBSchemaMgr& schemas) {
  RegisterMasterDataSchemas(schemas);
  RegisterSecuritiesSchemas(schemas);
  RegisterTradeSchemas(schemas);
}

// Run after RegisterSchemas: setSchema changes nothing for an absent name, so a table built
// earlier would miss its schema.
void RegisterTables(DBTableMgr& tables) {
  RegisterMasterDataTables(tables);
  RegisterSecuritiesTables(tables);
  RegisterTradeTables(tables);
}
