// Wash sales across corporate actions, entered as a user enters them: the
// trades typed on the transaction sheet and the actions entered afterwards,
// or the actions first and the trades imported from an OFX statement. A
// split or reverse split is added in the Corporate Actions window; a merger
// or a return of capital comes in a corporate-action file. After another
// start (which must find nothing to tell) each year's figures are read, to
// the cent, from Schedule D, the Gain/Loss Group Details and the Wash Sale
// Event Summary of the Reports screen and from the TXF Schedule D file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/files/CorpActionFileImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupManager.h"
#include "platform/OleDateTime.h"
#include "platform/ProgressJob.h"
#include "platform/TimeZone.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/import/OfxMenuImport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/ReportsOverFakes.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::ScalarOf;

struct Trade {
  const char* symbol;
  int action;
  double quantity;
  double price;
  int year, month, day;
  int account;
};

// One action on 06/01/2012: its kind, symbol and target, the quantities
// (old and new), what becomes of a fraction and the price (of a fraction
// closed, or returned per share).
struct Action {
  int type;
  const char* symbol;
  const char* target;
  const char* oldQty;
  const char* newQty;
  int fraction = FractMgmtRetainFractions;
  const char* price = "";
};

// A year's figures as filed: short-term and long-term gain (after the
// disallowed losses), the loss a wash sale disallowed in the year, and the
// shares sold by the date Schedule D and the tax file report them acquired
// ("40 from 07/17/2011", the earliest date first).
struct Year {
  int year;
  double shortTerm;
  double longTerm;
  double washed;
  const char* acquired;
};

struct Case {
  const char* name;
  std::vector<Trade> trades;
  Action action;
  std::vector<Year> years;
};

// The trades typed before the action, or after it (each typed trade held
// on its date then brings the action onto itself), or imported after it.
enum class Way { SheetThenActions, ActionsThenSheet, ActionsThenStatement };
const char* const kWayNames[] = {"SheetThenActions", "ActionsThenSheet", "ActionsThenStatement"};

const char* const kFileImported = "Corporate Actions imported successfully";

// The Corporate Actions window adds splits and reverse splits; other
// actions come in a corporate-action file.
bool InTheWindow(const Action& a) { return a.type == CorpEventTypeSplit || a.type == CorpEventTypeRevSplit; }

// 40 AAA bought 07/17/2011 @ 65.46 and sold 04/11/2012 @ 30.78 (a loss of
// 1,387.20), 15 bought back 04/12/2012 @ 43.18: 15/40 of the loss, 520.20, is
// disallowed (2012 files -867.00) and goes with the 15 shares bought into
// whatever the action of 06/01/2012 made of them, sold on 03/03/2014: the
// 269 days the lost shares were held put their acquisition on 07/18/2011.
std::vector<Trade> ReplacedInPart(const char* later, double shares, double price) {
  return {{"AAA", TransActionBuy, 40, 65.46, 2011, 7, 17, 1},
          {"AAA", TransActionSale, 40, 30.78, 2012, 4, 11, 1},
          {"AAA", TransActionBuy, 15, 43.18, 2012, 4, 12, 1},
          {later, TransActionSale, shares, price, 2014, 3, 3, 1}};
}

// A loss of 1,000 on 05/15/2012 replaced whole by 100 @ 42 on 05/25/2012;
// what the action of 06/01/2012 made of the replacement is sold half on
// 09/04/2012 (short term from the tacked date 03/11/2012) and half on
// 03/03/2014 (long term), each half carrying 500 of the loss.
std::vector<Trade> ReplacedWhole(const char* later, double each, double price) {
  return {{"AAA", TransActionBuy, 100, 40, 2012, 3, 1, 1},
          {"AAA", TransActionSale, 100, 30, 2012, 5, 15, 1},
          {"AAA", TransActionBuy, 100, 42, 2012, 5, 25, 1},
          {later, TransActionSale, each, price, 2012, 9, 4, 1},
          {later, TransActionSale, each, price, 2014, 3, 3, 1}};
}

