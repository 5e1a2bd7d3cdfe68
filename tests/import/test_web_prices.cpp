// The web price and currency-rate downloads against a loopback stand-in for
// the data service: the multipart request bytes and request lines of each
// service, the reply tables with their saving, the fill of a price history,
// and every way a download fails, with the manager idle again after each.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/HChunkBuffer.h"
#include "import/prices/HDataFeedSettings.h"
#include "import/prices/HWebRequestManager.h"
#include "import/prices/ServiceUrls.h"
#include "import/sync/HSyncListener.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/SettingsStore.h"
#include "core/ProgramGlobals.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using platform::COleDateTime;
using qmtest::Exec;
using qmtest::ScalarOf;

// The Content-Type header names the boundary, and the body's delimiter lines carry two more dashes
// in front of it. The empty line after the part header starts the data, so a test's request lines
// follow kOpening directly.
const std::string kOpening =
    "-----------------------------7d4c71140788\r\n"
    "Content-Disposition: form-data; name=\"txnDataArea\"\r\n\r\n";
// The last delimiter is the same line as the opening one with two dashes added behind it, which
// ends the multipart body.
const std::string kClosing = "-----------------------------7d4c71140788--";

// Folds the three seeded symbols into one string, "name|price|verified|description" each, sorted
// by name and parted by spaces. concat_ws leaves out nulls, so ifnull puts a '-' in their place
// and the fields keep their positions. Prices are stored in millionths: 12.5 reads back as
// 12500000.
const char* const kStoredPrices =
    "select group_concat(concat_ws('|', sym_name, ifnull(sym_cur_price, '-'), sym_verified, ifnull(sym_desc, '-')) "
    "order by sym_name separator ' ') from sym_table where sym_name in ('ACME', 'ACMEX', 'BETA')";

// What the manager reported to its listener.
class RecordingListener : public HSyncListener {
 public:
  void BeginRun(const HTable&) override {}
  void SetAccountStatus(int, const std::string&) override {}
  // Keeps each message as "workIndex|code|text", for example "0|404|Unknown server error 404", so
  // a test compares one string. The lock covers calls from a worker thread; the tests read
  // messages without it, and only after the download has returned.
  void AddMessage(int workIndex, const std::string& text, int code) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    messages.push_back(std::to_string(workIndex) + "|" + std::to_string(code) + "|" + text);
  }
  void SetAccountProgress(int, int) override {}
  void RunFinished() override {}
  void RunEnded() override {}
  void PasswordChangeRequired(int, const std::string&) override {}

  std::vector<std::string> messages;

 private:
  std::mutex m_mutex;
};

