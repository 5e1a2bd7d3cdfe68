// Imports whose rows meet a refused re-apply of corporate actions: CS split
// on 06/01/2012 and merged into CT on 09/04/2012, and a Journal Out takes
// part of the lot of CT the merger made. A sale of CS before the split would
// shrink that lot, so the actions cannot be applied again with it. The
// import wizard and the OFX page leave out only the rows that meet that
// refusal, name them with the action and the lot, and store the rest: the
// new symbols of the file, a held symbol's row, and a row of CT dated after
// every action. At once and after a start nothing of the sale is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "import/wizard/CImportTransDialog.h"
#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/RefusedReapplyRows.h"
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

using wizardtest::As;
using wizardtest::ScopedPages;

CorpActionRow Action(int type, const std::string& symbol, const std::string& target, const std::string& day) {
  CorpActionRow row = qmtest::SplitRow(symbol, target, day, type == CorpEventTypeSplit ? "2" : "1", "1");
  row.Set(CorpActionRow::kEventType, std::to_string(type));
  return row;
}

// An OFX statement: a header, the transactions and the security list.
std::string Statement(const std::string& transactions, const std::string& securities) {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
         "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20121201120000"
         "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
         "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<INVSTMTRS><DTASOF>20121201<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>X-401"
         "</INVACCTFROM><INVTRANLIST><DTSTART>20120101<DTEND>20121201" +
         transactions +
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
         "<SECLISTMSGSRSV1><SECLIST>" +
         securities + "</SECLIST></SECLISTMSGSRSV1></OFX>\n";
}

std::string Trade(bool buying, const std::string& fitId, const std::string& day, const std::string& cusip,
                  const std::string& units, const std::string& price, const std::string& total) {
  const std::string kind = buying ? "BUY" : "SELL";
  return "<" + kind + "STOCK><INV" + kind + "><INVTRAN><FITID>" + fitId + "<DTTRADE>" + day +
         "100000<DTSETTLE>" + day + "</INVTRAN><SECID><UNIQUEID>" + cusip +
         "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>" + units + "<UNITPRICE>" + price + "<COMMISSION>0.00<TOTAL>" +
         (buying ? "-" : "") + total + "<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INV" + kind + "><" + kind + "TYPE>" +
         kind + "</" + kind + "STOCK>";
}

std::string Security(const std::string& cusip, const std::string& ticker) {
  return "<STOCKINFO><SECINFO><SECID><UNIQUEID>" + cusip + "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>" + ticker +
         " INC<TICKER>" + ticker + "</SECINFO><STOCKTYPE>COMMON</STOCKINFO>";
}

// The names of the rows a closing message says were left out, in its order.
std::vector<std::string> NamedRows(const std::string& shown) {
  std::vector<std::string> names;
  static const std::regex name("(Buy|Sell) [0-9.]+ [A-Z]+ [^\n-]*of [0-9/]+[^\n]*?(?= - |\n|$)");
  for (std::sregex_iterator it(shown.begin(), shown.end(), name), end; it != end; ++it) names.push_back(it->str());
  return names;
}

class ImportRefusalCostsTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    qmtest::ForgetProgramWide();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('CS', 'CS', 0), "
                             "('CT', 'CT', 0), ('KK', 'KK', 0)"));
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    TransRecord bought = qmtest::TradeRecord("CS", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
    qmtest::StoreTrade(bought);
    TransRecord held = qmtest::TradeRecord("KK", TransActionBuy, 20, 10, "2012-01-12 10:00:00");
    qmtest::StoreTrade(held);
    ASSERT_TRUE(StartEngine("default"));
    for (const CorpActionRow& row :
         {Action(CorpEventTypeSplit, "CS", "CS", "06/01/2012"), Action(CorpEventTypeMerge, "CS", "CT", "09/04/2012")}) {
      CorpActionRow copy = row;
      ASSERT_TRUE(CorpEventTable::Instance()->insert(copy));
    }
    NotifyStoredChange({"CS", "CT"});
    // The Journal Out takes 50 of the 200 CT the merger made.
    const std::string made = qmtest::ScalarOf(
        "select c.open_trans_id from ca_trans_table c, trans_table t where t.trans_id = c.open_trans_id and "
        "t.sym_name = 'CT'");
    ASSERT_NE(made, "<none>");
    JournalEventRecord journal;
    journal.Set(EventRecord::kTransId, made);
    journal.Set(EventRecord::kEventType, "0");
    journal.Set(EventRecord::kEventDate, "10/01/2012 12:00:00");
    journal.Set(EventRecord::kEventQty, "50");
    journal.Set(EventRecord::kSymbol, "CT");
    EventTable events;
    ASSERT_TRUE(events.InsertJournalEvent(journal));
    NotifyStoredChange({"CT"});
    m_before = MadeAndUsed();
    ASSERT_NE(m_before.find("CT 200"), std::string::npos) << m_before;
    if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->TakeNotices();
    m_folder = qmtest::MakeTempFolder("refusal-costs");
    qmtest::Messages().Clear();
  }
  void TearDown() override {
    StopEngine();
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    ofxtest::OfxDatabaseTest::TearDown();
  }

  // The lots the actions made and the Journal Out's rows.
  static std::string MadeAndUsed() {
    return qmtest::ScalarOf("select group_concat(concat(c.event_id, ':', t.sym_name, ' ', round(t.trans_qty / "
                            "1000000), '@', round(t.trans_unitprice / 1000000, 2) + 0e0) order by c.open_trans_id) "
                            "from ca_trans_table c, trans_table t where t.trans_id = c.open_trans_id") +
           " | " +
           qmtest::ScalarOf("select group_concat(concat(event_id, ':', trans_id, '/', gen_trans_id)) from "
                            "event_table");
  }
  // Symbol, action and quantity of the trades of the symbols, by trade date.
  static std::string TradesOf(const std::string& symbols) {
    return qmtest::ScalarOf("select group_concat(concat(sym_name, ' ', trans_action, ' ', round(trans_qty / "
                            "1000000), ' ', date(trans_dttrade)) order by trans_dttrade, trans_id) from trans_table "
                            "where sym_name in (" + symbols + ") and trans_id not in (select open_trans_id from "
                            "ca_trans_table) and trans_id not in (select close_trans_id from ca_trans_table) and "
                            "trans_action <> " + std::to_string(TransActionJournalOut));
  }
  static std::string Shown() {
    std::string shown;
    for (const auto& m : qmtest::Messages().Messages()) shown += m.text + "\n";
    return shown;
  }
  // After a start, as the program starts.
  static void Restart() {
    StopEngine();
    qmtest::ForgetProgramWide();
    HSymbolCache::Instance(false)->LoadAll();
    ASSERT_TRUE(StartEngine("default"));
  }

  // Runs the wizard over a file of the program's own layout holding the
  // rows, through its own steps (a new symbol ticked as a stock); the
  // wizard's answer.
  int RunWizard(const std::string& rows, bool newSymbols) {
    const std::string path = m_folder + "/trades" + std::to_string(++m_files) + ".csv";
    std::ofstream(path, std::ios::binary)
        << "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. "
           "Fee,Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note\r\n" + rows;
    ScopedPages scripted;
    scripted.pages.Then([](WizardPageModel& shown) {
      auto& page = As<CImportTransDialog>(shown);
      page.OnContinue();
      page.RunTimedSteps();
      return page.HasEnded() ? page.EndResult() : kAnswerCancel;
    });
    if (newSymbols)
      scripted.pages.Then([](WizardPageModel& shown) {
        auto& page = As<CResolveUndefSymbolsDlg>(shown);
        for (size_t i = 0; i < page.SymbolRows().size(); ++i) page.SetTick(i, true);
        page.OnContinue();
        return page.HasEnded() ? page.EndResult() : kAnswerCancel;
      });
    qmtest::RecordingProgress progress;
    CImportTransDialog wizard("Main");
    const int answer = wizard.Run(path);
    EXPECT_EQ(0u, scripted.pages.PendingSteps());
    return answer;
  }

  // Runs the import twice, each time into the home as set up, with the
  // probe and by halves (the slow reference): the same rows are stored and
  // the same rows are named as left out, and some are.
  void ExpectTheSameAsByHalves(const std::function<void()>& import) {
    std::string stored[2];
    std::vector<std::string> named[2];
    for (int halves = 0; halves < 2; ++halves) {
      TearDown();
      SetUp();
      RefusedReapplyRows::SearchByHalvesOnly(halves == 1);
      import();
      RefusedReapplyRows::SearchByHalvesOnly(false);
      stored[halves] = TradesOf("'CS', 'CT', 'KK'");
      named[halves] = NamedRows(Shown());
    }
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_EQ(named[0], named[1]);
    EXPECT_FALSE(named[0].empty());
  }

  std::string m_before;
  std::string m_folder;
  int m_files = 0;
};

