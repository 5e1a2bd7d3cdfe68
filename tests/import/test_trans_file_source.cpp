// The transaction file source: headings mapped to columns by their prefixes,
// data rows padded, and the one-field first row that fails the load.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "import/HTransFileSource.h"
#include "tests/support/TestDatabase.h"

namespace {

class TransFileSourceTest : public qmtest::DatabaseTest {
 protected:
  // Loads the text through a comma reader; the load's result.
  bool Load(const std::string& text) {
    source = std::make_unique<HTransFileSource>(new HLineReader(','));
    HChunkBuffer buffer;
    buffer.Append(text);
    return source->Load(buffer);
  }
  std::unique_ptr<HTransFileSource> source;
};

const char* const kOwnHeading =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. "
    "Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note";

TEST_F(TransFileSourceTest, HeadingsMapToColumns) {
  struct Case {
    std::string heading;
    std::map<std::string, int> columns;
  };
  const std::vector<Case> cases = {
      {kOwnHeading,
       {{"trans_dttrade", 0}, {"trans_dtsettle", 1}, {"trans_action", 2}, {"trans_qty", 3}, {"sym_name", 4},
        {"sym_desc", 5}, {"trans_unitprice", 6}, {"trans_commission", 7}, {"trans_sec_fee", 8},
        {"trans_misc_fee", 9}, {"trans_fed_tax", 10}, {"trans_exassadj", 11}, {"trans_baseadj", 12},
        {"trans_total", 13}, {"acct_id", 14}, {"trans_note_id", 15}, {"trans_note_user", 16}}},
      {"Security,Type,Date", {{"sym_name", 0}, {"trans_action", 1}, {"trans_dttrade", 2}}},
      {"Trade Date,Date Transacted", {{"trans_dttrade", 0}, {"extra Date Transacted", 1}}},
      {"Symbol,Fee", {{"sym_name", 0}, {"extra Fee", 1}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(c.heading + "\n")) << c.heading;
    EXPECT_EQ(source->GetColumns(), c.columns) << c.heading;
    EXPECT_EQ(source->GetRowCount(), 2) << c.heading;
  }
}

TEST_F(TransFileSourceTest, UnknownHeadingsAreFollowedByEveryColumn) {
  ASSERT_TRUE(Load("Fee,Zone\n"));
  const std::map<std::string, int>& columns = source->GetColumns();
  ASSERT_EQ(columns.size(), 20u);
  EXPECT_EQ(columns.at("extra Fee"), 0);
  EXPECT_EQ(columns.at("extra Zone"), 1);
  // The 18 distinct columns of the prefix table, in the table's order.
  const std::vector<std::string> inOrder = {
      "acct_id",         "trans_action",    "trans_total",     "trans_baseadj", "trans_commission",
      "trans_dtsettle",  "trans_dttrade",   "sym_desc",        "trans_exassadj", "trans_fed_tax",
      "trans_fx",        "trans_note_id",   "trans_misc_fee",  "trans_note_user", "trans_unitprice",
      "trans_qty",       "trans_sec_fee",   "sym_name"};
  for (size_t i = 0; i < inOrder.size(); ++i) EXPECT_EQ(columns.at(inOrder[i]), static_cast<int>(i) + 2) << inOrder[i];
}

TEST_F(TransFileSourceTest, DataRowsArePaddedAndBlankLinesDropped) {
  ASSERT_TRUE(Load("Symbol,Action,Quantity\n\n   \nMSFT\nIBM,Buy,10,extra\n"));
  const HTable& rows = source->GetDataRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (HRow{"MSFT", "", ""}));
  EXPECT_EQ(rows[1], (HRow{"IBM", "Buy", "10", "extra"}));
  // The heading and two data rows; the blank lines are not counted.
  EXPECT_EQ(source->GetRowCount(), 4);
}

// A file large enough that its rows' memory is made ready first reads
// every row as a small one does.
TEST_F(TransFileSourceTest, LargeFileReadsEveryRow) {
  std::string text = std::string(kOwnHeading) + "\r\n";
  for (int i = 0; i < 25000; ++i)
    text += "01/05/2009 10:00:00,01/08/2009,Buy," + std::to_string(i % 50 + 1) + ",S" + std::to_string(i % 300) +
            ",S CORP,20.00,7.95,0,0,0,0,0,\"-1,000.00\",Main,,\r\n";
  ASSERT_TRUE(Load(text));
  const HTable& rows = source->GetDataRows();
  ASSERT_EQ(rows.size(), 25000u);
  EXPECT_EQ(source->GetRowCount(), 25002);  // as counted with the heading
  EXPECT_EQ(rows[24999], (HRow{"01/05/2009 10:00:00", "01/08/2009", "Buy", "50", "S99", "S CORP", "20.00", "7.95",
                                "0", "0", "0", "0", "0", "-1,000.00", "Main", "", ""}));
}

TEST_F(TransFileSourceTest, OneFieldFirstRowFailsTheLoad) {
  EXPECT_FALSE(Load("Symbol\nMSFT\n"));
  EXPECT_EQ(source->GetErrorKind(), ITableParser::kInvalidHeading);
  EXPECT_TRUE(source->GetColumns().empty());
  EXPECT_TRUE(source->GetDataRows().empty());
}

}  // namespace