// Gives each test three priced symbols, a fresh manager and a service table under its own control.
// ACME and ACMEX share the research symbol ACME.N, which lets a test see one reply line reach two
// symbols, or only the one that was asked for.
class WebPricesTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // Drops any cache left by an earlier test. It is filled again only after the insert below, so
    // that it holds the seeded rows.
    HSymbolCache::Destroy();
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_desc, cur_name, sym_verified) "
        "values ('ACME', 'ACME.N', 0, 10000000, 'old', 'USD', 0), ('ACMEX', 'ACME.N', 0, 10000000, 'old', 'USD', 0), "
        "('BETA', 'BETA', 0, 20000000, 'old', 'USD', 0)"));
    HSymbolCache::Instance(false)->LoadAll();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The manager is a single shared instance, so it is destroyed and made anew; otherwise the
    // save flag, HTTP options or last result of one test would carry over to the next.
    HWebRequestManager::DestroyInstance();
    m_manager = HWebRequestManager::Instance();
    m_manager->SetStartDelay(0);
    // Records the page in place of opening a browser. Returning true tells the manager that the
    // page was opened.
    m_manager->SetPageOpener([this](const std::string& page) {
      m_pages.push_back(page);
      return true;
    });
    // Reads m_urls at the time of the lookup, so a test may fill or change the map after SetUp. A
    // key that is not in the map returns false and leaves *url untouched.
    SetServiceUrlLookup([this](const std::string& key, std::string* url) {
      auto it = m_urls.find(key);
      if (it == m_urls.end()) return false;
      *url = it->second;
      return true;
    });
  }
  // Both callbacks set in SetUp capture this fixture, so the lookup is reset and the manager
  // holding the page opener is destroyed before the fixture goes away.
  void TearDown() override {
    SetServiceUrlLookup(nullptr);
    HWebRequestManager::DestroyInstance();
    HSymbolCache::Destroy();
  }

  // Starts the price server with the reply for every service path.
  void Serve(const qmtest::PeerReply& reply) {
    // Gives all three service paths the same reply, so a test must check the path of the request
    // to know which service was asked. The addresses are taken from the peer after it has started.
    for (const char* path : {"/eod", "/fx", "/history"}) m_peer.SetReply("POST", path, reply);
    ASSERT_TRUE(m_peer.Start(m_folder));
    m_urls = {{"eod_price", m_peer.Url("/eod")}, {"eod_fx_rate", m_peer.Url("/fx")},
              {"historical_price", m_peer.Url("/history")}};
  }
  static qmtest::PeerReply Table(const std::string& body, int status = 200) {
    qmtest::PeerReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
  }
  // Texts of the message boxes in the order they were shown. A download that gets as far as the
  // data source notice has that notice first, so an error box is looked for at the back.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  // Named after the running test, so the server files of two tests do not mix.
  std::string m_folder;
  qmtest::LoopbackPeer m_peer{"price_peer.py"};
  std::map<std::string, std::string> m_urls;
  std::vector<std::string> m_pages;
  HWebRequestManager* m_manager = nullptr;
};

TEST_F(WebPricesTest, EndOfDayPostsTheMultipartBodyAndStoresUnderEverySharingSymbol) {
  Serve(Table("Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme Corp\nBETA,03/02/2026,ERROR,Error\n"));
  qmtest::RecordingProgress progress;
  RecordingListener listener;
  HTable table;
  // Five symbols become two request lines: ACME and ACMEX collapse into ACME.N, BETA stays, and
  // the cash symbol and the currency pair are left out.
  std::vector<std::string> symbols = {"ACME", "$CASH$", "ACMEX", "EUR/USD", "BETA"};
  std::string refDate;
  m_manager->SetSaveResults(true);
  ASSERT_TRUE(m_manager->DownloadEodPrices(&table, &symbols, &refDate, &listener));
  EXPECT_TRUE(m_manager->IsIdle());

  const auto requests = m_peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/eod");
  EXPECT_EQ(requests[0].Header("Content-Type"),
            "multipart/form-data; boundary=---------------------------7d4c71140788");
  // One line per research symbol, never the cash symbol or a currency pair.
  EXPECT_EQ(requests[0].body, kOpening + "ACME.N\nBETA\n\r\n" + kClosing);

  // Two reply lines give three rows, since the ACME.N line is repeated for each asked symbol that
  // shares it. The ERROR row is still handed to the caller, though it is not saved.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], (HRow{"ACME", "12.5", "Acme Corp"}));
  EXPECT_EQ(table[1], (HRow{"ACMEX", "12.5", "Acme Corp"}));
  EXPECT_EQ(table[2], (HRow{"BETA", "ERROR", "Error"}));
  // Both symbols of the research symbol are priced; the ERROR row stores nothing.
  EXPECT_EQ(ScalarOf(kStoredPrices), "ACME|12500000|1|Acme Corp ACMEX|12500000|1|Acme Corp BETA|20000000|0|old");
  // The cache is not reloaded here, so this holds only if saving updates the cached price along
  // with the table.
  EXPECT_DOUBLE_EQ(HSymbolCache::Instance(false)->GetPrice("ACMEX"), 12.5);

  EXPECT_EQ(m_pages, std::vector<std::string>{HWebRequestManager::kDefaultProviderPage});
  EXPECT_TRUE(listener.messages.empty());
  const auto texts = progress.Window().Texts();
  // An ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Download Successful");
}

