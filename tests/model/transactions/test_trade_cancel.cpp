/*
 * Tests how HTradeCancelProcessor finds cancelled trades, records them in a CSV file and deletes
 * them from the database. The fixture creates two brokers with one account each, stores the first
 * broker's domain in the settings and pins the clock, because the file name is built from the
 * current time. A typical test adds its rows, calls UseClient, runs the silent entry or the one
 * with message boxes, then checks which rows and which file are left. The file is written before
 * anything is deleted, so a failed write must leave the rows alone. Clock, settings and message
 * presenter outlive a test and have to be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/ProgramGlobals.h"
#include "model/accounts/HDataManager.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "platform/SettingsStore.h"
#include "tests/model/transactions/MaintenanceFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

using qmtest::ToolRow;

namespace {

// Records the thread each message box was shown on.
class ThreadRecordingMessages : public qmtest::ScriptedMessages {
 public:
  // The base class still supplies the scripted answer; the override only adds one thread id for
  // each box shown.
  int Show(const std::string& text, const std::string& caption, unsigned int flags) override {
    m_threads.push_back(std::this_thread::get_id());
    return ScriptedMessages::Show(text, caption, flags);
  }
  // The Clear inherited from the base class does not empty this list, so a test with two rounds of
  // boxes has to clear it separately.
  std::vector<std::thread::id> m_threads;
};

class TradeCancelTest : public qmtest::MaintenanceTest {
 protected:
  void SetUp() override {
    MaintenanceTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // inserts would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // Account 5 at the broker that sends cancels, account 6 at another one.
    ASSERT_TRUE(qmtest::Exec("insert into broker_table (brok_id, brok_name, brok_ofx_url) values "
                             "(2001, 'Cancel Broker', 'https://ofx.cancelbroker.com/ofx'), "
                             "(2002, 'Other Broker', 'https://ofx.other.example/ofx')"));
    ASSERT_TRUE(qmtest::InsertAccount(5, "Cancels", 2001));
    ASSERT_TRUE(qmtest::InsertAccount(6, "Elsewhere", 2002));
    // The domain is part of the first broker's host, ofx.cancelbroker.com, and does not occur in
    // the second broker's URL. That difference is what keeps account 6 out of a run.
    SetDomain("cancelbroker.com");
    // The cancel file's name carries the time to the second, so this instant gives
    // Cancelled_Trades_20110405060708.csv, the name ExpectedPath returns.
    HDateTime::PinNowUtc(qmtest::MakePacked(2011, 4, 5, 6, 7, 8));
    // With a pinned clock every run uses the same file name, so a file left from an earlier run
    // would upset the tests that expect none.
    RemoveCancelFiles();
  }
  // The pinned time and the domain setting live outside the fixture and would carry over into the
  // next test if they were not reset here.
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingCancelBrokerDomain);
    RemoveCancelFiles();
    MaintenanceTest::TearDown();
  }

  static void SetDomain(const std::string& domain) {
    ASSERT_TRUE(platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strSettingCancelBrokerDomain,
                                                              domain));
  }
  static std::string ExpectedPath() { return GetDataFolder() + "/Cancelled_Trades_20110405060708.csv"; }
  // Also copes with a data folder that has been replaced by a plain file, as
  // AFileThatCannotBeWrittenDeletesNothing does. Errors opening the folder go into ec, so a
  // missing one gives an empty loop instead of an exception.
  static void RemoveCancelFiles() {
    std::error_code ec;
    const std::filesystem::path folder = GetDataFolder();
    if (std::filesystem::is_regular_file(folder, ec)) std::filesystem::remove(folder, ec);
    // Searching with rfind from position 0 can only match at the very start, which makes this a
    // test for the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(GetDataFolder(), ec))
      if (entry.path().filename().string().rfind("Cancelled_Trades_", 0) == 0) std::filesystem::remove(entry, ec);
  }
  // Binary mode keeps CR LF exactly as written on every platform; the line-end counts depend on
  // it.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Parsing undoes the CSV quoting, so tests can compare cells as plain values, commas included.
  static HTable ReadBack(const std::string& text) {
    HChunkBuffer buffer;
    buffer.Append(text);
    HLineReader reader(',');
    reader.Parse(buffer);
    return reader.GetRows();
  }

  // A cancel group of T3 with a fee, and two cancels of T1 that fit one trade.
  static void AddMatchingRows() {
    // Trade 4101 is dated 09:00, and cancel 4102 gets the default time of 10:00. A trade can be
    // reversed only once, so the 11:00 cancel 4103 finds no partner and has to survive a run.
    Add({.id = 4101, .symbol = "T1", .when = "2010-03-01 09:00:00", .account = 5});
    Add({.id = 4102, .symbol = "T1", .action = TransActionSale, .account = 5, .note = "Trade Cancel 1", .noteId = "N1"});
    Add({.id = 4103, .symbol = "T1", .action = TransActionSale, .when = "2010-03-01 11:00:00", .account = 5,
         .note = "Trade Cancel 2", .noteId = "N2"});
    Add({.id = 4121, .symbol = "T3", .when = "2010-03-01 09:00:00", .account = 5, .note = "bought"});
    // The cancel's total of 995 and the fee row's 5 add up to the trade's 1000. The fee row refers
    // to its cancel through the note id: F followed by the cancel's 77.
    Add({.id = 4122, .symbol = "T3", .action = TransActionSale, .total = 995, .account = 5,
         .note = "Trade Cancel X", .noteId = "77"});
    Add({.id = 4123, .symbol = "T3", .action = TransActionSale, .qty = 0, .price = 0, .total = 5, .account = 5,
         .note = "Trade Cancel Fees", .noteId = "F77"});
  }
};

TEST_F(TradeCancelTest, CancelsPairWithTheTradeTheyReverse) {
  AddMatchingRows();
  // A candidate dated after its cancel never matches (a later cancel of the
  // symbol makes it a candidate at all).
  Add({.id = 4111, .symbol = "T2", .action = TransActionSale, .account = 5, .note = "Trade Cancel 3", .noteId = "N3"});
  Add({.id = 4112, .symbol = "T2", .when = "2010-03-01 10:30:00", .account = 5});
  // Three units for 300 do not fit the ten units of trade 4112, so this cancel stays unpaired too
  // and T2 adds nothing to the expected lists.
  Add({.id = 4113, .symbol = "T2", .action = TransActionSale, .when = "2010-03-01 12:00:00", .qty = 3, .total = 300,
       .account = 5, .note = "Trade Cancel 4", .noteId = "N4"});
  // Nothing is divided by a total of 0.
  Add({.id = 4131, .symbol = "T4", .when = "2010-03-01 09:00:00", .price = 0, .total = 0, .account = 5});
  // Apart from time, action and note the T4 rows agree, yet with totals of 0 they are not
  // collected and are missing from both the lists and the count.
  Add({.id = 4132, .symbol = "T4", .action = TransActionSale, .price = 0, .total = 0, .account = 5,
       .note = "Trade Cancel 5", .noteId = "N5"});
  UseClient();

  HTradeCancelProcessor processor;
  HTradeCancelProcessor::Pass pass;
  ASSERT_TRUE(processor.CollectTradeCancels("5", pass));
  // Each group becomes one comma-separated list, with the fee first where there is one. Two ids
  // for T1 and three for T3 give the count of 5.
  EXPECT_EQ(pass.idLists, (std::set<std::string>{"4101,4102", "4123,4121,4122"}));
  EXPECT_EQ(pass.count, 5);
  EXPECT_FALSE(pass.someUndeletable);

  // Fee, trade and cancel are written in this order.
  const HTable lines = ReadBack(pass.body.str());
  std::vector<std::string> notes;
  // Cell 16 is the last of the 17 and holds the note. The body has no header line yet, so each
  // parsed line is a transaction.
  for (const HRow& line : lines) notes.push_back(line[16]);
  EXPECT_EQ(notes, (std::vector<std::string>{"", "Trade Cancel 1", "Trade Cancel Fees", "bought", "Trade Cancel X"}));
}

TEST_F(TradeCancelTest, OnlyTheConfiguredBrokersAccountsAreExamined) {
  for (int account : {5, 6}) {
    // Gives ids 4250 to 4252 for account 5 and 4260 to 4262 for account 6: a trade, its cancel and
    // an SD row for each.
    const int base = 4200 + account * 10;
    Add({.id = base, .when = "2010-03-01 09:00:00", .account = account});
    Add({.id = base + 1, .action = TransActionSale, .account = account, .note = "Trade Cancel 1", .noteId = "N1"});
    Add({.id = base + 2, .symbol = "T2", .account = account, .note = "SD-1"});
  }
  UseClient();
  struct Case {
    const char* domain;
    std::vector<int> gone;
    std::vector<int> kept;
  };
  // The rows are added only once, so the case that deletes has to come last.
  const Case cases[] = {
      {"", {}, {4250, 4251, 4252, 4260, 4261, 4262}},       // no domain: no account
      {"cancel%", {}, {4250, 4251, 4252, 4260, 4261, 4262}},  // not a plain domain
      {"cancelbroker.com", {4250, 4251, 4252}, {4260, 4261, 4262}},
  };
  for (const Case& c : cases) {
    SetDomain(c.domain);
    HTradeCancelProcessor processor;
    // Starting at -1 shows that a run with no account to examine still sets the count to 0, and it
    // returns true as well.
    int count = -1;
    std::string path;
    EXPECT_TRUE(processor.ProcessCanceledTrades({"5", "6"}, count, path)) << c.domain;
    EXPECT_EQ(count, static_cast<int>(c.gone.size())) << c.domain;
    for (int id : c.gone) EXPECT_FALSE(Exists(id)) << c.domain << " " << id;
    for (int id : c.kept) EXPECT_TRUE(Exists(id)) << c.domain << " " << id;
  }
}

TEST_F(TradeCancelTest, SdRowsAreDeletedInListsOfTenAndProtectedOnesStay) {
  for (int i = 0; i < 12; ++i) {
    char when[32];
    std::snprintf(when, sizeof when, "2010-03-01 10:%02d:00", i);
    Add({.id = 4301 + i, .symbol = "T5", .when = when, .account = 5, .note = "SD-" + std::to_string(i)});
  }
  UseClient();
  {
    // Collecting deletes nothing, so the same twelve rows are still there for the full run below.
    // Their ids are split into a list of ten and a list of two.
    HTradeCancelProcessor processor;
    HTradeCancelProcessor::Pass pass;
    ASSERT_TRUE(processor.CollectSdRows("5", pass));
    EXPECT_EQ(pass.idLists, (std::set<std::string>{"4301,4302,4303,4304,4305,4306,4307,4308,4309,4310", "4311,4312"}));
    EXPECT_EQ(pass.count, 12);
  }
  // Putting 4312 in a group protects it. It would share a list with 4311, which is still deleted,
  // so a protected row holds back only itself: 11 of the 12 go.
  AddGroup(4312, 0, 0, false);
  HTradeCancelProcessor processor;
  int count = 0;
  std::string path;
  EXPECT_TRUE(processor.ProcessCanceledTrades({"5"}, count, path));
  EXPECT_EQ(count, 11);
  for (int id = 4301; id <= 4311; ++id) EXPECT_FALSE(Exists(id)) << id;
  EXPECT_TRUE(Exists(4312));
}

TEST_F(TradeCancelTest, TheSilentEntryRecordsWhatItDeletesAndReportsIt) {
  AddMatchingRows();
  // The note contains what CSV has to treat specially: quotes, a comma and a line end. Its SD-
  // prefix gets the row collected although it reverses no trade.
  Add({.id = 4401, .symbol = "T3", .when = "2010-02-01 09:00:00", .account = 5, .note = "SD-\"x\", see\r\nnext"});
  UseClient();

  HTradeCancelProcessor processor;
  int count = 0;
  std::string path;
  ASSERT_TRUE(processor.ProcessCanceledTrades({"5"}, count, path));
  // Two rows of T1, three of T3 and the SD row.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(path, ExpectedPath());
  for (int id : {4101, 4102, 4121, 4122, 4123, 4401}) EXPECT_FALSE(Exists(id)) << id;
  EXPECT_TRUE(Exists(4103));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());

  const std::string text = ReadFile(path);
  // Every line ends with CR LF; the line end inside the note became a blank.
  size_t lineEnds = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lineEnds;
  EXPECT_EQ(lineEnds, 7u);
  // As many LF as CR LF means that no lone LF is left. Seven lines are the header and six
  // transactions.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), HTradeCancelProcessor::HeaderLine());
  // Quotes are doubled inside a quoted cell, and CR and LF each turn into a blank, hence the two
  // blanks before "next".
  EXPECT_NE(text.find(",\"SD-\"\"x\"\", see  next\"\r\n"), std::string::npos);

  const HTable rows = ReadBack(text);
  ASSERT_EQ(rows.size(), 7u);
  // This is trade 4121. The comma in its description has to survive the round trip, and its total
  // stands in cell 13, after the price and six zero cells.
  const HRow trade = {"03/01/2010 09:00:00", "", "Buy", "10.000000", "T3", "Tool, three", "100", "0", "0", "0", "0", "0",
                      "0", "1000", "Cancels", "", "bought"};
  EXPECT_EQ(rows[5], trade);  // header, the SD row, the T1 pair, then fee, trade, cancel of T3
  std::vector<std::string> symbols, notes;
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 17u);
    symbols.push_back(rows[i][4]);
  }
  EXPECT_EQ(symbols, (std::vector<std::string>{"T3", "T1", "T1", "T3", "T3", "T3"}));
  EXPECT_EQ(rows[3][2], "Sell");
  EXPECT_EQ(rows[3][0], "03/01/2010 10:00:00");
}

// A symbol, description or note of the broker's that would read as a
// formula in a spreadsheet is written as text; the amounts stay numbers; the
// file is its owner's alone.
TEST_F(TradeCancelTest, TextsThatWouldReadAsFormulasAreWrittenAsTextInAnOwnerOnlyFile) {
  // The texts start with the four characters under test: =, +, - and @.
  const char* const notes[] = {"=cmd|' /C calc'!A0", "+1+1", "-2+3", "@SUM(A1)"};
  std::ostringstream body;
  for (const char* note : notes) {
    HRow row(HTradeCancelProcessor::RowCellCount);
    row[HTradeCancelProcessor::RowDtTrade] = std::to_string(qmtest::MakePacked(2010, 3, 1, 9));
    row[HTradeCancelProcessor::RowAction] = std::to_string(TransActionSale);
    // Quantity and total are negative on purpose: a leading minus in an amount must not get the
    // apostrophe that a text such as -2+3 gets.
    row[HTradeCancelProcessor::RowQty] = "-10";
    row[HTradeCancelProcessor::RowSymbol] = note;
    row[HTradeCancelProcessor::RowSymDesc] = note;
    row[HTradeCancelProcessor::RowPrice] = "100";
    row[HTradeCancelProcessor::RowTotal] = "-5.00";
    row[HTradeCancelProcessor::RowAcctName] = "Cancels";
    row[HTradeCancelProcessor::RowNoteId] = note;
    row[HTradeCancelProcessor::RowNoteUser] = note;
    HTradeCancelProcessor::WriteCancelRow(row, body);
  }
  ASSERT_TRUE(HTradeCancelProcessor::WriteCancelFile(body.str(), ExpectedPath()));
  // The mask keeps the read, write and execute bits of owner, group and others, so one bit more
  // than owner read and write fails the comparison.
  EXPECT_EQ(std::filesystem::status(ExpectedPath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const HTable rows = ReadBack(ReadFile(ExpectedPath()));
  // The body holds four rows; WriteCancelFile puts the header in front.
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    const std::string safe = std::string("'") + notes[i];
    const HRow& row = rows[i + 1];
    ASSERT_EQ(row.size(), 17u);
    EXPECT_EQ(row[3], "-10");
    EXPECT_EQ(row[4], safe);
    EXPECT_EQ(row[5], safe);
    EXPECT_EQ(row[13], "-5.00");
    EXPECT_EQ(row[15], safe);
    EXPECT_EQ(row[16], safe);
  }
}

TEST_F(TradeCancelTest, AnAccountWhoseSelectFailsCollectsNothingAndTheOthersGoOn) {
  AddMatchingRows();
  UseClient();
  HTradeCancelProcessor processor;
  int count = 0;
  std::string path;
  // "5 or 1=1" is no account id: its selects are refused before they are sent.
  EXPECT_FALSE(processor.ProcessCanceledTrades({"5", "5 or 1=1"}, count, path));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(path, ExpectedPath());
  for (int id : {4101, 4102, 4121, 4122, 4123}) EXPECT_FALSE(Exists(id)) << id;
}

TEST_F(TradeCancelTest, AFileThatCannotBeWrittenDeletesNothing) {
  AddMatchingRows();
  UseClient();
  // A plain file where the data folder should be.
  const std::string folder = GetDataFolder();
  std::filesystem::remove_all(folder);
  { std::ofstream(folder) << "not a folder"; }

  HTradeCancelProcessor processor;
  // Both outputs start with values that a failed run must not leave behind, which proves that they
  // are reset.
  int count = -1;
  std::string path = "x";
  EXPECT_FALSE(processor.ProcessCanceledTrades({"5"}, count, path));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(path, "");
  for (int id : {4101, 4102, 4121, 4122, 4123}) EXPECT_TRUE(Exists(id)) << id;
  std::filesystem::remove(folder);
}

TEST_F(TradeCancelTest, TheInteractiveEntryAsksOnTheCallingThreadAndCancelChangesNothing) {
  AddMatchingRows();
  Add({.id = 4501, .symbol = "T5", .account = 5, .note = "SD-1"});
  AddGroup(4501, 0, 0, false);  // protected: warned about after the deletion
  UseClient();

  ThreadRecordingMessages messages;
  platform::SetMessagePresenter(&messages);
  qmtest::RecordingProgress progress;

  // Cancel: nothing is written or deleted.
  messages.Answer(platform::kIdCancel);
  HTradeCancelProcessor processor;
  // Declining is not a failure, so the result is true and the closing message still appears, but
  // without the warning about 4501.
  EXPECT_TRUE(processor.RemoveCanceledTradesWithProgress());
  for (int id : {4101, 4102, 4121, 4122, 4123}) EXPECT_TRUE(Exists(id)) << id;
  EXPECT_FALSE(std::filesystem::exists(ExpectedPath()));
  ASSERT_EQ(messages.Messages().size(), 2u);
  // The question speaks of 5 rows and not 6, because the protected SD row 4501 is not offered for
  // deletion.
  EXPECT_EQ(messages.Messages()[0].text, HTradeCancelProcessor::QuestionText(5, ExpectedPath()));
  EXPECT_EQ(messages.Messages()[0].flags, 0x21u);
  EXPECT_EQ(messages.Messages()[1].text, "Processing Canceled Trades Finished!");
  EXPECT_EQ(messages.Messages()[1].flags, 0x40u);

  // OK: the file first, then the deletion, then the warning.
  messages.Clear();
  messages.m_threads.clear();
  messages.Answer(platform::kIdOk);
  EXPECT_TRUE(processor.RemoveCanceledTradesWithProgress());
  for (int id : {4101, 4102, 4121, 4122, 4123}) EXPECT_FALSE(Exists(id)) << id;
  EXPECT_TRUE(Exists(4501));
  // The same processor object has now run twice. A header and five rows show that nothing
  // collected in the declined run was carried over.
  EXPECT_EQ(ReadBack(ReadFile(ExpectedPath())).size(), 6u);
  ASSERT_EQ(messages.Messages().size(), 3u);
  // E2 80 99 is the UTF-8 form of the right single quotation mark, written as escapes so that the
  // source encoding does not matter.
  EXPECT_NE(messages.Messages()[0].text.find("You can edit and import the data again if you disagree with "
                                             "QM\xE2\x80\x99s decisions."),
            std::string::npos);
  EXPECT_EQ(messages.Messages()[1].text,
            "Some of the transactions cannot be deleted as they are being used in manual or QM managed groups.");
  EXPECT_EQ(messages.Messages()[1].flags, 0x30u);
  for (std::thread::id id : messages.m_threads) EXPECT_EQ(id, std::this_thread::get_id());
  // The recorder is not cleared between the runs, so the three captions are the total of both.
  EXPECT_EQ(progress.Window().Captions(),
            std::vector<std::string>(3, "QM is removing canceled transactions"));
  // The local presenter is destroyed when the test ends, so the shared one has to be back in place
  // by then.
  platform::SetMessagePresenter(&qmtest::Messages());
}

// Without a usable broker domain the interactive entry examines nothing and
// says why, rather than reporting a pass; nothing is deleted or written.
TEST_F(TradeCancelTest, WithoutABrokerDomainNothingIsExaminedAndTheUserIsToldWhy) {
  AddMatchingRows();
  UseClient();
  struct DomainCase {
    const char* domain;  // nullptr: the setting removed
    const char* says;
  };
  const DomainCase cases[] = {
      {nullptr, "is not set"},
      {"", "is not set"},
      {"cancel%broker.com", "\"cancel%broker.com\" set as \"cancel_broker_domain\""},
  };
  for (const DomainCase& c : cases) {
    SCOPED_TRACE(c.domain ? c.domain : "(removed)");
    // A removed setting and an empty one must give the user the same reason, while an unusable
    // value is quoted back.
    if (c.domain)
      SetDomain(c.domain);
    else
      platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingCancelBrokerDomain);
    qmtest::Messages().Clear();
    qmtest::RecordingProgress progress;
    HTradeCancelProcessor processor;
    EXPECT_FALSE(processor.RemoveCanceledTradesWithProgress());
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    const std::string text = qmtest::Messages().Messages()[0].text;
    EXPECT_EQ(text.rfind("No transactions were examined: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("Finished"), std::string::npos) << text;
    EXPECT_EQ(qmtest::Messages().Messages()[0].flags, 0x30u);
    // No caption was ever set, so the run stopped before it reported progress.
    EXPECT_TRUE(progress.Window().Captions().empty());
    for (int id : {4101, 4102, 4121, 4122, 4123}) EXPECT_TRUE(Exists(id)) << id;
    EXPECT_FALSE(std::filesystem::exists(ExpectedPath()));
  }
}

TEST_F(TradeCancelTest, WithNothingFoundOnlyTheEndIsShown) {
  UseClient();
  HTradeCancelProcessor processor;
  // A pass that finds nothing is a success with one closing message, unlike a missing domain,
  // which returns false.
  EXPECT_TRUE(processor.RemoveCanceledTradesWithProgress());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Processing Canceled Trades Finished!");
  int count = -1;
  std::string path;
  // An empty account list fails in the silent entry, whereas a list without a matching account
  // succeeds with a count of 0.
  EXPECT_FALSE(processor.ProcessCanceledTrades({}, count, path));
}

}  // namespace
