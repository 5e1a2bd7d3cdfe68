// The Add/Modify Security dialog's model over the embedded database: the
// list and the states of its modes and types, the value checks, adding a
// FOREX pair with its inverse, a new currency landing with its symbol or not
// at all, modifying (the source and the unification key kept, the symbol
// regrouped), deleting with its refusals, names with quotes, and Update All
// against the security-master service on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/prices/ServiceUrls.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/TimeZone.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CAddSecurityDlg;
using qmtest::Exec;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

// Each test drives a dialog object through its public handlers with no window, then compares three
// things: what the dialog shows, what the recorder of messages caught, and what the database
// holds. The static helpers turn symbols, types and currency codes into the row and list positions
// the handlers take.
class AddSecurityTest : public qmtest::ScreenEngineTest {
 protected:
  // The recorder is cleared after the base set-up, so Shown() holds only what the test itself
  // causes and can be compared as a whole list.
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  }
  // The address lookup is set through a free function and would outlive the fixture, so it is
  // taken away here for derived fixtures too. A test that never set one loses nothing by it.
  void TearDown() override {
    SetServiceUrlLookup(nullptr);
    qmtest::ScreenEngineTest::TearDown();
  }

  // Texts only, in the order shown. Comparing with an empty Strings is how the tests state that
  // nothing was refused.
  static Strings Shown() {
    Strings texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  // The list row of the symbol; empty when it is not listed.
  static std::vector<std::string> Listed(const Dlg& dialog, const std::string& symbol) {
    for (const auto& row : dialog.ListRows())
      if (row[Dlg::kColSymbol] == symbol) return row;
    return {};
  }
  // The position is that of the row in ListRows() at this moment, so it has to be looked up again
  // after anything that adds, deletes or reloads rows. It is -1 for a symbol that is not listed.
  static int RowOf(const Dlg& dialog, const std::string& symbol) {
    for (size_t i = 0; i < dialog.ListRows().size(); ++i)
      if (dialog.ListRows()[i][Dlg::kColSymbol] == symbol) return static_cast<int>(i);
    return -1;
  }
  // Selects all the named rows at once and passes the row of the last name as the second argument,
  // whatever its place in the list. An unlisted symbol fails the assertion and leaves this helper
  // before the handler is called, so the earlier selection stays.
  static void Select(Dlg& dialog, const std::vector<std::string>& symbols) {
    std::set<int> rows;
    int last = -1;
    for (const auto& symbol : symbols) {
      last = RowOf(dialog, symbol);
      ASSERT_GE(last, 0) << symbol;
      rows.insert(last);
    }
    dialog.OnListSelection(rows, last);
  }
  // The handlers take a position in the type list, not the type code, and the two need not agree
  // because the list leaves some types out. It gives -1 when the type is not offered.
  static int TypePosition(const Dlg& dialog, int type) {
    for (size_t i = 0; i < dialog.TypeItems().size(); ++i)
      if (dialog.TypeItems()[i].first == type) return static_cast<int>(i);
    return -1;
  }
  static int CurrencyPosition(const Dlg& dialog, const std::string& code) {
    const auto& items = dialog.CurrencyItems();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == code) return static_cast<int>(i);
    return -1;
  }
  // Takes one or more bracketed rows joined by commas, with values in the column order below; the
  // third value sets the type, so options and others go in as well. The text is put into the
  // statement as it stands, so the caller writes a quote in its stored form, as in 'O&apos;NEIL'.
  // The row goes straight to the table, past any dialog already open.
  static void AddStock(const std::string& values) {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name, sym_under, "
                     "sym_exp_date, sym_source, sym_qm_sym) values " +
                     values));
  }
  // One purchase of 10 at 5. StoreTrade gives back the new trade's id, and an empty one means it
  // was not stored.
  static void Trade(const std::string& symbol) {
    TransRecord rec = qmtest::TradeRecord(symbol, TransActionBuy, 10, 5, "2024-01-05 10:00:00");
    ASSERT_FALSE(qmtest::StoreTrade(rec).empty());
  }
};

TEST_F(AddSecurityTest, AForexPairAlsoAddsItsInverseAndBothAreListed) {
  // Both directions are removed first, so that finding both afterwards proves the one add made
  // them.
  ASSERT_TRUE(Exec("delete from sym_table where sym_name in ('EUR/USD', 'USD/EUR')"));
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetMode(), Dlg::kModeNew);
  EXPECT_EQ(dialog.TypeIndex(), 0);
  EXPECT_EQ(dialog.TypeItems().size(), 13u);
  dialog.OnTypeSelected(TypePosition(dialog, SecurityTypeForCurContract));
  // A new pair starts as USD/USD at the rate 1, which cannot be changed.
  EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "USD/USD");
  EXPECT_TRUE(dialog.IsReadOnly(Dlg::kConversionRateEdit));
  dialog.OnBaseSelected(CurrencyPosition(dialog, "EUR"));
  EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "EUR/USD");
  EXPECT_EQ(dialog.Text(Dlg::kResearchEdit), "EURUSD");
  EXPECT_FALSE(dialog.IsReadOnly(Dlg::kConversionRateEdit));
  // The inverse gets the reciprocal rate: 1 / 1.25 = 0.8.
  dialog.OnTextEdited(Dlg::kConversionRateEdit, "1.25");
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_TRUE(dialog.WasSaved());

  // Inside concat_ws the rate appears as it is stored, in millionths, so 1.25 reads 1250000 and
  // 0.8 reads 800000. Selected as a column of its own, as the next test does, the same rate reads
  // 1.250000. The quote currency is in cur_name and the base in cur_name2, so the two rows hold
  // them the other way round.
  EXPECT_EQ(ScalarOf("select concat_ws(',', cur_name, cur_name2, sym_cur_conv_rate, sym_type) from sym_table "
                     "where sym_name = 'EUR/USD'"),
            "USD,EUR,1250000,10");
  EXPECT_EQ(ScalarOf("select concat_ws(',', cur_name, cur_name2, sym_cur_conv_rate, sym_research) from sym_table "
                     "where sym_name = 'USD/EUR'"),
            "EUR,USD,800000,USDEUR");
  // Both rows must be in the same dialog's list without opening it again. The spaces before "No"
  // are part of the cell's text.
  for (const char* pair : {"EUR/USD", "USD/EUR"}) {
    const auto row = Listed(dialog, pair);
    ASSERT_FALSE(row.empty()) << pair;
    EXPECT_EQ(row[Dlg::kColVerified], "   No");
    EXPECT_EQ(row[Dlg::kColQty], "0");
    EXPECT_EQ(row[Dlg::kColType], "FOREX (Foreign Currency Contract)");
  }
  // The dialog stays open in New mode, cleared.
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(dialog.GetMode(), Dlg::kModeNew);
  EXPECT_EQ(dialog.TypeIndex(), 0);
}

