// The corporate-action file import: checks per action type, the stored events
// and their numbers, the error file, and the files that are refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/files/CorpActionFileImporter.h"
#include "import/files/FileImportShared.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventExportCsv.h"
#include "model/events/CorpEventTable.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// The text "<missing>" holds no CR LF, so CrLfLines makes zero lines of it and a check of the line
// count fails.
std::string ReadBytes(const std::string& path) { return qmtest::ReadBytes(path, "<missing>"); }

// Splits at CR LF only. Text after the last CR LF is dropped, so "a\r\nb" yields just "a" and an
// error file whose last row lacks its line end comes up one line short. A bare line feed stays
// inside its line.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string Fixture(const std::string& name) { return std::string(QM_IMPORT_FIXTURES) + "/" + name; }

// Much of what these tests touch is shared by the whole process: the event table, the symbol
// cache, the clock and the refresh hooks. SetUp puts each into a known state and TearDown resets
// them, so a test that changes another shared setting has to undo it there as well.
class CorpActionFileImportTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // Both instances are dropped once the database is fresh, so neither carries rows over from the
    // test before.
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    // The error file's name contains a time stamp. With the clock pinned, a test can build the
    // same name from HDateTime::Now() without racing the importer.
    HDateTime::PinNowUtc(HDateTime(2026, 7, 1, 9, 30, 0).GetValue());
    std::error_code error;
    // Clears out error files left by earlier tests, since ErrorFileWritten looks only at whether
    // the folder holds something. The error code form keeps a failed removal from throwing.
    std::filesystem::remove_all(GetImportExportFolder(), error);
    // The hooks capture this fixture, so TearDown has to clear them; left in place, they would
    // count into a destroyed object.
    HTransImporter::SetRefreshHooks([this] { ++m_reloads; }, [this] { ++m_refreshes; });
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // NOSUCH is deliberately not in this list: a later test names it as a merge target that must
    // be unknown.
    for (const char* symbol : {"ACME", "NEWCO", "BETA", "GAMMA", "DELTA"})
      ASSERT_TRUE(Exec(std::string("insert into sym_table (sym_name, sym_research, sym_type) values ('") + symbol +
                       "', '" + symbol + "', 0)"));
    // The symbols went in through plain SQL, which the cache cannot notice, so it is loaded after
    // them.
    HSymbolCache::Instance(false)->LoadAll();
  }
  void TearDown() override {
    // A test may have put a plain file where the folder belongs.
    std::error_code error;
    // Only a plain file is removed; a real folder of that name is left alone.
    if (std::filesystem::is_regular_file(GetLogsFolder() + "Import_Export", error))
      std::filesystem::remove(GetLogsFolder() + "Import_Export", error);
    HTransImporter::SetRefreshHooks(nullptr, nullptr);
    HDateTime::PinNowUtc(0);
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
  }

  // A stored split of ACME before the file's actions.
  static void StoreEarlierSplit() {
    // A 2-for-1 split of ACME that holds number 1, so the next ACME event gets number 2. ACME must
    // already be a stored symbol. A failed ASSERT leaves only this function, and the calling test
    // runs on.
    CorpActionRow row;
    row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
    row.Set(CorpActionRow::kSymName, "ACME");
    row.Set(CorpActionRow::kEventDate, "01/05/2026");
    row.Set(CorpActionRow::kCaRecordDate, "01/05/2026");
    row.Set(CorpActionRow::kCaSeqNum, "1");
    row.Set(CorpActionRow::kCaNum, "1");
    row.Set(CorpActionRow::kEventMultiple, "2");
    row.Set(CorpActionRow::kEventDivisor, "1");
    row.Set(CorpActionRow::kFracMgmtType, "0");
    std::string message;
    ASSERT_TRUE(CorpEventTable::Instance()->Validate(row, message)) << message;
    ASSERT_TRUE(CorpEventTable::Instance()->insert(row));
  }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = m_folder + "/" + name;
    // Binary mode keeps the line ends exactly as the test wrote them. The unnamed stream closes at
    // the end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The file imported: the lines of the error file it wrote.
  static std::vector<std::string> ImportedErrorLines(const std::string& path) {
    CorpActionFileImporter importer;
    // EXPECT is used because ASSERT cannot leave a function that returns a value. Run gives true
    // even when rows are rejected, so a true result says nothing about an error file.
    EXPECT_TRUE(importer.Run(path)) << importer.GetMessage();
    return CrLfLines(ReadBytes(importer.GetErrorFilePath()));
  }

  // Rows without an event type are not counted. The count comes back as text, so tests compare it
  // with "0" or "4" and not with a number.
  static std::string RealEvents() { return ScalarOf("select count(*) from corp_event_table where event_type is not null"); }

  // A missing folder and an empty one both count as no error file written.
  static bool ErrorFileWritten() {
    std::error_code error;
    return std::filesystem::exists(GetImportExportFolder(), error) &&
           !std::filesystem::is_empty(GetImportExportFolder(), error);
  }

  std::string m_folder;
  int m_reloads = 0;
  int m_refreshes = 0;
};

