// The transaction entry page over the embedded database and the real symbol
// cache, with a scripted sheet: the nine validators, the recalculated cell
// and the consistency check, the record it builds and the checks made on
// saving (pseudo-symbols, symbols of another type, new symbols, merges,
// option expiry), the handlers of the symbol, the dates and the list choice,
// and the packed date-time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/TransRecord.h"
#include "platform/WizardPage.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/screens/TransSheetScript.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Page = CPropAddTransBasicPage;
using qmtest::Exec;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

// Records the pages shown and closes each with Cancel.
class CountingHost : public WizardPageHost {
 public:
  // The test code runs in place of a user here. The caption is kept before the answer, so a test
  // can tell from its title which dialog the page opened even though the answer is Cancel.
  int ShowPage(WizardPageModel& page) override {
    captions.push_back(page.Caption());
    return kAnswerCancel;
  }
  // Captions stand in the order shown. A test that expects no dialog checks that this stays empty.
  Strings captions;
};

// Fixture for the page on its own: the sheet around it is a script whose mode, symbols and
// security type a test sets directly and whose calls it counts. The account and symbols are real
// rows, so the page's look-ups run against the database and the symbol cache.
class TransEntryPageTest : public qmtest::ScreenEngineTest {
 protected:
  // The order matters: the base class comes first, then the rows the page looks up, then the lists
  // the page offers, and OnInitDialog last, because it works from what has been set before it.
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    // The contract size is stored in millionths: 100000000 for the call is 100 shares a contract,
    // the factor behind the 20,000 expected in the recalculation test. The apostrophe of O'NEIL is
    // stored as &apos; while the sheet and the page use the plain character. T BOND, IBM 90C and
    // HPNEW are in the table but not in the sheet's list below.
    ASSERT_TRUE(
        Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_cont_size, "
             "sym_exp_date, cur_name, sym_under) values "
             "('IBM', 'IBM', 0, 'IBM Corp', 0, null, 'USD', ''), "
             "('T BOND', 'T BOND', 7, 'Treasury', 0, null, 'USD', ''), "
             "('IBM 90C', 'IBM 90C', 1, 'IBM call', 100000000, '2020-01-17 16:00:00', 'USD', 'IBM'), "
             "('HPQ', 'HPQ', 0, 'HP', 0, null, 'USD', ''), "
             "('O&apos;NEIL', 'ONEIL', 0, 'Apostrophe', 0, null, 'USD', ''), "
             "('HPNEW', 'HPNEW', 0, 'HP new', 0, null, 'USD', '')"));
    // The page holds the sheet by reference and the script holds the page by pointer, so this link
    // can only be made once both exist.
    sheet.page = &page;
    sheet.symbols = {"IBM", "HPQ", "O'NEIL"};
    page.SetActionItems(ActionItems({TransActionBuy, TransActionSale, TransActionCash, TransActionBuyCall}));
    page.SetAccountItems({{"Main", 1}});
    page.SetSymbolItems(sheet.symbols);
    page.OnInitDialog();
  }
  void TearDown() override {
    // The hosts used here are locals of the test bodies and are already gone when TearDown runs.
    // The pointer is cleared before the base class tears down, so nothing can call through it.
    SetWizardPageHost(nullptr);
    qmtest::ScreenEngineTest::TearDown();
  }

  // Builds the pairs of friendly name and action code that the page's list takes. The page selects
  // by position in this list, so the order given here decides the index.
  static Page::Items ActionItems(std::initializer_list<int> actions) {
    Page::Items items;
    for (int action : actions) items.emplace_back(HEnum::GetEnum("TransAction")->GetFriendlyString(action), action);
    return items;
  }
  static Strings Shown() {
    Strings texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }
  // OnActionChange takes a list position, not an action code, so the code is searched for first.
  // An action that is not in the list changes nothing and leaves the earlier choice standing.
  void Choose(int action) {
    for (size_t i = 0; i < page.ActionItems().size(); ++i)
      if (page.ActionItems()[i].second == action) page.OnActionChange(static_cast<int>(i));
  }
  // Goes through the page's change handler, as a keystroke does. Tests that merely need a text in
  // place use SetText instead.
  void Type(int id, const std::string& text) { page.OnTextChange(id, text); }
  // A complete Buy 10 @ 5.00 with commission 1.00 on the symbol, dated.
  void FillBuy(const std::string& symbol, const COleDateTime& when = COleDateTime(2019, 6, 3, 10, 30, 0)) {
    // The figures add up, 10 x 5.00 + 1.00 = 51.00, so the record passes the consistency check
    // unless a test changes one of them. A test that adds a fee or picks an option must type a new
    // total as well.
    Choose(TransActionBuy);
    page.OnAccountChange(0);
    page.SetText(Page::kSymbolCombo, symbol);
    Type(Page::kQuantityEdit, "10");
    Type(Page::kPriceEdit, "5.00");
    Type(Page::kCommissionEdit, "1.00");
    Type(Page::kFxEdit, "1");
    Type(Page::kTotalEdit, "51.00");
    // Date and time are two controls, and the same value is given to both so that the stored trade
    // time is the one passed in.
    page.OnDateTimeChange(Page::kTradeDate, when);
    page.OnDateTimeChange(Page::kTradeTime, when);
  }

  // The members are built in this order: the clock is pinned before the page exists, and the sheet
  // precedes the page because the page's constructor takes it. They are destroyed in reverse, so
  // the sheet outlives the page.
  qmtest::PinnedClock clock{2024, 3, 15, 12, 0, 0};
  qmtest::TransSheetScript sheet;
  Page page{sheet};
};