// The loss sale of ReplacedInPart, in its washed and unwashed parts.
const char* const kLossOf40 = "40 from 07/17/2011";

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // BBB 15 costing 647.70 + 520.20, sold for 750.00.
      {"SymbolChange",
       ReplacedInPart("BBB", 15, 50),
       {CorpEventTypeMerge, "AAA", "BBB", "1", "1"},
       {{2012, -867.00, 0, 520.20, kLossOf40}, {2014, 0, -417.90, 0, "15 from 07/18/2011"}}},
      {"Merger3For1",
       ReplacedInPart("BBB", 45, 20),
       {CorpEventTypeMerge, "AAA", "BBB", "1", "3"},
       {{2012, -867.00, 0, 520.20, kLossOf40}, {2014, 0, -267.90, 0, "45 from 07/18/2011"}}},
      // 15 shares bought, not the 30 the split made of them.
      {"SplitOfAPartReplacement",
       ReplacedInPart("AAA", 30, 25),
       {CorpEventTypeSplit, "AAA", "AAA", "1", "2"},
       {{2012, -867.00, 0, 520.20, kLossOf40}, {2014, 0, -417.90, 0, "30 from 07/18/2011"}}},
      // 200 @ 21: each sale costs 2,100 + 500 against 3,000.
      {"SplitOfAWholeReplacement",
       ReplacedWhole("AAA", 100, 30),
       {CorpEventTypeSplit, "AAA", "AAA", "1", "2"},
       {{2012, 400.00, 0, 1000.00, "100 from 03/01/2012; 100 from 03/11/2012"},
        {2014, 0, 400.00, 0, "100 from 03/11/2012"}}},
      // 50 @ 84: each sale costs 2,100 + 500 against 2,750.
      {"ReverseSplitOfAWholeReplacement",
       ReplacedWhole("AAA", 25, 110),
       {CorpEventTypeRevSplit, "AAA", "AAA", "2", "1"},
       {{2012, 150.00, 0, 1000.00, "100 from 03/01/2012; 25 from 03/11/2012"},
        {2014, 0, 150.00, 0, "25 from 03/11/2012"}}},
      {"MergerOfAWholeReplacement",
       ReplacedWhole("BBB", 100, 30),
       {CorpEventTypeMerge, "AAA", "BBB", "1", "2"},
       {{2012, 400.00, 0, 1000.00, "100 from 03/01/2012; 100 from 03/11/2012"},
        {2014, 0, 400.00, 0, "100 from 03/11/2012"}}},
      // 121 @ 37.10; the 3-for-2 split closes the half share at 5.00: 12.37
      // of the cost against 2.50, a loss no share of the same purchase
      // replaces; the 181 left cost 4,476.73 and sell for 5,430.00.
      {"FractionClosedBelowItsCost",
       {{"AAA", TransActionBuy, 121, 37.10, 2012, 5, 11, 1}, {"AAA", TransActionSale, 181, 30, 2014, 3, 3, 1}},
       {CorpEventTypeSplit, "AAA", "AAA", "2", "3", FractMgmtCloseAtPrice, "5"},
       {{2012, -9.87, 0, 0, "0.5 from 05/11/2012"}, {2014, 0, 953.27, 0, "181 from 05/11/2012"}}},
      // 60 held in Main (costing 1,200 less 90 returned) and 20 short in
      // Second (which the return of capital leaves as it is), both closed in
      // 2013: 1,500 - 1,110 and 420 - 380.
      {"ShortAcrossAReturnOfCapital",
       {{"AAA", TransActionBuy, 60, 20, 2012, 3, 5, 1},
        {"AAA", TransActionShortSale, 20, 21, 2012, 3, 6, 2},
        {"AAA", TransActionSale, 60, 25, 2013, 3, 1, 1},
        {"AAA", TransActionBuyToCover, 20, 19, 2013, 3, 4, 2}},
       {CorpEventTypeReturnCapital, "AAA", "AAA", "", "", FractMgmtRetainFractions, "1.50"},
       {{2013, 430.00, 0, 0, "60 from 03/05/2012; 20 from 03/06/2012"}}},
  };
  return cases;
}

