// The option ROI entry dialog's model over the embedded database: the
// options it offers, the preset and the add case, the symbols it refuses,
// the price checks, the download from the loopback price server that stores
// nothing, and Add/Modify storing both prices with their fees and the
// option's ROI flag in one transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "import/prices/HWebRequestManager.h"
#include "import/prices/ServiceUrls.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "performance/COptionsROIEntryDlg.h"
#include "performance/PerfEditDialogs.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;
using Dlg = COptionsROIEntryDlg;

// Compared with the whole message text, so the two blanks after the first full stop count.
const char* const kUsedByOther =
    "This Symbol is used by another Security type.  Use Add/Modify Security Symbol for more details.";

// Gives one text for both rows, such as "IBM|150000000|250000|0 IBM 100C|4500000|1500000|0": name,
// price, fee and ROI flag. Prices and fees are stored in millionths, so 150000000 is 150. Tests
// take it before and after an action to show that nothing was written.
const char* const kStored =
    "select group_concat(concat_ws('|', sym_name, sym_cur_price, sym_fee, sym_show_roi) order by sym_name "
    "separator ' ') from sym_table where sym_name in ('IBM', 'IBM 100C')";

// Much of what the dialog touches is process-wide: the recorded messages, the symbol cache, the
// dialog hooks and the web request manager. Both SetUp and TearDown reset such state, so that no
// test depends on what ran before it.
class OptionRoiEntryTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    PerformanceEditDialogs() = PerfEditDialogs();
    // The manager is destroyed first so that the settings below go to a new instance. With no
    // start delay and an opener that only returns true, a download neither waits nor opens a page.
    HWebRequestManager::DestroyInstance();
    HWebRequestManager::Instance()->SetStartDelay(0);
    HWebRequestManager::Instance()->SetPageOpener([](const std::string&) { return true; });
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // The lookup set by Serve hands out the address of this test's own peer, which is of no use to
    // a later test.
    SetServiceUrlLookup(nullptr);
    HWebRequestManager::DestroyInstance();
    PerformanceEditDialogs() = PerfEditDialogs();
    HSymbolCache::Destroy();
  }

  // IBM at 150, two calls on it (one shown on the ROI list), and a call on
  // the special symbol !STOCK!.
  void AddOptions() {
    // Amounts are in millionths: 4500000 is a price of 4.5 and 100000000 a strike of 100. The
    // second column differs from the name for the options, and the price replies further down use
    // that one, IBMA for IBM 100C.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_fee, sym_under, sym_strike, "
        "sym_desc, cur_name, sym_show_roi) values "
        "('IBM', 'IBM', 0, 150000000, 250000, null, 0, 'IBM Corp', 'USD', 0), "
        "('IBM 100C', 'IBMA', 1, 4500000, 1500000, 'IBM', 100000000, 'IBM Jan 100 call', 'USD', 0), "
        "('IBM 90C', 'IBMB', 1, 6000000, 0, 'IBM', 90000000, 'IBM Jan 90 call', 'USD', 1), "
        "('ODD 5C', 'ODDC', 1, 1000000, 0, '!STOCK!', 5000000, 'odd call', 'USD', 0)"));
    // The rows went in by plain SQL, which the cache does not see, so it has to load them before a
    // dialog asks for them.
    HSymbolCache::Instance(false)->LoadAll();
  }

  // The replies are given in turn, one per download.
  void Serve(const std::vector<std::string>& tables) {
    for (const std::string& table : tables) {
      qmtest::PeerReply reply;
      reply.body = table;
      m_peer.SetReply("POST", "/eod_price", reply);
    }
    ASSERT_TRUE(m_peer.Start(m_folder));
    const std::string url = m_peer.Url("/eod_price");
    // The address is captured by value because the lookup is called after Serve has returned. Only
    // "eod_price" is answered; for another name the lookup returns false and leaves the output
    // alone.
    SetServiceUrlLookup([url](const std::string& asked, std::string* out) {
      if (asked != "eod_price") return false;
      *out = url;
      return true;
    });
  }

  // The messages shown, without the data provider's notice before a download.
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    // The low four bits of the flags hold the button set. Every OK/Cancel box is left out, not
    // just the notice, so a test that must see such a box reads Messages() directly.
    for (const auto& shown : qmtest::Messages().Messages())
      if ((shown.flags & 0xF) != platform::kMbOkCancel) texts.push_back(shown.text);
    return texts;
  }

  // Puts the caret behind the last character, as after typing the whole text.
  static void Type(Dlg& dialog, const std::string& text) { dialog.OnEditChangeSymbol(text, text.size()); }

  std::string m_folder;
  qmtest::LoopbackPeer m_peer{"price_peer.py"};
};

