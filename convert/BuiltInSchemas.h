#pragma once
#include <memory>
#include <string>
#include <vector>

#include "convert/DBSchemaDef.h"

namespace qmconvert {

// The five built-in schemas of the previous version: accts_schema (record
// size 192), broker_schema (494), perf_data_schema (28), portfolio_schema
// (108) and trans_schema (128). Each is a DBSchemaDef whose DefineColumns adds
// its columns; its class name stays "DBSchemaDef".

// A new built-in schema of that name with its columns; null for any other
// name.
std::unique_ptr<DBSchemaDef> MakeBuiltInSchema(const std::string& name);
// The built-in schema names in the order they are registered: accts_schema,
// broker_schema, trans_schema, portfolio_schema, perf_data_schema.
const std::vector<std::string>& BuiltInSchemaNames();

}  // namespace qmconvert