TEST_F(WebPricesTest, AReferenceDateLeadsEveryLineAndWithoutSavingNothingIsStored) {
  // The lower-case headings show that the heading is matched without regard to case.
  Serve(Table("symbol,date,price,description\nACME.N,03/02/2026,12.5,Acme Corp\n"));
  qmtest::RecordingProgress progress;
  HTable table;
  std::vector<std::string> symbols = {"ACME", "BETA"};
  std::string refDate = "03/02/2026";
  m_manager->SetSaveResults(false);
  ASSERT_TRUE(m_manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr));
  ASSERT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_EQ(m_peer.Requests()[0].body, kOpening + "03/02/2026,ACME.N\n03/02/2026,BETA\n\r\n" + kClosing);
  // ACMEX shares ACME.N but was not asked for, so it gets no row. BETA was asked for but is absent
  // from the reply, which is no error: the download succeeds with one row.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0], (HRow{"ACME", "12.5", "Acme Corp"}));
  EXPECT_EQ(ScalarOf(kStoredPrices), "ACME|10000000|0|old ACMEX|10000000|0|old BETA|20000000|0|old");
}

// Two kinds of failure are told apart. When the server can't be used, the listener gets the
// message and the status ends on "Error Contacting"; when the reply can't be read, a message box
// names the fault and the status ends on "Error Downloading".
TEST_F(WebPricesTest, FailedDownloadsReportAndStoreNothing) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    const char* url;  // null: the server's; "" none in the service table
    // Null when the listener must hear nothing.
    const char* listenerMessage;
    // Null when the notice must be the only box shown.
    const char* shownMessage;
    const char* lastStatus;
  };
  const Case cases[] = {
      {"not found", 404, "", nullptr, "0|404|Unknown server error 404", nullptr, "Error Contacting"},
      {"server down", 500, "", nullptr, "0|500|Server is not running", nullptr, "Error Contacting"},
      {"ftp", 200, "", "ftp://127.0.0.1/eod", "0|-1|Bad URL to connect to server", nullptr, "Error Contacting"},
      {"no url", 200, "", "", "0|-1|Error: can only use URLs beginning with http://", nullptr,
       "Error Contacting"},
      {"wrong heading", 200, "Ticker,Price\nACME.N,12.5\n", nullptr, nullptr,
       "Incorrect Column Header.\nHeaders must include Security, \nType, Quantity, Price, Date, and Commission.",
       "Error Downloading"},
      {"short row", 200, "Symbol,Date,Price,Description\r\nBETA,03/02/2026,3,B\r\n\r\n,,\nACME.N,03/02/2026\n",
       nullptr, nullptr, "Incorrect number of columns was encountered on line 5.", "Error Downloading"},
      {"empty field", 200, "Symbol,Date,Price,Description\nACME.N,03/02/2026,,Acme\n", nullptr, nullptr,
       "Field is empty on line 2.", "Error Downloading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box count below is taken per case, so those of the case before must go.
    qmtest::Messages().Clear();
    // Each case has its own server, which hides nothing of an earlier reply and ends with the loop
    // body.
    qmtest::LoopbackPeer peer("price_peer.py");
    peer.SetReply("POST", "/eod", Table(c.body, c.status));
    ASSERT_TRUE(peer.Start(qmtest::MakeTempFolder(std::string("fail-") + c.name)));
    m_urls = {{"eod_price", peer.Url("/eod")}};
    // A null url keeps the server's address, a text replaces it, and an empty text empties the
    // service table so that the lookup itself fails.
    if (c.url) {
      if (*c.url)
        m_urls["eod_price"] = c.url;
      else
        m_urls.clear();
    }
    qmtest::RecordingProgress progress;
    RecordingListener listener;
    HTable table;
    std::vector<std::string> symbols = {"ACME", "BETA"};
    std::string refDate;
    m_manager->SetSaveResults(true);
    EXPECT_FALSE(m_manager->DownloadEodPrices(&table, &symbols, &refDate, &listener));
    EXPECT_TRUE(m_manager->IsIdle());
    EXPECT_TRUE(table.empty());
    if (c.listenerMessage)
      EXPECT_EQ(listener.messages, std::vector<std::string>{c.listenerMessage});
    else
      EXPECT_TRUE(listener.messages.empty());
    const auto texts = MessageTexts();
    ASSERT_FALSE(texts.empty());  // the notice first
    if (c.shownMessage)
      EXPECT_EQ(texts.back(), c.shownMessage);
    else
      EXPECT_EQ(texts.size(), 1u);
    ASSERT_FALSE(progress.Window().Texts().empty());
    EXPECT_EQ(progress.Window().Texts().back(), c.lastStatus);
    // The rows are seeded once for the whole loop, so a case that stored anything would make the
    // later ones fail too.
    EXPECT_EQ(ScalarOf(kStoredPrices), "ACME|10000000|0|old ACMEX|10000000|0|old BETA|20000000|0|old");
  }
}

