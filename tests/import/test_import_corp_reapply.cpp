// An OFX statement whose buy is dated before an applied split: the import
// stores it, the split is applied to it like every lot held on its date, and
// the import's closing message says what the split could not be applied to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "platform/ProgressJob.h"
#include "platform/TimeZone.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/import/OfxMenuImport.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

// One buy of 40 QQ at 30 on 04/02/2012.
std::string EarlierBuyStatement() {
  // The trade date, 2 April 2012, lies after both stored buys and before the split of 1 June, so
  // the split has to reach back to this lot. The total of -1200.00 is 40 shares at 30.00 without
  // commission.
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
         "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20121001120000"
         "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
         "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<INVSTMTRS><DTASOF>20121001<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>X-139"
         "</INVACCTFROM><INVTRANLIST><DTSTART>20120101<DTEND>20121001"
         "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-139<DTTRADE>20120402100000<DTSETTLE>20120405</INVTRAN>"
         "<SECID><UNIQUEID>999990139<UNIQUEIDTYPE>CUSIP</SECID><UNITS>40<UNITPRICE>30.00<COMMISSION>0.00"
         "<TOTAL>-1200.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
         "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>999990139<UNIQUEIDTYPE>CUSIP</SECID>"
         "<SECNAME>QQ HOLDINGS<TICKER>QQ</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
         "</OFX>\n";
}

// Fixture with two lots of QQ, 100 at 40 and 50 at 44, both bought before a 2-for-1 split that is
// already applied when a test starts. The statement file is written but not yet imported.
class ImportCorpReapplyTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    // Clears program-wide state at both ends of a test, since the engine and its groups outlive a
    // single fixture.
    qmtest::ForgetProgramWide();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('QQ', 'QQ', 0)"));
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    TransRecord first = qmtest::TradeRecord("QQ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
    // The id is kept because the tests follow this lot through the split. The second buy matters
    // only for the share totals.
    m_first = qmtest::StoreTrade(first);
    TransRecord second = qmtest::TradeRecord("QQ", TransActionBuy, 50, 44, "2012-03-01 10:00:00");
    qmtest::StoreTrade(second);
    // The engine starts after the two buys are stored and before the split is inserted, so that
    // the notification below finds it running and the split is applied.
    ASSERT_TRUE(StartEngine("default"));
    CorpActionRow split = qmtest::SplitRow("QQ", "QQ", "06/01/2012", "2", "1");
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    NotifyStoredChange({"QQ"});
    // The tests are about applying the split again, so SetUp stops here if it was not applied the
    // first time.
    ASSERT_EQ(qmtest::ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
    // (100 + 50) x 2 = 300.
    ASSERT_EQ(Held(), 300);
    m_path = qmtest::MakeTempFolder("corp-reapply") + "/statement.ofx";
    std::ofstream(m_path, std::ios::binary) << EarlierBuyStatement();
    // Cleared last, so that Shown holds nothing from the setup.
    qmtest::Messages().Clear();
  }
  // The engine is stopped first, while the state and the database it works on are still there.
  void TearDown() override {
    StopEngine();
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    ofxtest::OfxDatabaseTest::TearDown();
  }

  // Sums the quantities of the open-only groups of QQ, so shares closed by a sale or a Journal Out
  // do not count. Pending changes are regrouped first; otherwise the sum could be that of the
  // groups before the import.
  static double Held() {
    double shares = 0;
    GetGroupManager()->RegroupIfDirty();
    auto range = GetGroupManager()->GetGroups()->SymbolRange("QQ");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) shares += it->second->m_Quantity;
    return shares;
  }
  // As the File menu imports: the page's Finish runs as a job.
  bool Import() {
    return ofxtest::ImportAsTheFileMenuDoes(m_path);
  }
  static std::string Imported() {
    return qmtest::ScalarOf("select trans_id from trans_table where trans_action = 0 and trans_qty = 40000000 and "
                            "trans_unitprice = 30000000");
  }
  // Follows the split's link from an original trade to the lot opened in its place and gives that
  // lot as "quantity@price" in whole numbers. For a buy of 40 at 30 the 2-for-1 split gives
  // "80@15".
  static std::string Reopened(const std::string& origin) {
    return qmtest::ScalarOf("select concat(round(t.trans_qty / 1000000), '@', round(t.trans_unitprice / 1000000)) "
                            "from ca_trans_table c, trans_table t where c.orig_trans_id = " + origin +
                            " and t.trans_id = c.open_trans_id");
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& m : qmtest::Messages().Messages()) shown.push_back(m.text);
    return shown;
  }

  std::string m_first;
  std::string m_path;
};

// The split doubles the shares and halves the price of the new lot, and the lot split earlier is
// still 200 at 20. The total grows from 300 to 380, and the summary has nothing to add to the
// count of trades.
TEST_F(ImportCorpReapplyTest, TheImportedBuyIsSplitAndTheSummaryIsTrue) {
  qmtest::RecordingProgress progress;
  ASSERT_TRUE(Import());
  const std::string imported = Imported();
  ASSERT_NE(imported, "<none>");
  EXPECT_EQ(Reopened(imported), "80@15");
  EXPECT_EQ(Reopened(m_first), "200@20");
  EXPECT_EQ(Held(), 380);
  EXPECT_EQ(Shown(), std::vector<std::string>{"1 trade imported into Main"});
}

