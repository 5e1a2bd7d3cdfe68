// An OFX statement whose buy is dated before corporate actions of symbols
// linked by a merger: the import stores it and the linked symbols' actions
// are applied again together in date order, ending where a fresh
// application ends, and a start leaves it so.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "import/files/CorpActionFileImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "platform/ProgressJob.h"
#include "platform/TimeZone.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/import/OfxMenuImport.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/model/events/CorpEventFixture.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

// One buy of QQ on 04/02/2012.
std::string BuyStatement(const std::string& units, const std::string& price, const std::string& total) {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
         "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20121001120000"
         "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
         "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<INVSTMTRS><DTASOF>20121001<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>X-151"
         "</INVACCTFROM><INVTRANLIST><DTSTART>20120101<DTEND>20121001"
         "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-151<DTTRADE>20120402100000<DTSETTLE>20120405</INVTRAN>"
         "<SECID><UNIQUEID>999990151<UNIQUEIDTYPE>CUSIP</SECID><UNITS>" + units + "<UNITPRICE>" + price +
         "<COMMISSION>0.00<TOTAL>-" + total +
         "<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
         "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>999990151<UNIQUEIDTYPE>CUSIP</SECID>"
         "<SECNAME>QQ HOLDINGS<TICKER>QQ</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
         "</OFX>\n";
}

CorpActionRow Action(int type, const std::string& symbol, const std::string& target, const std::string& day,
                     const std::string& multiple, const std::string& divisor) {
  CorpActionRow row = qmtest::SplitRow(symbol, target, day, multiple, divisor);
  row.Set(CorpActionRow::kEventType, std::to_string(type));
  return row;
}

class ImportLinkedReapplyTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    qmtest::ForgetProgramWide();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('QQ', 'QQ', 0), "
                             "('RR', 'RR', 0)"));
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    m_folder = qmtest::MakeTempFolder("linked-reapply");
  }
  void TearDown() override {
    StopEngine();
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    ofxtest::OfxDatabaseTest::TearDown();
  }

  static void Buy(const std::string& symbol, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, TransActionBuy, qty, price, when);
    qmtest::StoreTrade(rec);
  }
  static void AddAction(const CorpActionRow& row) {
    CorpActionRow copy = row;
    ASSERT_TRUE(CorpEventTable::Instance()->insert(copy));
  }
  static double Held(const std::string& symbol) {
    double shares = 0;
    GetGroupManager()->RegroupIfDirty();
    auto range = GetGroupManager()->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) shares += it->second->m_Quantity;
    return shares;
  }
  // As the File menu imports: the page's Finish runs as a job.
  bool Import(const std::string& statement) {
    const std::string path = m_folder + "/statement" + std::to_string(++m_files) + ".ofx";
    std::ofstream(path, std::ios::binary) << statement;
    return ofxtest::ImportAsTheFileMenuDoes(path);
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& m : qmtest::Messages().Messages()) shown.push_back(m.text);
    return shown;
  }

  std::string m_folder;
  int m_files = 0;
};