TEST_F(WebPricesTest, AServerThatCannotBeReachedReportsTheClientsError) {
  // A port that was just given up: nothing listens there.
  Serve(Table(""));
  // m_urls keeps the address of the stopped server, so the lookup succeeds and the failure comes
  // from the connection itself.
  m_peer.Stop();
  qmtest::RecordingProgress progress;
  RecordingListener listener;
  HTable table;
  std::map<std::string, std::string> currencies = {{"EUR", "USD"}};
  m_manager->SetSaveResults(true);
  EXPECT_FALSE(m_manager->DownloadCurrencyRates(&table, &currencies, &listener));
  ASSERT_EQ(listener.messages.size(), 1u);
  // rfind with position 0 is a prefix test. The work index must be 0 and the code anything but 0;
  // the exact code is left open because it comes from the HTTP client.
  EXPECT_EQ(listener.messages[0].rfind("0|", 0), 0u);
  EXPECT_NE(listener.messages[0].rfind("0|0|", 0), 0u) << "an error code is given";
  EXPECT_EQ(progress.Window().Texts().back(), "Error Contacting");
  EXPECT_TRUE(m_manager->LastDownloadFailed());
  EXPECT_FALSE(m_manager->NoticeCancelled()) << "a failure is reported as one";
  EXPECT_TRUE(m_manager->IsIdle());
}

TEST_F(WebPricesTest, AnHttpsServiceIsPostedOverTls) {
  qmtest::TestCertificates certificates;
  ASSERT_TRUE(qmtest::MakeTestCertificates(qmtest::MakeTempFolder("web-price-certs"), certificates));
  // A reply with only Symbol and Price is accepted, so the Date and Description columns may be
  // missing.
  m_peer.SetReply("POST", "/eod", Table("Symbol,Price\nBETA,21\n"));
  ASSERT_TRUE(m_peer.Start(m_folder, certificates.certFile, certificates.keyFile));
  m_urls = {{"eod_price", m_peer.Url("/eod")}};
  // Makes sure the peer really gave an https address; otherwise the test could pass over plain
  // HTTP.
  ASSERT_EQ(m_urls["eod_price"].rfind("https://", 0), 0u);
  platform::HttpOptions options;
  // The server certificate comes from an authority made for this test, so the client must be given
  // that authority's file to accept it.
  options.extraCaFile = certificates.caFile;
  m_manager->SetHttpOptions(options);
  qmtest::RecordingProgress progress;
  HTable table;
  std::vector<std::string> symbols = {"BETA"};
  std::string refDate;
  m_manager->SetSaveResults(true);
  ASSERT_TRUE(m_manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr));
  ASSERT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_TRUE(m_peer.Requests()[0].tls);
  // The price 21 is stored as 21000000 and the row becomes verified. Without a description in the
  // reply the old one does not stay, and the query shows '-'.
  EXPECT_EQ(ScalarOf(kStoredPrices), "ACME|10000000|0|old ACMEX|10000000|0|old BETA|21000000|1|-");
}