TEST_F(AddSecurityTest, AnExistingInversePairIsLeftAlone) {
  // Only EUR/USD is removed. The rate of USD/EUR is read before the add, and the add must neither
  // replace it with 0.8 nor refuse the new pair because of it.
  ASSERT_TRUE(Exec("delete from sym_table where sym_name = 'EUR/USD'"));
  const std::string before = ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'USD/EUR'");
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnTypeSelected(TypePosition(dialog, SecurityTypeForCurContract));
  dialog.OnBaseSelected(CurrencyPosition(dialog, "EUR"));
  dialog.OnTextEdited(Dlg::kConversionRateEdit, "1.25");
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'EUR/USD'"), "1.250000");
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'USD/EUR'"), before);
}

// Each case types one value and runs that field's check. A case with a rewritten text must pass
// silently and leave that text in the field; a case without one must fail with exactly its message
// and ask for the focus on the same field.
TEST_F(AddSecurityTest, ValueChecksRewriteOrRefuseWithTheirMessage) {
  struct Case {
    int type;
    int field;
    const char* text;
    const char* rewritten;  // null: refused
    const char* message;
  };
  // The cases sit on the edges of the ranges: a strike of 1,000,000 passes and 1,000,000.01 does
  // not, and a rate of 0.00001 passes and 0 does not. Commas are accepted only where they group
  // thousands, so 2500 becomes "2,500" while "2,50" is invalid. An empty strike counts as zero,
  // and a leading dollar sign is dropped.
  const Case cases[] = {
      {SecurityTypeCall, Dlg::kStrikeEdit, "$25", "25.000000", nullptr},
      {SecurityTypeCall, Dlg::kStrikeEdit, "", "0.000000", nullptr},
      {SecurityTypeCall, Dlg::kStrikeEdit, "1,000,000", "1,000,000.000000", nullptr},
      {SecurityTypeCall, Dlg::kStrikeEdit, "1,000,000.01", nullptr, "Strike Price can not be greater than 1000,000.00. It takes 0 to 1,000,000."},
      {SecurityTypeCall, Dlg::kStrikeEdit, "-5", nullptr, "Invalid Strike Price. It takes 0 to 1,000,000."},
      {SecurityTypeCall, Dlg::kStrikeEdit, "123456789012345678901234567890", nullptr,
       "Invalid Strike Price. It takes 0 to 1,000,000."},
      {SecurityTypeCall, Dlg::kContractSizeEdit, "0.5", nullptr, "Contract Size can never be less than 1. It takes 1 to 1,000,000."},
      {SecurityTypeCall, Dlg::kContractSizeEdit, "1", "1", nullptr},
      {SecurityTypeForCurContract, Dlg::kConversionRateEdit, "0.00001", "0.00001", nullptr},
      {SecurityTypeForCurContract, Dlg::kConversionRateEdit, "0", nullptr,
       "Conversion Rate can never be less than 0.00001. It takes 0.00001 to 1,000."},
      {SecurityTypeForCurContract, Dlg::kConversionRateEdit, "1000.5", nullptr,
       "Conversion Rate can not be greater than 1,000. It takes 0.00001 to 1,000."},
      {SecurityTypeForCurContract, Dlg::kLotSizeEdit, "2500", "2,500", nullptr},
      {SecurityTypeForCurContract, Dlg::kLotSizeEdit, "2,50", nullptr, "Invalid Lot Size. It takes 1 to 1,000,000."},
      {SecurityTypeNonStockFuture, Dlg::kMultiplierEdit, "0", nullptr, "PIP/Multiplier can never be less than 1. It takes 1 to 1,000,000."},
  };
  // A new dialog and a cleared recorder for each case keep one case's text, message and focus
  // request out of the next. The empty text is left out of the FieldRefusal comparison and goes
  // through the full check only.
  for (const Case& c : cases) {
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnTypeSelected(TypePosition(dialog, c.type));
    dialog.OnTextEdited(c.field, c.text);
    bool ok = false;
    // The conversion rate has no label of its own and falls to the default, so a case for another
    // field needs its own label here or it would run the wrong check.
    switch (c.field) {
      case Dlg::kStrikeEdit: ok = dialog.ValidateStrikePrice(); break;
      case Dlg::kContractSizeEdit: ok = dialog.ValidateContractSize(); break;
      case Dlg::kLotSizeEdit: ok = dialog.ValidateLotSize(); break;
      case Dlg::kMultiplierEdit: ok = dialog.ValidateMultiplier(); break;
      default: ok = dialog.ValidateConversionRate(); break;
    }
    EXPECT_EQ(ok, c.rewritten != nullptr) << c.text;
    // The field refuses the same when it is left.
    if (*c.text) EXPECT_EQ(Dlg::FieldRefusal(c.field, c.text), c.message ? c.message : "") << c.text;
    if (c.rewritten) {
      EXPECT_EQ(dialog.Text(c.field), c.rewritten) << c.text;
      EXPECT_EQ(Shown(), Strings{}) << c.text;
      EXPECT_EQ(dialog.TakeFocusRequest(), 0);
    } else {
      // One refusal must give one message, so the whole list is compared and not just searched.
      // The focus request names the refused field; after an accepted value it is 0.
      EXPECT_EQ(Shown(), Strings{c.message}) << c.text;
      EXPECT_EQ(dialog.TakeFocusRequest(), c.field) << c.text;
    }
  }
}

TEST_F(AddSecurityTest, AFutureChecksItsMultiplierOnly) {
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnTypeSelected(TypePosition(dialog, SecurityTypeStockFuture));
  dialog.OnTextEdited(Dlg::kSymbolEdit, "ESZ4");
  dialog.OnSymbolFocusLost();
  // A lot size of 0.5 lies below the 1 that the lot size check demands, yet the save must go
  // through, because for a future that check is not run. The value is stored as typed: 500000
  // millionths beside the multiplier's 50000000.
  dialog.OnTextEdited(Dlg::kLotSizeEdit, "0.5");
  dialog.OnTextEdited(Dlg::kMultiplierEdit, "50");
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(ScalarOf("select concat_ws(',', sym_lot_size, sym_multiplier, sym_type) from sym_table where "
                     "sym_name = 'ESZ4'"),
            "500000,50000000,8");
}