std::string Packed(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// To the cent, a zero without its sign.
std::string Figure(double value) {
  const double cents = std::round(value * 100) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", cents == 0 ? 0.0 : cents);
  return text;
}

// An OFX statement of the trades, one statement per account (the accounts'
// numbers are "WA-<id>"), the securities known by their tickers.
std::string Statement(const std::vector<Trade>& trades) {
  std::map<int, std::string> lists;
  std::map<std::string, std::string> securities;
  int fitid = 0;
  for (const Trade& t : trades) {
    const std::string cusip = std::string("99999") + (std::string(t.symbol) == "AAA" ? "0001" : "0002");
    securities[t.symbol] = cusip;
    const bool buying = t.action == TransActionBuy || t.action == TransActionBuyToCover;
    const std::string kind = buying ? "BUY" : "SELL";
    const std::string subtype = t.action == TransActionBuy         ? "BUY"
                                : t.action == TransActionBuyToCover ? "BUYTOCOVER"
                                : t.action == TransActionShortSale  ? "SELLSHORT"
                                                                    : "SELL";
    const double total = t.quantity * t.price;
    lists[t.account] += "<" + kind + "STOCK><INV" + kind + "><INVTRAN><FITID>W" + std::to_string(++fitid) +
                        "<DTTRADE>" + Packed(t.year, t.month, t.day) + "100000<DTSETTLE>" +
                        Packed(t.year, t.month, t.day) + "</INVTRAN><SECID><UNIQUEID>" + cusip +
                        "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>" + (buying ? "" : "-") + Figure(t.quantity) +
                        "<UNITPRICE>" + Figure(t.price) + "<COMMISSION>0.00<TOTAL>" + (buying ? "-" : "") +
                        Figure(total) + "<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INV" + kind + "><" + kind + "TYPE>" +
                        subtype + "</" + kind + "STOCK>";
  }
  std::string text =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
      "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20140401120000"
      "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><INVSTMTMSGSRSV1>";
  for (const auto& [account, list] : lists)
    text += "<INVSTMTTRNRS><TRNUID>" + std::to_string(account) +
            "<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS><DTASOF>20140401<CURDEF>USD<INVACCTFROM>"
            "<BROKERID>example.com<ACCTID>WA-" +
            std::to_string(account) + "</INVACCTFROM><INVTRANLIST><DTSTART>20110101<DTEND>20140401" + list +
            "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS>";
  text += "</INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>";
  for (const auto& [symbol, cusip] : securities)
    text += "<STOCKINFO><SECINFO><SECID><UNIQUEID>" + cusip + "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>" + symbol +
            " CORP<TICKER>" + symbol + "</SECINFO><STOCKTYPE>COMMON</STOCKINFO>";
  return text + "</SECLIST></SECLISTMSGSRSV1></OFX>\n";
}

// The shares of a report's lines by the date acquired shown beside them
// ("100 from 03/01/2012; 100 from 03/11/2012", the earliest date first),
// from each line's description ("100 AAA sh.") and date ("MM/DD/YYYY").
class SharesByDate {
 public:
  void Add(const std::string& description, const std::string& date) {
    if (date.size() != 10) return;
    m_shares[date.substr(6) + date.substr(0, 2) + date.substr(3, 2) + " " + date] +=
        StrToDouble(description.substr(0, description.find(' ')));
  }
  std::string Text() const {
    std::string text;
    for (const auto& [date, shares] : m_shares) {
      char line[64];
      std::snprintf(line, sizeof line, "%s%g from %s", text.empty() ? "" : "; ", shares, date.substr(9).c_str());
      text += line;
    }
    return text;
  }

 private:
  std::map<std::string, double> m_shares;  // by "YYYYMMDD MM/DD/YYYY"
};

// Each term's gain as filed in a TXF Schedule D file: the records' sales
// less cost, plus the loss disallowed on a washed lot; and the shares of its
// records by the date acquired.
struct TxfGains {
  double shortTerm = 0;
  double longTerm = 0;
  std::string acquired;
  std::string unknown;  // the codes of records of another kind
};

TxfGains ReadTxf(const std::string& text) {
  TxfGains gains;
  std::istringstream in(text);
  std::string line, code, description;
  std::vector<std::string> dates;
  std::vector<double> amounts;
  SharesByDate acquired;
  bool record = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "TD") {
      record = true;
      code.clear();
      description.clear();
      dates.clear();
      amounts.clear();
    } else if (line == "^" && record) {
      record = false;
      double gain = amounts.size() >= 2 ? amounts[1] - amounts[0] : 0;
      if (amounts.size() == 3) gain += amounts[2];
      if (code == "321") gains.shortTerm += gain;
      else if (code == "323") gains.longTerm += gain;
      else gains.unknown += code + " ";
      if (!dates.empty()) acquired.Add(description, dates[0]);
    } else if (record && !line.empty()) {
      if (line[0] == 'N') code = line.substr(1);
      if (line[0] == 'P') description = line.substr(1);
      if (line[0] == 'D') dates.push_back(line.substr(1));
      if (line[0] == '$') amounts.push_back(StrToDouble(line.substr(1)));
    }
  }
  gains.acquired = acquired.Text();
  return gains;
}