TEST_F(OptionRoiEntryTest, WithoutOptionsTheComboIsEmptyAndTheButtonReadsAdd) {
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Caption(), "Add/Modify Option Estimate Entry ");
  EXPECT_TRUE(dialog.Items().empty());
  EXPECT_EQ(dialog.SymbolText(), "");
  for (int id : {Dlg::kOptionPriceEdit, Dlg::kStockPriceEdit, Dlg::kStrikeEdit, Dlg::kUnderlyingEdit,
                 Dlg::kOptionDescriptionEdit, Dlg::kUnderlyingDescriptionEdit})
    EXPECT_EQ(dialog.Field(id), "") << id;
  EXPECT_EQ(dialog.AddModifyText(), "Add");
  // The Internet source at start: prices read-only, Update enabled.
  EXPECT_TRUE(dialog.ArePricesReadOnly());
  EXPECT_TRUE(dialog.IsUpdateEnabled());
  // Switching to the user's own prices turns both states round: the price fields open for typing
  // and the download is no longer offered.
  dialog.OnUserSource();
  EXPECT_FALSE(dialog.ArePricesReadOnly());
  EXPECT_FALSE(dialog.IsUpdateEnabled());
  EXPECT_EQ(Dlg::HelpTexts().size(), 12u);
  EXPECT_EQ(Dlg::HelpTexts().at(Dlg::kInternetRadio), "Select to update the price(S) from Internet.");
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdCancel);
}

TEST_F(OptionRoiEntryTest, OptionsOnOrdinaryUnderlyingsAreOfferedAndThePresetShowsItsPrices) {
  AddOptions();
  Dlg added;
  added.OnInitDialog();
  // Every equity option, shown on the list or not, sorted; the one on a
  // special symbol is left out.
  EXPECT_EQ(added.Items(), (std::vector<std::string>{"IBM 100C", "IBM 90C"}));
  EXPECT_TRUE(added.IsSkipped("ODD 5C"));
  EXPECT_EQ(added.SelectedIndex(), 0);
  EXPECT_EQ(added.SymbolText(), "IBM 100C");
  // An item is selected here too, yet the button reads Add: the preset symbol decides the text,
  // not the selection.
  EXPECT_EQ(added.AddModifyText(), "Add");

  Dlg modified;
  // The preset has to be given before OnInitDialog, which selects the symbol and fills the fields
  // from it.
  modified.SetSymbol("IBM 90C");
  modified.OnInitDialog();
  EXPECT_EQ(modified.AddModifyText(), "Modify");
  EXPECT_EQ(modified.SelectedIndex(), 1);
  // The stored 6000000 millionths are shown as 6 with six decimals.
  EXPECT_EQ(modified.Field(Dlg::kOptionPriceEdit), "6.000000");
  EXPECT_EQ(modified.Field(Dlg::kStockPriceEdit), "150.000000");
  EXPECT_EQ(modified.Field(Dlg::kStrikeEdit), "90.000000");
  EXPECT_EQ(modified.Field(Dlg::kUnderlyingEdit), "IBM");
  EXPECT_EQ(modified.Field(Dlg::kOptionDescriptionEdit), "IBM Jan 90 call");
  EXPECT_EQ(modified.Field(Dlg::kUnderlyingDescriptionEdit), "IBM Corp");
  // Choosing another item refills the fields, here with the strike of IBM 100C.
  modified.OnSelChangeSymbol(0);
  EXPECT_EQ(modified.Field(Dlg::kStrikeEdit), "100.000000");
}

