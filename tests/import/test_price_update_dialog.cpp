// The "Update Market Prices" dialog model in both modes: the rows it lists,
// the download that marks them, the characters a value cell takes, Apply with
// its limits and its walk from the last row, and Close.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "import/prices/HWebRequestManager.h"
#include "import/prices/PriceUpdateDlg.h"
#include "import/prices/ServiceUrls.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// Drives the dialog's public calls against a test database and a local HTTP peer, then reads back
// rows, recorded messages and stored values. OnInitDialog fills the rows, OnUpdate marks them from
// the peer's reply, typing or pasting edits them, and OnApply writes them. The symbol cache,
// request manager, URL lookup and message recorder outlive a dialog, so the fixture and the
// looping tests reset what they depend on. Prices and fees are stored in whole millionths (12.5 is
// 12500000), conversion rates as decimals. The query below writes '-' for null because concat_ws
// would skip a null and shift the fields.
const char* const kStored =
    "select group_concat(concat_ws('|', sym_name, ifnull(sym_cur_price, '-'), ifnull(sym_fee, '-')) "
    "order by sym_name separator ' ') from sym_table where sym_name in ('ACME', 'BETA', 'GONE')";

class PriceUpdateDialogTest : public qmtest::DatabaseTest {
 protected:
  // The order matters: the old cache goes first, the symbols are inserted, and then LoadAll reads
  // them, so the cache and the table agree before a dialog lists anything. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    HSymbolCache::Destroy();
    // ACME has a research symbol that differs from its name. Replies quote ACME.N, so a price
    // reaches the ACME row just when the dialog maps the research symbol back to the name.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_fee, cur_name) values "
        "('ACME', 'ACME.N', 0, 10000000, 0, 'USD'), ('BETA', 'BETA', 0, 20000000, 0, 'USD'), "
        "('GONE', 'GONE', 0, 30000000, 0, 'USD')"));
    HSymbolCache::Instance(false)->LoadAll();
    // A new manager drops settings left by an earlier test, such as the save-results flag that the
    // last test turns on. The settings that follow must therefore come after this call.
    HWebRequestManager::DestroyInstance();
    HWebRequestManager::Instance()->SetStartDelay(0);
    // The opener is replaced by one that reports success and does nothing, so a test opens no web
    // page.
    HWebRequestManager::Instance()->SetPageOpener([](const std::string&) { return true; });
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The lookup is a global hook holding a URL of this test's peer. It is removed here so that the
  // next test does not ask a peer that has gone.
  void TearDown() override {
    SetServiceUrlLookup(nullptr);
    HWebRequestManager::DestroyInstance();
    HSymbolCache::Destroy();
  }

  // Makes the peer answer a POST to "/key" with the table and points the service of that name at
  // it. It must run before OnUpdate, which is when the tests expect the download.
  void Serve(const std::string& key, const std::string& table) {
    qmtest::PeerReply reply;
    reply.body = table;
    m_peer.SetReply("POST", "/" + key, reply);
    ASSERT_TRUE(m_peer.Start(m_folder));
    const std::string url = m_peer.Url("/" + key);
    // key and url are captured by value because the lookup is called after this function has
    // returned. Another service name gets false and leaves *out untouched, so a dialog that asks
    // for the wrong service gets no address from here.
    SetServiceUrlLookup([key, url](const std::string& asked, std::string* out) {
      if (asked != key) return false;
      *out = url;
      return true;
    });
  }

  // Gives null for a symbol that is not listed, which tests use to check that Apply removed a row.
  // The pointer refers into the dialog's own rows and may dangle once they change, so callers look
  // the row up again after each action.
  static const PriceUpdateDlg::Row* Find(const PriceUpdateDlg& dialog, const std::string& symbol) {
    for (const auto& row : dialog.Rows())
      if (row.symbol == symbol) return &row;
    return nullptr;
  }
  // A missing symbol is recorded as a failure and yields index 0, so the test goes on with the
  // first row. Indexes shift when Apply removes rows; look them up just before use.
  static size_t IndexOf(const PriceUpdateDlg& dialog, const std::string& symbol) {
    for (size_t i = 0; i < dialog.Rows().size(); ++i)
      if (dialog.Rows()[i].symbol == symbol) return i;
    ADD_FAILURE() << symbol << " not listed";
    return 0;
  }
  static std::vector<std::string> Symbols(const PriceUpdateDlg& dialog) {
    std::vector<std::string> symbols;
    for (const auto& row : dialog.Rows()) symbols.push_back(row.symbol);
    return symbols;
  }
  // Texts in the order they were recorded, which lets a test tell the provider's notice from the
  // result messages that follow it.
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  std::string m_folder;
  // Declared after m_folder, so it is destroyed before the folder's name is.
  qmtest::LoopbackPeer m_peer{"price_peer.py"};
};