TEST_F(WebPricesTest, CurrencyRatesAskOneLinePerForeignCurrencyAndStoreTheRate) {
  Serve(Table("From,To,Rate\nUSD,EUR,0.92\n"));
  qmtest::RecordingProgress progress;
  HTable table;
  // The key is the currency wanted and the value the one it is quoted against. EUR gives the line
  // "USD,EUR", value first, while USD against itself needs no rate and gives no line.
  std::map<std::string, std::string> currencies = {{"EUR", "USD"}, {"USD", "USD"}};
  m_manager->SetSaveResults(true);
  ASSERT_TRUE(m_manager->DownloadCurrencyRates(&table, &currencies, nullptr));
  ASSERT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_EQ(m_peer.Requests()[0].path, "/fx");
  EXPECT_EQ(m_peer.Requests()[0].body, kOpening + "USD,EUR\n\r\n" + kClosing);
  ASSERT_EQ(table.size(), 1u);
  // cur_schema order: cur_name, cur_full_name, cur_per_dollar, cur_sym, ...
  EXPECT_EQ(table[0][0], "EUR");
  EXPECT_EQ(table[0][2], "0.92");
  EXPECT_EQ(table[0][3], "USD");
  // The reply's 0.92 comes back with the six decimals of the column.
  EXPECT_EQ(ScalarOf("select cur_per_dollar from cur_table where cur_name = 'EUR'"), "0.920000");
  EXPECT_TRUE(m_manager->IsIdle());
}

TEST_F(WebPricesTest, ACurrencyReplyWithAWrongHeadingFailsWithErrorParsing) {
  Serve(Table("Currency,Value\nEUR,0.92\n"));
  qmtest::RecordingProgress progress;
  HTable table;
  std::map<std::string, std::string> currencies = {{"EUR", "USD"}};
  m_manager->SetSaveResults(true);
  EXPECT_FALSE(m_manager->DownloadCurrencyRates(&table, &currencies, nullptr));
  // The rate download ends on "Error Parsing" for a bad heading, where the price download ends on
  // "Error Downloading".
  EXPECT_EQ(progress.Window().Texts().back(), "Error Parsing");
  // The rate is still the one the test database starts with.
  EXPECT_EQ(ScalarOf("select cur_per_dollar from cur_table where cur_name = 'EUR'"), "1.000000");
  EXPECT_TRUE(m_manager->IsIdle());
}

// The reply knows only March 2 and 6. The price climbs from 10 to 14 in four days, 1.0 a day, so
// March 3 is 11.0. March 1 takes the first known price and March 7 and 8 the last.
TEST_F(WebPricesTest, HistoryFillsMissingDaysOnTheStraightLine) {
  Serve(Table("Date,Price\n03/02/2026,10.0\n03/06/2026,14.0\n"));
  qmtest::RecordingProgress progress;
  std::string symbol = "ACME";
  COleDateTime start(2026, 3, 1, 0, 0, 0), end(2026, 3, 8, 16, 30, 0);
  std::map<COleDateTime, double> prices;
  ASSERT_TRUE(m_manager->DownloadHistoricalPrices(&symbol, &start, &end, &prices));
  ASSERT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_EQ(m_peer.Requests()[0].path, "/history");
  // The symbol goes out as the caller gave it, not as its research symbol ACME.N. The time 16:30
  // of the end is dropped, and unlike the price lists there is no extra newline before the closing
  // delimiter.
  EXPECT_EQ(m_peer.Requests()[0].body, kOpening + "ACME,03/01/2026,03/08/2026,d\r\n" + kClosing);

  std::map<int, double> byDay;
  // The day of the month is enough as a key because the asked range lies within one month.
  for (const auto& [day, price] : prices) byDay[day.GetDay()] = price;
  const std::map<int, double> expected = {{1, 10.0}, {2, 10.0}, {3, 11.0}, {4, 12.0},
                                          {5, 13.0}, {6, 14.0}, {7, 14.0}, {8, 14.0}};
  // Checked first, since byDay[day] would add a missing day with price 0.
  ASSERT_EQ(byDay.size(), expected.size());
  for (const auto& [day, price] : expected) EXPECT_NEAR(byDay[day], price, 1e-9) << "day " << day;
  EXPECT_TRUE(m_manager->IsIdle());
}