class WashSalesEnteredTest : public qmtest::ScreenEngineTest,
                             public ::testing::WithParamInterface<std::tuple<int, Way>> {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = concat('WA-', acct_id)"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                             "('AAA', 'AAA', 0, 'aaa corp', 'USD'), ('BBB', 'BBB', 0, 'bbb corp', 'USD')"));
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(StartEngine());
    // The client reports wash sales, kept over the starts.
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, true);
    GetGroupManager()->SetWashSale(true);
  }
  void TearDown() override {
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    platform::ClearStandardBiasOverride();
    qmtest::ScreenEngineTest::TearDown();
  }

  // Typed on one add sheet, each in its account.
  static void TypeTrades(const std::vector<Trade>& trades) {
    using Page = CPropAddTransBasicPage;
    CAddTransPropDlg sheet;
    ASSERT_TRUE(sheet.OnInitDialog());
    Page& page = sheet.BasicPage();
    for (const Trade& t : trades) {
      const std::string account = t.account == 1 ? "Main" : "Second";
      for (size_t i = 0; i < page.AccountItems().size(); ++i)
        if (page.AccountItems()[i].first == account) page.OnAccountChange(static_cast<int>(i));
      for (size_t i = 0; i < page.ActionItems().size(); ++i)
        if (page.ActionItems()[i].second == t.action) page.OnActionChange(static_cast<int>(i));
      page.OnSymbolEditChange(t.symbol);
      page.OnSymbolKillFocus(false);
      page.OnTextChange(Page::kQuantityEdit, Figure(t.quantity));
      page.OnQuantityKillFocus();
      page.OnTextChange(Page::kPriceEdit, Figure(t.price));
      page.OnPriceKillFocus();
      page.OnDateTimeChange(Page::kTradeDate, COleDateTime(t.year, t.month, t.day, 10, 0, 0));
      sheet.OnRecalculateButton();
      ASSERT_TRUE(sheet.OnOK()) << t.symbol << " " << t.action << " " << t.year;
    }
    sheet.OnClose();
  }

  // Imported from a statement as the File menu imports it.
  void ImportTrades(const std::vector<Trade>& trades) {
    const std::string path = m_folder + "/statement.ofx";
    std::ofstream(path, std::ios::binary) << Statement(trades);
    ASSERT_TRUE(ofxtest::ImportAsTheFileMenuDoes(path));
    NotifyAllPages();
  }

  // A split or reverse split added in the Corporate Actions window; any
  // other action imported from a corporate-action file.
  void EnterAction(const Action& a) {
    if (InTheWindow(a)) {
      using Dlg = CCorporateActionsDlg;
      Dlg dialog;
      dialog.OnInitDialog();
      for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
        if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == a.symbol) dialog.OnSummarySelected(static_cast<int>(i));
      for (size_t i = 0; i < dialog.SymbolItems().size(); ++i)
        if (dialog.SymbolItems()[i] == a.symbol) dialog.OnOldSymbolSelected(static_cast<int>(i));
      for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
        if (dialog.ActionItems()[i].first == a.type) dialog.OnActionSelected(static_cast<int>(i));
      dialog.OnTextEdited(Dlg::kOldQtyEdit, a.oldQty);
      dialog.OnTextEdited(Dlg::kNewQtyEdit, a.newQty);
      for (size_t i = 0; i < dialog.FractionItems().size(); ++i)
        if (dialog.FractionItems()[i].first == a.fraction) dialog.OnFractionSelected(static_cast<int>(i));
      if (*a.price) {
        dialog.OnTextEdited(Dlg::kPriceEdit, a.price);
        dialog.OnPriceFocusLost();
      }
      dialog.SetCaDate(HDateTime(2012, 6, 1).GetValue());
      dialog.SetRecordDate(HDateTime(2012, 6, 1).GetValue());
      ASSERT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
      dialog.OnAdd();
      ASSERT_TRUE(dialog.IsModified());
      dialog.OnClose();
    } else {
      const char* words = a.type == CorpEventTypeMerge ? "Merge" : "Return of Capital";
      const std::string path = m_folder + "/actions.csv";
      std::ofstream(path, std::ios::binary)
          << "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,New_Symbol,Fraction_Mgmt.,Price_Close,Record_Date\r\n"
          << "06/01/2012,1," << words << "," << a.oldQty << "," << a.symbol << "," << a.newQty << ","
          << (a.type == CorpEventTypeMerge ? a.target : "") << ","
          << (a.type == CorpEventTypeMerge ? "Retain Fractions" : "") << "," << a.price << ",06/01/2012\r\n";
      ASSERT_TRUE(CorpActionFileImporter::RunAndReport(path));
    }
    NotifyAllPages();
    ASSERT_EQ(ScalarOf("select group_concat(ca_applied) from corp_event_table where event_type is not null"), "1");
  }

  std::string TxfOf(int year) {
    HExportRequest request;
    request.m_AcctId = "-1";
    request.m_AcctName = "All Accounts";
    request.m_FilePath = m_folder + "/schedule-d-" + std::to_string(year) + ".txf";
    request.m_DateFrom = HDateTime(year, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(year, 12, 31, 23, 59, 59);
    request.m_Precision = 2;
    HExporter exporter;
    if (exporter.Export(34, &request) != 0) return "<failed>";
    return qmtest::ReadBytes(request.m_FilePath, "<missing>");
  }

  std::string m_folder;
};