TEST_F(AddSecurityTest, ATypedCurrencyLandsWithItsSymbolOrNotAtAll) {
  {
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnTextEdited(Dlg::kSymbolEdit, "GOLDX");
    // A code that is not in the list is put in upper case and opens the currency's description for
    // typing, since the new currency is stored together with the symbol.
    dialog.OnTextEdited(Dlg::kCurrencyCombo, "qqx");
    EXPECT_EQ(dialog.Text(Dlg::kCurrencyCombo), "QQX");
    EXPECT_FALSE(dialog.IsReadOnly(Dlg::kCurrencyDescEdit));
    dialog.OnTextEdited(Dlg::kCurrencyDescEdit, "Gold Ounce");
    // Typing the currency empties the symbol in New mode: typed again.
    dialog.OnTextEdited(Dlg::kSymbolEdit, "GOLDX");
    dialog.OnAddOrSave();
    EXPECT_EQ(Shown(), Strings{});
    EXPECT_EQ(ScalarOf("select cur_full_name from cur_table where cur_name = 'QQX'"), "Gold Ounce");
    EXPECT_EQ(ScalarOf("select cur_name from sym_table where sym_name = 'GOLDX'"), "QQX");
    EXPECT_NE(std::find(dialog.CurrencyItems().begin(), dialog.CurrencyItems().end(), "QQX"),
              dialog.CurrencyItems().end());
  }
  // The symbol is stored behind the dialog's back: its insert is refused, and
  // the new currency goes with it.
  Dlg dialog;
  dialog.OnInitDialog();
  // This has to come after OnInitDialog: the dialog has already read its symbols, so it learns of
  // TAKEN only when the database refuses the insert.
  AddStock("('TAKEN', 'TAKEN', 0, 'taken', 'USD', null, null, null, null)");
  // The currency is typed before the symbol, because typing it would empty the symbol field.
  dialog.OnTextEdited(Dlg::kCurrencyCombo, "QQY");
  dialog.OnTextEdited(Dlg::kCurrencyDescEdit, "Silver Ounce");
  dialog.OnTextEdited(Dlg::kSymbolEdit, "TAKEN");
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{Dlg::kAddFailedMessage});
  // The currency must be gone although nothing was wrong with it, which shows that both inserts
  // stand or fall together. The row stored from outside keeps USD.
  EXPECT_EQ(ScalarOf("select count(*) from cur_table where cur_name = 'QQY'"), "0");
  EXPECT_EQ(ScalarOf("select cur_name from sym_table where sym_name = 'TAKEN'"), "USD");
  EXPECT_FALSE(dialog.WasSaved());
  // After a refused add the fields keep what was typed, while a successful add clears them.
  EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "TAKEN");
}

TEST_F(AddSecurityTest, DeletingKeepsWhatSomethingDependsOnAndSaysSoOnce) {
  // Each row stands for one reason to refuse or allow a delete: TRADED gets a trade, EVENTS gets a
  // split, UNDER is the underlying of the option 'UNDER 10C', and FREE1 and O'NEIL have nothing
  // that needs them. The default symbol !STOCK! joins them in the selection.
  AddStock("('TRADED', 'TRADED', 0, 'traded', 'USD', null, null, null, null), "
           "('EVENTS', 'EVENTS', 0, 'events', 'USD', null, null, null, null), "
           "('UNDER', 'UNDER', 0, 'under', 'USD', null, null, null, null), "
           "('UNDER 10C', 'UNDER.X', 1, 'call', 'USD', 'UNDER', null, null, null), "
           "('FREE1', 'FREE1', 0, 'free', 'USD', null, null, null, null), "
           "('O&apos;NEIL', 'ONEIL', 5, 'He said &quot;hi&quot;', 'USD', null, null, null, null)");
  Trade("TRADED");
  CorpActionRow split = qmtest::SplitRow("EVENTS", "EVENTS", "03/01/2024", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));

  Dlg dialog;
  dialog.OnInitDialog();
  // Quotes are stored in their escaped form, and the list must show them as plain characters.
  EXPECT_EQ(Listed(dialog, "O'NEIL")[Dlg::kColDescription], "He said \"hi\"");
  // The trade was for 10 shares, so the 1 here counts trades and not shares.
  EXPECT_EQ(Listed(dialog, "TRADED")[Dlg::kColQty], "1");
  const size_t before = dialog.ListRows().size();
  dialog.OnModeClicked(Dlg::kModeEdit);
  Select(dialog, {"!STOCK!", "TRADED", "EVENTS", "UNDER", "FREE1", "O'NEIL"});
  dialog.OnDeleteSymbols();
  // Four of the six symbols are refused, but the message comes once for the whole selection. The
  // refusals do not hold back the other two, so the list is shorter by exactly 2 and the count
  // text follows it.
  EXPECT_EQ(Shown(), Strings{Dlg::kDeleteRefusedMessage});
  EXPECT_TRUE(dialog.WasDeleted());
  EXPECT_EQ(ScalarOf("select group_concat(sym_name order by sym_name) from sym_table where sym_name in "
                     "('!STOCK!', 'TRADED', 'EVENTS', 'UNDER', 'FREE1', 'O&apos;NEIL')"),
            "!STOCK!,EVENTS,TRADED,UNDER");
  EXPECT_EQ(dialog.ListRows().size(), before - 2);
  EXPECT_TRUE(Listed(dialog, "O'NEIL").empty());
  EXPECT_EQ(dialog.Text(Dlg::kCountText), std::to_string(before - 2) + " symbols");
  EXPECT_TRUE(dialog.SelectedRows().empty());

  // The delete has emptied the selection, so a second click finds nothing chosen and says so
  // instead of deleting again.
  qmtest::Messages().Clear();
  dialog.OnDeleteSymbols();
  EXPECT_EQ(Shown(), Strings{Dlg::kSelectToDeleteMessage});
}

TEST_F(AddSecurityTest, SymbolsWithQuotesAreSavedListedAndFound) {
  Dlg dialog;
  dialog.OnInitDialog();
  // The symbol is typed in lower case, and the research symbol derived from it must come out in
  // upper case with its apostrophe intact.
  dialog.OnTextEdited(Dlg::kSymbolEdit, "o'neil");
  dialog.OnSymbolFocusLost();
  EXPECT_EQ(dialog.Text(Dlg::kResearchEdit), "O'NEIL");
  dialog.OnTextEdited(Dlg::kDescriptionEdit, "O'Neil \"Group\"");
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(Listed(dialog, "O'NEIL")[Dlg::kColDescription], "O'Neil \"Group\"");

  // A second dialog has to read the symbol back from where it was saved, so it cannot pass on text
  // left over in the first one's fields.
  Dlg again;
  again.OnInitDialog();
  Select(again, {"O'NEIL"});
  EXPECT_EQ(again.GetMode(), Dlg::kModeView);
  EXPECT_EQ(again.Text(Dlg::kDescriptionEdit), "O'Neil \"Group\"");
}