TEST_F(OptionRoiEntryTest, SymbolsWithoutAnEntryGoToTheSecurityDialogOrAreRefused) {
  AddOptions();
  std::vector<std::string> calls;
  // Answers Cancel and changes nothing, so ODD 5C keeps its special underlying.
  PerformanceEditDialogs().modifySecurity = [&](const std::string& symbol) {
    calls.push_back("modify " + symbol);
    return platform::kIdCancel;
  };
  PerformanceEditDialogs().defineSecurity = [&](const std::string& symbol, int type) {
    calls.push_back("define " + symbol + " " + std::to_string(type));
    // The user defines the new call on IBM.
    EXPECT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_under, "
                     "sym_strike, sym_desc, cur_name) values ('IBM 110C', 'IBMC', 1, 2000000, 'IBM', 110000000, "
                     "'IBM Jan 110 call', 'USD')"));
    // Without this the cache would not know the row just inserted, and the dialog could not offer
    // the new call when control returns to it.
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    return platform::kIdOk;
  };
  Dlg dialog;
  dialog.OnInitDialog();
  const std::string before = ScalarOf(kStored);

  // An option on a special underlying: the user is sent to modify it.
  Type(dialog, "odd 5c");
  // The typed text is turned into upper case, which makes it equal to the stored name.
  EXPECT_EQ(dialog.SymbolText(), "ODD 5C");
  dialog.OnAddModify();
  EXPECT_EQ(Shown(), std::vector<std::string>{"Underlying for Symbol ODD 5C needs to be modified"});
  EXPECT_EQ(calls, std::vector<std::string>{"modify ODD 5C"});
  EXPECT_FALSE(dialog.HasEnded());

  // A defined stock: refused, the security dialog not opened; Update adds
  // its own failure.
  qmtest::Messages().Clear();
  Type(dialog, "IBM");
  dialog.OnAddModify();
  EXPECT_EQ(Shown(), std::vector<std::string>{kUsedByOther});
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(Shown(), (std::vector<std::string>{kUsedByOther, "Error importing price."}));
  // The one call is still the modify request for ODD 5C; neither Add nor Update opened a dialog
  // for the stock.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(ScalarOf(kStored), before);

  // An unknown symbol is defined as a call and then offered and shown.
  qmtest::Messages().Clear();
  Type(dialog, "IBM 110C");
  dialog.OnAddModify();
  EXPECT_EQ(calls.back(), "define IBM 110C 1");
  EXPECT_TRUE(Shown().empty());
  // This press only defined the symbol. The dialog stays open with the new call shown, and no
  // prices have been stored for the ROI list.
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(dialog.SymbolText(), "IBM 110C");
  EXPECT_EQ(dialog.Field(Dlg::kStrikeEdit), "110.000000");
  // The two calls offered at the start and the new one; ODD 5C is still left out.
  EXPECT_EQ(dialog.Items().size(), 3u);
}

TEST_F(OptionRoiEntryTest, PricesAreReadStrictlyAndWithinTheirRange) {
  struct Case {
    const char* option;
    const char* stock;
    const char* message;  // null: stored
  };
  // A price needs digits after its point and takes no sign. The limit itself is allowed: 200000 is
  // stored while 200000.01 is refused. Either field alone is enough to refuse the pair.
  const Case cases[] = {
      {"12.", "150", Dlg::kNumericMessage},     {"-1", "150", Dlg::kNumericMessage},
      {"1.2.3", "150", Dlg::kNumericMessage},   {"", "150", Dlg::kNumericMessage},
      {"4", "1.2.3", Dlg::kNumericMessage},     {"200000.01", "150", Dlg::kRangeMessage},
      {"4", "200000.01", Dlg::kRangeMessage},   {"200000", "155.5", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " / " + c.stock);
    // Each case starts from the same rows in a new database. The cache is destroyed as well, or it
    // would go on serving the symbols of the previous case.
    ASSERT_TRUE(qmtest::FreshDatabase());
    HSymbolCache::Destroy();
    AddOptions();
    qmtest::Messages().Clear();
    const std::string before = ScalarOf(kStored);
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnUserSource();
    dialog.SetOptionPriceText(c.option);
    dialog.SetStockPriceText(c.stock);
    dialog.OnAddModify();
    if (c.message) {
      EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
      EXPECT_FALSE(dialog.HasEnded());
      // The refused text stays in the field exactly as typed, so the user can correct it.
      EXPECT_EQ(dialog.Field(Dlg::kOptionPriceEdit), c.option);
      EXPECT_EQ(dialog.Field(Dlg::kStockPriceEdit), c.stock);
      EXPECT_EQ(ScalarOf(kStored), before);
      continue;
    }
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
    // Both prices stored with the fees they had; the option goes on the list.
    EXPECT_EQ(ScalarOf(kStored), "IBM|155500000|250000|0 IBM 100C|200000000000|1500000|1");
    EXPECT_DOUBLE_EQ(HSymbolCache::Instance()->GetPrice("IBM"), 155.5);
    DBQueryResult shown;
    ASSERT_TRUE(HSymboDAO().GetOptionRoi(shown, "", true));
    // IBM 90C was on the list from the start and IBM 100C has just joined it.
    ASSERT_EQ(shown.size(), 2u);
  }
  EXPECT_TRUE(Dlg::IsPriceText(".5"));
  EXPECT_FALSE(Dlg::IsPriceText("."));
  EXPECT_FALSE(Dlg::IsPriceText("1e3"));
}