TEST_F(CorpActionFileImportTest, ExportedAndHandMadeRowsAreStoredOrRejectedWithTheirReasons) {
  StoreEarlierSplit();
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(Fixture("corp_actions_mixed.csv")));

  // Rebuilt from the pinned clock, so the whole path can be compared, stamp included.
  const std::string expectedPath =
      GetImportExportFolder() + "Import_Corporate_Actions_" + DateTimeToStamp(HDateTime::Now()) + ".csv";
  EXPECT_EQ(importer.GetErrorFilePath(), expectedPath);
  EXPECT_EQ(importer.GetMessage(),
            "Import process finished with some errors! Please view the error log file " + expectedPath);
  // The hooks run once for the file, not once for each stored row.
  EXPECT_EQ(m_reloads, 1);
  EXPECT_EQ(m_refreshes, 1);

  // The two splits of ACME follow its stored event, whatever CA_Number says;
  // the lower-case "split" is a Split, and a Split's target is its own symbol.
  EXPECT_EQ(ScalarOf("select group_concat(ca_num order by event_date separator ',') from corp_event_table "
                     "where sym_name = 'ACME' and event_type is not null"),
            "1,2,3");
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where sym_name = 'ACME' and event_type = 0 and "
                     "sym_name_to = 'ACME' and frac_mgmt_type = 0"),
            "3");
  // Return of Capital: quantities emptied (the table keeps 0 for them), its
  // own symbol as target.
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where sym_name = 'GAMMA' and event_type = 5 and "
                     "sym_name_to = 'GAMMA' and event_multiple = 0 and event_divisor = 0 and event_rem_price > 0"),
            "1");
  // The split stored beforehand, two ACME splits from the file and one GAMMA return of capital
  // make 4.
  EXPECT_EQ(RealEvents(), "4");
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where sym_name in ('BETA', 'DELTA')"), "0");

  const std::vector<std::string> lines = CrLfLines(ReadBytes(expectedPath));
  // The heading and four rejected rows. The check must stop the test, because the lines are
  // indexed below.
  ASSERT_EQ(lines.size(), 5u) << importer.GetErrorLines();
  EXPECT_EQ(lines[0],
            "CA_Date,CA_Seq,CA_Number,Action,Old_Qty,Old_Symbol,Old_Cost_Basis,New_Qty,New_Symbol,New_Cost_Basis,"
            "Fraction_Mgmt.,Price_Close,Record_Date,Change_Date,Action_Note,Import_Error");
  // A rejected row keeps its own fields, empty ones included, and gets its reason as one more
  // field at the end.
  EXPECT_EQ(lines[1], "05/01/2026,1,,Dividend,1,BETA,,2,,,,,05/01/2026,,Not a corporate action,Invalid Action Type.");
  EXPECT_EQ(lines[2], "05/04/2026,1,,Split,1,BETA,,,,,Retain Fractions,,05/04/2026,,No new quantity,"
                      "Required data missing.");
  // The Liquidation's Old_Qty is emptied before the check.
  EXPECT_EQ(lines[3], "06/02/2026,1,,Liquidation,,DELTA,,,,,,,06/02/2026,,No closing price,Required data missing.");
  EXPECT_EQ(lines[4], "06/03/2026,1,,Return of Capital,,GAMMA,,,,,,,06/03/2026,,No price either,"
                      "Required data missing.");
}