TEST_F(AddSecurityTest, FieldsFollowTheSelectedSymbol) {
  // CONV has type 13, which is not among the types the dialog offers, and the option is stored
  // with no expiry date. Neither can be made through the dialog, so both are put in directly.
  AddStock("('CONV', 'CONV', 13, 'conversion', 'USD', null, null, null, null), "
           "('OPT 5C', 'OPT.X', 1, 'no expiry', 'USD', '!STOCK!', null, null, null)");
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Text(Dlg::kCountText), std::to_string(dialog.ListRows().size()) + " symbols");
  EXPECT_EQ(Listed(dialog, "$CASH$")[Dlg::kColVerified], "   N/A");
  EXPECT_EQ(Listed(dialog, "CONV")[Dlg::kColVerified], "   No");

  // A default symbol: View, and no mode can be chosen.
  Select(dialog, {"$CASH$"});
  EXPECT_EQ(dialog.GetMode(), Dlg::kModeView);
  for (int radio : {Dlg::kViewRadio, Dlg::kEditRadio, Dlg::kNewRadio}) EXPECT_FALSE(dialog.IsEnabled(radio));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kDeleteButton));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kSaveButton));
  EXPECT_TRUE(dialog.IsReadOnly(Dlg::kSymbolEdit));

  // A type the list does not offer shows as Stock.
  Select(dialog, {"CONV"});
  EXPECT_EQ(dialog.TypeIndex(), 0);
  EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "CONV");

  // An option without expiry shows today.
  Select(dialog, {"OPT 5C"});
  // Both dates are turned into one number of the form year, month, day, such as 20240305 for 5
  // March 2024, so the time of day plays no part in the comparison.
  const HDateTime now = HDateTime::Now();
  const HDateTime shown(dialog.Expiration());
  EXPECT_EQ(shown.GetYear() * 10000 + shown.GetMonth() * 100 + shown.GetDay(),
            now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay());
  EXPECT_EQ(dialog.Text(Dlg::kUnderlyingCombo), "!STOCK!");
  EXPECT_EQ(dialog.Text(Dlg::kUnderlyingDescEdit), "Default Stock Symbol");

  // Several rows: the fields stay empty.
  Select(dialog, {"OPT 5C", "CONV"});
  EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "");
}

TEST_F(AddSecurityTest, EntryPointsOpenOnTheirSymbol) {
  {
    Dlg dialog;
    // An empty symbol or currency must end the call with cancel at once. A dialog that opened here
    // would wait for a user.
    EXPECT_EQ(dialog.DoModalForCurrencyPair("", "USD"), platform::kIdCancel);
    EXPECT_EQ(dialog.DoModalForSymbol("", 0), platform::kIdCancel);
    EXPECT_EQ(dialog.DoModalModifySymbol(""), platform::kIdCancel);
  }
  {
    Dlg dialog;
    // The Prepare call and OnInitDialog together stand in for the modal call. Prepare must come
    // first, because OnInitDialog fills the fields from what it noted.
    ASSERT_TRUE(dialog.PrepareForCurrencyPair("EUR", "USD"));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetMode(), Dlg::kModeNew);
    EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "EUR/USD");
    EXPECT_EQ(dialog.Text(Dlg::kResearchEdit), "EURUSD");
    EXPECT_EQ(dialog.Text(Dlg::kBaseCurrencyCombo), "EUR");
    EXPECT_EQ(dialog.Text(Dlg::kCurrencyCombo), "USD");
    EXPECT_EQ(dialog.SelectedType(), SecurityTypeForCurContract);
  }
  {
    // A symbol to define: its message once the window shows.
    Dlg dialog;
    ASSERT_TRUE(dialog.PrepareForSymbol("IBM 110C", SecurityTypeCall));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "IBM 110C");
    // The expected text is worked out by the same function the program uses and not written out,
    // so this checks that the field is filled for this symbol and type, not the rule itself.
    EXPECT_EQ(dialog.Text(Dlg::kResearchEdit), GetResearchSymbol("IBM 110C", SecurityTypeCall));
    EXPECT_EQ(dialog.SelectedType(), SecurityTypeCall);
    EXPECT_EQ(dialog.Text(Dlg::kUnderlyingCombo), "!STOCK!");
    // Shown twice on purpose: the message must come at the first showing only.
    dialog.OnWindowShown();
    dialog.OnWindowShown();
    EXPECT_EQ(Shown(), Strings{"Symbol IBM 110C needs to be defined"});
  }
  {
    // A FOREX symbol to define waits for both currencies.
    Dlg dialog;
    ASSERT_TRUE(dialog.PrepareForSymbol("GBP/CHF", SecurityTypeForCurContract));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "GBP/CHF");
    // The symbol's text is kept, but no currency is chosen from it: -1 means no choice. Add stays
    // disabled after the base alone is picked, and is checked again once both currencies and a
    // rate are in place.
    EXPECT_EQ(dialog.CurrencyIndex(), -1);
    EXPECT_EQ(dialog.BaseIndex(), -1);
    EXPECT_FALSE(dialog.IsEnabled(Dlg::kAddButton));
    dialog.OnBaseSelected(CurrencyPosition(dialog, "GBP"));
    EXPECT_FALSE(dialog.IsEnabled(Dlg::kAddButton));
    dialog.OnCurrencySelected(CurrencyPosition(dialog, "CHF"));
    EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "GBP/CHF");
    dialog.OnTextEdited(Dlg::kConversionRateEdit, "1.1");
    EXPECT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
  }
}

TEST_F(AddSecurityTest, OneSymbolModeChangesOnlyTheUnderlyingAndClosesWithOk) {
  AddStock("('IBM', 'IBM', 0, 'IBM Corp', 'USD', null, null, null, null), "
           "('IBM 90C', 'IBM90C.X', 1, 'IBM call', 'USD', '!STOCK!', '2030-01-18 23:59:59', null, null)");
  // The helper has no columns for strike and contract size, so they are set here in millionths: a
  // strike of 90 and a size of 100. They are set so that the save can be shown to leave them
  // alone.
  ASSERT_TRUE(Exec("update sym_table set sym_strike = 90000000, sym_cont_size = 100000000 where sym_name = 'IBM "
                   "90C'"));
  Dlg dialog;
  ASSERT_TRUE(dialog.PrepareModifySymbol("IBM 90C"));
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetMode(), Dlg::kModeOneSymbol);
  ASSERT_EQ(dialog.ListRows().size(), 1u);
  EXPECT_EQ(dialog.SelectedRow(), 0);
  EXPECT_EQ(dialog.Text(Dlg::kSymbolEdit), "IBM 90C");
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kUnderlyingCombo));
  // Everything but the underlying and Save must be disabled in this mode, including the controls
  // that would change the mode or touch other symbols.
  for (int id : {Dlg::kStrikeEdit, Dlg::kContractSizeEdit, Dlg::kLeapCheck, Dlg::kDescriptionEdit, Dlg::kCusipEdit,
                 Dlg::kTypeCombo, Dlg::kViewRadio, Dlg::kEditRadio, Dlg::kNewRadio, Dlg::kAddButton,
                 Dlg::kDeleteButton, Dlg::kUpdateAllButton, Dlg::kResearchButton})
    EXPECT_FALSE(dialog.IsEnabled(id)) << id;
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kSaveButton));
  dialog.OnUnderlyingSelected("IBM");
  EXPECT_EQ(dialog.Text(Dlg::kUnderlyingDescEdit), "IBM Corp");
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
  // Only the first value may differ from the stored row. The strike, the size, the description and
  // the expiry with its time must come through the save unchanged.
  EXPECT_EQ(ScalarOf("select concat_ws(',', sym_under, sym_strike, sym_cont_size, sym_desc, sym_exp_date) from "
                     "sym_table where sym_name = 'IBM 90C'"),
            "IBM,90000000,100000000,IBM call,2030-01-18 23:59:59");
}