// Covers three outcomes in one download: ACME is priced, GONE is answered with ERROR, and BETA
// does not appear in the reply. Each leaves a different status.
TEST_F(PriceUpdateDialogTest, MarketPricesListOrdinarySymbolsAndTheDownloadMarksThem) {
  Serve("eod_price", "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nGONE,03/02/2026,ERROR,eRRoR\n");
  PriceUpdateDlg dialog(7);  // taken as 0
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Caption(), "Update Market Prices");
  EXPECT_EQ(dialog.ColumnHeadings(), (std::vector<std::string>{"Status", "Symbol", "Market Rate", "Fee"}));
  // Special symbols and FOREX contracts are not listed.
  for (const std::string& symbol : Symbols(dialog)) {
    EXPECT_NE(symbol, "$CASH$");
    EXPECT_EQ(symbol.find('/'), std::string::npos) << symbol;
  }
  ASSERT_NE(Find(dialog, "ACME"), nullptr);
  // In this mode Update stays disabled until a source is chosen.
  EXPECT_FALSE(dialog.IsUpdateEnabled());
  dialog.OnSourceInternet();
  EXPECT_TRUE(dialog.IsUpdateEnabled());

  qmtest::RecordingProgress progress;
  dialog.OnUpdate();
  EXPECT_EQ(Find(dialog, "ACME")->status, "OK");
  // The reply's 12.5 is shown with four decimals; the cell holds display text, not the stored
  // millionths.
  EXPECT_EQ(Find(dialog, "ACME")->value, "12.5000");
  EXPECT_EQ(Find(dialog, "GONE")->status, "!");
  EXPECT_EQ(Find(dialog, "GONE")->value, "0.0000");
  EXPECT_TRUE(Find(dialog, "GONE")->highlighted);
  // A price symbol absent from the reply keeps an empty status, unlike GONE, whose ERROR gives
  // "!". Conversion rates differ: there a pair absent from the reply is marked "!" too.
  EXPECT_EQ(Find(dialog, "BETA")->status, "");
  const auto shown = Shown();
  // The count is asserted before indexing, since shown[2] would read past the end if a message
  // were absent.
  ASSERT_EQ(shown.size(), 3u);  // the notice, success, the symbols not found
  EXPECT_EQ(shown[1], "Prices imported successfully");
  EXPECT_EQ(shown[2], "One or more symbols could not be found.\nPlease review the results and choose a solution.");
  // The dialog's download stores nothing itself.
  EXPECT_EQ(ScalarOf(kStored), "ACME|10000000|0 BETA|20000000|0 GONE|30000000|0");
}