TEST_F(ImportRefusalCostsTest, TheWizardLeavesOutTheRefusedSaleNamesItAndStoresTheRest) {
  const std::string before = TradesOf("'CS', 'CT', 'XX'");
  EXPECT_EQ(kAnswerOk, RunWizard("04/02/2012,04/05/2012,Sell,100,CS,CS Inc,30,0,0,0,0,0,0,3000,Main,2001,\r\n"
                                 "04/03/2012,04/06/2012,Buy,10,XX,XX Co,5,0,0,0,0,0,0,50,Main,2002,\r\n"
                                 "11/01/2012,11/05/2012,Buy,5,CT,CT Inc,25,0,0,0,0,0,0,125,Main,2003,\r\n",
                                 true));

  // The sale is not stored; the new symbol's buy and the buy of CT after
  // every action are, and the lots are as they were.
  const std::string expected = before + ",XX 0 10 2012-04-03,CT 0 5 2012-11-01";
  EXPECT_EQ(TradesOf("'CS', 'CT', 'XX'"), expected);
  EXPECT_EQ(MadeAndUsed(), m_before);
  // The closing message tells what was stored and names the sale with the
  // action and the lot that refused it.
  const std::string shown = Shown();
  EXPECT_EQ(shown.find("Import Successful!"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2 transaction(s) were stored"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1 transaction(s) were not stored"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Sell 100 CS of 04/02/2012"), std::string::npos) << shown;
  EXPECT_NE(shown.find("merger of CS on 09/04/2012 could not be applied again"), std::string::npos) << shown;
  EXPECT_NE(shown.find("the lot of 200 CT"), std::string::npos) << shown;
  // The row by its price and place in the file; the refusal's last sentence
  // by the lot the sale takes from and the event that holds it.
  EXPECT_NE(shown.find("Sell 100 CS of 04/02/2012 at 30 (transaction 1 of the file)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The change that met it: a trade that takes from the lot of 100 CS bought on 01/10/2012, "
                       "held by a Journal Out event of 10/01/2012."),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("XX bought"), std::string::npos) << shown;

  Restart();
  EXPECT_EQ(TradesOf("'CS', 'CT', 'XX'"), expected);
  EXPECT_EQ(MadeAndUsed(), m_before);
}

// A good buy of CS before its merger, in the same file as the refused sale,
// is stored (as it is when imported alone) and not told as refused; only the
// sale is left out.
TEST_F(ImportRefusalCostsTest, TheWizardStoresAGoodBuyBeforeTheActionBesideTheRefusedSale) {
  const std::string before = TradesOf("'CS', 'CT'");
  EXPECT_EQ(before.find("CS 0 10 2012-03-01"), std::string::npos) << before;
  EXPECT_EQ(kAnswerOk, RunWizard("03/01/2012,03/06/2012,Buy,10,CS,CS Inc,20,0,0,0,0,0,0,200,Main,2004,\r\n"
                                 "04/02/2012,04/05/2012,Sell,100,CS,CS Inc,30,0,0,0,0,0,0,3000,Main,2001,\r\n",
                                 false));
  const std::string after = TradesOf("'CS', 'CT'");
  EXPECT_NE(after.find("CS 0 10 2012-03-01"), std::string::npos) << after;
  EXPECT_EQ(after.find("CS 2 100 2012-04-02"), std::string::npos) << after;
  const std::string shown = Shown();
  EXPECT_NE(shown.find("1 transaction(s) were stored and 1 transaction(s) were not stored"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Sell 100 CS of 04/02/2012"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Buy 10 CS of 03/01/2012"), std::string::npos) << shown;

  Restart();
  EXPECT_EQ(TradesOf("'CS', 'CT'"), after);
}

TEST_F(ImportRefusalCostsTest, AWizardFileOfOnlyTheRefusedSaleStoresNothingAndSaysWhy) {
  const std::string before = TradesOf("'CS', 'CT'");
  EXPECT_NE(kAnswerOk, RunWizard("04/02/2012,04/05/2012,Sell,100,CS,CS Inc,30,0,0,0,0,0,0,3000,Main,2001,\r\n",
                                 false));
  EXPECT_EQ(TradesOf("'CS', 'CT'"), before);
  EXPECT_EQ(MadeAndUsed(), m_before);
  const std::string shown = Shown();
  EXPECT_EQ(shown.find("Import Successful!"), std::string::npos) << shown;
  EXPECT_EQ(shown.rfind("Error! Cannot import.\n1 transaction(s) were not stored", 0), 0u) << shown;
  EXPECT_NE(shown.find("Sell 100 CS of 04/02/2012"), std::string::npos) << shown;
  EXPECT_NE(shown.find("merger of CS on 09/04/2012 could not be applied again"), std::string::npos) << shown;

  Restart();
  EXPECT_EQ(TradesOf("'CS', 'CT'"), before);
  EXPECT_EQ(MadeAndUsed(), m_before);
}

// The OFX page too stores a good buy of CS before its merger beside the
// refused sale, and its closing message names only the sale.
TEST_F(ImportRefusalCostsTest, TheOfxPageStoresAGoodBuyBeforeTheActionBesideTheRefusedSale) {
  const std::string path = m_folder + "/statement.ofx";
  std::ofstream(path, std::ios::binary) << Statement(
      Trade(true, "B-CS", "20120301", "999991001", "10", "20.00", "200.00") +
          Trade(false, "S-CS", "20120402", "999991001", "-100", "30.00", "3000.00"),
      Security("999991001", "CS"));
  const std::string before = TradesOf("'CS', 'CT'");
  EXPECT_EQ(before.find("CS 0 10 2012-03-01"), std::string::npos) << before;

  qmtest::RecordingProgress progress;
  ofxtest::ImportAsTheFileMenuDoes(path);
  const std::string after = TradesOf("'CS', 'CT'");
  EXPECT_NE(after.find("CS 0 10 2012-03-01"), std::string::npos) << after;
  EXPECT_EQ(after.find("CS 2 100 2012-04-02"), std::string::npos) << after;
  const std::string shown = Shown();
  EXPECT_NE(shown.find("1 trade imported into Main"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1 entry of the statement was not imported:\n  Sell 100 CS of 04/02/2012 at 30 (FITID S-CS) - "),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Buy 10 CS"), std::string::npos) << shown;

  Restart();
  EXPECT_EQ(TradesOf("'CS', 'CT'"), after);
}

TEST_F(ImportRefusalCostsTest, TheOfxPageKeepsTheNewSymbolsAndEveryRowTheRefusalDoesNotMeet) {
  const std::string path = m_folder + "/statement.ofx";
  std::ofstream(path, std::ios::binary) << Statement(
      Trade(false, "S-CS", "20120402", "999991001", "-100", "30.00", "3000.00") +
          Trade(true, "B-DDD", "20120403", "999991003", "10", "5.00", "50.00") +
          Trade(true, "B-EEE", "20120404", "999991004", "20", "6.00", "120.00") +
          Trade(true, "B-KK", "20120405", "999991005", "30", "7.00", "210.00") +
          Trade(true, "B-CT", "20121101", "999991002", "5", "25.00", "125.00"),
      Security("999991001", "CS") + Security("999991002", "CT") + Security("999991003", "DDD") +
          Security("999991004", "EEE") + Security("999991005", "KK"));
  const std::string before = TradesOf("'CS', 'CT', 'DDD', 'EEE', 'KK'");

  qmtest::RecordingProgress progress;
  ofxtest::ImportAsTheFileMenuDoes(path);
  const std::string expected =
      before + ",DDD 0 10 2012-04-03,EEE 0 20 2012-04-04,KK 0 30 2012-04-05,CT 0 5 2012-11-01";
  EXPECT_EQ(TradesOf("'CS', 'CT', 'DDD', 'EEE', 'KK'"), expected);
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(sym_name order by sym_name) from sym_table where sym_name in "
                             "('DDD', 'EEE')"),
            "DDD,EEE");
  EXPECT_EQ(MadeAndUsed(), m_before);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("4 trades imported into Main"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1 entry of the statement was not imported"), std::string::npos) << shown;
  const std::string::size_type at = shown.find("in the file ");
  ASSERT_NE(at, std::string::npos) << shown;
  std::ifstream in(shown.substr(at + 12, shown.find('\n', at) - at - 12), std::ios::binary);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(listed.find("S-CS"), std::string::npos) << listed;
  EXPECT_NE(listed.find("merger of CS on 09/04/2012 could not be applied again"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("foreign key"), std::string::npos) << listed;

  Restart();
  EXPECT_EQ(TradesOf("'CS', 'CT', 'DDD', 'EEE', 'KK'"), expected);
  EXPECT_EQ(MadeAndUsed(), m_before);
}

// A seeded file of CS sales (each takes the lot the Journal Out holds, so
// the re-apply refuses it) among buys of CS and KK before the actions and
// buys of CT after them; sometimes more is sold than the lot holds, so the
// later sales take the file's own buys until the earlier ones are left out.
struct SeededRow {
  bool buy;
  std::string symbol;
  int month, day, hour, quantity, price;
};

std::vector<SeededRow> SeededRows(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<SeededRow> rows;
  const int count = 12 + static_cast<int>(random() % 12);
  for (int i = 0; i < count; ++i) {
    const int kind = static_cast<int>(random() % 6);
    SeededRow row{true, "CS", 2 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 28),
                  9 + static_cast<int>(random() % 8), 1 + static_cast<int>(random() % 40),
                  20 + static_cast<int>(random() % 15)};
    if (kind <= 1) row.buy = false;  // a sale of CS
    if (kind == 4) row.symbol = "KK";
    if (kind == 5) {
      row.symbol = "CT";
      row.month = 11;
    }
    rows.push_back(row);
  }
  return rows;
}

// Each seeded file is imported through the wizard twice into the same home,
// found by the probe and by the search by halves (the slow reference): the
// same rows are stored and the same rows are named as left out.
TEST_F(ImportRefusalCostsTest, TheWizardStoresAndNamesTheRowsTheSearchByHalvesDoes) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string file;
    int line = 0;
    for (const SeededRow& r : SeededRows(seed)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "%02d/%02d/2012 %02d:00:00,%02d/%02d/2012,%s,%d,%s,%s Inc,%d,0,0,0,0,0,0,%d,Main,%d,\r\n", r.month,
                    r.day, r.hour, r.month, r.day, r.buy ? "Buy" : "Sell", r.quantity, r.symbol.c_str(),
                    r.symbol.c_str(), r.price, r.quantity * r.price, 3000 + ++line);
      file += text;
    }
    ExpectTheSameAsByHalves([&] { RunWizard(file, false); });
  }
}