TEST_F(AddSecurityTest, AModifiedSymbolIsRegroupedAndKeepsItsSourceAndKey) {
  AddStock("('ACME', 'ACME', 0, 'Acme', 'USD', null, null, 'Security Master', 'ACME')");
  Trade("ACME");
  // The engine starts after the trade is stored, so ACME is already part of the grouping when its
  // symbol is modified.
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  dialog.OnInitDialog();
  // Edit is chosen before the row. Selecting a row then keeps Edit, whereas in a newly opened
  // dialog it leads to View.
  dialog.OnModeClicked(Dlg::kModeEdit);
  Select(dialog, {"ACME"});
  EXPECT_EQ(dialog.GetMode(), Dlg::kModeEdit);
  EXPECT_TRUE(dialog.IsReadOnly(Dlg::kSymbolEdit));
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  dialog.OnTextEdited(Dlg::kDescriptionEdit, "Acme Corporation");
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kSaveButton));
  dialog.OnAddOrSave();
  EXPECT_EQ(Shown(), Strings{});
  // The dialog was given only a new description, so the source and the key must be carried over
  // from the stored row; a save built from the fields alone would lose them.
  EXPECT_EQ(ScalarOf("select concat_ws(',', sym_desc, sym_source, sym_qm_sym) from sym_table where sym_name = "
                     "'ACME'"),
            "Acme Corporation,Security Master,ACME");
  EXPECT_EQ(Listed(dialog, "ACME")[Dlg::kColDescription], "Acme Corporation");
  EXPECT_EQ(HSymbolCache::Instance(true)->GetDescription("ACME"), "Acme Corporation");
  ASSERT_NE(GetGroupManager(), nullptr);
  // A symbol still marked dirty would mean that its regrouping was put off to a later read. The
  // save must have finished it already.
  EXPECT_TRUE(GetGroupManager()->GetDirtySymbols().empty());
}

TEST_F(AddSecurityTest, ResearchAddress) {
  // The symbol is escaped before it goes into the pattern: the caret becomes %5E, the space %20
  // and the slash %2F, so a slash in a symbol cannot add a path step.
  EXPECT_EQ(Dlg::ResearchAddress("https://quotes.example.com/q?s=%s&d=v1", "^SPX X/Y"),
            "https://quotes.example.com/q?s=%5ESPX%20X%2FY&d=v1");
  // A pattern with the file scheme gives an empty address, even with a proper symbol.
  EXPECT_EQ(Dlg::ResearchAddress("file:///etc/passwd?%s", "IBM"), "");
  // The symbol goes in once; the pattern's second "%s" is a literal "%25s".
  EXPECT_EQ(Dlg::ResearchAddress("http://a.example/%s/%s", "%s"), "http://a.example/%25s/%25s");
}

// ------------------------------------------------------------- Update All

class AddSecurityUpdateTest : public AddSecurityTest {
 protected:
  void SetUp() override {
    AddSecurityTest::SetUp();
    // The service runs on this machine, so a proxy set in the environment has to be passed by.
    // Both spellings are set because HTTP clients differ in which one they read.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    m_folder = qmtest::MakeTempFolder("security-update");
  }
  // The lookup runs long after this call returns, so it holds its own copy of the address. It
  // answers for one key only and reports the others as not found. The base fixture's TearDown
  // removes it.
  void ServeAt(const std::string& url) {
    SetServiceUrlLookup([url](const std::string& key, std::string* out) {
      if (key != "security_update") return false;
      *out = url;
      return true;
    });
  }
  std::string m_folder;
};

TEST_F(AddSecurityUpdateTest, WithoutAnAddressNothingStarts) {
  ServeAt("");
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnUpdateAll();
  ASSERT_EQ(Shown(), Strings{Dlg::kNoServiceMessage});
  EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "Error");
  // No caption was recorded, so the refusal came before the progress window was given anything to
  // show.
  EXPECT_TRUE(progress.Window().Captions().empty());
}

TEST_F(AddSecurityUpdateTest, AFailingServiceEndsTheProgressAndLeavesTheList) {
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply broken;
  broken.status = 500;
  broken.body = "no";
  peer.SetReply("POST", "/sm", broken);
  ASSERT_TRUE(peer.Start(m_folder));
  ServeAt(peer.Url("/sm"));
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  // This is a copy and not a reference, so the last check compares the list with its earlier state
  // and not with itself.
  const auto rows = dialog.ListRows();
  dialog.OnUpdateAll();
  // The progress must be closed once and brought to 100 even though the service failed. The
  // wording of the failure is left open here; only the message of success must not appear.
  EXPECT_EQ(progress.Window().Ends(), 1);
  EXPECT_EQ(progress.Window().Percents().back(), 100);
  for (const std::string& text : Shown()) EXPECT_NE(text, Dlg::kUpdatedMessage);
  EXPECT_EQ(dialog.ListRows(), rows);
}