// A reply with one day at each end of the representable dates: the history
// holds the asked week and nothing else.
TEST_F(WebPricesTest, AHistoryReplySpanningAllDatesFillsOnlyTheAskedDays) {
  Serve(Table("Symbol,Date,Price\nACME,01/01/0100,1\nACME,12/31/9999,2\n"));
  qmtest::RecordingProgress progress;
  std::string symbol = "ACME";
  COleDateTime start(2026, 3, 1, 0, 0, 0), end(2026, 3, 8, 0, 0, 0);
  std::map<COleDateTime, double> prices;
  ASSERT_TRUE(m_manager->DownloadHistoricalPrices(&symbol, &start, &end, &prices));
  // Both ends count: March 1 to 8 is eight days.
  ASSERT_EQ(prices.size(), 8u);
  EXPECT_EQ(prices.begin()->first, start);
  EXPECT_EQ(prices.rbegin()->first, end);
  for (const auto& [day, price] : prices) {
    // The line rises from 1 to 2 over the whole span of dates, so a day in 2026 lies strictly
    // between them.
    EXPECT_GT(price, 1.0);
    EXPECT_LT(price, 2.0);
  }
  EXPECT_TRUE(m_manager->IsIdle());
}

TEST_F(WebPricesTest, ARangeThatCannotBeAskedIsRefusedWithoutARequest) {
  Serve(Table("Date,Price\n03/02/2026,10.0\n"));
  struct Case {
    const char* name;
    COleDateTime start, end;
  };
  // Holds proper date fields, but its status marks it as no date; the status alone must be enough
  // for a refusal.
  COleDateTime invalid(2026, 3, 1, 0, 0, 0);
  invalid.SetStatus(COleDateTime::invalid);
  const Case cases[] = {
      {"end before start", COleDateTime(2026, 3, 8, 0, 0, 0), COleDateTime(2026, 3, 1, 0, 0, 0)},
      {"no start", invalid, COleDateTime(2026, 3, 8, 0, 0, 0)},
      {"no end", COleDateTime(2026, 3, 1, 0, 0, 0), invalid},
      {"year past 9999", COleDateTime(2026, 3, 1, 0, 0, 0), COleDateTime(10000, 1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string symbol = "ACME";
    COleDateTime start = c.start, end = c.end;
    std::map<COleDateTime, double> prices;
    // A refused range returns false, whereas a cancelled notice makes the same call return true.
    EXPECT_FALSE(m_manager->DownloadHistoricalPrices(&symbol, &start, &end, &prices));
    EXPECT_TRUE(prices.empty());
    EXPECT_TRUE(m_manager->IsIdle());
  }
  // The server is running and would have recorded a request. No page was opened either, so the
  // range is checked before the data source is confirmed.
  EXPECT_TRUE(m_peer.Requests().empty());
  EXPECT_TRUE(m_pages.empty());
}

// Reply days outside the asked range shape the line through the asked days
// next to them but never enter the history; days that are no dates are left out.
TEST(HistoryFill, OnlyTheAskedDaysAreFilledWhateverDaysTheReplyHolds) {
  struct Case {
    const char* name;
    const char* reply;
    std::map<int, double> expected;  // day of March 2026 -> price
  };
  // In the first case 8 on February 27 and 12 on March 3 are four days apart, so March 1 is 10;
  // from there to 30 on March 12 it is 2 a day, so March 4 is 14. With all reply days on one side,
  // the nearest one holds throughout. The third case lists the later day first, so the reply need
  // not be sorted.
  const Case cases[] = {
      {"reply days around the range",
       "Date,Price\n02/27/2026,8\n03/03/2026,12\n03/12/2026,30\n",
       {{1, 10.0}, {2, 11.0}, {3, 12.0}, {4, 14.0}, {5, 16.0}}},
      {"every reply day before the range", "Date,Price\n01/02/2026,5\n02/01/2026,7\n",
       {{1, 7.0}, {2, 7.0}, {3, 7.0}, {4, 7.0}, {5, 7.0}}},
      {"every reply day after the range", "Date,Price\n12/31/9999,9\n04/01/2026,6\n",
       {{1, 6.0}, {2, 6.0}, {3, 6.0}, {4, 6.0}, {5, 6.0}}},
      {"days that are no dates", "Date,Price\n01/01/99999999999,1\n13/45/2026,2\n00/00/0000,3\n03/04/2026,4\n",
       {{1, 4.0}, {2, 4.0}, {3, 4.0}, {4, 4.0}, {5, 4.0}}},
      {"no day at all", "Date,Price\n", {}},
  };
  // The times of day must not shift the result: the filled days are keyed at midnight, and the
  // first day counts although the range starts at 9:30.
  const COleDateTime start(2026, 3, 1, 9, 30, 0), end(2026, 3, 5, 16, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HChunkBuffer reply;
    reply.Append(std::string(c.reply));
    std::map<COleDateTime, double> prices;
    // A reply with a heading and no days is also a success, with an empty history.
    ASSERT_TRUE(HWebRequestManager::ParseHistoricalPrices(reply, start, end, prices));
    std::map<int, double> byDay;
    for (const auto& [day, price] : prices) {
      EXPECT_EQ(day.GetYear(), 2026);
      EXPECT_EQ(day.GetMonth(), 3);
      EXPECT_EQ(day.GetHour() + day.GetMinute(), 0);
      byDay[day.GetDay()] = price;
    }
    ASSERT_EQ(byDay.size(), c.expected.size());
    for (const auto& [day, price] : c.expected) EXPECT_NEAR(byDay[day], price, 1e-9) << "day " << day;
  }
}

// The whole range of dates asked at once: every day of it, once.
TEST(HistoryFill, TheWidestRangeEndsOnItsLastDay) {
  HChunkBuffer reply;
  reply.Append(std::string("Date,Price\n06/15/5000,3\n"));
  // The end is the last second of the last date there is. The fill has to stop on that day, as no
  // following day exists to compare with.
  const COleDateTime start(9999, 12, 1, 0, 0, 0), end(9999, 12, 31, 23, 59, 59);
  std::map<COleDateTime, double> prices;
  ASSERT_TRUE(HWebRequestManager::ParseHistoricalPrices(reply, start, end, prices));
  ASSERT_EQ(prices.size(), 31u);
  EXPECT_EQ(prices.rbegin()->first, COleDateTime(9999, 12, 31, 0, 0, 0));
}

TEST_F(WebPricesTest, CancellingTheNoticeDownloadsNothing) {
  Serve(Table("Symbol,Price\nACME.N,1\n"));
  HTable table;
  std::vector<std::string> symbols = {"ACME"};
  std::string refDate;
  std::map<std::string, std::string> currencies = {{"EUR", "USD"}};
  std::string symbol = "ACME";
  COleDateTime start(2026, 3, 1, 0, 0, 0), end(2026, 3, 8, 0, 0, 0);
  std::map<COleDateTime, double> prices;
  // One cancel is queued for each of the three downloads below, and each notice uses up one.
  for (int i = 0; i < 3; ++i) qmtest::Messages().Answer(platform::kIdCancel);
  // Each start says its notice was cancelled, so its caller reports nothing.
  EXPECT_FALSE(m_manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr));
  EXPECT_TRUE(m_manager->NoticeCancelled());
  EXPECT_FALSE(m_manager->DownloadCurrencyRates(&table, &currencies, nullptr));
  EXPECT_TRUE(m_manager->NoticeCancelled());
  // Unlike the other two, a cancelled history download returns true with no prices, so the caller
  // has to ask NoticeCancelled to tell it from a finished one.
  EXPECT_TRUE(m_manager->DownloadHistoricalPrices(&symbol, &start, &end, &prices));
  EXPECT_TRUE(m_manager->NoticeCancelled());
  EXPECT_TRUE(m_peer.Requests().empty());
  EXPECT_TRUE(m_pages.empty());
  EXPECT_TRUE(prices.empty());
  EXPECT_TRUE(m_manager->IsIdle());
}

// A runner that, on the starting thread while the download is marked busy,
// tries a second start before it runs the job.
class SecondStartRunner : public platform::ProgressRunner {
 public:
  bool Run(const std::string& caption, const platform::ProgressJob& job) override {
    // The same object as the fixture's m_manager, which also came from Instance().
    HWebRequestManager* manager = HWebRequestManager::Instance();
    idleDuringRun = manager->IsIdle();
    HTable table;
    std::vector<std::string> symbols = {"BETA"};
    std::string refDate;
    secondStart = manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr);
    // The real job still runs afterwards on the standard worker runner, so the outer download can
    // finish and return its own result.
    return platform::WorkerProgressRunner().Run(caption, job);
  }
  // Both start as true, the wrong answer, so the test fails if Run is never called.
  bool idleDuringRun = true;
  bool secondStart = true;
};