TEST_F(OptionRoiEntryTest, AFailedStoreTakesBothPricesBack) {
  AddOptions();
  // The trigger refuses only the update of IBM, so the option's own update could succeed.
  // Unchanged rows afterwards show that both belong to one transaction.
  ASSERT_TRUE(Exec("create trigger keep_ibm before update on sym_table for each row begin if new.sym_name = 'IBM' "
                   "then signal sqlstate '45000' set message_text = 'kept'; end if; end"));
  const std::string before = ScalarOf(kStored);
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.SetOptionPriceText("7");
  dialog.SetStockPriceText("160");
  dialog.OnAddModify();
  EXPECT_EQ(Shown(), std::vector<std::string>{"Error updating price!"});
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(ScalarOf(kStored), before);
  // The cache reads the option's price again.
  EXPECT_DOUBLE_EQ(HSymbolCache::Instance()->GetPrice("IBM 100C"), 4.5);
  ASSERT_TRUE(Exec("drop trigger keep_ibm"));
}

TEST_F(OptionRoiEntryTest, ATypedSymbolIsCutAtTwentyCharacters) {
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnEditChangeSymbol("ABCDEFGHIJKLMNOPQRST", 20);
  EXPECT_EQ(dialog.SymbolText(), "ABCDEFGHIJKLMNOPQRST");
  // The 21st character is dropped, and the caret, given as 21, moves back to the end of what is
  // left.
  dialog.OnEditChangeSymbol("ABCDEFGHIJKLMNOPQRSTu", 21);
  EXPECT_EQ(dialog.SymbolText(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(dialog.SymbolCaret(), 20u);
  // A caret inside the text stays where it is, so editing in the middle of a symbol does not throw
  // it to the end.
  dialog.OnEditChangeSymbol("AB", 1);
  EXPECT_EQ(dialog.SymbolCaret(), 1u);
}

TEST_F(OptionRoiEntryTest, UpdateShowsTheDownloadedPricesAndStoresNothing) {
  struct Case {
    const char* name;
    const char* reply;
    const char* option;
    const char* stock;
    std::vector<std::string> shown;
  };
  // The replies name the option IBMA, so a match on its displayed name would find nothing. A zero
  // price and an absent line for the underlying count alike: the stock field shows 0 and the
  // option's price is still filled in.
  const Case cases[] = {
      {"both priced", "Symbol,Date,Price,Description\nIBMA,03/02/2026,5.25,call\nIBM,03/02/2026,151.125,IBM\n",
       "5.25", "151.125", {"Prices imported successfully"}},
      {"no underlying price", "Symbol,Date,Price,Description\nIBMA,03/02/2026,5.25,call\nIBM,03/02/2026,0,IBM\n",
       "5.25", "0", {Dlg::kNotFoundMessage}},
      {"underlying missing", "Symbol,Date,Price,Description\nIBMA,03/02/2026,5.25,call\n", "5.25", "0",
       {Dlg::kNotFoundMessage}},
  };
  // One set of rows serves all cases, because an update must leave the database as it was.
  AddOptions();
  const std::string before = ScalarOf(kStored);
  std::vector<std::string> replies;
  for (const Case& c : cases) replies.push_back(c.reply);
  // Replies are queued in the order of the cases and each case downloads once, so every case gets
  // its own.
  Serve(replies);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    qmtest::RecordingProgress progress;
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnUpdate();
    EXPECT_EQ(Shown(), c.shown);
    // A downloaded price is shown as the reply wrote it, without padding to six decimals.
    EXPECT_EQ(dialog.Field(Dlg::kOptionPriceEdit), c.option);
    EXPECT_EQ(dialog.Field(Dlg::kStockPriceEdit), c.stock);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(ScalarOf(kStored), before);
  }
}

}  // namespace

// Cancel on the data provider's notice asks for nothing and is no error.
TEST_F(OptionRoiEntryTest, CancelOnTheProvidersNoticeShowsNoError) {
  AddOptions();
  Dlg dialog;
  dialog.OnInitDialog();
  Type(dialog, "IBM 100C");
  qmtest::Messages().Clear();
  // The answer has to be waiting before OnUpdate, since the notice is shown inside that call. No
  // price server is started in this test.
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnUpdate();
  // The notice was shown and answered; nothing else.
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  // Shown leaves out the notice, so an empty list here means that no error followed it.
  EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
  EXPECT_FALSE(dialog.HasEnded());
}