TEST_F(AddSecurityUpdateTest, RecordedEquivalentsAreListedUnderTheirSymbolAndKeptByAnEdit) {
  AddStock("('XYZ1', 'XYZ1', 0, 'local xyz', 'USD', null, null, null, null)");
  Trade("XYZ1");
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply probe;
  probe.body = "{}";
  // Two replies are set for the same request, first an empty object and then the record that names
  // XYZ1 as XYZ. Keep this order.
  peer.SetReply("POST", "/sm", probe);
  qmtest::PeerReply answer;
  answer.body =
      "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"XYZ1\", \"id\": \"42\", \"security\": {\"qm_symbol\": "
      "\"XYZ\", \"security_type\": \"Stock\", \"cusip\": \"MASTER\", \"id\": \"42\"}}]}";
  peer.SetReply("POST", "/sm", answer);
  ASSERT_TRUE(peer.Start(m_folder));
  ServeAt(peer.Url("/sm"));
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnUpdateAll();
  EXPECT_EQ(Shown(), Strings{Dlg::kUpdatedMessage});
  const Strings texts = progress.Window().Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Starting Symbol Update...");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Refreshing local symbols..."), texts.end());
  // The old name must no longer have a row of its own. It is found again below as the only
  // equivalent of XYZ.
  EXPECT_TRUE(Listed(dialog, "XYZ1").empty());
  ASSERT_FALSE(Listed(dialog, "XYZ").empty());
  EXPECT_TRUE(HSymbolCache::Instance(true)->HasSymbol("XYZ"));

  dialog.OnModeClicked(Dlg::kModeEdit);
  Select(dialog, {"XYZ"});
  ASSERT_EQ(dialog.EquivalentRows().size(), 1u);
  EXPECT_EQ(dialog.EquivalentRows()[0][0], "XYZ1");
  dialog.OnTextEdited(Dlg::kDescriptionEdit, "Xyz Inc.");
  dialog.OnAddOrSave();
  // The row is selected again after the save, so the equivalents are read anew and not just left
  // over from before the edit. The key XYZ must have survived the edit too.
  Select(dialog, {"XYZ"});
  ASSERT_EQ(dialog.EquivalentRows().size(), 1u);
  EXPECT_EQ(dialog.Text(Dlg::kDescriptionEdit), "Xyz Inc.");
  EXPECT_EQ(ScalarOf("select sym_qm_sym from sym_table where sym_name = 'XYZ'"), "XYZ");
}

// What the tests of a symbol's move read and do: the action's link rows and
// the grouping as the screens read them, and a start of the program.
class MoveTestBase : public AddSecurityUpdateTest {
 protected:
  void SetUp() override {
    AddSecurityUpdateTest::SetUp();
    // With the zone bias fixed at 0, the times of trades and actions do not depend on the zone of
    // the machine that runs the tests.
    platform::SetStandardBiasOverride(0);
  }
  void TearDown() override {
    platform::ClearStandardBiasOverride();
    AddSecurityUpdateTest::TearDown();
  }
  static void Buy(const std::string& symbol, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, TransActionBuy, qty, price, when);
    ASSERT_FALSE(qmtest::StoreTrade(rec).empty());
  }
  // The service's answer: the symbol is known as another.
  void ServeMove(qmtest::LoopbackPeer& peer, const std::string& from, const std::string& to) {
    // As in the test above, the empty object comes before the record. All replies are in place
    // before the peer starts. The peer belongs to the test, which must keep it alive until Update
    // All is done.
    qmtest::PeerReply probe;
    probe.body = "{}";
    peer.SetReply("POST", "/sm", probe);
    qmtest::PeerReply answer;
    answer.body = "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"" + from +
                  "\", \"id\": \"7\", \"security\": {\"qm_symbol\": \"" + to +
                  "\", \"security_type\": \"Stock\", \"cusip\": \"MASTER\", \"id\": \"7\"}}]}";
    peer.SetReply("POST", "/sm", answer);
    ASSERT_TRUE(peer.Start(m_folder));
    ServeAt(peer.Url("/sm"));
  }
  static std::string Renamed(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the text just put in, so a new name that contains the old one
    // cannot be replaced again without end. Any match of the old name is replaced, so it must not
    // turn up inside other parts of the text.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  }
  // Every link row of the actions with its trades' symbols.
  static std::string Links() {
    // The trade ids are in the text next to the symbols, so a lot made again under a new id
    // changes the result even when its figures are equal. The left joins keep a link whose trade
    // is missing and show "-" for its symbol.
    return ScalarOf(
        "select group_concat(concat_ws('/', c.event_id, c.orig_trans_id, c.close_trans_id, c.open_trans_id, "
        "ifnull(o.sym_name, '-'), ifnull(t.sym_name, '-')) order by c.event_id, c.close_trans_id separator ' ') "
        "from ca_trans_table c left join trans_table o on o.trans_id = c.open_trans_id left join trans_table t on "
        "t.trans_id = c.close_trans_id");
  }
  // The current grouping as the screens read it: each pair by its symbol,
  // trades, quantity and gains by term.
  static std::string Grouping() {
    HGroupManager* manager = GetGroupManager();
    if (!manager) return "no grouping";
    // Pending changes are grouped first, so this shows the state a screen would get. SaleGain and
    // OpenLots below leave this step out and read the grouping just as it stands.
    manager->RegroupIfDirty();
    HTaxGroup* groups = manager->GetGroups();
    if (!groups) return "no grouping";
    std::vector<std::string> pairs;
    for (auto it = groups->begin(); it != groups->end(); ++it) {
      const HTaxGroupPair* pair = it->second;
      if (!pair) continue;
      pairs.push_back(pair->m_Equity + " " + (pair->m_Open ? pair->m_Open->m_Id : "-") + ">" +
                      (pair->m_Close ? pair->m_Close->m_Id : "-") + " " + std::to_string(pair->m_GroupType) + " " +
                      FormatNumber(pair->m_Quantity, false, 6, true) + " st " +
                      FormatNumber(pair->m_Gains.m_dShort, false, 2, false) + " lt " +
                      FormatNumber(pair->m_Gains.m_dLong + pair->m_Gains.m_dVeryLong, false, 2, false));
    }
    // The lines are sorted, so two groupings with the same pairs give the same text whatever order
    // they were built in.
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const std::string& pair : pairs) text += pair + "\n";
    return text;
  }
  // The long-term gain of the user's sale.
  static double SaleGain(const std::string& saleId) {
    // A sale can close several lots, each in its own pair, so the gains are added up over the
    // pairs. With no grouping the result is -1, and a sale without pairs gives 0; neither can pass
    // for the expected gain.
    double gain = 0;
    HTaxGroup* groups = GetGroupManager() ? GetGroupManager()->GetGroups() : nullptr;
    if (!groups) return -1;
    for (auto it = groups->begin(); it != groups->end(); ++it)
      if (it->second && it->second->m_Close && it->second->m_Close->m_Id == saleId)
        gain += it->second->m_Gains.m_dLong + it->second->m_Gains.m_dVeryLong;
    return gain;
  }
  // The open lots of the symbol in the current grouping: "quantity @ price".
  static std::vector<std::string> OpenLots(const std::string& symbol) {
    std::vector<std::string> lots;
    HTaxGroup* groups = GetGroupManager() ? GetGroupManager()->GetGroups() : nullptr;
    if (!groups) return lots;
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      // Only pairs with an opening trade and no closing one count, and only those of the open-only
      // type, so lots already sold are left out.
      if (!pair || !pair->m_Open || pair->m_Close || pair->m_GroupType != GroupTypeOpenOnly) continue;
      lots.push_back(FormatNumber(pair->m_Open->m_QuantityUsed, false, 6, true) + " @ " +
                     FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true));
    }
    // The sort compares text and not numbers, so "120 @ 12.5" comes before "80 @ 10". Expected
    // lists have to be written in that order.
    std::sort(lots.begin(), lots.end());
    return lots;
  }
  // A start of the program on the same data.
  static void Restart() {
    // What the program holds in memory is dropped between the stop and the start, so the new start
    // has to build everything from the database.
    StopEngine();
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }
  // What the move left at once is what a start then finds: the lots the
  // actions made under their ids, renamed, and the same grouping.
  static void ExpectAStartFindsTheSame(const std::string& renamed, const std::string& note = "") {
    // The grouping must be taken before the restart, since the restart replaces it.
    const std::string atOnce = Grouping();
    Restart();
    EXPECT_EQ(Links(), renamed) << note;
    EXPECT_EQ(Grouping(), atOnce) << note;
  }
};