TEST_F(PriceUpdateDialogTest, ValueCellsTakeDigitsAndTheFullStopOnly) {
  PriceUpdateDlg dialog(0);
  dialog.OnInitDialog();
  const size_t acme = IndexOf(dialog, "ACME");
  // The filter works per character: 1 is kept, a dropped, 2 kept, - dropped, then . and 5 kept and
  // B dropped, giving "12.5". The call returns true although characters were dropped; false means
  // that the column takes no typing.
  EXPECT_TRUE(dialog.TypeIntoCell(acme, PriceUpdateDlg::kValue, "1a2-.5B"));
  EXPECT_EQ(dialog.Rows()[acme].value, "12.5");
  EXPECT_FALSE(dialog.TypeIntoCell(acme, PriceUpdateDlg::kSymbol, "X"));
  EXPECT_FALSE(dialog.TypeIntoCell(acme, PriceUpdateDlg::kStatus, "1"));
  EXPECT_TRUE(dialog.AcceptsChar('\b'));  // control characters pass
  // A minus sign cannot be typed, but pasted text is not filtered this way: the Apply test pastes
  // "-5" and relies on Apply to turn it into 0.
  EXPECT_FALSE(dialog.AcceptsChar('-'));
}

// Each case gives ACME the value under test and the others valid or negative ones, so a refusal
// can be traced to ACME alone.
TEST_F(PriceUpdateDialogTest, ApplyStoresFromTheLastRowAndStopsAtTheLimits) {
  struct Case {
    const char* name;
    std::map<std::string, std::pair<std::string, std::string>> values;  // symbol -> value, fee
    const char* message;  // null: every row stored
    // Compared just when message is null, so the refused cases leave it null.
    const char* stored;
  };
  // The limits are inclusive: 200000 is stored as 200000000000 and the fee 100000 as 100000000000,
  // both too big for 32 bits. One cent more, 200000.01 or 100000.01, is refused. Negative amounts
  // become 0 without a message, as BETA's -5 and -1 show.
  const Case cases[] = {
      {"all within the limits",
       {{"ACME", {"200000", "100000"}}, {"BETA", {"-5", "-1"}}, {"GONE", {"1.5", "0.25"}}},
       nullptr,
       "ACME|200000000000|100000000000 BETA|0|0 GONE|1500000|250000"},
      {"price too large",
       {{"ACME", {"200000.01", "0"}}, {"BETA", {"2", "0"}}, {"GONE", {"3", "0"}}},
       "The price of ACME is too large. It takes 0 to 200,000.",
       nullptr},
      {"fee too large",
       {{"ACME", {"1", "100000.01"}}, {"BETA", {"2", "0"}}, {"GONE", {"3", "0"}}},
       "The estimated fee of ACME is too large. It takes 0 to 100,000.",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Apply changes the table, so each case starts from a fresh database and inserts its symbols
    // again.
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_fee, cur_name) values "
        "('ACME', 'ACME.N', 0, 10000000, 0, 'USD'), ('BETA', 'BETA', 0, 20000000, 0, 'USD'), "
        "('GONE', 'GONE', 0, 30000000, 0, 'USD')"));
    // The cache still holds the symbols of the previous database; it is dropped and reloaded after
    // the insert, before the dialog is built.
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    qmtest::Messages().Clear();
    PriceUpdateDlg dialog(0);
    // Naming the symbols before OnInitDialog limits the list to these three, which makes the row
    // counts below exact.
    dialog.AddSymbols({"ACME", "BETA", "GONE"});
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Rows().size(), 3u);
    for (const auto& [symbol, value] : c.values) {
      const size_t row = IndexOf(dialog, symbol);
      // Pasting is used so that "-5" reaches Apply whole; typed, it would lose its sign and become
      // 5.
      dialog.PasteIntoCell(row, PriceUpdateDlg::kValue, value.first);
      dialog.PasteIntoCell(row, PriceUpdateDlg::kFee, value.second);
    }
    // The walk starts at the last row: the rows after the offending one are stored.
    std::vector<std::string> after;
    // ACME's position is read from the list, not assumed. If it is first, the two rows after it
    // are stored and one remains; if it is last, nothing is stored and three remain. This must be
    // worked out before OnApply, which removes stored rows.
    const size_t acme = IndexOf(dialog, "ACME");
    for (size_t i = acme + 1; i < dialog.Rows().size(); ++i) after.push_back(dialog.Rows()[i].symbol);
    dialog.OnApply();
    if (!c.message) {
      EXPECT_TRUE(dialog.HasEnded());
      EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
      EXPECT_TRUE(dialog.Rows().empty());
      EXPECT_EQ(ScalarOf(kStored), c.stored);
      EXPECT_TRUE(Shown().empty());
      continue;
    }
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialog.Rows().size(), 3u - after.size());
    EXPECT_NE(Find(dialog, "ACME"), nullptr);
    // A row is stored whole or not at all: in the fee case ACME's price of 1 is valid, yet the
    // stored 10000000 stays.
    EXPECT_EQ(ScalarOf("select concat(sym_cur_price, '') from sym_table where sym_name = 'ACME'"), "10000000");
    for (const std::string& symbol : after) EXPECT_EQ(Find(dialog, symbol), nullptr) << symbol;
    // After a refused Apply, Close still answers OK if some rows were stored, so the caller can
    // tell that data changed. With none stored it answers Cancel.
    dialog.OnClose();
    EXPECT_EQ(dialog.EndResult(), after.empty() ? platform::kIdCancel : platform::kIdOk);
  }
}