TEST_F(TransEntryPageTest, ValidatorsTakeTheirRangesAndRefuseWithTheirTexts) {
  // The rows sit on and just beyond the limits: 1,000,000,000 is taken as a quantity and
  // 1000000000.5 is not. They also show where the fields differ. A dollar sign is taken for a
  // commission but refused for a price, an accepted price loses its commas while a commission
  // keeps them, and an FX of 1,500 gets the not-valid text where other fields say too large.
  const struct {
    int id;
    bool (Page::*validate)();
    const char* typed;
    bool accepted;
    const char* shown;  // the text after acceptance, or the message
    double value;
  } cases[] = {
      {Page::kQuantityEdit, &Page::ValidateQuantity, "", true, "0.00", 0},
      {Page::kQuantityEdit, &Page::ValidateQuantity, "1,000,000,000", true, "1,000,000,000", 1e9},
      {Page::kQuantityEdit, &Page::ValidateQuantity, "1000000000.5", false, "The quantity is too large. It takes 0 to 1,000,000,000.", 0},
      {Page::kQuantityEdit, &Page::ValidateQuantity, "-1", false, "The quantity that you entered is invalid. It takes 0 to 1,000,000,000.", 0},
      {Page::kCommissionEdit, &Page::ValidateCommission, "$1,250.5", true, "1,250.5", 1250.5},
      {Page::kCommissionEdit, &Page::ValidateCommission, "-$5", false, "Commission is not a valid number. It takes 0 to 100,000.", 0},
      {Page::kCommissionEdit, &Page::ValidateCommission, "", true, "0.00", 0},
      {Page::kPriceEdit, &Page::ValidatePrice, "200,000", true, "200000", 200000},
      {Page::kPriceEdit, &Page::ValidatePrice, "200,000.01", false, "The price is too large. It takes 0 to 200,000.", 0},
      {Page::kPriceEdit, &Page::ValidatePrice, "$5", false, "The price is not a valid number. It takes 0 to 200,000.", 0},
      {Page::kFxEdit, &Page::ValidateFx, "1,500", false, "FX is not a valid number. It takes 0.000001 to 1,000.", 0},
      {Page::kFxEdit, &Page::ValidateFx, "1,000", true, "1,000", 1000},
      {Page::kFxEdit, &Page::ValidateFx, "0", false, "FX must be more than 0. It takes 0.000001 to 1,000.", 0},
      {Page::kFxEdit, &Page::ValidateFx, "$0.00", false, "FX must be more than 0. It takes 0.000001 to 1,000.", 0},
      {Page::kFxEdit, &Page::ValidateFx, "0.000001", true, "0.000001", 0.000001},
      {Page::kTotalEdit, &Page::ValidateTotalAmount, "1,000,000,000.01", false, "The total amount is too large. It takes 0 to 1,000,000,000.", 0},
      {Page::kMiscEdit, &Page::ValidateMiscFee, "-1", false, "MISC Fee is not a valid number. It takes 0 to 100,000.", 0},
      {Page::kSecEdit, &Page::ValidateSecFee, "100,000.5", false, "The SEC Fee is too large. It takes 0 to 100,000.", 0},
      {Page::kFedTaxEdit, &Page::ValidateFedTax, "x", false, "Fed. Tax is not a valid number. It takes 0 to 100,000.", 0},
      {Page::kBasisAdjEdit, &Page::ValidateBasisAdjustment, "-100,000.01", false,
       "Basis Adjustment can not be less than -100,000.00. It takes -100,000 to 100,000.", 0},
      {Page::kBasisAdjEdit, &Page::ValidateBasisAdjustment, "100,000.01", false,
       "The Basis Adjusted can not be greater than 100,000.00. It takes -100,000 to 100,000.", 0},
      {Page::kBasisAdjEdit, &Page::ValidateBasisAdjustment, "-100,000", true, "-100,000", -100000},
      {Page::kBasisAdjEdit, &Page::ValidateBasisAdjustment, "-$5", true, "-5", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    qmtest::Messages().Clear();
    page.SetText(c.id, c.typed);
    // Reading the focus request also clears it. A request left from an earlier row is dropped
    // here, so the one read below belongs to this row.
    page.TakeFocusRequest();
    // A value stored before stays when the new text is refused.
    const Page::Amount field = [&] {
      // Inverts AmountControl, which maps an amount to its control: the amounts are tried in turn
      // until one belongs to the row's control. With no match the quantity is used.
      for (int f = 0; f < Page::kAmountCount; ++f)
        if (Page::AmountControl(static_cast<Page::Amount>(f)) == c.id) return static_cast<Page::Amount>(f);
      return Page::kQuantity;
    }();
    // No accepted row expects 7, so a value of 7 afterwards shows that the validator left the
    // stored value alone.
    page.SetValue(field, 7.0);
    EXPECT_EQ((page.*c.validate)(), c.accepted);
    // An accepted text is silent: it is rewritten in the field's own format, stored as a value,
    // and the focus is not asked for. "$1,250.5" becomes "1,250.5" with the value 1250.5, and an
    // empty text becomes "0.00".
    if (c.accepted) {
      EXPECT_EQ(Shown(), Strings{});
      EXPECT_EQ(page.Text(c.id), c.shown);
      EXPECT_DOUBLE_EQ(page.Value(field), c.value);
      EXPECT_EQ(page.TakeFocusRequest(), 0);
    } else {
      // A refusal gives one message, leaves the text as typed so the user can correct it, and asks
      // for the focus on that same control.
      EXPECT_EQ(Shown(), Strings{c.shown});
      EXPECT_EQ(page.Text(c.id), c.typed);
      EXPECT_DOUBLE_EQ(page.Value(field), 7.0);
      EXPECT_EQ(page.TakeFocusRequest(), c.id);
    }
  }
}

// What a field refuses when it is left is what its validator refuses at
// Recalculate or Add, with the same message and the range the field takes:
// signs where none stands, commas out of their groups of three, and more
// digits than a number keeps are refused, never read as another number.
TEST_F(TransEntryPageTest, TheFieldRefusesWhatItsValidatorRefusesWithItsRange) {
  // Thirty digits are more than a number keeps, so this is refused as not valid and not as too
  // large, unlike 1234567.5 in the price field, which is a readable number over the limit.
  const std::string thirty = "123456789012345678901234567890";
  // What counts is significant digits, not decimals: a 1 after twenty zeros behind the point is
  // taken, while 1.00000000000000001 is refused because its leading 1 makes the zeros count.
  // Commas must part groups of three, so "1,000.5" passes where "1,0000", "12,34" and "5," do not.
  const struct {
    int id;
    bool (Page::*validate)();
    std::string typed;
    const char* refusal;  // empty when taken
  } cases[] = {
      {Page::kPriceEdit, &Page::ValidatePrice, "-5", "The price is not a valid number. It takes 0 to 200,000."},
      {Page::kPriceEdit, &Page::ValidatePrice, "199,999.999999", ""},
      {Page::kPriceEdit, &Page::ValidatePrice, "1234567.5", "The price is too large. It takes 0 to 200,000."},
      {Page::kCommissionEdit, &Page::ValidateCommission, thirty,
       "Commission is not a valid number. It takes 0 to 100,000."},
      {Page::kCommissionEdit, &Page::ValidateCommission, "0." + std::string(20, '0') + "1", ""},
      {Page::kCommissionEdit, &Page::ValidateCommission, "1.00000000000000001",
       "Commission is not a valid number. It takes 0 to 100,000."},
      {Page::kCommissionEdit, &Page::ValidateCommission, "12,34",
       "Commission is not a valid number. It takes 0 to 100,000."},
      {Page::kFxEdit, &Page::ValidateFx, thirty, "FX is not a valid number. It takes 0.000001 to 1,000."},
      {Page::kFxEdit, &Page::ValidateFx, "1,5", "FX is not a valid number. It takes 0.000001 to 1,000."},
      {Page::kFxEdit, &Page::ValidateFx, "1.5", ""},
      {Page::kQuantityEdit, &Page::ValidateQuantity, "1,0000",
       "The quantity that you entered is invalid. It takes 0 to 1,000,000,000."},
      {Page::kQuantityEdit, &Page::ValidateQuantity, "1,000.5", ""},
      {Page::kQuantityEdit, &Page::ValidateQuantity, ".",
       "The quantity that you entered is invalid. It takes 0 to 1,000,000,000."},
      {Page::kMiscEdit, &Page::ValidateMiscFee, "5,", "MISC Fee is not a valid number. It takes 0 to 100,000."},
      {Page::kSecEdit, &Page::ValidateSecFee, "$1.5.0", "SEC Fee is not a valid number. It takes 0 to 100,000."},
      {Page::kFedTaxEdit, &Page::ValidateFedTax, "100,000", ""},
      {Page::kTotalEdit, &Page::ValidateTotalAmount, "-1",
       "Total amount is not valid. It takes 0 to 1,000,000,000."},
      {Page::kBasisAdjEdit, &Page::ValidateBasisAdjustment, "5-",
       "Basis Adjustment is not a valid number. It takes -100,000 to 100,000."},
      {Page::kBasisAdjEdit, &Page::ValidateBasisAdjustment, "-$5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    // AmountRefusal judges a control and a text without a page. The validator is then run on the
    // same text, so a rule changed in one of the two and not in the other fails here.
    EXPECT_EQ(Page::AmountRefusal(c.id, c.typed), c.refusal);
    qmtest::Messages().Clear();
    page.SetText(c.id, c.typed);
    // An empty refusal in the table stands for a text that is taken, so one column carries both
    // the outcome and the message.
    const bool refused = *c.refusal != '\0';
    EXPECT_EQ((page.*c.validate)(), !refused);
    EXPECT_EQ(Shown(), refused ? Strings{c.refusal} : Strings{});
    page.TakeFocusRequest();
  }
  // A control that holds no amount has nothing to refuse here.
  EXPECT_EQ(Page::AmountRefusal(Page::kNoteEdit, "-5"), "");
}

TEST_F(TransEntryPageTest, RecalculateSolvesTheMarkedCell) {
  // The cell left empty is the one solved, from total = quantity x price x contract size, plus the
  // commission for a buy and minus it for a sale. Quantity bought: (51 - 1) / 5 = 10. Quantity
  // sold: (49 + 1) / 5 = 10. Option total: 100 x 2.00 x 100 = 20,000. Price: (51 - 1) / 10 = 5.
  // Commission: 51.5 - 10 x 5 = 1.5.
  const struct {
    const char* name;
    int action;
    const char* symbol;
    void (Page::*mark)();
    const char *qty, *price, *commission, *total;
    int field;
    const char* expected;
  } cases[] = {
      {"buy, quantity", TransActionBuy, "IBM", &Page::OnMarkQuantity, "", "5.00", "1.00", "51.00", Page::kQuantityEdit,
       "10"},
      {"sell, quantity", TransActionSale, "IBM", &Page::OnMarkQuantity, "", "5.00", "1.00", "49.00",
       Page::kQuantityEdit, "10"},
      {"option, total", TransActionBuyCall, "IBM 90C", &Page::OnMarkTotal, "100", "2.00", "", "", Page::kTotalEdit,
       "20,000"},
      {"buy, price", TransActionBuy, "IBM", &Page::OnMarkPrice, "10", "", "1", "51", Page::kPriceEdit, "5"},
      {"buy, commission", TransActionBuy, "IBM", &Page::OnMarkCommission, "10", "5", "", "51.5", Page::kCommissionEdit,
       "1.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    // Action and symbol are set before the amounts because both enter the sum: the action gives
    // the sign of the commission, the symbol the contract size.
    Choose(c.action);
    page.SetText(Page::kSymbolCombo, c.symbol);
    // Typed and left, as the form does.
    const std::pair<int, const char*> typed[] = {
        {Page::kQuantityEdit, c.qty}, {Page::kPriceEdit, c.price}, {Page::kCommissionEdit, c.commission},
        {Page::kFxEdit, "1"},         {Page::kTotalEdit, c.total}, {Page::kMiscEdit, ""},
        {Page::kSecEdit, ""},         {Page::kFedTaxEdit, ""},     {Page::kBasisAdjEdit, ""}};
    // Empty cells are typed but not left, so the reformatting done on focus loss, which can put a
    // zero in a field, does not touch them before Recalculate. The fees are emptied in each round,
    // so nothing carries over from the row before.
    for (const auto& [id, text] : typed) {
      Type(id, text);
      if (*text) page.OnAmountKillFocus(id);
    }
    (page.*c.mark)();
    // The mark must be set before this call, since it tells which cell is computed from the
    // others.
    page.Recalculate();
    EXPECT_EQ(Shown(), Strings{});
    EXPECT_EQ(page.Text(c.field), c.expected);
    // The solved figure must satisfy the check made on saving as well, so the two use the sum in
    // the same way.
    EXPECT_TRUE(page.CheckConsistency());
  }
}

TEST_F(TransEntryPageTest, ConsistencyAllowsSixDecimalsAndNeedsAnAction) {
  FillBuy("IBM");
  // Turns the typed texts into stored values. The loop below then changes the stored total alone,
  // which a typed text could not do without passing its validator.
  ASSERT_TRUE(page.ValidateAll());
  // Figures are compared at six decimals against 10 x 5 + 1 = 51. 51.0000004 and 50.9999996 both
  // round to 51.000000, while 51.000001 is one millionth off and is refused.
  const struct {
    double total;
    bool consistent;
  } cases[] = {{51.0000004, true}, {51.000001, false}, {50.9999996, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    qmtest::Messages().Clear();
    page.SetValue(Page::kTotal, c.total);
    EXPECT_EQ(page.CheckConsistency(), c.consistent);
    EXPECT_EQ(Shown(), c.consistent ? Strings{} : Strings{Page::kInconsistentMessage});
  }
  // With no action selected nothing is computed and the check fails.
  qmtest::Messages().Clear();
  page.SetValue(Page::kTotal, 51);
  // Giving the page its list again drops the selection, even though the entries are the same.
  page.SetActionItems(page.ActionItems());
  // A value that no total could have here, so the check below can see that the output was left
  // untouched.
  double out = -1;
  EXPECT_FALSE(page.CalcTotalAmount(out));
  EXPECT_EQ(out, -1);
  EXPECT_FALSE(page.CheckConsistency());
  EXPECT_EQ(Shown(), Strings{Page::kInconsistentMessage});
}

TEST_F(TransEntryPageTest, CashKeepsTheMarkerOffPriceAndCommission) {
  page.OnMarkQuantity();
  // The type is changed after the quantity has been marked, and the handlers below take it from
  // the sheet when they run. For Cash the two marks are ignored and the marker stays where it was.
  sheet.securityType = SecurityTypeCash;
  page.OnMarkPrice();
  page.OnMarkCommission();
  EXPECT_EQ(page.MarkedCell(), Page::kCellQuantity);
  EXPECT_EQ(page.Text(Page::kPriceMarker), Page::kUnmarked);
  // MISC Fee may still be marked for Cash. There is one marker, so setting it here clears the one
  // at the quantity.
  page.OnMarkMisc();
  EXPECT_EQ(page.MarkedCell(), Page::kCellMisc);
  EXPECT_EQ(page.Text(Page::kQuantityMarker), Page::kUnmarked);
}

TEST_F(TransEntryPageTest, TheRecordHoldsTheAmountsAsThePageShowsThem) {
  // Ends up in the note id column of the record, beside the user's own note.
  sheet.brokerId = "B-77";
  FillBuy("IBM");
  Type(Page::kNoteEdit, "first lot");
  Type(Page::kSecEdit, "0.02");
  // The SEC fee is part of the total: 10 x 5.00 + 1.00 + 0.02 = 51.02. With the 51.00 typed by
  // FillBuy the record would be refused as inconsistent.
  Type(Page::kTotalEdit, "51.02");
  // Given as midnight, yet the record is expected to hold 10:30: the settlement date is stored
  // with the trade's time of day. The journal date gets the same value.
  page.OnDateTimeChange(Page::kSettleDate, COleDateTime(2019, 6, 5, 0, 0, 0));
  TransRecord record;
  ASSERT_TRUE(page.BuildTransactionRecord(record)) << ::testing::PrintToString(Shown());
  EXPECT_EQ(Shown(), Strings{});
  // Trailing zeros typed into quantity, price and commission are gone, so 5.00 is stored as "5",
  // while a fee that was not typed is written as "0.00". Dates are stored as the packed number in
  // decimal.
  const struct {
    int column;
    std::string value;
  } expected[] = {
      {TransColumnAction, "0"},
      {TransColumnPos, "1"},
      {TransColumnType, "1"},
      {TransColumnQty, "10"},
      {TransColumnUnitPrice, "5"},
      {TransColumnCommission, "1"},
      {TransColumnTotal, "51.02"},
      {TransColumnFx, "1"},
      {TransColumnSecFee, "0.02"},
      {TransColumnMiscFee, "0.00"},
      {TransColumnDtTrade, UIntToStr(HDateTime(2019, 6, 3, 10, 30, 0).GetValue())},
      {TransColumnDtSettle, UIntToStr(HDateTime(2019, 6, 5, 10, 30, 0).GetValue())},
      {TransColumnDtJrnl, UIntToStr(HDateTime(2019, 6, 5, 10, 30, 0).GetValue())},
      {TransColumnRecon, "0"},
      {TransColumnAcctId, "1"},
      {TransColumnSymName, "IBM"},
      {TransColumnNoteUser, "first lot"},
      {TransColumnNoteId, "B-77"},
      {TransColumnJrnlIn, "0"},
      {TransColumnExAssAdj, "0.000000"},
      {TransColumnBaseAdj, "0.00"},
  };
  for (const auto& e : expected) EXPECT_EQ(record.Get(e.column), e.value) << e.column;

  // A Cash trade writes no SEC, MISC or Fed. tax.
  sheet.securityType = SecurityTypeCash;
  // Both the sheet's list and the symbol cache get CASH, so that saving meets a symbol already
  // known and of the sheet's type.
  sheet.symbols.push_back("CASH");
  ASSERT_TRUE(HSymbolCache::Instance()->AddNewSymbol("CASH", SecurityTypeCash));
  page.SetText(Page::kSymbolCombo, "CASH");
  Choose(TransActionCash);
  Type(Page::kTotalEdit, "500");
  Type(Page::kMiscEdit, "3");
  Type(Page::kFedTaxEdit, "4");
  TransRecord cash;
  ASSERT_TRUE(page.BuildTransactionRecord(cash)) << ::testing::PrintToString(Shown());
  // The fees typed above are left out altogether: the columns are empty, not "0.00" like the
  // untyped MISC fee of the Buy.
  for (int column : {TransColumnSecFee, TransColumnMiscFee, TransColumnFedTax}) EXPECT_EQ(cash.Get(column), "");
  EXPECT_EQ(cash.Get(TransColumnAction), "34");
}

TEST_F(TransEntryPageTest, SaveChecksRefuseWhatCannotBeTraded) {
  CountingHost host;
  // Installed to show that none of these refusals opens a dialog. Its list is checked after the
  // loop.
  SetWizardPageHost(&host);
  const std::string merged =
      "QM can not accept a transaction with the date '6/1/2004 00:00:00' and symbol 'HPQ' "
      "because a subsequent Corporate Action exists that prevents this. For example if a "
      "corporate action results in the removal of a Symbol then further transactions against "
      "that symbol are prohibited.";
  // HPQ is merged into HPNEW one for one on 1 June 2004. From that date on HPQ can no longer be
  // traded, which the two merged rows below check on either side of the day.
  CorpActionRow merge;
  merge.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  merge.Set(CorpActionRow::kSymName, "HPQ");
  merge.Set(CorpActionRow::kSymNameTo, "HPNEW");
  merge.Set(CorpActionRow::kEventDate, "06/01/2004");
  merge.Set(CorpActionRow::kCaRecordDate, "06/01/2004");
  merge.Set(CorpActionRow::kCaSeqNum, "1");
  merge.Set(CorpActionRow::kEventMultiple, "1");
  merge.Set(CorpActionRow::kEventDivisor, "1");
  merge.Set(CorpActionRow::kFracMgmtType, "0");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(merge));

  // The rows test the boundary of their rule. A pseudo symbol may stay on a trade loaded with it
  // but may not replace another symbol. A trade in HPQ passes at 23:59 on the day before the merge
  // and fails at 0:00 on its date. The call expires at 16:00:00, so a trade at 16:00:01 is
  // refused, while one at 16:00:00 passes the trade date check and is stopped by its later
  // settlement date, with a message of its own.
  const struct {
    const char* name;
    int mode;
    int type;
    const char* symbol;
    const char* loaded;
    COleDateTime traded;
    COleDateTime settled;
    bool saved;
    Strings shown;
  } cases[] = {
      {"pseudo symbol kept", 1, SecurityTypeStock, "!INDEX!", "!INDEX!", {2019, 6, 3, 10, 0, 0}, {}, true, {}},
      {"pseudo symbol taken",
       3,
       SecurityTypeStock,
       "!INDEX!",
       "IBM",
       {2019, 6, 3, 10, 0, 0},
       {},
       false,
       {"'!INDEX!' cannot be used to define transaction"}},
      {"another type",
       0,
       SecurityTypeStock,
       "T BOND",
       "",
       {2019, 6, 3, 10, 0, 0},
       {},
       false,
       {Page::kOtherTypeMessage}},
      {"merged before", 0, SecurityTypeStock, "HPQ", "", {2004, 6, 1, 0, 0, 0}, {}, false, {merged}},
      {"merged after", 0, SecurityTypeStock, "HPQ", "", {2004, 5, 31, 23, 59, 0}, {}, true, {}},
      {"expired",
       0,
       SecurityTypeCall,
       "IBM 90C",
       "",
       {2020, 1, 17, 16, 0, 1},
       {},
       false,
       {"Date transacted should be before the option's expiration date (01/17/2020) . Either change the Date "
        "transacted or use Add/Modify Security dialog and change the Expiration date for this option."}},
      {"settled after expiry",
       0,
       SecurityTypeCall,
       "IBM 90C",
       "",
       {2020, 1, 17, 16, 0, 0},
       {2020, 1, 21, 16, 0, 0},
       false,
       {"Settled/Journal In Date should be before the option's expiration date (01/17/2020) . Either change the "
        "Journal In Date or use Add/Modify Security dialog and change the Expiration date for this option."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    sheet.mode = c.mode;
    sheet.securityType = c.type;
    sheet.loadedSymbol = c.loaded;
    // Modes other than 0 work on a stored trade and so need a key; an add has none.
    sheet.firstKey = c.mode ? "12" : "";
    sheet.symbols = {"IBM", "HPQ", "!INDEX!", "IBM 90C"};
    FillBuy(c.symbol, c.traded);
    // FillBuy has chosen Buy and the total of a stock. A call counts the contract size, so the
    // total becomes 10 x 5.00 x 100 + 1.00 = 5,001.00; otherwise the row would fail on consistency
    // before its expiry check counted.
    if (c.type == SecurityTypeCall) {
      Choose(TransActionBuyCall);
      Type(Page::kTotalEdit, "5,001.00");
    }
    // A default COleDateTime is 30 December 1899, which marks rows that give no settlement date.
    // Those keep the date that FillBuy's trade date brought along.
    if (c.settled.GetYear() > 1900) page.OnDateTimeChange(Page::kSettleDate, c.settled);
    TransRecord record;
    EXPECT_EQ(page.BuildTransactionRecord(record), c.saved);
    EXPECT_EQ(Shown(), c.shown);
  }
  EXPECT_TRUE(host.captions.empty());
}

TEST_F(TransEntryPageTest, NewSymbolsAreDefinedAtOnceOrThroughTheSecurityDialog) {
  CountingHost host;
  SetWizardPageHost(&host);
  // A stock: defined without a dialog, selected and saved in one go.
  sheet.pendingSymbols = {"NEWCO", "O'HARE"};
  for (const char* symbol : {"NEWCO", "O'HARE"}) {
    SCOPED_TRACE(symbol);
    FillBuy(symbol);
    TransRecord record;
    ASSERT_TRUE(page.BuildTransactionRecord(record)) << ::testing::PrintToString(Shown());
    EXPECT_EQ(record.Get(TransColumnSymName), symbol);
    // Saving has to leave the new symbol known in three places: in the cache, with the sheet's
    // security type, and in the sheet's own list.
    EXPECT_TRUE(HSymbolCache::Instance()->HasSymbol(symbol));
    EXPECT_EQ(HSymbolCache::Instance()->GetSymbolType(symbol), SecurityTypeStock);
    EXPECT_TRUE(sheet.IsKnownSymbol(symbol));
  }
  // The name reaches the table with its apostrophe stored as &apos;, and once only.
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name = 'O&apos;HARE'"), "1");
  EXPECT_TRUE(host.captions.empty());

  // An equity call: the security dialog opens on it, nothing is saved, and
  // the sheet recalculates; once defined, the next OK saves.
  sheet.securityType = SecurityTypeCall;
  sheet.symbols = {"IBM 90C"};
  FillBuy("IBM 95C");
  Choose(TransActionBuyCall);
  TransRecord record;
  EXPECT_FALSE(page.BuildTransactionRecord(record));
  EXPECT_EQ(host.captions, Strings{"Add/Modify Security"});
  // The host cancelled the dialog, so the symbol stays undefined and the record empty, yet the
  // sheet is still told to recalculate once.
  EXPECT_EQ(sheet.calls["OnRecalculate"], 1);
  EXPECT_EQ(record.Get(TransColumnSymName), "");
  EXPECT_FALSE(HSymbolCache::Instance()->HasSymbol("IBM 95C"));
  // Does by hand what completing the security dialog would have done, since the host of this test
  // cancels it.
  ASSERT_TRUE(HSymbolCache::Instance()->AddNewSymbol("IBM 95C", SecurityTypeCall));
  sheet.symbols.push_back("IBM 95C");
  EXPECT_TRUE(page.BuildTransactionRecord(record)) << ::testing::PrintToString(Shown());
  // The count is still the one from the first try: a symbol that is now known opens no second
  // dialog.
  EXPECT_EQ(host.captions.size(), 1u);
}

TEST_F(TransEntryPageTest, PackingKeepsTheFieldsAndSplittingGivesThemBack) {
  // The date comes from the first argument and the time from the second; 1899-12-30 is the day a
  // COleDateTime that holds just a time stands on.
  const PackedTime packed =
      Page::PackDateTime(COleDateTime(2009, 12, 31, 0, 0, 0), COleDateTime(1899, 12, 30, 23, 59, 0));
  const auto bytes = static_cast<std::uint64_t>(packed);
  // The year fills the top 16 bits. Below it come month, day, hour, minute and second at one byte
  // each, and a lowest byte that stays zero.
  EXPECT_EQ(bytes >> 48, 2009u);
  const unsigned expected[] = {12, 31, 23, 59, 0, 0};
  // The shift starts at 40 and falls by 8, so i = 0 reads the month, 12, and i = 5 the unused
  // lowest byte.
  for (int i = 0; i < 6; ++i) EXPECT_EQ((bytes >> (40 - 8 * i)) & 0xFF, expected[i]) << i;
  COleDateTime date, time;
  Page::SplitDateTime(date, time, packed);
  // Splitting puts the date at midnight and the time on 30 December 1899, so the two come back
  // exactly as they were packed.
  EXPECT_EQ(date.Format("%Y-%m-%d %H:%M:%S"), "2009-12-31 00:00:00");
  EXPECT_EQ(time.Format("%Y-%m-%d %H:%M:%S"), "1899-12-30 23:59:00");
  // A part that is not valid packs with all bits set.
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  // The two bytes of the year and the five others are all ones, and the unused lowest byte keeps
  // its zero, hence the ending 00.
  EXPECT_EQ(static_cast<std::uint64_t>(Page::PackDateTime(invalid, invalid)), 0xFFFFFFFFFFFFFF00ULL);
}

TEST_F(TransEntryPageTest, SymbolHandlersKeepLookUpAndTakeTheRate) {
  // Kept whole, upper case: the form refuses an over-long symbol, naming
  // its limit, when the field is left.
  page.OnSymbolEditChange("abcdefghijklmnopqrstu");
  EXPECT_EQ(page.Text(Page::kSymbolCombo), "ABCDEFGHIJKLMNOPQRSTU");
  // The earlier edit may have refreshed the button too, so the count is compared with this
  // starting point and not with a fixed number.
  const int okCalls = sheet.calls["UpdateOkButton"];
  page.OnSymbolEditChange("ibm");
  EXPECT_EQ(page.Text(Page::kSymbolCombo), "IBM");
  EXPECT_EQ(sheet.calls["UpdateOkButton"], okCalls + 1);

  // Toward Cancel nothing changes; empty clears the description.
  page.SetText(Page::kDescriptionEdit, "old");
  page.OnSymbolKillFocus(true);
  EXPECT_EQ(page.Text(Page::kDescriptionEdit), "old");
  EXPECT_EQ(sheet.calls["SelectSymbol"], 0);
  // Blanks alone count as an empty symbol, because the text is trimmed before it is looked at.
  page.SetText(Page::kSymbolCombo, "  ");
  page.OnSymbolKillFocus(false);
  EXPECT_EQ(page.Text(Page::kDescriptionEdit), "");

  // A symbol with an apostrophe is found as typed.
  Choose(TransActionBuy);
  page.SetText(Page::kSymbolCombo, " O'NEIL ");
  // A rate that no symbol here has, so a changed text shows that the handler replaced it.
  page.SetText(Page::kFxEdit, "7");
  page.OnSymbolKillFocus(false);
  EXPECT_EQ(page.Text(Page::kSymbolCombo), "O'NEIL");
  EXPECT_EQ(page.Text(Page::kDescriptionEdit), "Apostrophe");
  EXPECT_EQ(page.Text(Page::kFxEdit), "1");
  // An unknown symbol keeps its trimmed text.
  page.SetText(Page::kSymbolCombo, " zzz");
  page.SetText(Page::kFxEdit, "7");
  page.OnSymbolKillFocus(false);
  EXPECT_EQ(page.Text(Page::kSymbolCombo), "zzz");
  // The two outcomes can be told apart by the text: a known symbol brings its own rate, shown as
  // "1", while an unknown one gets the default "1.00".
  EXPECT_EQ(page.Text(Page::kFxEdit), "1.00");

  // With Cash chosen a symbol chosen from the list leaves FX alone.
  Choose(TransActionCash);
  page.SetText(Page::kFxEdit, "1.25");
  page.OnSymbolSelChange("IBM");
  EXPECT_EQ(page.Text(Page::kFxEdit), "1.25");
  Choose(TransActionBuy);
  page.OnSymbolSelChange("IBM");
  EXPECT_EQ(page.Text(Page::kFxEdit), "1");
}

TEST_F(TransEntryPageTest, AmountsAreReformattedOnFocusLossWithoutAMessage) {
  // Leaving a field formats it without a range check: 1234567.5 is over the price limit and is
  // still shown, to be refused by the validator later. Text that is no number becomes zero in the
  // field's format, "0" for the quantity and "0.00" for the total.
  const struct {
    int id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {Page::kQuantityEdit, "1234567.5", "1,234,567.5"},
      {Page::kPriceEdit, "1234567.5", "1234567.5"},
      {Page::kCommissionEdit, "1234567.5", "1,234,567.5"},
      {Page::kTotalEdit, "abc", "0.00"},
      {Page::kQuantityEdit, "abc", "0"},
      {Page::kSecEdit, "$2", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(c.id, c.typed);
    page.OnAmountKillFocus(c.id);
    EXPECT_EQ(page.Text(c.id), c.shown);
  }
  EXPECT_EQ(Shown(), Strings{});
  // The table leaves the quantity field twice and the price field once, and each time the matching
  // figure on the sheet is refreshed.
  EXPECT_EQ(sheet.calls["ShowPositionSize"], 2);
  EXPECT_EQ(sheet.calls["ShowPurchasePrice"], 1);
}

TEST_F(TransEntryPageTest, SettledDateFollowsUnlessJournalIn) {
  const COleDateTime first(2023, 5, 2, 0, 0, 0), second(2023, 5, 9, 0, 0, 0);
  EXPECT_TRUE(page.OnDateTimeChange(Page::kTradeDate, first));
  EXPECT_EQ(page.DateTime(Page::kSettleDate), first);
  // SetCheck moves the box and the handler then acts on it, the two halves of a click. From here
  // the settlement date is the user's own and stops following the trade date.
  page.SetCheck(Page::kJournalInCheck, true);
  page.OnJournalIn();
  EXPECT_TRUE(page.OnDateTimeChange(Page::kTradeDate, second));
  EXPECT_EQ(page.DateTime(Page::kSettleDate), first);
  // Watch List then Transaction List: Journal In is off again.
  page.OnWatchList();
  // Choosing the watch list takes Journal In away entirely: it is cleared as well as disabled, so
  // coming back to the transaction list finds it off and the settlement date follows again.
  EXPECT_FALSE(page.IsChecked(Page::kJournalInCheck));
  EXPECT_FALSE(page.IsEnabled(Page::kJournalInCheck));
  EXPECT_FALSE(sheet.riskMonitorEnabled);
  EXPECT_EQ(page.GetListChoice(), Page::kWatchList);
  page.OnTransactionList();
  EXPECT_FALSE(page.IsChecked(Page::kJournalInCheck));
  EXPECT_TRUE(page.IsEnabled(Page::kJournalInCheck));
  EXPECT_TRUE(sheet.riskMonitorEnabled);
  EXPECT_FALSE(page.IsJournalIn());
  EXPECT_TRUE(page.OnDateTimeChange(Page::kTradeDate, first));
  EXPECT_EQ(page.DateTime(Page::kSettleDate), first);
  // The pickers take 1900-01-01 through today.
  EXPECT_FALSE(page.OnDateTimeChange(Page::kTradeDate, COleDateTime(2024, 3, 16, 0, 0, 0)));
  EXPECT_FALSE(page.OnDateTimeChange(Page::kSettleDate, COleDateTime(1899, 12, 31, 0, 0, 0)));
  // The clock is pinned at noon of this day, so a time later on the same day is taken: the limit
  // is the day, not the moment.
  EXPECT_TRUE(page.OnDateTimeChange(Page::kTradeDate, COleDateTime(2024, 3, 15, 23, 59, 59)));
  EXPECT_EQ(page.DateTime(Page::kSettleDate), COleDateTime(2024, 3, 15, 23, 59, 59));
}

}  // namespace

namespace {

// A page set up afresh with a list choice and a symbol, as the sheet loads a
// stored trade before the page is first shown.
TEST_F(TransEntryPageTest, InitialisationFollowsTheListChoiceAndTakesTheRateEvenForCash) {
  // HPQ is given a foreign currency, so its rate must come from the EUR/USD symbol. Rates are
  // stored in millionths: 1250000 is 1.25.
  ASSERT_TRUE(Exec("update sym_table set cur_name = 'EUR' where sym_name = 'HPQ'"));
  ASSERT_TRUE(Exec("update sym_table set sym_cur_conv_rate = 1250000 where sym_name = 'EUR/USD'"));
  // An update that meets no row also succeeds, so the pair is checked to exist before the test
  // relies on its rate.
  ASSERT_EQ(ScalarOf("select count(*) from sym_table where sym_name = 'EUR/USD'"), "1");
  // The rows were changed behind the cache. Dropping it makes the next look-up read them from the
  // database.
  HSymbolCache::Destroy();
  // The last column counts how often the price is read again during set-up, seen through the call
  // that applies the default stop-loss: once for a monitored trade or a watch-list entry, not at
  // all for a plain transaction.
  const struct {
    int choice;
    bool riskChecked;
    bool transactionList, watchList, journalInEnabled;
    int priceRereads;
  } cases[] = {
      {Page::kTransactionList, false, true, false, true, 0},
      {Page::kRiskMonitored, true, true, false, true, 1},
      {Page::kWatchList, false, false, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    // A script and a page of their own for each row, because the fixture's page has already been
    // initialised.
    qmtest::TransSheetScript script;
    script.riskMonitorChecked = c.riskChecked;
    Page fresh(script);
    fresh.SetActionItems(ActionItems({TransActionCash}));
    // The state is put in before OnInitDialog, which has to build on it and not reset it to the
    // defaults.
    fresh.SelectActionValue(TransActionCash);
    fresh.SetListChoice(c.choice);
    fresh.SetText(Page::kSymbolCombo, "HPQ");
    fresh.SetText(Page::kPriceEdit, "12.5");
    fresh.OnInitDialog();
    EXPECT_EQ(fresh.GetListChoice(), c.choice);
    EXPECT_EQ(fresh.IsChecked(Page::kTransactionListRadio), c.transactionList);
    EXPECT_EQ(fresh.IsChecked(Page::kWatchListRadio), c.watchList);
    EXPECT_EQ(fresh.IsEnabled(Page::kJournalInCheck), c.journalInEnabled);
    EXPECT_EQ(script.calls["ApplyDefaultStopLoss"], c.priceRereads);
    EXPECT_EQ(fresh.MarkedCell(), Page::kCellTotal);
    EXPECT_EQ(fresh.Text(Page::kExAssAdjEdit), "0.00");
    // Set-up takes the symbol's rate even though Cash is chosen, unlike a symbol picked from the
    // list later, which leaves FX alone for Cash.
    EXPECT_EQ(fresh.Text(Page::kFxEdit), "1.25");
    EXPECT_DOUBLE_EQ(fresh.Value(Page::kFx), 1.25);
  }
}

TEST_F(TransEntryPageTest, TheHistoryRowTakesThePageShare) {
  HFieldRecord row;
  // The row must already have its 21 fields, since the page fills the ones it owns by their
  // number.
  for (int column = 0; column < 21; ++column) row.AddField(column);
  EXPECT_FALSE(page.FillHistoryRecord(row));  // no action yet
  FillBuy("IBM");
  page.SetText(Page::kDescriptionEdit, "IBM Corp");
  Type(Page::kNoteEdit, "note");
  // No longer adds up with the total of 51, and the row is filled all the same: the history takes
  // the figures as they stand, without a consistency check.
  Type(Page::kCommissionEdit, "1,000.50");
  sheet.exerciseAdjustment = 2.5;
  ASSERT_TRUE(page.FillHistoryRecord(row));
  // Amounts are written without commas or trailing zeros, so 1,000.50 becomes 1000.5. Column 1 is
  // the moment of writing, which the pinned clock fixes, and column 2 the trade's own date and
  // time.
  const struct {
    int column;
    const char* value;
  } expected[] = {{0, "IBM"},
                  {1, "03/15/2024 12:00:00"},
                  {2, "06/03/2019 10:30:00"},
                  {3, "Buy"},
                  {4, "10"},
                  {5, "IBM Corp"},
                  {6, "5"},
                  {7, "1000.5"},
                  {8, "0"},
                  {9, "0"},
                  {10, "0"},
                  {11, "2.5"},
                  {12, "51"},
                  {17, "Main"},
                  {19, "note"}};
  for (const auto& e : expected) EXPECT_EQ(row.Get(e.column), e.value) << e.column;
  // Without a symbol the row is refused, just as it was without an action at the start.
  page.SetText(Page::kSymbolCombo, "");
  EXPECT_FALSE(page.FillHistoryRecord(row));
}

}  // namespace
