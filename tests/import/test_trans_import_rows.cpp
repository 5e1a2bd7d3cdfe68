// Building import rows from file rows and checking them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/HChunkBuffer.h"
#include "import/HQifFormat.h"

#include "import/HTransImporter.h"
#include "model/transactions/TransRecord.h"
#include "tests/import/TransImportTestSupport.h"

namespace {

using importtest::AddSymbol;
using importtest::Build;
using importtest::FileRow;
using importtest::Trade;

// Runs file tables through the two stages of HTransImporter. A build step copies fields into
// m_Rows and m_SymbolRows by a map from column names to field positions, and hands back pointers
// to the action cells. Parse then works on those rows in place: it normalises cells, removes rows
// it can't use and sorts the symbol names into known and new. The build must come first, and
// action words are changed through the pointers between the two. Tests that only concern Parse go
// through the Build helper, and the last one takes its column map from the QIF reader.
class TransImportRowsTest : public importtest::ImportTest {};

TEST_F(TransImportRowsTest, BuildTakesDesignatedFieldsAndOneSymbolRowPerText) {
  HTransImporter importer;
  HTable file;
  file.push_back(Trade("1/2/2009", "Buy", "10", "msft ", "25", "250"));
  file.push_back(Trade("1/3/2009", "Sell", "10", "MSFT", "26", "260"));
  file.push_back(Trade("1/4/2009", "Buy", "5", "msft ", "25", "125"));
  file.push_back(Trade("1/5/2009", "Buy", "5", "IBM", "80", "400"));
  // Field 5 is the description. Row 2 repeats the symbol text "msft " of row 0, so it adds no
  // symbol row and its own description is dropped.
  file[0][5] = "Microsoft";
  file[2][5] = "Not used";
  std::multimap<std::string, std::string*> actionCells;
  std::set<std::string> excluded = {"trans_total"};
  // The last argument lists file rows to leave out, counted from zero: 3 is the IBM row, so four
  // file rows give three and IBM shows up in no symbol list below.
  importer.BuildRows(file, importtest::OwnLayoutDesignation(), actionCells, excluded, {3});

  ASSERT_EQ(importer.m_Rows.size(), 3u);
  EXPECT_EQ(importer.m_Rows[0].size(), static_cast<size_t>(TransColumnCount));
  EXPECT_EQ(importer.m_Rows[0][TransColumnDtTrade], "1/2/2009");
  EXPECT_EQ(importer.m_Rows[0][TransColumnQty], "10");
  EXPECT_EQ(importer.m_Rows[0][TransColumnTotal], "");  // excluded
  EXPECT_FALSE(importer.m_Rows[0][TransColumnChangeDate].empty());
  // The symbol texts as the file gives them: two rows, the first description.
  ASSERT_EQ(importer.m_SymbolRows.size(), 2u);
  EXPECT_EQ(importer.m_SymbolRows[0].size(), 28u);
  // The trailing space survives the build, which compares symbol texts exactly. That is why "msft
  // " and "MSFT" get separate rows until Parse trims and uppercases them.
  EXPECT_EQ(importer.m_SymbolRows[0][0], "msft ");
  EXPECT_EQ(importer.m_SymbolRows[0][12], "Microsoft");
  EXPECT_EQ(importer.m_SymbolRows[1][0], "MSFT");
  // Each action cell is reachable by its word.
  ASSERT_EQ(actionCells.count("Buy"), 2u);
  *actionCells.find("Sell")->second = "Sell Short";
  // The map holds addresses of cells inside m_Rows, so writing through one changes the row itself.
  // A pointer is good only as long as its cell lives.
  EXPECT_EQ(importer.m_Rows[1][TransColumnAction], "Sell Short");

  // After the check the two spellings are one name.
  ASSERT_TRUE(importer.Parse());
  EXPECT_EQ(importer.m_NewSymbols, (std::set<std::string>{"MSFT"}));
  EXPECT_EQ(importer.m_NewSymbolDescriptions.at("MSFT"), "Microsoft");
}

TEST_F(TransImportRowsTest, BuildCheckedGivesEmptyCellsPastTheRowEnd) {
  HTransImporter importer;
  HTable file;
  file.push_back({"1/2/2009", "", "Buy"});
  std::multimap<std::string, std::string*> actionCells;
  // The row ends at field 2 while the designation reads further, so each position has to be tested
  // against the row's length before it is read.
  importer.BuildRowsChecked(file, importtest::OwnLayoutDesignation(), actionCells, {}, {});
  ASSERT_EQ(importer.m_Rows.size(), 1u);
  EXPECT_EQ(importer.m_Rows[0][TransColumnAction], "Buy");
  EXPECT_EQ(importer.m_Rows[0][TransColumnSymName], "");
  // An empty symbol text gets a symbol row like any other text.
  ASSERT_EQ(importer.m_SymbolRows.size(), 1u);
}

TEST_F(TransImportRowsTest, BuildTakingGivesTheSameRowsAndEmptiesTheFileRows) {
  HTable file;
  file.push_back(Trade("1/2/2009 10:11:12", "Buy", "10", "msft ", "25", "250"));
  file.push_back(Trade("1/3/2009", "Sell", "10", "MSFT", "26", "260"));
  file.push_back(Trade("1/4/2009", "Buy", "5", "A SYMBOL LONGER THAN SSO", "25", "125"));
  file.push_back({"1/5/2009", "", "Buy"});  // shorter than the designation
  file[0][5] = "Microsoft Corporation, long description";
  // The symbol field designated twice: read for both columns.
  std::map<std::string, int> designation = importtest::OwnLayoutDesignation();
  // A build that moves strings out of the file row would find this field already emptied when it
  // came to the second column. The 24-character name is too long for the usual in-object string
  // buffers, so a real move of heap storage is put to the test.
  designation["trans_note_user"] = designation["sym_name"];

  HTransImporter reading, taking;
  std::multimap<std::string, std::string*> readCells, takenCells;
  reading.BuildRowsChecked(file, designation, readCells, {"trans_total"}, {1});
  // The taking build empties the table it is given, so it works on a copy.
  HTable taken = file;
  // Leaving out row 1 shifts the later ones: built rows 1 and 2 are file rows 2 and 3, the long
  // name and the short row.
  taking.BuildRowsTaking(taken, designation, takenCells, {"trans_total"}, {1});

  EXPECT_TRUE(taken.empty());
  ASSERT_EQ(taking.m_Rows.size(), 3u);
  for (size_t i = 0; i < taking.m_Rows.size(); ++i)
    for (int c = 0; c < TransColumnCount; ++c)
      if (c != TransColumnChangeDate) EXPECT_EQ(taking.m_Rows[i][c], reading.m_Rows[i][c]) << i << " " << c;
  EXPECT_EQ(taking.m_Rows[1][TransColumnNoteUser], "A SYMBOL LONGER THAN SSO");
  EXPECT_EQ(taking.m_SymbolRows.m_Rows, reading.m_SymbolRows.m_Rows);
  EXPECT_EQ(taking.m_SymbolRows[0][12], "Microsoft Corporation, long description");
  // The action cells point into the built rows.
  ASSERT_EQ(takenCells.count("Buy"), 3u);
  // The pair is copied but the pointer in it still leads to the built row, so the assignment
  // reaches m_Rows.
  for (auto [word, cell] : takenCells) *cell = "Bought";
  EXPECT_EQ(taking.m_Rows[2][TransColumnAction], "Bought");
}

// A date without a time gets 09:00AM for a Buy and 03:00PM for a Sell, while a time in the file is
// kept. A missing settlement date follows the trade date.
TEST_F(TransImportRowsTest, CheckNormalisesTheCells) {
  struct Case {
    HRow file;
    int column;
    std::string expected;
  };
  HRow withTime = Trade("3/5/2009 10:15:00", "Buy", "10", "MSFT", "25", "250");
  HRow signs = Trade("3/5/2009", "Sell", "-10", "MSFT", "-123.45", "-1,234.50");
  // A space and 25 letters make 26 characters. Cutting the text to 25 before trimming it would
  // lose the final Y.
  HRow longSymbol = Trade("3/5/2009", "Buy", "1", " abcdefghijklmnopqrstuvwxy", "1", "1");
  HRow settled = Trade("3/5/2009", "Buy", "10", "MSFT", "25", "250");
  settled[1] = "3/9/2009";
  // An income row has no quantity.
  const HRow dividend = Trade("3/5/2009", "Income Dividend", "", "MSFT", "", "25");
  const std::vector<Case> cases = {
      {Trade("3/5/2009", "Buy", "10", "MSFT", "25", "250"), TransColumnDtTrade, "3/5/2009 09:00AM"},
      {Trade("3/5/2009", "Buy", "10", "MSFT", "25", "250"), TransColumnDtSettle, "3/5/2009 09:00AM"},
      {Trade("3/5/2009", "Buy", "10", "MSFT", "25", "250"), TransColumnDtJrnl, "3/5/2009"},
      {Trade("3/5/2009", "Sell", "10", "MSFT", "25", "250"), TransColumnDtTrade, "3/5/2009 03:00PM"},
      {Trade("3/5/2009", "Sell", "10", "MSFT", "25", "250"), TransColumnDtSettle, "3/5/2009 03:00PM"},
      {withTime, TransColumnDtTrade, "3/5/2009 10:15:00"},
      {settled, TransColumnDtSettle, "3/9/2009 09:00AM"},
      {dividend, TransColumnQty, "0"},
      {signs, TransColumnTotal, "1234.5"},
      {signs, TransColumnQty, "10"},
      {signs, TransColumnUnitPrice, "123.45"},
      {signs, TransColumnAction, "2"},
      {signs, TransColumnPos, "2"},
      {signs, TransColumnType, "1"},
      {signs, TransColumnDup, "0"},
      {signs, TransColumnId, "NULL"},
      {signs, TransColumnAcctId, "BLANK"},
      {longSymbol, TransColumnSymName, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
  };
  for (const Case& c : cases) {
    HTransImporter importer;
    Build(importer, {c.file});
    ASSERT_TRUE(importer.Parse()) << c.file[0] << " " << c.column;
    ASSERT_EQ(importer.m_Rows.size(), 1u);
    EXPECT_EQ(importer.m_Rows[0][c.column], c.expected) << c.file[0] << " column " << c.column;
    EXPECT_EQ(importer.GetRejectCount(), 0);
  }
}

// Both sales lack price and total, and only the symbol's stored type tells them apart, so the
// symbols must be in the table before Parse. The option's row stays with zeros and the other is
// rejected.
TEST_F(TransImportRowsTest, ClosingOptionTradeWithoutMoneyIsKept) {
  ASSERT_TRUE(AddSymbol("XYZ CALL", 1));
  ASSERT_TRUE(AddSymbol("XYZ", 0));
  HTransImporter importer;
  Build(importer, {Trade("3/5/2009", "Sell", "1", "XYZ CALL", "", ""), Trade("3/5/2009", "Sell", "1", "XYZ", "", "")});
  ASSERT_TRUE(importer.Parse());
  ASSERT_EQ(importer.m_Rows.size(), 1u);
  EXPECT_EQ(importer.m_Rows[0][TransColumnSymName], "XYZ CALL");
  EXPECT_EQ(importer.m_Rows[0][TransColumnTotal], "0");
  EXPECT_EQ(importer.m_Rows[0][TransColumnUnitPrice], "0");
  EXPECT_EQ(importer.GetMessage(), "Missing Total and Price information in line: 2");
  EXPECT_EQ(importer.GetRejectCount(), 1);
  // XYZ is listed although its only row was rejected: known names are gathered from rejected rows
  // too.
  EXPECT_EQ(importer.m_KnownSymbols, (std::set<std::string>{"XYZ", "XYZ CALL"}));
  EXPECT_TRUE(importer.m_NewSymbols.empty());
}

TEST_F(TransImportRowsTest, RejectedRowsGiveMessagesAndLines) {
  struct Case {
    HRow file;
    std::string message;  // empty: the message stays as it was
  };
  // Nearly every field has a value of its own, so a swapped or lost column would show in the
  // rejected-row text below.
  HRow full = FileRow({{"trans_dttrade", "3/5/2009"}, {"trans_dtsettle", "3/8/2009"}, {"trans_action", "Ignore"},
                       {"trans_qty", "-5"}, {"sym_name", "msft"}, {"sym_desc", "Microsoft"},
                       {"trans_unitprice", "2"}, {"trans_commission", "3"}, {"trans_sec_fee", "4"},
                       {"trans_misc_fee", "5"}, {"trans_fed_tax", "6"}, {"trans_exassadj", "7"},
                       {"trans_baseadj", "8"}, {"trans_total", "9"}, {"acct_id", "Main"},
                       {"trans_note_id", "N1"}, {"trans_note_user", "note"}});
  // An unreadable date counts as a missing one, and a blank quantity as an empty one. Rows refused
  // for their action are counted but leave the message alone.
  const std::vector<Case> cases = {
      {Trade("3/5/2009", "Buy", "1", "", "1", "1"), "Missing Symbol information in line: 1"},
      {Trade("", "Buy", "1", "MSFT", "1", "1"), "Missing Trade date information in line: 1"},
      {Trade("not a date", "Buy", "1", "MSFT", "1", "1"), "Missing Trade date information in line: 1"},
      {Trade("3/5/2009", "Buy", "1", "MSFT", "", ""), "Missing Total and Price information in line: 1"},
      {Trade("3/5/2009", "Buy", "", "MSFT", "1", "1"), "Missing Quantity information in line: 1"},
      {Trade("3/5/2009", "Sell", " ", "MSFT", "1", "1"), "Missing Quantity information in line: 1"},
      {Trade("3/5/2009", "", "1", "MSFT", "1", "1"), ""},
      {Trade("3/5/2009", "Buy it", "1", "MSFT", "1", "1"), ""},
      {Trade("3/5/2009", "Currency Conversion", "1", "MSFT", "1", "1"), ""},
      {full, ""},
  };
  for (const Case& c : cases) {
    HTransImporter importer;
    Build(importer, {c.file});
    // Parse returns false here because no row is left; in the mixed import below one good row is
    // enough for true.
    EXPECT_FALSE(importer.Parse()) << c.file[2];
    EXPECT_TRUE(importer.m_Rows.empty());
    EXPECT_EQ(importer.GetRejectCount(), 1);
    EXPECT_EQ(importer.GetMessage(), c.message) << c.file[2];
  }
  HTransImporter importer;
  Build(importer, {full, Trade("3/5/2009", "Buy", "1", "", "1", "-1"), Trade("3/5/2009", "Buy", "", "MSFT", "2", "20"),
                   Trade("3/5/2009", "Buy", "3", "MSFT", "2", "6")});
  EXPECT_TRUE(importer.Parse());
  // Each line gives the fields as far as the check had got, then the reason. The first shows 5 for
  // "-5" and MSFT for "msft", but its date has no time added yet. The second was refused for its
  // symbol before its total was reached, so "-1" keeps its sign. The third shows Microsoft, which
  // its file row never gave: it comes from the first row, which has the same symbol.
  EXPECT_EQ(importer.GetRejectedRows(),
            "3/5/2009, 3/8/2009, Ignore, 5, MSFT, Microsoft, 2, 3, 4, 5, 6, 7, 8, 9, Main, N1, note, Action Ignore "
            "is not imported\n"
            "3/5/2009, , Buy, 1, , , 1, , , , , , , -1, , , , Missing Symbol information\n"
            "3/5/2009, , Buy, , MSFT, Microsoft, 2, , , , , , , 20, , , , Missing Quantity information\n");
  EXPECT_EQ(importer.GetMessage(), "Missing Quantity information in line: 3");
  // The row with its quantity is kept.
  ASSERT_EQ(importer.m_Rows.size(), 1u);
  EXPECT_EQ(importer.m_Rows[0][TransColumnQty], "3");
  EXPECT_EQ(importer.m_FileAccounts.size(), 2u);
  // Main occurs only in the rejected first row, so accounts are collected before rows are dropped.
  // Rows without an account count as BLANK.
  EXPECT_EQ(importer.m_FileAccounts.count("MAIN"), 1u);
  EXPECT_EQ(importer.m_FileAccounts.count("BLANK"), 1u);
}

TEST_F(TransImportRowsTest, QifRowsAreBuiltThroughTheReadersColumns) {
  std::ifstream in(std::string(QM_IMPORT_FIXTURES) + "/investments.qif", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  HChunkBuffer buffer;
  buffer.Append(text.str());
  HQifFormat reader;
  HTable fileRows;
  std::map<std::string, int> columns;
  ASSERT_TRUE(reader.Read(buffer, fileRows, columns));
  ASSERT_EQ(fileRows.size(), 6u);

  HTransImporter importer;
  std::multimap<std::string, std::string*> actionCells;
  importer.BuildRows(fileRows, columns, actionCells, {}, {});
  ASSERT_TRUE(importer.Parse());
  // The QIF words Div and ReinvDiv wait for the action-word step; the record
  // of only a cleared flag has no symbol.
  ASSERT_EQ(importer.m_Rows.size(), 3u);
  EXPECT_EQ(importer.m_Rows[1][TransColumnDtTrade], "1/5/2009 09:00AM");
  // The comma and the trailing zeros stay, whereas "-1,234.50" in CheckNormalisesTheCells becomes
  // "1234.5". Code reading this column must cope with both forms.
  EXPECT_EQ(importer.m_Rows[1][TransColumnTotal], "2,550.00");
  EXPECT_EQ(importer.m_Rows[1][TransColumnCommission], "10");
  EXPECT_EQ(importer.m_Rows[2][TransColumnNoteUser], "Part sale");
  // Six records less Div, ReinvDiv and the one without a symbol leave the three rows above.
  EXPECT_EQ(importer.GetRejectCount(), 3);
  EXPECT_EQ(importer.GetMessage(), "Missing Symbol information in line: 6");
  // Only the key is looked at: the Div row has been dropped by Parse, so its pointer must not be
  // followed any more.
  EXPECT_EQ(actionCells.count("Div"), 1u);
  EXPECT_EQ(importer.m_NewSymbols, (std::set<std::string>{"IBM", "MSFT"}));
}

}  // namespace