// A row not found shows 0.0000, and that placeholder must not overwrite a stored price. A value
// the user typed is stored, even if it is 0, so the dialog has to tell the two apart.
TEST_F(PriceUpdateDialogTest, ApplyAfterAPartialDownloadKeepsThePricesItDidNotCover) {
  struct Case {
    const char* name;
    const char* reply;
    std::map<std::string, std::pair<std::string, std::string>> typed;  // symbol -> value, fee ("" untouched)
    const char* stored;
  };
  // GONE starts at 30000000. Untouched it stays so; a typed fee of 0.5 stores 500000 and leaves
  // the price; a typed 4.25 stores 4250000; a typed 0 stores 0. ACME and BETA always take the
  // downloaded 12.5 and 7.
  const Case cases[] = {
      {"the third priced ERROR",
       "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nBETA,03/02/2026,7,Beta\n"
       "GONE,03/02/2026,ERROR,Error\n",
       {},
       "ACME|12500000|0 BETA|7000000|0 GONE|30000000|0"},
      {"the third missing from the reply",
       "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nBETA,03/02/2026,7,Beta\n",
       {},
       "ACME|12500000|0 BETA|7000000|0 GONE|30000000|0"},
      {"a fee typed into the row not found",
       "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nBETA,03/02/2026,7,Beta\n"
       "GONE,03/02/2026,ERROR,Error\n",
       {{"GONE", {"", "0.5"}}},
       "ACME|12500000|0 BETA|7000000|0 GONE|30000000|500000"},
      {"a price typed into the row not found",
       "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nBETA,03/02/2026,7,Beta\n"
       "GONE,03/02/2026,ERROR,Error\n",
       {{"GONE", {"4.25", ""}}},
       "ACME|12500000|0 BETA|7000000|0 GONE|4250000|0"},
      {"zero typed on purpose",
       "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nBETA,03/02/2026,7,Beta\n"
       "GONE,03/02/2026,ERROR,Error\n",
       {{"GONE", {"0", ""}}},
       "ACME|12500000|0 BETA|7000000|0 GONE|0|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_fee, cur_name) values "
        "('ACME', 'ACME.N', 0, 10000000, 0, 'USD'), ('BETA', 'BETA', 0, 20000000, 0, 'USD'), "
        "('GONE', 'GONE', 0, 30000000, 0, 'USD')"));
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    // A peer of its own per case: replies set twice for one path are given in turn.
    qmtest::LoopbackPeer peer{"price_peer.py"};
    qmtest::PeerReply reply;
    reply.body = c.reply;
    peer.SetReply("POST", "/eod_price", reply);
    // c refers to an element of the array, so the pointer difference is its index and the folders
    // are named partial0 to partial4.
    ASSERT_TRUE(peer.Start(qmtest::MakeTempFolder("partial" + std::to_string(&c - cases))));
    const std::string url = peer.Url("/eod_price");
    SetServiceUrlLookup([url](const std::string& asked, std::string* out) {
      if (asked != "eod_price") return false;
      *out = url;
      return true;
    });
    qmtest::Messages().Clear();
    PriceUpdateDlg dialog(0);
    dialog.AddSymbols({"ACME", "BETA", "GONE"});
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Rows().size(), 3u);
    dialog.OnSourceInternet();
    {
      // The block ends the recorder's life before the cells are edited and Apply runs.
      qmtest::RecordingProgress progress;
      dialog.OnUpdate();
    }
    ASSERT_EQ(Find(dialog, "ACME")->status, "OK");
    ASSERT_EQ(Find(dialog, "BETA")->status, "OK");
    for (const auto& [symbol, typed] : c.typed) {
      // Typing replaces the cell's text: over the placeholder 0.0000, "4.25" gives 4.25. An empty
      // string in the case means no typing at all, which is not the same as typing 0.
      if (!typed.first.empty()) dialog.TypeIntoCell(IndexOf(dialog, symbol), PriceUpdateDlg::kValue, typed.first);
      if (!typed.second.empty()) dialog.TypeIntoCell(IndexOf(dialog, symbol), PriceUpdateDlg::kFee, typed.second);
    }
    dialog.OnApply();
    // A row that was not found does not hold the dialog open; it is passed over with its stored
    // price kept.
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
    EXPECT_EQ(ScalarOf(kStored), c.stored);
    // The peer is destroyed at the end of this pass, so its URL is withdrawn first.
    SetServiceUrlLookup(nullptr);
  }
}

