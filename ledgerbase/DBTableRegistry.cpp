#include "ledgerbase/DBTableRegistry.h"

#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"

void RegisterSchemas(DBSchemaMgr& schemas) {}

void RegisterTables(DBTableMgr& tables) {}
