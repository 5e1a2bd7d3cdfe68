#pragma once

class DBSchemaMgr;
class DBTableMgr;

// Fill the registries with the schema of every table and then the table
// objects (each table object looks its schema up by name when it is built).
void RegisterSchemas(DBSchemaMgr& schemas);
void RegisterTables(DBTableMgr& tables);