TEST_F(PriceUpdateDialogTest, ApplyKeepsTheRateOfAPairTheDownloadDidNotCover) {
  Serve("eod_fx_rate", "From,To,Rate\nUSD,EUR,0.8\n");
  // The flag is cleared first so that a write which sets it would show in the comparison even if
  // the rate came out the same.
  ASSERT_TRUE(Exec("update sym_table set sym_verified = 0 where sym_name in ('GBP/USD', 'USD/GBP')"));
  const char* const kGbp = "select concat_ws('|', sym_cur_conv_rate, sym_verified) from sym_table "
                          "where sym_name = 'GBP/USD'";
  const std::string before = ScalarOf(kGbp);
  PriceUpdateDlg dialog(1);
  dialog.OnInitDialog();
  {
    qmtest::RecordingProgress progress;
    dialog.OnUpdate();
  }
  ASSERT_EQ(Find(dialog, "GBP/USD")->status, "!");
  ASSERT_EQ(Find(dialog, "USD/GBP")->status, "!");
  // One pair not found gets a rate typed by the user; the other is left alone.
  dialog.TypeIntoCell(IndexOf(dialog, "USD/GBP"), PriceUpdateDlg::kValue, "0.75");
  dialog.OnApply();
  EXPECT_TRUE(dialog.HasEnded());
  // The typed USD/GBP of 0.75 does not write its inverse, about 1.3333, to GBP/USD: each direction
  // is applied from its own row.
  EXPECT_EQ(ScalarOf(kGbp), before);
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'USD/GBP'"), "0.750000");
  // The reply gives USD to EUR as 0.8, and the opposite direction is derived as 1 / 0.8 = 1.25.
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'EUR/USD'"), "1.250000");
}

