// Plain old database archives into Database::Load; a loaded database is then
// queried and exported: every table's export holds one element per record
// that passes, and every query's rows have one text per selected name.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "convert/Database.h"
#include "core/HTag.h"
#include "ledgerbase/DBQueryResult.h"
#include "tests/convert/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!oldfuzz::WriteScratch(data, size)) return 0;
  qmconvert::Database db;
  db.InitTables();
  if (!db.Load(oldfuzz::ScratchPath())) return 0;
  for (bool validOnly : {true, false}) {
    std::unique_ptr<HTag> tables(db.ExportTables(validOnly));
    const HTag::ChildList& exported = tables->GetChildren("table");
    if (exported.size() != db.GetTables().size()) std::abort();
    // The exports follow the tables in name order, each with its own records.
    std::size_t i = 0;
    for (const auto& entry : db.GetTables()) {
      HTag* table = exported[i++];
      if (table->GetAttribute("name") != entry.second->GetName()) std::abort();
      const std::size_t rows = table->GetChildren("element").size();
      const std::size_t records = oldfuzz::Walk(*entry.second);
      if (validOnly ? rows > records : rows != records) std::abort();
    }
  }
  for (const auto& entry : db.GetTables()) {
    const std::string statements[] = {"select * from " + entry.first + " where valid = 1",
                                      "select acct_id, brok_name, stock_sym from " + entry.first + " where acct_id = '7'"};
    for (const std::string& sql : statements) {
      int id = -1;
      if (!db.Query(&id, sql)) std::abort();
      DBQueryResult result;
      if (!db.GetQueryResult(id, result) || !db.DeleteQuery(id)) std::abort();
      for (const HRow& row : result) {
        if (row.size() != result.getFields().size()) std::abort();
      }
    }
  }
  return 0;
}