TEST_F(ImportLinkedReapplyTest, AnImportedBuyEndsAsAFreshApplicationOfTheLinkedSymbolsActions) {
  struct Case {
    const char* name;
    // The actions and the trades held before the import.
    std::vector<CorpActionRow> actions;
    std::vector<std::pair<std::string, double>> buys;  // symbol, quantity at 40 (QQ) or 10 (RR)
    const char* units;
    const char* price;
    const char* total;
    const char* held;  // where the shares end
    double before, after;
  };
  const Case cases[] = {
      // A merger QQ -> RR, then a split of RR: the lot the merger makes of
      // the imported buy is split too.
      {"merger then target split",
       {Action(CorpEventTypeMerge, "QQ", "RR", "06/01/2012", "1", "1"),
        Action(CorpEventTypeSplit, "RR", "RR", "09/04/2012", "2", "1")},
       {{"QQ", 100}},
       "50",
       "30.00",
       "1500.00",
       "RR",
       200,
       300},
      // A split of QQ, then a merger RR -> QQ: the split applied again leaves
      // the lots the merger brought in as they are.
      {"split then merger into it",
       {Action(CorpEventTypeSplit, "QQ", "QQ", "06/01/2012", "2", "1"),
        Action(CorpEventTypeMerge, "RR", "QQ", "09/04/2012", "1", "1")},
       {{"QQ", 100}, {"RR", 100}},
       "10",
       "30.00",
       "300.00",
       "QQ",
       300,
       320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from grp_table"));
    ASSERT_TRUE(qmtest::Exec("delete from corp_event_table where event_type is not null"));
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    for (const auto& [symbol, quantity] : c.buys)
      Buy(symbol, quantity, symbol == "QQ" ? 40 : 10, symbol == "QQ" ? "2012-01-10 10:00:00" : "2012-02-01 10:00:00");
    ASSERT_TRUE(StartEngine("default"));
    for (const CorpActionRow& action : c.actions) AddAction(action);
    NotifyStoredChange({"QQ", "RR"});
    ASSERT_EQ(Held(c.held), c.before);
    qmtest::Messages().Clear();

    qmtest::RecordingProgress progress;
    ASSERT_TRUE(Import(BuyStatement(c.units, c.price, c.total)));
    EXPECT_EQ(Held(c.held), c.after);
    EXPECT_EQ(Shown(), std::vector<std::string>{"1 trade imported into Main"});

    // A start finds it as the import left it.
    const std::string stored = qmtest::ScalarOf(
        "select group_concat(concat(event_id, ':', open_trans_id, '/', close_trans_id) order by close_trans_id) from "
        "ca_trans_table");
    StopEngine();
    qmtest::ForgetProgramWide();
    HSymbolCache::Instance(false)->LoadAll();
    ASSERT_TRUE(StartEngine("default"));
    EXPECT_EQ(Held(c.held), c.after);
    EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(event_id, ':', open_trans_id, '/', close_trans_id) order "
                               "by close_trans_id) from ca_trans_table"),
              stored);
    StopEngine();
    qmtest::ForgetProgramWide();
    HSymbolCache::Instance(false)->LoadAll();
  }
}

// An Equivalent Symbols action from a corporate-action file beside an applied
// split of QQ: an imported buy before the split is split, nothing else is
// told, and QQ waits for nothing when another symbol changes.
TEST_F(ImportLinkedReapplyTest, AnEquivalentSymbolsActionFromAFileNeverHoldsUpTheSplit) {
  Buy("QQ", 100, 40, "2012-01-10 10:00:00");
  ASSERT_TRUE(StartEngine("default"));
  AddAction(Action(CorpEventTypeSplit, "QQ", "QQ", "06/01/2012", "2", "1"));
  NotifyStoredChange({"QQ"});
  ASSERT_EQ(Held("QQ"), 200);

  const std::string file = m_folder + "/actions.csv";
  std::ofstream(file, std::ios::binary)
      << "CA_Date,CA_Seq,CA_Number,Action,Old_Qty,Old_Symbol,Old_Cost_Basis,New_Qty,New_Symbol,New_Cost_Basis,"
         "Fraction_Mgmt.,Price_Close,Record_Date,Change_Date,Action_Note\r\n"
         "09/04/2012,1,,Equivalent Symbols,,QQ,,,RR,,,,09/04/2012,,Same fund\r\n";
  {
    CorpActionFileImporter importer;
    ASSERT_TRUE(importer.Run(file));
    EXPECT_EQ(importer.GetMessage().find("not applied"), std::string::npos) << importer.GetMessage();
  }
  ASSERT_EQ(qmtest::ScalarOf("select count(*) from corp_event_table where event_type = " +
                             std::to_string(CorpEventTypeEquivalentSymbols)),
            "1");
  CorpActionEngine* engine = CorpActionEngine::Instance();
  ASSERT_NE(engine, nullptr);
  engine->TakeNotices();
  qmtest::Messages().Clear();

  qmtest::RecordingProgress progress;
  ASSERT_TRUE(Import(BuyStatement("40", "30.00", "1200.00")));
  EXPECT_EQ(Held("QQ"), 280);
  EXPECT_EQ(Shown(), std::vector<std::string>{"1 trade imported into Main"});

  // A change of another symbol runs that symbol's unit only (queued for the
  // follow-up, as an earlier build stored it).
  {
    corpeventtest::EarlierBuildCommits asBefore;
    Buy("RR", 5, 10, "2012-04-02 10:00:00");
  }
  const std::map<std::string, std::string> queued = engine->GetPending();
  EXPECT_EQ(queued.count("QQ"), 0u);
  EXPECT_EQ(queued.count("RR"), 1u);
  EXPECT_TRUE(engine->ApplyPending());
  EXPECT_TRUE(engine->GetPending().empty());
  EXPECT_TRUE(engine->TakeNotices().empty());
}

