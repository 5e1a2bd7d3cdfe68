// The new symbols of an import: stored from their type's template as the user
// classified them, and the transaction rows fitted to the outcome.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransRecord.h"
#include "tests/import/TransImportTestSupport.h"

namespace {

using importtest::AddSymbol;
using importtest::Build;
using importtest::Trade;

// The columns of one symbol as the program shows them; empty when absent.
HRow SymbolColumns(const std::string& name) {
  DBQueryResult result;
  Database::Instance()->Select(
      "select sym_research, sym_type, sym_under, sym_exp_date, sym_strike, sym_cont_size, sym_desc, sym_leap "
      "from sym_table where sym_name = '" + name + "'",
      result, true, false, true);
  return result.size() == 1 ? result[0] : HRow();
}

class TransImportSymbolsTest : public importtest::ImportTest {};

TEST_F(TransImportSymbolsTest, NewSymbolsAreStoredByTheirType) {
  ASSERT_TRUE(AddSymbol("OLD", 0));
  ASSERT_TRUE(qmtest::Exec("update sym_table set sym_research = 'OLD.R', sym_desc = 'Kept' where sym_name = 'OLD'"));
  HTransImporter importer;
  HRow described = Trade("3/5/2009", "Buy", "1", "XYZ", "1.5", "150");
  described[5] = "XYZ calls";
  Build(importer, {described, Trade("3/5/2009", "Buy", "10", "stk", "20", "200"),
                   Trade("3/6/2009", "Buy", "10", "STK", "20", "200"),
                   Trade("3/5/2009", "Journal In", "0", "MONEY", "0", "500"),
                   Trade("3/5/2009", "Buy", "10", "UNDEF", "20", "200"),
                   Trade("3/5/2009", "Buy", "10", "OLD", "20", "200"),
                   Trade("3/7/2009", "Buy", "10", "UNDEF", "20", "200")});
  ASSERT_TRUE(importer.Parse());
  EXPECT_EQ(importer.m_KnownSymbols, (std::set<std::string>{"OLD"}));
  EXPECT_EQ(importer.m_NewSymbols, (std::set<std::string>{"MONEY", "STK", "UNDEF", "XYZ"}));

  std::map<int, std::set<std::string>> classification = {
      {1, {"XYZ"}}, {0, {"STK"}}, {11, {"MONEY"}}, {14, {"UNDEF"}}};
  ASSERT_TRUE(importer.SaveNewSymbols(classification));

  EXPECT_EQ(SymbolColumns("XYZ"),
            (HRow{"XYZ.X", "1", "!STOCK!", "12/31/2009 23:59:00", "1.000000", "100.000000", "XYZ calls", "0"}));
  const HRow stock = SymbolColumns("STK");
  ASSERT_EQ(stock.size(), 8u);
  EXPECT_EQ(stock[1], "0");
  EXPECT_EQ(stock[2], "");
  EXPECT_EQ(stock[4], "");
  EXPECT_EQ(stock[5], "");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'STK'"), "1");
  // A type without an expiry in its template is given "0" (in the first row
  // of the name, the one stored).
  auto first = std::find_if(importer.m_SymbolRows.begin(), importer.m_SymbolRows.end(),
                            [](const HRow& row) { return row[0] == "STK"; });
  ASSERT_NE(first, importer.m_SymbolRows.end());
  EXPECT_EQ((*first)[4], "0");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name in ('MONEY', 'UNDEF')"), "0");
  EXPECT_EQ(SymbolColumns("OLD")[0], "OLD.R");
  EXPECT_EQ(SymbolColumns("OLD")[6], "Kept");

  // The rows: the undefined symbol's are gone, the cash name's carry the
  // cash symbol, every action fits its symbol's type.
  std::vector<std::string> symbols, actions;
  for (const HRow& row : importer.m_Rows) {
    symbols.push_back(row[TransColumnSymName]);
    actions.push_back(row[TransColumnAction]);
  }
  EXPECT_EQ(symbols, (std::vector<std::string>{"XYZ", "STK", "STK", "$CASH$", "OLD"}));
  EXPECT_EQ(actions[0], "5");  // Buy became Buy Call
  EXPECT_EQ(actions[1], "0");
  EXPECT_TRUE(importer.m_NewSymbols.empty());
}

TEST_F(TransImportSymbolsTest, RowsTakenOutOfTheImportAreWrittenWithTheirReason) {
  ASSERT_TRUE(AddSymbol("OLD", 0));
  HTransImporter importer;
  // An expiry is an option event the program records itself.
  std::string expired;
  GetEnumFriendlyString(expired, "TransAction", 17);
  ASSERT_FALSE(expired.empty());
  HRow noted = Trade("3/5/2009", "Buy", "10", "UNDEF", "20", "200");
  noted[14] = "Main";
  noted[16] = "first try";
  Build(importer, {noted, Trade("3/6/2009", "Buy", "10", "OLD", "20", "200"),
                   Trade("3/7/2009", expired, "1", "XYZ", "2", "200"),
                   Trade("3/8/2009", "Buy", "1", "XYZ", "2", "200")});
  ASSERT_TRUE(importer.Parse());
  std::map<int, std::set<std::string>> classification = {{1, {"XYZ"}}, {14, {"UNDEF"}}};
  ASSERT_TRUE(importer.SaveNewSymbols(classification));

  // The rows that stay; the check's own rejected rows are untouched.
  ASSERT_EQ(importer.m_Rows.size(), 2u);
  EXPECT_EQ(importer.m_Rows[0][TransColumnSymName], "OLD");
  EXPECT_EQ(importer.m_Rows[1][TransColumnSymName], "XYZ");
  EXPECT_EQ(importer.GetRejectedRows(), "");
  EXPECT_EQ(importer.GetDropCount(), 2);
  EXPECT_EQ(importer.GetDroppedRows(),
            "3/5/2009 09:00AM, 3/5/2009 09:00AM, Buy, 10, UNDEF, , 20, , , , , , , 200, Main, , first try, Symbol "
            "left undefined\n"
            "3/7/2009 03:00PM, 3/7/2009 03:00PM, " + expired + ", 1, XYZ, , 2, , , , , , , 200, , , , Action " +
                expired + " is an option event the program records itself\n");

  // A second classification starts a new list.
  ASSERT_TRUE(importer.SaveNewSymbols(classification));
  EXPECT_EQ(importer.GetDropCount(), 0);
  EXPECT_EQ(importer.GetDroppedRows(), "");
}

TEST_F(TransImportSymbolsTest, TemplatesPerSecurityType) {
  HTransImporter importer;
  ASSERT_EQ(importer.m_SymbolTemplates.size(), 12u);
  EXPECT_EQ(importer.m_SymbolTemplates.count(12), 0u);
  EXPECT_EQ(importer.m_SymbolTemplates.at(4)->GetField("sym_under"), "!INDEX!");
  EXPECT_EQ(importer.m_SymbolTemplates.at(2)->GetField("sym_under"), "!STOCK!");
  EXPECT_EQ(importer.m_SymbolTemplates.at(10)->GetField("cur_name"), "USD");
  EXPECT_EQ(importer.m_SymbolTemplates.at(10)->GetField("sym_cur_conv_rate"), "1");
  EXPECT_EQ(importer.m_SymbolTemplates.at(7)->GetField("sym_exp_date"), "");
}

}  // namespace