// Unlike a price limit, a refused rate does not stop the walk: the other rates are stored, and the
// refusals are reported together in one message.
TEST_F(PriceUpdateDialogTest, ARateTheStoreRefusesStaysListedWithItsReasonAndTheDialogSaysSo) {
  Serve("eod_fx_rate", "From,To,Rate\nUSD,EUR,0.8\n");
  const char* const kGbp = "select group_concat(concat_ws('|', sym_name, sym_cur_conv_rate) order by sym_name) "
                          "from sym_table where sym_name in ('GBP/USD', 'USD/GBP')";
  const std::string before = ScalarOf(kGbp);
  PriceUpdateDlg dialog(1);
  dialog.OnInitDialog();
  {
    qmtest::RecordingProgress progress;
    dialog.OnUpdate();
  }
  // Both typed rates fail the rule that a rate must be above 0.00001. A typed 0 is stored as a
  // price but refused as a rate.
  dialog.TypeIntoCell(IndexOf(dialog, "GBP/USD"), PriceUpdateDlg::kValue, "0");
  dialog.TypeIntoCell(IndexOf(dialog, "USD/GBP"), PriceUpdateDlg::kValue, "0.000001");
  dialog.OnApply();
  // The rates taken are stored; the refused ones stay listed and named, and
  // the dialog stays open for them.
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'EUR/USD'"), "1.250000");
  EXPECT_EQ(ScalarOf(kGbp), before);
  for (const char* pair : {"GBP/USD", "USD/GBP"}) {
    ASSERT_NE(Find(dialog, pair), nullptr) << pair;
    EXPECT_EQ(Find(dialog, pair)->status, "Refused") << pair;
  }
  EXPECT_EQ(Find(dialog, "EUR/USD"), nullptr);
  // The notice and the download's messages come earlier, so the last text is taken. It repeats
  // each rate as typed.
  EXPECT_EQ(Shown().back(),
            "These rates were not applied; their stored rates stay as they were:\n"
            "GBP/USD 0: a rate must be above 0.00001\nUSD/GBP 0.000001: a rate must be above 0.00001\n"
            "Correct them and choose Apply again, or Close.");
  // Corrected, they are applied and the dialog ends as applied.
  dialog.TypeIntoCell(IndexOf(dialog, "GBP/USD"), PriceUpdateDlg::kValue, "1.3");
  dialog.TypeIntoCell(IndexOf(dialog, "USD/GBP"), PriceUpdateDlg::kValue, "0.77");
  // The second Apply has just the rows still listed to handle; EUR/USD was stored and removed by
  // the first.
  dialog.OnApply();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'GBP/USD'"), "1.300000");
}

TEST_F(PriceUpdateDialogTest, CloseBeforeApplyCancelsThroughTheHost) {
  wizardtest::ScopedPages host;
  // The scripted step stands in for the user while DoModal runs. Its kAnswerOk does not decide the
  // outcome: OnClose has already ended the dialog with Cancel, and DoModal returns that.
  host.pages.Then([](WizardPageModel& page) {
    wizardtest::As<PriceUpdateDlg>(page).OnClose();
    return kAnswerOk;
  });
  PriceUpdateDlg dialog(0);
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(host.pages.Captions(), std::vector<std::string>{"Update Market Prices"});
}