// A symbol the service knows under another name moves with the actions that
// made its lots: AAA merged into BBB, BBB split 2 for 1, and a later sale of
// BBB. The service names BBB as BBX.
class AddSecurityMoveTest : public MoveTestBase {
 protected:
  void SetUp() override {
    MoveTestBase::SetUp();
    AddStock("('AAA', 'AAA', 0, 'Aaa Inc.', 'USD', null, null, null, null), "
             "('BBB', 'BBB', 0, 'Bbb Inc.', 'USD', null, null, null, null)");
    // After the 1 for 1 merger and the 2 for 1 split, AAA's lots are 200 @ 5 and 100 @ 6, and
    // BBB's own are 80 @ 10 and 120 @ 12.5. That makes 500 shares, of which the sale takes 300.
    Buy("AAA", 100, 10, "2010-01-05 10:00:00");
    Buy("AAA", 50, 12, "2010-02-05 10:00:00");
    Buy("BBB", 40, 20, "2010-03-05 10:00:00");
    Buy("BBB", 60, 25, "2010-04-05 10:00:00");
    // Type 2 is the merger and type 0 the split, with the ratio held in millionths: 2000000 /
    // 1000000 = 2. Both go in as not yet applied, so the lots they make come from the engine's
    // start at the end of this set-up.
    ASSERT_TRUE(Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, "
                     "ca_record_date, sym_name, sym_name_to, frac_mgmt_type, ca_seq_num, ca_num, ca_applied) values "
                     "(2, 1000000, 1000000, '2010-06-01 12:00:00', '2010-06-01 12:00:00', 'AAA', 'BBB', 0, 1, 1, 0), "
                     "(0, 2000000, 1000000, '2010-09-01 12:00:00', '2010-09-01 12:00:00', 'BBB', 'BBB', 0, 1, 2, 0)"));
    TransRecord sold = qmtest::TradeRecord("BBB", TransActionSale, 300, 30, "2012-01-10 10:00:00");
    sale = qmtest::StoreTrade(sold);
    ASSERT_TRUE(StartEngine());
  }
  void ServeTheMove(qmtest::LoopbackPeer& peer) { ServeMove(peer, "BBB", "BBX"); }

  std::string sale;
};

TEST_F(AddSecurityMoveTest, TheMovedSymbolsActionsKeepTheirLotsAndFiguresAtOnce) {
  const std::string links = Links();
  // The split has to have remade four lots: the two merged in from AAA and BBB's own two.
  ASSERT_EQ(ScalarOf("select count(*) from ca_trans_table where event_id = (select event_id from corp_event_table "
                     "where event_type = 0)"),
            "4");
  // The sale takes the merged lots first: 200 @ 5 and 100 @ 6, held over a
  // year.
  ASSERT_DOUBLE_EQ(SaleGain(sale), 7400);
  // The gain asserted above is 200 x (30 - 5) + 100 x (30 - 6) = 5000 + 2400 = 7400, and the move
  // must not change it.
  qmtest::LoopbackPeer peer;
  ServeTheMove(peer);
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnUpdateAll();
  ASSERT_EQ(Shown(), Strings{Dlg::kUpdatedMessage});
  // Every lot the actions made stays under its id, renamed with its symbol.
  const std::string renamed = Renamed(links, "BBB", "BBX");
  EXPECT_EQ(Links(), renamed);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'BBB'"), "0");
  // Both actions must still count as applied. A flag set back to 0 would leave them to be applied
  // again later.
  EXPECT_EQ(ScalarOf("select group_concat(ca_applied order by event_id) from corp_event_table"), "1,1");
  // The figures at once: the sale grouped against the split's lots, the
  // rest open under the new name.
  EXPECT_DOUBLE_EQ(SaleGain(sale), 7400);
  EXPECT_EQ(OpenLots("BBX"), (std::vector<std::string>{"120 @ 12.5", "80 @ 10"}));
  // A start finds nothing to mend and groups the same.
  ExpectAStartFindsTheSame(renamed);
}

// A Journal Out of a lot the split made (20 of its 80 shares) moves with it:
// the split makes the lot again under the new name, kept under its id, so
// the journal's event keeps its lot.
TEST_F(AddSecurityMoveTest, AJournalOutOfAMadeLotMovesWithTheLot) {
  // Finds the lot the split made from BBB's purchase of 40 shares, which is stored as 40000000.
  // This is the lot of 80 @ 10, and the sale leaves it whole.
  const std::string lot = ScalarOf(
      "select c.open_trans_id from ca_trans_table c, trans_table o, corp_event_table e where o.trans_id = "
      "c.orig_trans_id and e.event_id = c.event_id and e.event_type = 0 and o.sym_name = 'BBB' and o.trans_qty = "
      "40000000");
  ASSERT_FALSE(lot.empty());
  JournalEventRecord record;
  record.Set(EventRecord::kTransId, lot);
  record.Set(EventRecord::kEventType, "0");
  record.Set(EventRecord::kEventDate, "03/01/2011 12:00:00");
  record.Set(EventRecord::kEventQty, "20");
  record.Set(EventRecord::kSymbol, "BBB");
  EventTable events;
  ASSERT_TRUE(events.InsertJournalEvent(record));
  ApplyDataChanges();
  // Holds the id of the lot and the id of the trade generated for the journal. Both must be the
  // same after the move, or the event would point at trades that no longer exist.
  const std::string journal = ScalarOf("select concat(trans_id, '/', gen_trans_id) from event_table");
  const std::string links = Links();
  // The journal takes 20 out of the 80, so 60 @ 10 stay open.
  ASSERT_EQ(OpenLots("BBB"), (std::vector<std::string>{"120 @ 12.5", "60 @ 10"}));

  qmtest::LoopbackPeer peer;
  ServeTheMove(peer);
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnUpdateAll();
  ASSERT_EQ(Shown(), Strings{Dlg::kUpdatedMessage});
  const std::string renamed = Renamed(links, "BBB", "BBX");
  EXPECT_EQ(Links(), renamed);
  EXPECT_EQ(ScalarOf("select concat(trans_id, '/', gen_trans_id) from event_table"), journal);
  // The inner query gives the two ids as "id,id", which go into the outer list. A single distinct
  // name shows that both the lot and the generated trade were renamed.
  EXPECT_EQ(ScalarOf("select group_concat(distinct sym_name) from trans_table where trans_id in (" +
                     ScalarOf("select concat(trans_id, ',', gen_trans_id) from event_table") + ")"),
            "BBX");
  EXPECT_DOUBLE_EQ(SaleGain(sale), 7400);
  EXPECT_EQ(OpenLots("BBX"), (std::vector<std::string>{"120 @ 12.5", "60 @ 10"}));
  ExpectAStartFindsTheSame(renamed);
}