TEST_F(WebPricesTest, ASecondStartWhileOneRunsIsRefused) {
  Serve(Table("Symbol,Price\nACME.N,1\n"));
  SecondStartRunner runner;
  platform::SetProgressRunner(&runner);
  HTable table;
  std::vector<std::string> symbols = {"ACME"};
  std::string refDate;
  // The result is kept and checked later, so that the runner, a local of this test, is taken out
  // again first.
  const bool ok = m_manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr);
  platform::SetProgressRunner(nullptr);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(runner.idleDuringRun);
  EXPECT_FALSE(runner.secondStart);
  // Only the first download reached the server.
  EXPECT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_TRUE(m_manager->IsIdle());
  // An empty list never reaches the notice.
  symbols.clear();
  // Clears the notice of the first download, so the one box counted below belongs to the empty
  // list.
  qmtest::Messages().Clear();
  EXPECT_FALSE(m_manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr));
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], "No symbols selected.");
}

TEST_F(WebPricesTest, TheProviderPageIsOnlyEverAWebAddressFromTheSettings) {
  auto& settings = platform::SettingsStore::Instance();
  // The path of a program is not a web address and gives way to the default page; the https
  // address is opened as it stands.
  for (const char* setting : {"/usr/bin/xterm", "https://data.example.com/finance"}) {
    settings.SetString(g_strSettingsSection, HWebRequestManager::kProviderPageSetting, setting);
    m_pages.clear();
    EXPECT_TRUE(m_manager->ConfirmDataSource());
    const std::string expected =
        std::string(setting).rfind("https://", 0) == 0 ? setting : HWebRequestManager::kDefaultProviderPage;
    EXPECT_EQ(m_pages, std::vector<std::string>{expected});
  }
  // The settings store is shared by the tests of this process, and others expect the default page.
  settings.Remove(g_strSettingsSection, HWebRequestManager::kProviderPageSetting);
}

// Link type 2 is kept and can be switched off again, while type 5 is outside the accepted types:
// setting it does nothing and it reads as not started.
TEST(DataFeedSettings, LinksStartStoppedAndOutsideTypesAreIgnored) {
  HDataFeedSettings* settings = HDataFeedSettings::Instance();
  EXPECT_EQ(settings, HDataFeedSettings::Instance());
  settings->SetLinkStarted(2, true);
  settings->SetLinkStarted(5, true);
  EXPECT_TRUE(settings->IsLinkStarted(2));
  EXPECT_FALSE(settings->IsLinkStarted(5));
  // Also leaves the shared settings object with this link off for later tests.
  settings->SetLinkStarted(2, false);
  EXPECT_FALSE(settings->IsLinkStarted(2));
}

}  // namespace