TEST_F(PriceUpdateDialogTest, ConversionRatesShowBothDirectionsAndApplyStoresThem) {
  Serve("eod_fx_rate", "From,To,Rate\nUSD,EUR,0.8\nUSD,GBP,0\n");
  PriceUpdateDlg dialog(0);
  // The mode replaces the constructor's and is set before OnInitDialog, which builds the caption
  // and rows checked below.
  dialog.SetMode(1);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Caption(), "Update QM Currency Conversion Rates");
  EXPECT_EQ(dialog.ColumnHeadings(), (std::vector<std::string>{"Status", "Symbol", "Market Rate"}));
  EXPECT_EQ(Find(dialog, "USD/USD"), nullptr);
  ASSERT_NE(Find(dialog, "EUR/USD"), nullptr);

  qmtest::RecordingProgress progress;
  dialog.OnUpdate();
  EXPECT_EQ(Find(dialog, "EUR/USD")->status, "OK");
  // One line of the reply fills both directions: USD/EUR takes 0.8 as given and EUR/USD takes 1 /
  // 0.8 = 1.25.
  EXPECT_EQ(Find(dialog, "EUR/USD")->value, "1.2500");
  EXPECT_EQ(Find(dialog, "USD/EUR")->status, "OK");
  EXPECT_EQ(Find(dialog, "USD/EUR")->value, "0.8000");
  // A zero rate leaves both pairs not found.
  for (const char* pair : {"GBP/USD", "USD/GBP", "JPY/USD"}) {
    EXPECT_EQ(Find(dialog, pair)->status, "!") << pair;
    EXPECT_EQ(Find(dialog, pair)->value, "0.0000") << pair;
  }
  EXPECT_EQ(Shown().back(),
            "One or more currency rates could not be found.\nPlease review the results and choose a solution.");

  dialog.OnApply();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'EUR/USD'"), "1.250000");
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'USD/EUR'"), "0.800000");
  // A rate of 0 is not stored.
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'GBP/USD'"), "1.889400");
  HSymbolCache* cache = HSymbolCache::Instance(true);
  // Apply leaves the cache a list of the symbols it changed, so a reload can be confined to them.
  EXPECT_EQ(cache->GetReloadMode(), SymbolReloadListed);
  EXPECT_EQ(cache->GetReloadSymbols().count("EUR/USD"), 1u);
  EXPECT_EQ(cache->GetReloadSymbols().count("USD/EUR"), 1u);
}

}  // namespace

namespace {

// Cancel on the data provider's notice downloads nothing and is no error:
// the notice is all that shows, in both modes, and the rows stay as listed.
TEST_F(PriceUpdateDialogTest, CancelOnTheProvidersNoticeShowsNoError) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    qmtest::Messages().Clear();
    PriceUpdateDlg dialog(mode);
    dialog.OnInitDialog();
    const size_t rows = dialog.Rows().size();
    // The answer is set before OnUpdate because the notice is asked inside that call.
    qmtest::Messages().Answer(platform::kIdCancel);
    dialog.OnUpdate();
    ASSERT_EQ(Shown().size(), 1u) << ::testing::PrintToString(Shown());
    // rfind with position 0 can match at the start alone, so this tests the prefix and leaves the
    // rest of the notice free.
    EXPECT_EQ(Shown()[0].rfind("QM uses Yahoo finance to obtain data.", 0), 0u) << Shown()[0];
    EXPECT_EQ(dialog.Rows().size(), rows);
    // An empty status shows that a cancelled update is not taken for a download that found
    // nothing, which would mark rows "!".
    for (const auto& row : dialog.Rows()) EXPECT_EQ(row.status, "") << row.symbol;
    EXPECT_FALSE(dialog.HasEnded());
  }
}

// The save flag lives in the shared request manager, so it can still be on when the dialog opens.
// The dialog's own download must not store rates because of it.
TEST_F(PriceUpdateDialogTest, UpdateThenCloseStoresNoRateWhateverAnEarlierUpdateLeftOn) {
  Serve("eod_fx_rate", "From,To,Rate\nUSD,EUR,0.8\n");
  const char* const kRates = "select group_concat(concat_ws('|', sym_name, ifnull(sym_cur_conv_rate, '-')) "
                             "order by sym_name separator ' ') from sym_table where sym_name like '%/%'";
  const std::string before = ScalarOf(kRates);
  // A web update of the Sync menu stored its results.
  HWebRequestManager::Instance()->SetSaveResults(true);
  PriceUpdateDlg dialog(1);
  dialog.OnInitDialog();
  {
    qmtest::RecordingProgress progress;
    dialog.OnUpdate();
  }
  // Without a download that worked, unchanged rates would prove nothing.
  ASSERT_EQ(Find(dialog, "EUR/USD")->status, "OK");
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdCancel);
  EXPECT_EQ(ScalarOf(kRates), before);
}

}  // namespace