// A move that fails on its way (here the removal of the old symbol's row is
// refused) stores nothing, and the groupings and the symbol cache are read
// again as the store stays: the same as a start finds them.
TEST_F(AddSecurityMoveTest, AMoveThatFailsLeavesTheGroupingsAsTheStore) {
  const std::string links = Links();
  const std::string before = Grouping();
  // The trigger makes the database refuse every delete from the symbol table, which brings the
  // failure at a point where other parts of the move may already have been written.
  ASSERT_TRUE(Exec("create trigger keep_symbols before delete on sym_table for each row signal sqlstate '45000' set "
                   "message_text = 'refused by test'"));
  qmtest::LoopbackPeer peer;
  ServeTheMove(peer);
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnUpdateAll();
  // The trigger is dropped before the checks and the restart, so that it acts on Update All alone.
  Exec("drop trigger keep_symbols");
  for (const std::string& text : Shown()) EXPECT_NE(text, Dlg::kUpdatedMessage);
  // The store must be as it was: the same links and no trade under the new name. The cache and the
  // grouping in memory must agree with that before the restart, not only after it.
  EXPECT_EQ(Links(), links);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'BBX'"), "0");
  EXPECT_TRUE(HSymbolCache::Instance(false)->HasSymbol("BBB"));
  EXPECT_FALSE(HSymbolCache::Instance(false)->HasSymbol("BBX"));
  EXPECT_EQ(Grouping(), before);
  EXPECT_DOUBLE_EQ(SaleGain(sale), 7400);
  Restart();
  EXPECT_EQ(Grouping(), before);
}

// Seeded random histories of two symbols, one merged into the other and the
// other split, with sales after: the service moves one of them under a new
// name. What Update All leaves at once is what a start then finds: every
// lot the actions made under its id, and the same grouping.
class AddSecurityRandomMoveTest : public MoveTestBase, public testing::WithParamInterface<unsigned> {};

TEST_P(AddSecurityRandomMoveTest, AMoveLeavesWhatAStartFinds) {
  // The whole history follows from the seed, and each draw depends on the ones before it, so
  // adding or moving a pick changes every later choice. A seed repeats its history within one
  // build; another standard library may draw other numbers from it.
  std::mt19937 random(GetParam());
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  AddStock("('AAA', 'AAA', 0, 'Aaa Inc.', 'USD', null, null, null, null), "
           "('BBB', 'BBB', 0, 'Bbb Inc.', 'USD', null, null, null, null)");
  const auto day = [](int month, int date) {
    char text[32];
    std::snprintf(text, sizeof text, "2010-%02d-%02d 10:00:00", month, date);
    return std::string(text);
  };
  // AAA always has at least one lot, BBB may have none, and these purchases fall in January to
  // March, before the merger. Quantities are multiples of 20, so the ratios below always give
  // whole shares: 20 x 1/2 x 3/2 = 15.
  for (int i = 0, n = pick(1, 3); i < n; ++i) Buy("AAA", 20 * pick(2, 10), pick(5, 50), day(1 + i, pick(1, 28)));
  for (int i = 0, n = pick(0, 3); i < n; ++i) Buy("BBB", 20 * pick(2, 10), pick(5, 50), day(1 + i, pick(1, 28)));
  // A purchase in July falls between the two actions, so half of the histories get a lot that only
  // the split touches.
  if (pick(0, 1)) Buy("BBB", 20 * pick(2, 10), pick(5, 50), day(7, pick(1, 28)));
  const int mergers[][2] = {{1, 1}, {3, 2}, {1, 2}};
  const int splits[][2] = {{2, 1}, {3, 2}};
  const auto& merger = mergers[pick(0, 2)];
  const auto& split = splits[pick(0, 1)];
  ASSERT_TRUE(Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, "
                   "ca_record_date, sym_name, sym_name_to, frac_mgmt_type, ca_seq_num, ca_num, ca_applied) values "
                   "(2, " + std::to_string(merger[0] * 1000000) + ", " + std::to_string(merger[1] * 1000000) +
                   ", '2010-06-01 12:00:00', '2010-06-01 12:00:00', 'AAA', 'BBB', 0, 1, 1, 0), (0, " +
                   std::to_string(split[0] * 1000000) + ", " + std::to_string(split[1] * 1000000) +
                   ", '2010-09-01 12:00:00', '2010-09-01 12:00:00', 'BBB', 'BBB', 0, 1, 2, 0)"));
  // At least 30 shares are held after both actions: the sales take at most
  // that.
  for (int i = 0, n = pick(0, 2); i < n; ++i) {
    // The smallest holding is 40 shares of AAA, merged 1 for 2 into 20 and split 3 for 2 into 30.
    // Two sales of at most 15 each cannot go beyond that. The first comes within a year of each
    // purchase and the second more than a year after, so gains of both terms can arise.
    TransRecord sold = qmtest::TradeRecord("BBB", TransActionSale, 5 * pick(1, 3), pick(5, 60),
                                           i == 0 ? "2010-12-01 10:00:00" : "2012-01-10 10:00:00");
    ASSERT_FALSE(qmtest::StoreTrade(sold).empty());
  }
  ASSERT_TRUE(StartEngine());
  // Either side of the merger can be the one that moves: AAA, whose lots were turned into BBB, or
  // BBB, which received them and was split.
  const bool source = pick(0, 1) == 1;
  const std::string from = source ? "AAA" : "BBB", to = source ? "AAX" : "BBX";
  const std::string links = Links();

  qmtest::LoopbackPeer peer;
  ServeMove(peer, from, to);
  qmtest::RecordingProgress progress;
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnUpdateAll();
  ASSERT_EQ(Shown(), Strings{Dlg::kUpdatedMessage}) << from;
  EXPECT_EQ(Links(), Renamed(links, from, to)) << from;
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = '" + from + "'"), "0");
  ExpectAStartFindsTheSame(Renamed(links, from, to), from);
}

// The range leaves out its upper end, so the seeds are 1 to 10. The test names count from 0, so
// the one ending in /0 runs seed 1.
INSTANTIATE_TEST_SUITE_P(Seeds, AddSecurityRandomMoveTest, testing::Range(1u, 11u));
}  // namespace
