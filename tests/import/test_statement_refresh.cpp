// The refresh after an OFX statement's import applies the corporate actions
// again and regroups only the symbols the statement touched. Over seeded
// random histories (a split and a merger entered from a corporate-action
// file, trades typed through the store before and after them, wash sales
// among them) and random statements, the grouping, its pairs and wash
// adjustments, the open lots and the year lists after that refresh are
// those a whole reload gives (every action applied again, every symbol
// regrouped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "import/HTransImporter.h"
#include "import/files/CorpActionFileImporter.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "platform/TimeZone.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/import/OfxMenuImport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

struct Trade {
  std::string symbol;
  bool buy;
  int quantity;
  double price;
  int year, month, day;
};

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Statement(const std::vector<Trade>& trades, int fitBase) {
  std::string list;
  std::set<std::string> symbols;
  int fitid = fitBase;
  for (const Trade& t : trades) {
    symbols.insert(t.symbol);
    const std::string kind = t.buy ? "BUY" : "SELL";
    const std::string date = std::to_string(t.year) + Two(t.month) + Two(t.day);
    char figures[128];
    std::snprintf(figures, sizeof figures, "<UNITS>%s%d<UNITPRICE>%.2f<COMMISSION>0.00<TOTAL>%s%.2f",
                  t.buy ? "" : "-", t.quantity, t.price, t.buy ? "-" : "", t.quantity * t.price);
    list += "<" + kind + "STOCK><INV" + kind + "><INVTRAN><FITID>R" + std::to_string(++fitid) + "<DTTRADE>" + date +
            "100000<DTSETTLE>" + date + "</INVTRAN><SECID><UNIQUEID>" + t.symbol +
            "<UNIQUEIDTYPE>TICKER</SECID>" + figures + "<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INV" + kind + "><" +
            kind + "TYPE>" + kind + "</" + kind + "STOCK>";
  }
  std::string text =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
      "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20140401120000"
      "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO"
      "</STATUS><INVSTMTRS><DTASOF>20140401<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>WA-1"
      "</INVACCTFROM><INVTRANLIST><DTSTART>20100101<DTEND>20140401" +
      list + "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>";
  for (const std::string& symbol : symbols)
    text += "<STOCKINFO><SECINFO><SECID><UNIQUEID>" + symbol + "<UNIQUEIDTYPE>TICKER</SECID><SECNAME>" + symbol +
            " CORP<TICKER>" + symbol + "</SECINFO><STOCKTYPE>COMMON</STOCKINFO>";
  return text + "</SECLIST></SECLISTMSGSRSV1></OFX>\n";
}

class StatementRefresh : public qmtest::ScreenEngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'WA-1'"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                             "('AAA', 'AAA', 0, 'aaa corp', 'USD'), ('BBB', 'BBB', 0, 'bbb corp', 'USD'), "
                             "('CCC', 'CCC', 0, 'ccc corp', 'USD'), ('DDD', 'DDD', 0, 'ddd corp', 'USD')"));
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(StartEngine());
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, true);
    GetGroupManager()->SetWashSale(true);
  }
  void TearDown() override {
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    platform::ClearStandardBiasOverride();
    qmtest::ScreenEngineTest::TearDown();
  }

  // The grouping as screens and forms read it, one sorted line a pair (the
  // numbers of matched pairs left out: a whole regroup numbers them anew),
  // with the year lists.
  static std::string Snapshot() {
    std::vector<std::string> lines;
    for (const auto& [symbol, pair] : *GetGroupManager()->GetGroups()) {
      const long long number =
          pair->m_GroupType != GroupTypeAuto && pair->m_GroupType != GroupTypeOpenOnly ? pair->m_Id : 0;
      char text[320];
      std::snprintf(text, sizeof text, "%s t%d #%lld %s/%s q%.6f g%.2f/%.2f w%.2f/%.2f", symbol.c_str(),
                    pair->m_GroupType, number, pair->m_Open ? pair->m_Open->m_Id.c_str() : "-",
                    pair->m_Close ? pair->m_Close->m_Id.c_str() : "-", pair->m_Quantity, pair->m_Gains.m_dShort,
                    pair->m_Gains.m_dLong, pair->m_WashAdj.m_dShort, pair->m_WashAdj.m_dLong);
      lines.push_back(text);
    }
    std::sort(lines.begin(), lines.end());
    std::string all = "years " + std::to_string(FirstYear()) + "-" + std::to_string(LastTradeYear()) + "\n";
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }

  std::string m_folder;
};

