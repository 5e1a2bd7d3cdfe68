// The amount check of imported rows, row by row as the wizard walks them.
#include <gtest/gtest.h>

#include "import/HTransImporter.h"
#include "model/transactions/TransRecord.h"
#include "tests/import/TransImportTestSupport.h"

namespace {

using importtest::AddSymbol;

// A checked row: action, position and type as numbers, the named cells set.
HRow CheckedRow(int action, int pos, int type, const std::string& symbol, std::map<int, std::string> cells) {
  // Cells that are not named stay empty, which the amount check treats differently from "0": an
  // empty commission can be filled in from the total.
  HRow row(TransColumnCount);
  row[TransColumnAction] = std::to_string(action);
  row[TransColumnPos] = std::to_string(pos);
  row[TransColumnType] = std::to_string(type);
  row[TransColumnSymName] = symbol;
  row[TransColumnDtTrade] = "3/5/2009 09:00AM";
  // Applied last, so a named cell also replaces one of the values set above.
  for (const auto& [cell, value] : cells) row[cell] = value;
  return row;
}

class TransImportAmountTest : public importtest::ImportTest {
 protected:
  // Checks the first of the rows; the result.
  int Check(std::vector<HRow> rows) {
    // Rows are added to those already there while the check looks at row 0, so a test that checks
    // again must clear m_Rows first.
    for (HRow& row : rows) importer.m_Rows.push_back(std::move(row));
    position = 0;
    // The importer's own row is handed over, so corrections show in m_Rows. The check may also
    // change position and remove the row, which is why tests read the outcome through First
    // afterwards.
    return importer.CheckRowAmount(position, importer.m_Rows[0], computed);
  }
  const HRow& First() const { return importer.m_Rows[0]; }

  HTransImporter importer;
  std::size_t position = 0;
  double computed = 0.0;
};

TEST_F(TransImportAmountTest, OptionRemindersCarryNoMoneyButOnIndexOptions) {
  ASSERT_TRUE(AddSymbol("XYZ PUT", 2));
  ASSERT_TRUE(AddSymbol("SPX PUT", 4));
  struct Case {
    std::string symbol;
    std::string total;
  };
  // The same row is checked for both symbols: the total of 250 becomes 0 for the first and stays
  // 250 for the second, while the price and fees become 0 for both.
  for (const Case& c : {Case{"XYZ PUT", "0"}, Case{"SPX PUT", "250"}}) {
    importer.m_Rows.clear();
    ASSERT_EQ(Check({CheckedRow(41, 0, 0, c.symbol,
                                {{TransColumnTotal, "250"}, {TransColumnUnitPrice, "2.5"}, {TransColumnCommission, "7"},
                                 {TransColumnMiscFee, "1"}, {TransColumnSecFee, "1"}, {TransColumnFedTax, "1"},
                                 {TransColumnFx, "1.3"}})}),
              2);
    // Result 2 with the position moved from 0 to 1: the row is kept and the walk goes on behind
    // it.
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(First()[TransColumnTotal], c.total) << c.symbol;
    for (int cell : {TransColumnUnitPrice, TransColumnCommission, TransColumnMiscFee, TransColumnSecFee,
                     TransColumnFedTax})
      EXPECT_EQ(First()[cell], "0") << c.symbol << " " << cell;
    EXPECT_EQ(First()[TransColumnFx], "1");
    EXPECT_EQ(First()[TransColumnNoteUser], "Unconfirmed");
  }
}

TEST_F(TransImportAmountTest, RowsWithoutPositionKeepTheirAmount) {
  // A dividend without an amount is removed; the next row takes its place.
  EXPECT_EQ(Check({CheckedRow(27, 0, 0, "IBM", {}), CheckedRow(27, 0, 0, "MSFT", {{TransColumnTotal, "1"}})}), 2);
  // Result 2 again, but the position stays at 0, because removing the first row moved the next one
  // into its place. Advancing here would skip that row.
  EXPECT_EQ(position, 0u);
  ASSERT_EQ(importer.m_Rows.size(), 1u);
  EXPECT_EQ(First()[TransColumnSymName], "MSFT");

  importer.m_Rows.clear();
  EXPECT_EQ(Check({CheckedRow(27, 0, 0, "IBM", {{TransColumnTotal, "-12.5"}})}), 1);
  // The amount loses its minus sign, -12.5 becoming 12.5, and the empty unit price is filled with
  // 0.
  EXPECT_EQ(First()[TransColumnTotal], "12.5");
  EXPECT_EQ(First()[TransColumnUnitPrice], "0");
}

TEST_F(TransImportAmountTest, TradesAgreeAfterTheMissingFieldIsFilled) {
  struct Case {
    const char* name;
    HRow row;
    int result;
    int cell;
    std::string value;
  };
  // A purchase costs quantity times price plus fees: 100 x 10 + 5 = 1005. With an adjustment of
  // -300, 10 x 25 gives -50, so a total of 50 only has its sign turned. A total of 1,010.00 leaves
  // 5 over, which goes to the misc. fee as the commission is given. A sale subtracts: 1000 - 5 =
  // 995, and a total of 990 without a commission makes that 10. With both fees given, 2000 against
  // 1005 gives result 0 and stays as it was.
  const std::vector<Case> cases = {
      {"agrees", CheckedRow(0, 1, 1, "IBM", {{TransColumnQty, "100"}, {TransColumnUnitPrice, "10"},
                                              {TransColumnCommission, "5"}, {TransColumnTotal, "1005"}}),
       1, TransColumnTotal, "1005"},
      {"sign only", CheckedRow(0, 1, 1, "IBM", {{TransColumnQty, "10"}, {TransColumnUnitPrice, "25"},
                                                 {TransColumnBaseAdj, "-300"}, {TransColumnTotal, "50"}}),
       1, TransColumnTotal, "-50"},
      {"misc. fee", CheckedRow(0, 1, 1, "IBM", {{TransColumnQty, "100"}, {TransColumnUnitPrice, "10"},
                                                 {TransColumnCommission, "5"}, {TransColumnTotal, "1,010.00"}}),
       1, TransColumnMiscFee, "5"},
      {"sale without amount", CheckedRow(2, 2, 1, "IBM", {{TransColumnQty, "100"}, {TransColumnUnitPrice, "10"},
                                                           {TransColumnCommission, "5"}}),
       1, TransColumnTotal, "995"},
      {"commission", CheckedRow(2, 2, 1, "IBM", {{TransColumnQty, "100"}, {TransColumnUnitPrice, "10"},
                                                  {TransColumnTotal, "990"}}),
       1, TransColumnCommission, "10"},
      {"differs", CheckedRow(0, 1, 1, "IBM", {{TransColumnQty, "100"}, {TransColumnUnitPrice, "10"},
                                               {TransColumnCommission, "5"}, {TransColumnMiscFee, "0"},
                                               {TransColumnTotal, "2000"}}),
       0, TransColumnTotal, "2000"},
  };
  for (const Case& c : cases) {
    importer.m_Rows.clear();
    EXPECT_EQ(Check({c.row}), c.result) << c.name;
    // The position stays on the row for result 1 and result 0 alike; neither moves the walk by
    // itself.
    EXPECT_EQ(position, 0u) << c.name;
    EXPECT_EQ(First()[c.cell], c.value) << c.name;
  }
  // Left by the last case: the amount worked out from the row, 100 x 10 + 5 + 0, and not the 2000
  // the row states.
  EXPECT_DOUBLE_EQ(computed, 1005.0);
}

}  // namespace