// A progress window whose Cancel is pressed once the search for the rows to
// leave out has begun.
class CancelAtTheSearch : public qmtest::RecordingProgressWindow {
 public:
  void OfferCancel() override { m_offered = true; }
  void SetStatusText(const std::string& text) override {
    qmtest::RecordingProgressWindow::SetStatusText(text);
    if (text.find("Finding the Transactions") != std::string::npos) m_cancel = true;
  }
  bool CancelRequested() const override { return m_cancel; }
  bool Pressed() const { return m_cancel; }
  bool Offered() const { return m_offered; }

 private:
  std::atomic<bool> m_cancel{false}, m_offered{false};
};

// Cancel pressed during the search ends the import there: nothing of the
// file is stored, the lots are as they were, and the user is told so.
TEST_F(ImportRefusalCostsTest, CancelDuringTheSearchStoresNothingOfTheFile) {
  const std::string before = TradesOf("'CS', 'CT', 'KK'");
  CancelAtTheSearch window;
  platform::WorkerProgressRunner runner(&window);
  platform::ProgressRunner* previous = platform::GetProgressRunner();
  platform::SetProgressRunner(&runner);
  const std::string path = m_folder + "/canceled.csv";
  std::ofstream(path, std::ios::binary)
      << "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. "
         "Fee,Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note\r\n"
         "03/01/2012,03/06/2012,Buy,10,CS,CS Inc,20,0,0,0,0,0,0,200,Main,2004,\r\n"
         "04/02/2012,04/05/2012,Sell,100,CS,CS Inc,30,0,0,0,0,0,0,3000,Main,2001,\r\n"
         "04/03/2012,04/06/2012,Buy,30,KK,KK Inc,7,0,0,0,0,0,0,210,Main,2005,\r\n";
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CImportTransDialog>(shown);
    page.OnContinue();
    page.RunTimedSteps();
    return page.HasEnded() ? page.EndResult() : kAnswerCancel;
  });
  CImportTransDialog wizard("Main");
  const int answer = wizard.Run(path);
  platform::SetProgressRunner(previous);
  EXPECT_NE(answer, kAnswerOk);
  EXPECT_TRUE(window.Offered());
  EXPECT_TRUE(window.Pressed());
  // Nothing was tried or stored again once Cancel was pressed: the search's
  // text is the last step the window was shown.
  const std::vector<std::string> texts = window.Texts();
  const auto searching = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
    return text.find("Finding the Transactions") != std::string::npos;
  });
  ASSERT_NE(searching, texts.end());
  for (auto after = searching; after != texts.end(); ++after)
    EXPECT_EQ(after->find("Storing"), std::string::npos) << *after;
  EXPECT_EQ(TradesOf("'CS', 'CT', 'KK'"), before);
  EXPECT_EQ(MadeAndUsed(), m_before);
  const std::string shown = Shown();
  EXPECT_NE(shown.find(HTransImporter::kCanceledMessage), std::string::npos) << shown;
  EXPECT_EQ(shown.find("were stored"), std::string::npos) << shown;
}