TEST_P(StatementRefresh, RegroupingTheTouchedSymbolsGivesWhatAWholeReloadGives) {
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::vector<std::string> symbols{"AAA", "BBB", "CCC", "DDD"};
  auto randomTrades = [&](int count, std::map<std::string, int>& held) {
    std::vector<Trade> trades;
    for (int i = 0; i < count; ++i) {
      Trade t;
      t.symbol = symbols[static_cast<size_t>(pick(0, 3))];
      t.year = pick(0, 3) == 0 ? pick(2011, 2013) : 2012;
      t.month = pick(3, 9);
      t.day = pick(1, 28);
      // BBB is merged away on 06/01/2012: none of its trades is later.
      if (t.symbol == "BBB" && t.year * 100 + t.month >= 201206) {
        t.year = 2012;
        t.month = pick(1, 5);
      }
      t.buy = held[t.symbol] < 10 || pick(0, 2) > 0;
      t.quantity = t.buy ? pick(1, 10) * 10 : pick(1, held[t.symbol] / 10) * 10;
      t.price = pick(5, 40);
      held[t.symbol] += t.buy ? t.quantity : -t.quantity;
      trades.push_back(t);
    }
    // In date order, so no sale comes before the shares it sells.
    std::stable_sort(trades.begin(), trades.end(), [](const Trade& a, const Trade& b) {
      return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
    });
    return trades;
  };
  // Typed through the store before the actions.
  std::map<std::string, int> held;
  std::set<std::string> typed;
  for (const Trade& t : randomTrades(pick(8, 16), held)) {
    if (!t.buy) continue;
    TransRecord rec = qmtest::TradeRecord(t.symbol, TransActionBuy, t.quantity, t.price,
                                          std::to_string(t.year) + "-" + Two(t.month) + "-" + Two(t.day) +
                                              " 10:00:00");
    ASSERT_FALSE(qmtest::StoreTrade(rec).empty());
    typed.insert(t.symbol);
  }
  NotifyStoredChange(typed);
  // A split of AAA and a merger of BBB into CCC on 06/01/2012.
  for (const char* line : {"06/01/2012,1,Split,1,AAA,2,AAA,Retain Fractions,,06/01/2012\r\n",
                           "06/01/2012,1,Merge,2,BBB,3,CCC,Retain Fractions,,06/01/2012\r\n"}) {
    const std::string path = m_folder + "/actions.csv";
    std::ofstream(path, std::ios::binary)
        << "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,New_Symbol,Fraction_Mgmt.,Price_Close,Record_Date\r\n"
        << line;
    ASSERT_TRUE(CorpActionFileImporter::RunAndReport(path));
    NotifyAllPages();
  }
  ASSERT_EQ(qmtest::ScalarOf("select group_concat(concat(event_type, ' ', sym_name, ' ', ca_applied) order by "
                             "event_type) from corp_event_table where event_type is not null"),
            "0 AAA 1,2 BBB 1");
  // Statements of buys and sales around the actions' date.
  std::map<std::string, int> statementHeld;
  for (int statement = 0; statement < 2; ++statement) {
    SCOPED_TRACE("statement " + std::to_string(statement));
    std::vector<Trade> trades = randomTrades(pick(1, 12), statementHeld);
    const std::string file = m_folder + "/statement-" + std::to_string(statement) + ".ofx";
    std::ofstream(file, std::ios::binary) << Statement(trades, 100 * statement);
    const long long before = std::stoll(qmtest::ScalarOf("select count(*) from trans_table"));
    ASSERT_TRUE(ofxtest::ImportAsTheFileMenuDoes(file));
    // The statement stored trades (an entry the actions' re-apply refuses is
    // left out and named).
    ASSERT_GT(std::stoll(qmtest::ScalarOf("select count(*) from trans_table")), before);
    const std::string refreshed = Snapshot();
    ReloadManagers();
    NotifyAllPages();
    const std::string reloaded = Snapshot();
    EXPECT_EQ(refreshed, reloaded);
    if (std::getenv("QM_SHOW_SNAPSHOT")) std::printf("%s\n", refreshed.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StatementRefresh, ::testing::Range(1, 7));

}  // namespace