// A sale of QQ before its split, while a later sale is matched by hand to
// the lot the split made: the split cannot be applied again over the sale.
// The statement is stored without it, and it is named with the refusal; at
// once and after a start the lots are as they were.
TEST_F(ImportLinkedReapplyTest, ASaleWhoseReapplyIsRefusedIsLeftOutAndNamed) {
  Buy("QQ", 100, 40, "2012-01-10 10:00:00");
  ASSERT_TRUE(StartEngine("default"));
  AddAction(Action(CorpEventTypeSplit, "QQ", "QQ", "06/01/2012", "2", "1"));
  NotifyStoredChange({"QQ"});
  ASSERT_EQ(Held("QQ"), 200);
  TransRecord sale = qmtest::TradeRecord("QQ", TransActionSale, 150, 30, "2012-10-15 10:00:00");
  qmtest::StoreTrade(sale);
  const std::string made = qmtest::ScalarOf("select min(open_trans_id) from ca_trans_table");
  ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                           "trans_id_close, trans_id_open, grp_type, grp_locked) values (0, 0, 0, 150000000, "
                           "150000000, " + sale.Get(TransColumnId) + ", " + made + ", 0, 0)"));
  GetGroupManager()->LoadGroups();
  const std::string before = qmtest::ScalarOf(
      "select group_concat(concat(trans_id, ':', round(trans_qty / 1000000)) order by trans_id) from trans_table");
  CorpActionEngine::Instance()->TakeNotices();
  qmtest::Messages().Clear();

  // The statement sells 10 QQ on 04/02/2012, which would shrink that lot.
  std::string statement = BuyStatement("-10", "30.00", "300.00");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"<BUYSTOCK><INVBUY>", "<SELLSTOCK><INVSELL>"},
           {"</INVBUY><BUYTYPE>BUY</BUYSTOCK>", "</INVSELL><SELLTYPE>SELL</SELLSTOCK>"},
           {"<TOTAL>-", "<TOTAL>"},
           {"B-151", "S-151"}})
    statement.replace(statement.find(from), from.size(), to);
  qmtest::RecordingProgress progress;
  Import(statement);
  const std::string after = qmtest::ScalarOf(
      "select group_concat(concat(trans_id, ':', round(trans_qty / 1000000)) order by trans_id) from trans_table");
  EXPECT_EQ(after, before);
  std::string shown;
  for (const std::string& text : Shown()) shown += text + "\n";
  // Named, with the refusal, in the file of entries not imported; the
  // count is true.
  EXPECT_NE(shown.find("1 entry of the statement was not imported"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0 trades imported into Main"), std::string::npos) << shown;
  const std::string::size_type at = shown.find("in the file ");
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string path = shown.substr(at + 12, shown.find('\n', at) - at - 12);
  std::ifstream in(path, std::ios::binary);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(listed.find("S-151"), std::string::npos) << listed;
  EXPECT_NE(listed.find("could not be applied again"), std::string::npos) << listed;

  StopEngine();
  qmtest::ForgetProgramWide();
  HSymbolCache::Instance(false)->LoadAll();
  ASSERT_TRUE(StartEngine("default"));
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(trans_id, ':', round(trans_qty / 1000000)) order by "
                             "trans_id) from trans_table"),
            before);
  StopEngine();
  qmtest::ForgetProgramWide();
  HSymbolCache::Instance(false)->LoadAll();
}

}  // namespace