// The OFX page too stores and names, for seeded statements, the rows the
// search by halves does.
TEST_F(ImportRefusalCostsTest, TheOfxPageStoresAndNamesTheRowsTheSearchByHalvesDoes) {
  for (unsigned seed = 11; seed <= 13; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string trades;
    int fitId = 0;
    const std::map<std::string, std::string> cusips{{"CS", "999991001"}, {"CT", "999991002"}, {"KK", "999991005"}};
    for (const SeededRow& r : SeededRows(seed)) {
      char day[16], units[16], price[16], total[16];
      std::snprintf(day, sizeof day, "2012%02d%02d", r.month, r.day);
      std::snprintf(units, sizeof units, "%s%d", r.buy ? "" : "-", r.quantity);
      std::snprintf(price, sizeof price, "%d.00", r.price);
      std::snprintf(total, sizeof total, "%d.00", r.price * r.quantity);
      trades += Trade(r.buy, "F-" + std::to_string(++fitId), day, cusips.at(r.symbol), units, price, total);
    }
    ExpectTheSameAsByHalves([&] {
      const std::string path = m_folder + "/seeded.ofx";
      std::ofstream(path, std::ios::binary)
          << Statement(trades, Security("999991001", "CS") + Security("999991002", "CT") + Security("999991005", "KK"));
      qmtest::RecordingProgress progress;
      ofxtest::ImportAsTheFileMenuDoes(path);
    });
  }
}

}  // namespace