// Heading names match without regard to case or position, and columns the file does not need may
// be absent: this one has neither New_Symbol nor CA_Number.
TEST_F(CorpActionFileImportTest, LowerCaseHeadingsInAnyOrderAreAcceptedAndACleanFileReportsSuccess) {
  const std::string path = Write("lower.csv",
                                 "old_symbol,action,ca_date,ca_seq,record_date,old_qty,new_qty,fraction_mgmt.\n"
                                 "NEWCO,Reverse Split,02/02/2026,1,02/02/2026,4,1,Close Fractions\n");
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(importer.GetMessage(), "Corporate Actions imported successfully");
  EXPECT_TRUE(importer.GetErrorFilePath().empty());
  EXPECT_FALSE(ErrorFileWritten());
  // Read as type 1 for Reverse Split, 1 for Close Fractions, NEWCO as its own target because the
  // file names none, and number 1 because NEWCO has no earlier event.
  EXPECT_EQ(ScalarOf("select concat(event_type, ' ', frac_mgmt_type, ' ', sym_name_to, ' ', ca_num) from "
                     "corp_event_table where sym_name = 'NEWCO' and event_type is not null"),
            "1 1 NEWCO 1");
}

TEST_F(CorpActionFileImportTest, UnusableFilesAreRefusedWholeAndStoreNothing) {
  StoreEarlierSplit();
  // Has eight fields, as many as the headings it is put under, so only the heading can be the
  // reason for the refusal.
  const std::string row = "03/02/2026,1,Split,1,ACME,2,Retain Fractions,03/02/2026\n";
  struct Case {
    const char* name;
    const char* text;  // null: no file at all
    const char* message;
    bool withRow;  // the heading is followed by a data row
  };
  // The heading-only case keeps a pointer into this string, so the string has to stay alive as
  // long as the table of cases.
  const std::string fullHeading = "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,Fraction_Mgmt.,Record_Date\n";
  // The messages tell the stages apart. A file without a byte is "Selected File is empty!", while
  // one with a valid heading and no rows is "File is Empty!". An unknown, doubled or lone heading
  // is a wrong file format; known names that do not suffice, such as a heading without Action, are
  // a wrong data format.
  const std::vector<Case> cases = {
      {"missing", nullptr, "Invalid path or file name.", false},
      {"empty", "", "Selected File is empty!", false},
      {"unknown heading", "Symbol,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,Fraction_Mgmt.,Record_Date\n",
       "Invalid File Format!", true},
      {"doubled heading", "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,CA_Date,Record_Date\n",
       "Invalid File Format!", true},
      {"single field", "CA_Date\n03/02/2026\n", "Invalid File Format!", false},
      {"heading only", fullHeading.c_str(), "File is Empty!", false},
      {"two names", "CA_Date,Action\n03/02/2026,Split\n", "Invalid Data Format!", false},
      {"no action column", "CA_Date,CA_Seq,Old_Symbol\n03/02/2026,1,ACME\n", "Invalid Data Format!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a text nothing is written, and the path leads to a file that does not exist.
    const std::string path =
        c.text ? Write("case.csv", std::string(c.text) + (c.withRow ? row : std::string())) : m_folder + "/none.csv";
    // The counter belongs to the fixture and not to the case, so it starts again from zero each
    // time.
    m_reloads = 0;
    CorpActionFileImporter importer;
    EXPECT_FALSE(importer.Run(path));
    EXPECT_EQ(importer.GetMessage(), c.message);
    // The one event is the split stored above: a refused file adds nothing and removes nothing.
    EXPECT_EQ(RealEvents(), "1");
    EXPECT_EQ(m_reloads, 0);
    EXPECT_FALSE(ErrorFileWritten());
  }
  // A folder is no file.
  CorpActionFileImporter importer;
  EXPECT_FALSE(importer.Run(m_folder));
  EXPECT_EQ(importer.GetMessage(), "Invalid path or file name.");
}

// A heading without Old_Symbol is still accepted, unlike one without Action, so Run gives true and
// the fault is reported on each row.
TEST_F(CorpActionFileImportTest, AFileWithoutOldSymbolRejectsEveryRow) {
  const std::string path = Write("nosymbol.csv",
                                 "CA_Date,CA_Seq,Action,Old_Qty,New_Qty,Fraction_Mgmt.,Record_Date\n"
                                 "03/02/2026,1,Split,1,2,Retain Fractions,03/02/2026\n"
                                 "03/03/2026,1,Reverse Split,2,1,Retain Fractions,03/03/2026\n");
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(RealEvents(), "0");
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix; the path after it is left open.
  EXPECT_EQ(importer.GetMessage().rfind("Import process finished with some errors! Please view the error log file ", 0),
            0u);
  const std::vector<std::string> lines = CrLfLines(ReadBytes(importer.GetErrorFilePath()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "03/02/2026,1,Split,1,2,Retain Fractions,03/02/2026,Required data missing.");
  EXPECT_EQ(lines[2], "03/03/2026,1,Reverse Split,2,1,Retain Fractions,03/03/2026,Required data missing.");
}

// The error file repeats the user's rows: a note that would read as a
// formula in a spreadsheet is written as text, and the file is its owner's
// alone. A note the program's export wrote as such text reads back as the
// note it was.
TEST_F(CorpActionFileImportTest, RejectedNotesThatWouldReadAsFormulasAreWrittenAsText) {
  // The last note already starts with an apostrophe and must come out with just one, not two.
  const char* const notes[] = {"=cmd|' /C calc'!A0", "+1+1", "-2+3", "@SUM(A1)", "'=1+1"};
  std::string file = "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,Record_Date,Action_Note\n";
  // Dividend is no valid action type, so every row is sure to reach the error file. The quantity
  // -5.00 also starts with a minus sign but is expected back unchanged, because it is a number and
  // not text.
  for (const char* note : notes) file += "03/02/2026,1,Dividend,1,ACME,-5.00,03/02/2026," + std::string(note) + "\n";
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(Write("formulas.csv", file)));
  // Compares all permission bits, so one granted to the group or to others fails the test just as
  // a missing owner bit would.
  EXPECT_EQ(std::filesystem::status(importer.GetErrorFilePath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::vector<std::string> lines = CrLfLines(ReadBytes(importer.GetErrorFilePath()));
  ASSERT_EQ(lines.size(), 6u);
  const char* const written[] = {"'=cmd|' /C calc'!A0", "'+1+1", "'-2+3", "'@SUM(A1)", "'=1+1"};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(lines[i + 1], "03/02/2026,1,Dividend,1,ACME,-5.00,03/02/2026," + std::string(written[i]) +
                                ",Invalid Action Type.");
}

TEST_F(CorpActionFileImportTest, ARefusedInsertAndAValidationFailureGoToTheErrorFile) {
  const std::string path = Write("refused.csv",
                                 "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,New_Symbol,Fraction_Mgmt.,"
                                 "Record_Date\n"
                                 "03/02/2026,1,Split,1,ACME,2,,Retain Fractions,03/02/2026\n"
                                 "03/02/2026,1,Merge,1,BETA,1,NOSUCH,Retain Fractions,03/02/2026\n");
  CorpActionFileImporter importer;
  // Stands in for the store and refuses whatever it is given. It has to be set before Run, and the
  // Split is the only row that gets as far as calling it.
  importer.SetInsertEvent([](CorpActionRow&) { return false; });
  // A refused insert is a rejected row and not a refused file, so Run still gives true.
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(RealEvents(), "0");
  EXPECT_EQ(importer.GetMessage().find("successfully"), std::string::npos);
  EXPECT_EQ(importer.GetMessage(),
            "Import process finished with some errors! Please view the error log file " + importer.GetErrorFilePath());
  const std::vector<std::string> lines = CrLfLines(ReadBytes(importer.GetErrorFilePath()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "03/02/2026,1,Split,1,ACME,2,,Retain Fractions,03/02/2026,Unable to save this record");
  // The unknown target fails the event check before the store is asked; a
  // reason holding a comma is quoted.
  EXPECT_EQ(lines[2].rfind("03/02/2026,1,Merge,1,BETA,1,NOSUCH,Retain Fractions,03/02/2026,\"Error: One or more symbol", 0),
            0u);
}

TEST_F(CorpActionFileImportTest, AnErrorFileThatCannotBeWrittenIsReportedAsSuch) {
  // A plain file where the folder should be.
  std::filesystem::create_directories(GetLogsFolder());
  // With a plain file holding the name, the importer cannot create its folder there. The unnamed
  // stream is closed by the end of the statement, and TearDown removes the file.
  std::ofstream(GetLogsFolder() + "Import_Export") << "in the way";
  const std::string path = Write("bad.csv", "CA_Date,CA_Seq,Action,Old_Symbol\n03/02/2026,1,Dividend,ACME\n");
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  // The path is still reported although no file could be written, so the user learns where it was
  // meant to go.
  EXPECT_EQ(importer.GetMessage(),
            "Import process finished with some errors! The error log file could not be written: " +
                importer.GetErrorFilePath());
}

TEST_F(CorpActionFileImportTest, TheProgramsOwnExportImportsAsTheSameEvents) {
  StoreEarlierSplit();
  const std::string path = m_folder + "/export.csv";
  ASSERT_TRUE(ExportCorporateActionsCsv(path));
  const std::string before =
      ScalarOf("select group_concat(concat_ws('|', event_type, event_multiple, event_divisor, event_date, sym_name, "
               "sym_name_to, ca_seq_num, ca_num, frac_mgmt_type, ca_record_date) separator ';') "
               "from corp_event_table where event_type is not null");

  // The event is deleted behind the table object's back, so the table is reloaded before the
  // import. CA number is part of the compared text: if the old event still counted, the imported
  // one would become number 2 instead of 1.
  ASSERT_TRUE(Exec("delete from corp_event_table where event_type is not null"));
  CorpEventTable::Reload();
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(importer.GetMessage(), "Corporate Actions imported successfully");
  // Has to name the same fields in the same order as the query taken before the export, or equal
  // events would compare as different.
  EXPECT_EQ(ScalarOf("select group_concat(concat_ws('|', event_type, event_multiple, event_divisor, event_date, "
                     "sym_name, sym_name_to, ca_seq_num, ca_num, frac_mgmt_type, ca_record_date) separator ';') "
                     "from corp_event_table where event_type is not null"),
            before);
}

// A row whose date is not a calendar date is rejected with its reason, and
// nothing of it is stored; a real date beside it is stored.
TEST_F(CorpActionFileImportTest, ARowDatedOffTheCalendarIsRejectedWithItsReason) {
  // One row has zeros throughout, one a 30 February and one a month 13. The last row differs from
  // them only in its valid date, so the date alone decides the outcome.
  const std::string path = Write("dates.csv",
                                 "old_symbol,action,ca_date,ca_seq,record_date,old_qty,new_qty,fraction_mgmt.\n"
                                 "ACME,Split,00/00/0000,1,00/00/0000,1,2,Retain Fractions\n"
                                 "ACME,Split,02/30/2026,1,02/30/2026,1,2,Retain Fractions\n"
                                 "ACME,Split,13/01/2026,1,13/01/2026,1,2,Retain Fractions\n"
                                 "ACME,Split,02/28/2026,1,02/28/2026,1,2,Retain Fractions\n");
  const std::vector<std::string> lines = ImportedErrorLines(path);
  // The heading and three rejected rows; the row of 02/28/2026 must not be among them.
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  // Looks for each whole line anywhere in the file, so the order of the rejected rows is not
  // tested. The reason contains quotation marks, so the field is quoted and the marks inside it
  // are doubled.
  for (const char* date : {"00/00/0000", "02/30/2026", "13/01/2026"})
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("ACME,Split,") + date + ",1," + date + ",1,2,Retain Fractions,\"Invalid Date: " +
                            "\"\"" + date + "\"\" is not a date of the calendar.\""),
              lines.end())
        << date;
  // Lists the dates of all stored events, so a rejected row that was stored after all would
  // lengthen the text.
  EXPECT_EQ(ScalarOf("select group_concat(date(event_date)) from corp_event_table where event_type is not null"),
            "2026-02-28");
}

// The error file heads its rows with the layout they were read in: the
// file's own heading, in its order, and the reason.
TEST_F(CorpActionFileImportTest, TheErrorFileIsHeadedByTheLayoutOfItsRows) {
  // The column order differs from the program's own, and the Dividend gets the row rejected,
  // without which no error file would be written.
  const std::string path = Write("layout.csv",
                                 "Old_Symbol,Action,CA_Date,CA_Seq,Record_Date,Old_Qty,New_Qty,Fraction_Mgmt.\n"
                                 "ACME,Dividend,02/02/2026,1,02/02/2026,4,1,Close Fractions\n");
  const std::vector<std::string> lines = ImportedErrorLines(path);
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  // Only the file's eight columns come back, not the program's full set, and Import_Error follows
  // as the ninth.
  EXPECT_EQ(lines[0], "Old_Symbol,Action,CA_Date,CA_Seq,Record_Date,Old_Qty,New_Qty,Fraction_Mgmt.,Import_Error");
  EXPECT_EQ(lines[1], "ACME,Dividend,02/02/2026,1,02/02/2026,4,1,Close Fractions,Invalid Action Type.");
}

}  // namespace