TEST_F(ImportCorpReapplyTest, AJournalOutOnTheReopenedLotStaysAndTheImportedBuyIsSplit) {
  // The Journal Out must be entered on the lot the split opened, not on the original buy. The same
  // id is compared after the import to show that the lot was kept and not made again.
  const std::string reopened =
      qmtest::ScalarOf("select c.open_trans_id from ca_trans_table c where c.orig_trans_id = " + m_first);
  JournalEventRecord record;
  record.Set(EventRecord::kTransId, reopened);
  record.Set(EventRecord::kEventType, "0");
  // Dated after the split, when the reopened lot exists.
  record.Set(EventRecord::kEventDate, "08/01/2012 12:00:00");
  record.Set(EventRecord::kEventQty, "50");
  record.Set(EventRecord::kSymbol, "QQ");
  EventTable events;
  ASSERT_TRUE(events.InsertJournalEvent(record));
  NotifyStoredChange({"QQ"});
  // 50 of the 300 shares have left.
  ASSERT_EQ(Held(), 250);
  // Records the ids of the event, its lot, the trade it generated and the closing group, with the
  // quantity. Equal text after the import means that these rows were kept, because deleting and
  // writing them again would normally give new ids.
  const std::string journal = qmtest::ScalarOf(
      "select group_concat(concat(e.event_id, ':', e.trans_id, '/', e.gen_trans_id, '/', g.grp_id, '/', g.grp_qty)) "
      "from event_table e, grp_table g where g.trans_id_close = e.gen_trans_id");

  qmtest::RecordingProgress progress;
  ASSERT_TRUE(Import());
  const std::string imported = Imported();
  ASSERT_NE(imported, "<none>");
  // The buy split like every lot held on the split's date; the lot the
  // Journal Out took part of, and the Journal Out, as they were.
  EXPECT_EQ(Reopened(imported), "80@15");
  EXPECT_EQ(qmtest::ScalarOf("select c.open_trans_id from ca_trans_table c where c.orig_trans_id = " + m_first),
            reopened);
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(e.event_id, ':', e.trans_id, '/', e.gen_trans_id, '/', "
                             "g.grp_id, '/', g.grp_qty)) from event_table e, grp_table g where g.trans_id_close = "
                             "e.gen_trans_id"),
            journal);
  // 250 held before the import plus the 80 of the split buy.
  EXPECT_EQ(Held(), 330);
  EXPECT_EQ(Shown(), std::vector<std::string>{"1 trade imported into Main"});
}

// The database refuses a statement part-way through the re-apply: the buy
// is left out, the split stays as it was, and the summary names the entry
// not imported, with the split's failure in the file that lists it; it is
// never told as applied.
TEST_F(ImportCorpReapplyTest, ARefusedReapplyIsNamedInTheSummaryAndNeverToldAsApplied) {
  // Taken in a fixed order so that the text can be compared after the import; any link added, lost
  // or replaced would change it.
  const std::string links = qmtest::ScalarOf("select group_concat(concat(open_trans_id, '/', close_trans_id) order "
                                             "by close_trans_id) from ca_trans_table");
  // The trigger is created after SetUp, so the first application of the split went through. It
  // refuses new trades with action 22 alone; other inserts still pass, and the failure comes from
  // the database in the middle of the work. SQLSTATE 45000 is the general state for an error
  // raised by a user's own statement.
  ASSERT_TRUE(qmtest::Exec("create trigger refuse_journal_out before insert on trans_table for each row begin if "
                           "new.trans_action = 22 then signal sqlstate '45000' set message_text = 'refused by test'; "
                           "end if; end"));
  // Drops the trigger on each way out of the test, including the early return of a failed ASSERT.
  // Left behind, it would refuse such trades in later tests on the same database.
  struct DropTrigger {
    ~DropTrigger() { qmtest::Exec("drop trigger if exists refuse_journal_out"); }
  } dropTrigger;
  const double held = Held();

  qmtest::RecordingProgress progress;
  // The result is not checked here; what counts is what was stored and what the user was told.
  Import();
  EXPECT_EQ(Imported(), "<none>");
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(open_trans_id, '/', close_trans_id) order by "
                             "close_trans_id) from ca_trans_table"),
            links);
  // The shares are the same as before, so no lot was left half split or closed without its
  // replacement.
  EXPECT_EQ(Held(), held);
  const std::vector<std::string> shown = Shown();
  // First the message that points to the file of entries not imported, then the closing summary.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("1 entry of the statement was not imported"), std::string::npos) << shown[0];
  // The closing message names the entry left out and the action that
  // refused it, after what was stored.
  EXPECT_EQ(shown[1].rfind("0 trades imported into Main\n\n1 entry of the statement was not imported:\n  "
                           "Buy 40 QQ of 04/02/2012 at 30 (FITID B-139) - the corporate actions of QQ could not be "
                           "applied again with it: The split of QQ on 06/01/2012 "
                           "could not be applied again", 0),
            0u)
      << shown[1];
  // Neither message may claim that the actions were applied again to later trades.
  for (const std::string& text : shown)
    EXPECT_EQ(text.find("applied again to trades entered after them"), std::string::npos) << text;
  // The path starts after "in the file ", which is 12 characters, and runs to the end of that
  // line. With the phrase at 50 and the line end at 90, it is the 28 characters from 62 on.
  const std::string::size_type at = shown[0].find("in the file ");
  ASSERT_NE(at, std::string::npos) << shown[0];
  std::ifstream in(shown[0].substr(at + 12, shown[0].find('\n', at) - at - 12), std::ios::binary);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file has to name the action that failed, and not just the entry that was left out.
  EXPECT_NE(listed.find("split of QQ on 06/01/2012"), std::string::npos) << listed;
}

}  // namespace