TEST_P(WashSalesEnteredTest, EveryReportFilesEachYearAsTheSharesWereSoldAndBought) {
  const Case& c = Cases()[std::get<0>(GetParam())];
  const Way way = std::get<1>(GetParam());
  if (way == Way::SheetThenActions) ASSERT_NO_FATAL_FAILURE(TypeTrades(c.trades));
  ASSERT_NO_FATAL_FAILURE(EnterAction(c.action));
  if (way == Way::ActionsThenSheet) ASSERT_NO_FATAL_FAILURE(TypeTrades(c.trades));
  if (way == Way::ActionsThenStatement) ASSERT_NO_FATAL_FAILURE(ImportTrades(c.trades));
  // Nothing is told but what each entry stored.
  std::map<int, int> perAccount;
  for (const Trade& t : c.trades) ++perAccount[t.account];
  std::string imported;
  for (const auto& [account, count] : perAccount)
    imported += (imported.empty() ? "" : "\n") + std::to_string(count) + " trades imported into " +
                (account == 1 ? "Main" : "Second");
  std::vector<std::string> expected;
  if (!InTheWindow(c.action)) expected.push_back(kFileImported);
  if (way == Way::ActionsThenStatement) expected.push_back(imported);
  std::vector<std::string> told;
  for (const auto& shown : qmtest::Messages().Messages()) told.push_back(shown.text);
  EXPECT_EQ(told, expected) << "while entering";

  // Another start: it finds no lot an action missed and tells nothing.
  StopEngine();
  qmtest::Messages().Clear();
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(GetGroupManager()->GetWashSale());
  ShowCorporateActionNotices();
  told.clear();
  for (const auto& shown : qmtest::Messages().Messages()) told.push_back(shown.text);
  EXPECT_EQ(told, std::vector<std::string>{}) << "at the start";

  qmtest::ReportsOverFakes reports;
  for (const Year& y : c.years) {
    SCOPED_TRACE(y.year);
    reports.ShowYear(ReportsViewTypeSchD, y.year);
    EXPECT_EQ(Figure(reports.Amount(ctl::kShortTermGainTotal)), Figure(y.shortTerm)) << "Schedule D, short term";
    EXPECT_EQ(Figure(reports.Amount(ctl::kLongTermGainTotal) + reports.Amount(ctl::kVeryLongTermGainTotal)),
              Figure(y.longTerm))
        << "Schedule D, long term";
    SharesByDate acquired;
    for (const qmtest::FakeListControl* part : {&reports.partI, &reports.partII, &reports.partIII})
      for (const HRow& row : part->rows.GetTable())
        if (row.size() > 3 && row[1] != "Wash Adj.") acquired.Add(row[1], row[3]);
    EXPECT_EQ(acquired.Text(), y.acquired) << "Schedule D, dates acquired";

    reports.ShowYear(ReportsViewTypeGroups, y.year);
    double lines = 0;
    for (const HRow& row : reports.groups.rows.GetTable())
      if (row.size() == 14) lines += qmtest::ShownAmount(row[6]);
    EXPECT_EQ(Figure(lines), Figure(y.shortTerm + y.longTerm)) << "Group Details";

    reports.ShowYear(ReportsViewTypeWashSales, y.year);
    EXPECT_EQ(Figure(reports.Amount(ctl::kWashWashedInPeriod)), Figure(y.washed)) << "Wash Sale Event Summary";

    const std::string txf = TxfOf(y.year);
    const TxfGains filed = ReadTxf(txf);
    EXPECT_EQ(Figure(filed.shortTerm), Figure(y.shortTerm)) << "TXF, short term\n" << txf;
    EXPECT_EQ(Figure(filed.longTerm), Figure(y.longTerm)) << "TXF, long term\n" << txf;
    EXPECT_EQ(filed.acquired, y.acquired) << "TXF, dates acquired\n" << txf;
    EXPECT_EQ(filed.unknown, "") << txf;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WashSalesEnteredTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(Cases().size())),
                       ::testing::Values(Way::SheetThenActions, Way::ActionsThenSheet, Way::ActionsThenStatement)),
    [](const ::testing::TestParamInfo<std::tuple<int, Way>>& info) {
      return std::string(Cases()[std::get<0>(info.param)].name) + "_" + kWayNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
