#pragma once
// Shared pieces of the transaction-import tests: file rows in the program's
// own layout, and the designation of that layout.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/HTransImporter.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/TestDatabase.h"

namespace importtest {

// The file columns of the program's own transaction layout, in file order.
inline const std::vector<std::string>& OwnLayoutColumns() {
  static const std::vector<std::string> columns = {
      "trans_dttrade",  "trans_dtsettle", "trans_action",   "trans_qty",     "sym_name",
      "sym_desc",       "trans_unitprice", "trans_commission", "trans_sec_fee", "trans_misc_fee",
      "trans_fed_tax",  "trans_exassadj", "trans_baseadj",  "trans_total",   "acct_id",
      "trans_note_id",  "trans_note_user"};
  return columns;
}

inline std::map<std::string, int> OwnLayoutDesignation() {
  std::map<std::string, int> designation;
  for (size_t i = 0; i < OwnLayoutColumns().size(); ++i)
    designation[OwnLayoutColumns()[i]] = static_cast<int>(i);
  return designation;
}

// One file row of the own layout from the named values (others empty).
inline HRow FileRow(const std::map<std::string, std::string>& values) {
  HRow row(OwnLayoutColumns().size());
  for (size_t i = 0; i < OwnLayoutColumns().size(); ++i) {
    auto it = values.find(OwnLayoutColumns()[i]);
    if (it != values.end()) row[i] = it->second;
  }
  return row;
}

// A trade file row: date, action, quantity, symbol, price, total.
inline HRow Trade(const std::string& date, const std::string& action, const std::string& qty,
                  const std::string& symbol, const std::string& price, const std::string& total) {
  return FileRow({{"trans_dttrade", date}, {"trans_action", action}, {"trans_qty", qty}, {"sym_name", symbol},
                  {"trans_unitprice", price}, {"trans_total", total}});
}

// Builds the importer's rows from the file rows through the own layout.
inline void Build(HTransImporter& importer, const std::vector<HRow>& fileRows) {
  HTable table;
  for (const HRow& row : fileRows) table.push_back(row);
  std::multimap<std::string, std::string*> actionCells;
  importer.BuildRows(table, OwnLayoutDesignation(), actionCells, {}, {});
}

// Stores a symbol of the type and lets the symbol cache read it.
inline bool AddSymbol(const std::string& name, int type) {
  const bool ok = qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('" + name + "', '" +
                               name + "', " + std::to_string(type) + ")");
  HSymbolCache::Destroy();
  return ok;
}

// A test on a fresh database whose symbol cache is read again.
class ImportTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    HSymbolCache::Destroy();
  }
  void TearDown() override { HSymbolCache::Destroy(); }
};

}  // namespace importtest
