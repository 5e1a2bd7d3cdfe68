// Reading corporate-action files through the data-source base: the header
// aliases of the corporate-action handler, and the base's own row handling.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HDataSource.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "model/events/CorpEventImportHandler.h"
#include "tests/support/TestDatabase.h"

namespace {

using Columns = std::map<std::string, int>;

// Reads the text through a comma reader into a new handler; the thrown error
// code, or 0.
int Read(const std::string& text, std::unique_ptr<CorpEventImportHandler>& handler) {
  // Each call replaces the caller's handler, so nothing from an earlier text remains. The reader
  // is passed on and not freed here.
  handler = std::make_unique<CorpEventImportHandler>(new HLineReader(','));
  HChunkBuffer source;
  source.Append(text);
  try {
    // Load either returns true or throws an error code. A false return fails the test here,
    // although the function then still gives 0.
    EXPECT_TRUE(handler->Load(source));
  } catch (ITableParser::ErrorCode code) {
    return code;
  }
  return 0;
}

class CorpEventImportHandlerTest : public qmtest::DatabaseTest {};

TEST_F(CorpEventImportHandlerTest, HeaderNamesMapInAnyCase) {
  std::unique_ptr<CorpEventImportHandler> handler;
  ASSERT_EQ(Read("CA_DATE,Action,Old_Symbol,CA_Seq\r\n", handler), 0);
  // The map goes from schema column to position in the file, counted from 0. The heading's own
  // words and their case are gone.
  EXPECT_EQ(handler->GetHeaderMap(),
            (Columns{{"event_date", 0}, {"event_type", 1}, {"sym_name", 2}, {"ca_seq_num", 3}}));
  EXPECT_TRUE(handler->HasRequiredColumns());
  // The heading counts as a row, so a file without data has 1.
  EXPECT_EQ(handler->GetRowCount(), 1);
  EXPECT_EQ(handler->GetCount2(), 0);
  // The required names are kept as lower-case heading words, not as schema columns.
  EXPECT_EQ(handler->GetRequiredNames(), (std::set<std::string>{"action", "ca_date", "ca_seq", "old_symbol"}));

  // All fifteen names, the column of each at its position in the schema.
  ASSERT_EQ(Read("ca_date,ca_seq,ca_number,action,old_qty,old_symbol,old_cost_basis,new_qty,new_symbol,"
                 "new_cost_basis,Fraction_Mgmt.,price_close,record_date,change_date,action_note\n",
                 handler),
            0);
  EXPECT_EQ(handler->GetHeaderMap().size(), 15u);
  EXPECT_EQ(handler->GetHeaderMap().at("frac_mgmt_type"), 10);
  EXPECT_EQ(handler->GetCaptions().size(), 15u);
  const DBSchemaDef* schema = Database::Instance()->GetSchemaMgr()->get("corp_event_schema");
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(handler->GetSchemaName(), "corp_event_schema");
  EXPECT_EQ(handler->GetSchemaColumns().size(), 25u);
  EXPECT_EQ(handler->GetSchemaColumns().at("event_id"), 0);
  EXPECT_EQ(handler->GetSchemaColumns().at("ca_record_date"), schema->getNodeNum("ca_record_date"));

  // Without the required names the heading reads, and the import refuses it.
  ASSERT_EQ(Read("ca_date,action,old_symbol\n", handler), 0);
  // Only ca_seq is missing here. A caller has to ask for the required columns itself, as Load
  // doesn't throw for them.
  EXPECT_FALSE(handler->HasRequiredColumns());
}

TEST_F(CorpEventImportHandlerTest, HeadingsItCannotUseThrowOne) {
  // A heading has to match a whole name, so "ca_dat" is refused, and names that differ only in
  // case count as the same, so "ca_date" and "CA_DATE" clash. The schema's own "event_date" is not
  // a heading name either.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"column name instead of a heading name", "event_date,Action,Old_Symbol,CA_Seq\n06/01/2004,0,IBM,1\n"},
      {"a name twice", "ca_date,Action,CA_DATE\n"},
      {"a prefix of a name", "ca_dat,Action\n"},
      {"an empty name", "ca_date,,Action\n"},
      {"one field before the heading", "Corporate actions\nca_date,action,old_symbol,ca_seq\n"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CorpEventImportHandler> handler;
    EXPECT_EQ(Read(c.text, handler), ITableParser::kInvalidHeading) << c.name;
    // The first case has a usable data line after its heading, and even that must not be kept.
    EXPECT_TRUE(handler->GetRows().empty()) << c.name;
  }
}

TEST_F(CorpEventImportHandlerTest, DataLinesArePaddedAndBlankLinesDropped) {
  std::unique_ptr<CorpEventImportHandler> handler;
  ASSERT_EQ(Read("CA_DATE,Action,Old_Symbol,CA_Seq\n"
                 "06/01/2004,0\n"
                 "\n"
                 "   \n"
                 ",,,\n"
                 "IBM\n"
                 "\"07/01/2004\",1,\"O'NEIL, INC\",2,extra\n",
                 handler),
            0);
  // Short lines are filled up to the four columns of the heading, so "IBM" gets three blanks,
  // while a longer line keeps its fifth field. A line of nothing but commas is dropped like a
  // blank one, and a comma inside quotes doesn't split its field.
  const std::vector<HRow> expected = {
      {"06/01/2004", "0", "", ""},
      {"IBM", "", "", ""},
      {"07/01/2004", "1", "O'NEIL, INC", "2", "extra"},
  };
  EXPECT_EQ(handler->GetRows().m_Rows, expected);
  EXPECT_EQ(handler->GetRowCount(), 4);  // the heading and three data lines
  EXPECT_EQ(handler->GetField(handler->GetRows()[2], "sym_name"), "O'NEIL, INC");
  // event_desc has no column in this file, and asking for it gives a blank rather than an error.
  EXPECT_EQ(handler->GetField(handler->GetRows()[0], "event_desc"), "");
}

// A source with the base's own row handling over the symbol schema.
class PriceSource : public HDataSource {
 public:
  PriceSource() : HDataSource(new HLineReader(',')) {
    m_Captions["Display Symbol"] = "sym_name";
    m_Captions["Price"] = "sym_cur_price";
    // This caption points at a column the schema lacks, for the case below that must refuse it.
    m_Captions["Nothing"] = "no_such_column";
    m_RequiredColumns = {"sym_name", "sym_cur_price"};
    SetSchema("sym_schema");
  }
};

TEST_F(CorpEventImportHandlerTest, BaseRowHandlingPutsFieldsAtTheirSchemaPositions) {
  const DBSchemaDef* schema = Database::Instance()->GetSchemaMgr()->get("sym_schema");
  ASSERT_NE(schema, nullptr);
  const int symbol = schema->getNodeNum("sym_name");
  const int price = schema->getNodeNum("sym_cur_price");
  // Rows are as wide as the schema, not as the file, so the expected width is the number of schema
  // columns.
  const size_t width = static_cast<size_t>(std::distance(schema->begin(), schema->end()));

  const struct {
    const char* name;
    const char* text;
    int error;
    size_t rows;
  } cases[] = {
      {"prefix headings in any case", "PRICE (USD),display symbol\n12.5,IBM\n\n7,HPQ\n", 0, 2},
      {"a heading without a caption", "Display Symbol,Volume\nIBM,5\n", ITableParser::kInvalidHeading, 0},
      {"a caption of no schema column", "Display Symbol,Nothing\nIBM,5\n", ITableParser::kInvalidHeading, 0},
      {"a line of one field first", "IBM\nDisplay Symbol,Price\n", ITableParser::kInvalidHeading, 0},
      {"a data line too short", "Display Symbol,Price\nIBM,5\nHPQ\n", ITableParser::kTooFewFields, 1},
  };
  for (const auto& c : cases) {
    PriceSource source;
    HTable rows;
    HChunkBuffer text;
    text.Append(c.text);
    int error = 0;
    try {
      EXPECT_TRUE(source.Init(text, &rows)) << c.name;
    } catch (ITableParser::ErrorCode code) {
      error = code;
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(rows.size(), c.rows) << c.name;
    // The destination is set even when the reading ends in an error.
    EXPECT_EQ(source.GetDestination(), &rows) << c.name;
    if (c.error == 0) {
      // The positions follow the order of the file, where the price comes first. The row count of
      // 3 is the heading and two data lines, without the blank one.
      EXPECT_EQ(source.GetFileColumns(), (std::vector<int>{price, symbol})) << c.name;
      EXPECT_EQ(source.GetRowCount(), 3) << c.name;
      ASSERT_EQ(rows[1].size(), width) << c.name;
      EXPECT_EQ(rows[1][symbol], "HPQ") << c.name;
      EXPECT_EQ(rows[1][price], "7") << c.name;
      size_t filled = 0;
      // Counting the filled cells shows that the rest of the wide row stays blank.
      for (const std::string& cell : rows[1]) filled += cell.empty() ? 0 : 1;
      EXPECT_EQ(filled, 2u) << c.name;
    }
  }
}

TEST_F(CorpEventImportHandlerTest, ASourceWithoutReaderReadsNothing) {
  // Without a reader Load returns false instead of throwing, and not even the heading is counted.
  CorpEventImportHandler handler(nullptr);
  HChunkBuffer text;
  text.Append("ca_date\n");
  EXPECT_FALSE(handler.Load(text));
  EXPECT_EQ(handler.GetRowCount(), 0);
}

}  // namespace
