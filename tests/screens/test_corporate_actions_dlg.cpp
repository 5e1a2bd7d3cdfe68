// The Corporate Actions dialog's model over the embedded database: the save
// rules in their order, the entry checks, the lists and their edit rights,
// deleting with the regrouping it brings, applying pending actions, a failed
// insert, the help link, and symbols with apostrophes.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "screens/HelpPages.h"
#include "screens/framework/UiThread.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CCorporateActionsDlg;
using qmtest::Exec;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

// Starts with one account and no symbols. Tests that need trades matched store them and then call
// StartEngine; without it an action added in the dialog is stored but stays pending.
class CorporateActionsTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  }
  void TearDown() override {
    // The triggers live in the database and not in the fixture, so one left behind would go on
    // refusing inserts after its test. They go before the base fixture is taken down.
    for (const std::string& name : m_Triggers) Exec("drop trigger if exists " + name);
    SetHelpUrlLookup(nullptr);
    qmtest::Messages().Clear();
    qmtest::ScreenEngineTest::TearDown();
  }

  static void Define(const std::string& symbol) {
    // A failed assertion here ends this helper and not the calling test, which would run on
    // without the symbol.
    ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol(symbol, SecurityTypeStock)) << symbol;
  }
  static Strings Shown() {
    Strings texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }
  static std::string LastShown() {
    const auto& shown = qmtest::Messages().Messages();
    return shown.empty() ? std::string() : shown.back().text;
  }
  static int SummaryRowOf(const Dlg& dialog, const std::string& symbol) {
    for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
      if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == symbol) return static_cast<int>(i);
    return -1;
  }
  // Gives an empty row for a symbol that is not listed, so a caller that indexes a cell must know
  // that the symbol is there.
  static std::vector<std::string> SummaryOf(const Dlg& dialog, const std::string& symbol) {
    const int row = SummaryRowOf(dialog, symbol);
    return row < 0 ? std::vector<std::string>{} : dialog.SummaryRows()[static_cast<size_t>(row)];
  }
  static void SelectSymbol(Dlg& dialog, const std::string& symbol) {
    const int row = SummaryRowOf(dialog, symbol);
    ASSERT_GE(row, 0) << symbol;
    dialog.OnSummarySelected(row);
  }
  // Finds a row by the event's id, because a Merge is listed under both of its symbols and a row
  // number changes as actions come and go.
  static int DetailRowOf(const Dlg& dialog, int eventId) {
    for (size_t i = 0; i < dialog.DetailRows().size(); ++i)
      if (dialog.DetailRows()[i].eventId == eventId) return static_cast<int>(i);
    return -1;
  }
  // The dialog takes positions in its chooser and not action types, so the type is looked up in
  // the list as the dialog filled it.
  static int ActionPosition(const Dlg& dialog, int type) {
    for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
      if (dialog.ActionItems()[i].first == type) return static_cast<int>(i);
    return -1;
  }
  static int SymbolPosition(const Dlg& dialog, const std::string& symbol) {
    for (size_t i = 0; i < dialog.SymbolItems().size(); ++i)
      if (dialog.SymbolItems()[i] == symbol) return static_cast<int>(i);
    return -1;
  }
  // Fills the entry fields of a split (or reverse split) of the symbol as a
  // user would: the symbol's row, the action, the two quantities, the date.
  static void Enter(Dlg& dialog, const std::string& symbol, int type, const std::string& oldQty,
                    const std::string& newQty, const HDateTime& date, const std::string& seq = "1") {
    SelectSymbol(dialog, symbol);
    // The new symbol is not chosen: for a split the dialog puts the same symbol in both choosers.
    dialog.OnOldSymbolSelected(SymbolPosition(dialog, symbol));
    dialog.OnActionSelected(ActionPosition(dialog, type));
    dialog.OnTextEdited(Dlg::kOldQtyEdit, oldQty);
    dialog.OnTextEdited(Dlg::kNewQtyEdit, newQty);
    dialog.OnTextEdited(Dlg::kSeqEdit, seq);
    dialog.SetCaDate(date.GetValue());
  }
  // An action stored through the event table: type, symbol, target, day
  // ("MM/DD/YYYY"), sequence; applied when asked. Its id.
  static int Store(int type, const std::string& symbol, const std::string& target, const std::string& day,
                   int seq = 1, bool applied = false) {
    // Goes past the dialog and its save rules, so that tests can set up actions the dialog itself
    // would refuse or does not offer. The ratio is two new shares for one old.
    CorpActionRow row = qmtest::SplitRow(symbol, target, day, "2", "1");
    row.Set(CorpActionRow::kEventType, std::to_string(type));
    row.Set(CorpActionRow::kCaSeqNum, std::to_string(seq));
    row.Set(CorpActionRow::kCaNum, "1");
    EXPECT_TRUE(CorpEventTable::Instance()->insert(row)) << symbol << " " << day;
    // The insert writes the new id into the row, so it can be read only afterwards.
    const int id = StrToInt(row.Get(CorpActionRow::kEventId));
    // Marking an action applied needs its id, hence the second step after the insert.
    if (applied) {
      EXPECT_TRUE(CorpEventTable::Instance()->SetApplied(std::to_string(id), true));
    }
    return id;
  }
  // Rows without an event type are not actions and are left out. The symbol goes into the query as
  // it is, so this serves names without an apostrophe; the O'NEIL test counts the whole table
  // instead.
  static std::string Count(const std::string& symbol) {
    return ScalarOf("select count(*) from corp_event_table where event_type is not null and sym_name = " +
                    std::string("'") + symbol + "'");
  }
  void RefuseInserts() {
    // The name is noted before the trigger is created, so TearDown drops it even when a later step
    // of the test fails.
    m_Triggers.push_back("ca_refuse_insert");
    // SQLSTATE 45000 is the state MySQL keeps for errors raised by the user's own SQL. Rows
    // without an event type still pass, so only actions are refused.
    ASSERT_TRUE(Exec("create trigger ca_refuse_insert before insert on corp_event_table for each row begin "
                     "if new.event_type is not null then signal sqlstate '45000' set message_text = 'refused "
                     "by test'; end if; end"));
  }

  // The pair that closes the trade: gain, cost and the purchase's date.
  struct Sale {
    // Stays false when no pair closes the trade, which tells a missing match from one with a gain
    // of zero.
    bool found = false;
    double gain = 0;
    double cost = 0;
    PackedTime acquired = 0;
  };
  // Adds up the pairs that close one sale, since a sale may close parts of several lots. The cost
  // is the lot's cost per share times the pair's quantity. When there are several pairs, the
  // purchase date is that of the last one visited.
  static Sale SaleOf(const std::string& symbol, const std::string& saleId) {
    Sale sale;
    HTaxGroup* groups = GetGroupManager() ? GetGroupManager()->GetGroups() : nullptr;
    if (!groups) return sale;
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      HTaxGroupPair* pair = it->second;
      // Passes over lots still open and pairs closed by another trade, such as the one a split
      // makes to close the old lot.
      if (!pair->m_Close || pair->m_Close->m_Id != saleId || !pair->m_Open) continue;
      sale.found = true;
      sale.gain += pair->GetTotalGain();
      sale.cost += pair->m_Open->m_CEUnitPrice * pair->m_Quantity;
      sale.acquired = pair->m_Open->m_TradeDate;
    }
    return sale;
  }

  std::vector<std::string> m_Triggers;
};

TEST_F(CorporateActionsTest, SaveRulesRefuseInTheirOrderAndStoreOtherwise) {
  for (const char* symbol : {"XYZ", "APP", "MRG"}) Define(symbol);
  const HDateTime caDate(2008, 3, 5);
  // A split of XYZ that day, stored by the dialog itself.
  Store(CorpEventTypeSplit, "XYZ", "XYZ", "03/05/2008");
  // An applied split of APP after that day; a Merge of MRG before it.
  Store(CorpEventTypeSplit, "APP", "APP", "03/10/2008", 1, true);
  // The Merge takes MRG off the market on that day; XYZ is its target and so counts it among its
  // own actions too.
  Store(CorpEventTypeMerge, "MRG", "XYZ", "03/01/2008");

  struct Case {
    const char* symbol;
    HDateTime date;
    const char* seq;
    const char* refusal;  // empty: stored
  };
  // XYZ clashes on sequence 1 and passes with 2 on the same day. APP is refused before its applied
  // split of 03/10 and passes on 03/12. MRG is refused on the very day of its Merge as well as
  // after it, and passes on 02/28. The cases share one database, so what one stores is there for
  // those after it.
  const Case cases[] = {
      {"XYZ", caDate, "1", "The sequence number must be unique for the symbol XYZ and date 2008-3-5 00:00:00"},
      {"XYZ", caDate, "2", ""},
      {"APP", caDate, "1",
       "This CA is not possible.  An applied CA exists after the requested CA date.\nFirst delete all CAs after "
       "the date of the requested CA."},
      {"APP", HDateTime(2008, 3, 12), "1", ""},
      {"MRG", caDate, "1", "The Symbol MRG has already been removed due to a \"Merge\" action before this date"},
      {"MRG", HDateTime(2008, 3, 1), "1",
       "The Symbol MRG has already been removed due to a \"Merge\" action before this date"},
      {"MRG", HDateTime(2008, 2, 28), "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " seq " + c.seq + " " + DateToText(c.date.GetValue()));
    qmtest::Messages().Clear();
    // A new dialog for every case, so that IsModified tells of this Add alone.
    Dlg dialog;
    dialog.OnInitDialog();
    Enter(dialog, c.symbol, CorpEventTypeSplit, "1", "2", c.date, c.seq);
    const std::string before = Count(c.symbol);
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
    dialog.OnAdd();
    if (*c.refusal) {
      EXPECT_EQ(Shown(), Strings{c.refusal});
      EXPECT_EQ(Count(c.symbol), before);
      EXPECT_FALSE(dialog.IsModified());
      // The fields stay as typed, the offending one focused.
      EXPECT_EQ(dialog.Text(Dlg::kOldQtyEdit), "1");
      EXPECT_EQ(dialog.Text(Dlg::kNewQtyEdit), "2");
      // A sequence clash sends the user to the sequence field; the other refusals concern the
      // symbol and its date.
      EXPECT_EQ(dialog.TakeFocusRequest(), std::string(c.refusal).find("sequence") != std::string::npos
                                               ? Dlg::kSeqEdit
                                               : Dlg::kOldSymbolCombo);
    } else {
      EXPECT_EQ(Shown(), Strings{});
      EXPECT_EQ(StrToInt(Count(c.symbol)), StrToInt(before) + 1);
      EXPECT_TRUE(dialog.IsModified());
      // The symbol stays selected, its new action listed and pending.
      EXPECT_EQ(dialog.SelectedSymbol(), c.symbol);
      EXPECT_EQ(SummaryOf(dialog, c.symbol)[Dlg::kSumApplied], "No");
      EXPECT_TRUE(dialog.IsEnabled(Dlg::kApplyButton));
      EXPECT_EQ(dialog.Text(Dlg::kOldQtyEdit), "");
    }
  }
  // What the dialog stored for the second XYZ split: its CA # counts the
  // split before it and the Merge into XYZ.
  EXPECT_EQ(ScalarOf("select concat_ws('|', event_type, event_divisor, event_multiple, sym_name_root, sym_name_to, "
                     "frac_mgmt_type, ca_seq_num, ca_num, ca_range, ca_branch, ca_applied, old_basis) "
                     "from corp_event_table where sym_name = 'XYZ' and ca_seq_num = 2"),
            "0|1000000|2000000|XYZ|XYZ|0|2|3|1|1|0|0");
  // The day is checked apart from the rest, formatted by the database so that its time part does
  // not matter.
  EXPECT_EQ(ScalarOf("select date_format(event_date, '%Y-%m-%d') from corp_event_table where sym_name = 'XYZ' "
                     "and ca_seq_num = 2"),
            "2008-03-05");
}

TEST_F(CorporateActionsTest, AModifyKeepsItsIdAndNumberAndItsOwnSequence) {
  Define("XYZ");
  Dlg dialog;
  dialog.OnInitDialog();
  Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2008, 3, 5));
  dialog.OnAdd();
  Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "3", HDateTime(2008, 4, 5));
  dialog.OnAdd();
  ASSERT_EQ(Shown(), Strings{});
  // Quantities are stored in millionths, so 2000000 finds the split of 1 into 2.
  const std::string id = ScalarOf("select event_id from corp_event_table where sym_name = 'XYZ' and "
                                  "event_multiple = 2000000");
  ASSERT_EQ(dialog.DetailRows().size(), 2u);
  // The latest first: the second split got CA # 2.
  EXPECT_EQ(dialog.DetailRows()[0].cells[Dlg::kDetCaNum], "2");
  EXPECT_EQ(dialog.DetailRows()[1].cells[Dlg::kDetCaNum], "1");
  const int row = DetailRowOf(dialog, StrToInt(id));
  ASSERT_EQ(row, 1);
  dialog.OnDetailSelected(row);
  EXPECT_EQ(dialog.Text(Dlg::kOldQtyEdit), "1");
  EXPECT_EQ(dialog.Text(Dlg::kNewQtyEdit), "2");
  EXPECT_EQ(dialog.Text(Dlg::kCaNumEdit), "1");
  EXPECT_EQ(dialog.ActionItems()[static_cast<size_t>(dialog.ActionIndex())].first, CorpEventTypeSplit);
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kModifyButton));
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  // While a stored action is selected the form changes that one, and Add is off so that it cannot
  // be stored a second time.
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kAddButton));
  dialog.OnTextEdited(Dlg::kNewQtyEdit, "4");
  dialog.OnTextEdited(Dlg::kNoteEdit, "four for one");
  // The date and sequence 1 are unchanged, so the uniqueness rule must not count the action as a
  // clash with itself.
  dialog.OnModify();
  EXPECT_EQ(Shown(), Strings{});
  // The date condition picks the earlier split. The same event id shows that its row was changed
  // in place and not replaced, and the new quantity 4 is stored as 4000000.
  EXPECT_EQ(ScalarOf("select concat_ws('|', event_id, ca_num, ca_seq_num, event_multiple, event_desc) from "
                     "corp_event_table where sym_name = 'XYZ' and event_type is not null and "
                     "event_date < '2008-04-01'"),
            id + "|1|1|4000000|four for one");
  EXPECT_EQ(Count("XYZ"), "2");
}

TEST_F(CorporateActionsTest, EntryChecksRefuseAndEmptyTheirField) {
  Define("XYZ");
  Dlg dialog;
  dialog.OnInitDialog();
  // The action, symbol and date are set now and the quantities left empty, so the Add at the end
  // depends on the sequence alone.
  Enter(dialog, "XYZ", CorpEventTypeSplit, "", "", HDateTime(2008, 3, 5));
  struct Typing {
    int field;
    const char* text;
    const char* refusal;  // shown at the last character; empty: kept
  };
  const Typing typings[] = {
      {Dlg::kOldQtyEdit, "1234", "Quantity cannot be greater than 999.999999"},
      {Dlg::kOldQtyEdit, "1.1234567", "Decimal part cannot be more than 6 digits"},
      {Dlg::kOldQtyEdit, ".", "Invalid Quantity"},
      {Dlg::kNewQtyEdit, "12a", "Invalid Quantity"},
      {Dlg::kNewQtyEdit, "1.2.", "Invalid Quantity"},
      {Dlg::kOldQtyEdit, "999.999999", ""},
      // Zeros past the sixth decimal leave the value as it is; another digit
      // there is refused.
      {Dlg::kOldQtyEdit, "1.00000000", ""},
      {Dlg::kNewQtyEdit, "1.00000005", "Decimal part cannot be more than 6 digits"},
      {Dlg::kPriceEdit, "200000.01", "The price is too large. It takes 0 to 200,000."},
      {Dlg::kPriceEdit, "12x", "The price is not a valid number. It takes 0 to 200,000."},
      {Dlg::kPriceEdit, "1.000000000000000", ""},
      {Dlg::kPriceEdit, "200000", ""},
  };
  for (const Typing& t : typings) {
    SCOPED_TRACE(t.text);
    const std::string text = t.text;
    // Types the text one character at a time, as the checks run on every edit. For "1234" the
    // texts 1, 12 and 123 must be kept without a message, and the fourth digit is refused for
    // passing 999.999999.
    for (size_t n = 1; n <= text.size(); ++n) {
      qmtest::Messages().Clear();
      dialog.OnTextEdited(t.field, text.substr(0, n));
      if (n < text.size() || !*t.refusal) {
        ASSERT_EQ(Shown(), Strings{}) << text.substr(0, n);
        EXPECT_EQ(dialog.Text(t.field), text.substr(0, n));
      } else {
        EXPECT_EQ(Shown(), Strings{t.refusal});
        // A refusal drops the whole text and not just the last character, and the focus returns to
        // the field for a new start.
        EXPECT_EQ(dialog.Text(t.field), "");
        EXPECT_EQ(dialog.TakeFocusRequest(), t.field);
      }
    }
  }
  // A leading point is refused whatever follows it.
  std::string message;
  // Typing could not get this far, as the point alone already empties the field, so the check is
  // called directly.
  EXPECT_FALSE(Dlg::IsQuantityTextValid(".5", message));
  EXPECT_EQ(message, "Invalid Quantity");
  // Leaving the price shows it with four decimals.
  dialog.OnPriceFocusLost();
  // The field still holds 200000, the last text typed above and the highest price allowed.
  EXPECT_EQ(qmtest::PlainAmount(dialog.Text(Dlg::kPriceEdit)), "200000.0000");

  // Seq. # outside 1..999 is refused when the field is left, and not stored.
  for (const char* seq : {"0", "1000"}) {
    qmtest::Messages().Clear();
    dialog.OnTextEdited(Dlg::kSeqEdit, seq);
    dialog.OnSeqFocusLost();
    EXPECT_EQ(Shown(), Strings{"Sequence number must be between 1 and 999."}) << seq;
    // Unlike a refused quantity, a sequence out of range stays in the field to be corrected.
    EXPECT_EQ(dialog.Text(Dlg::kSeqEdit), seq);
    EXPECT_EQ(dialog.TakeFocusRequest(), Dlg::kSeqEdit);
  }
  dialog.OnTextEdited(Dlg::kOldQtyEdit, "1");
  dialog.OnTextEdited(Dlg::kNewQtyEdit, "2");
  qmtest::Messages().Clear();
  // The field still holds 1000. Add checks the sequence again, so an out-of-range number is not
  // stored by going straight to the button.
  dialog.OnAdd();
  EXPECT_EQ(Shown(), Strings{"Sequence number must be between 1 and 999."});
  EXPECT_EQ(Count("XYZ"), "0");
}

TEST_F(CorporateActionsTest, RatiosAndTheClosingPriceAreCheckedBeforeAnythingIsStored) {
  Define("XYZ");
  struct Case {
    int type;
    const char* oldQty;
    const char* newQty;
    int fraction;
    const char* price;
    const char* refusal;
    int field;
  };
  // A ratio of 1 is refused for both kinds, being neither more nor fewer shares: 2 for 2 fails as
  // a split and as a reverse split. The last case has a sound ratio and a price of 0, so the price
  // is what refuses it.
  const Case cases[] = {
      {CorpEventTypeSplit, "0", "2", 0, "", "Divisor should be greater than 0.", Dlg::kOldQtyEdit},
      {CorpEventTypeSplit, "1", "0", 0, "", "Numerator should be greater than 0.", Dlg::kNewQtyEdit},
      {CorpEventTypeSplit, "2", "2", 0, "", "\"New Quantity\" should be greater than \"Old Quantity\".",
       Dlg::kNewQtyEdit},
      {CorpEventTypeRevSplit, "2", "3", 0, "", "\"New Quantity\" should be less than \"Old Quantity\".",
       Dlg::kNewQtyEdit},
      {CorpEventTypeRevSplit, "2", "2", 1, "", "\"New Quantity\" should be less than \"Old Quantity\".",
       Dlg::kNewQtyEdit},
      {CorpEventTypeSplit, "1", "2", 2, "0", "Price of the Remaining Shares should be greater than 0.",
       Dlg::kPriceEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    Enter(dialog, "XYZ", c.type, c.oldQty, c.newQty, HDateTime(2008, 3, 5));
    dialog.OnFractionSelected(c.fraction);
    // The price can be typed only for "Close Fractions @ Price".
    EXPECT_EQ(dialog.IsEnabled(Dlg::kPriceEdit), c.fraction == 2);
    dialog.OnTextEdited(Dlg::kPriceEdit, c.price);
    // The button asks only that the fields are filled; what they hold is judged in OnAdd, which is
    // why a zero gets this far.
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
    dialog.OnAdd();
    EXPECT_EQ(Shown(), Strings{c.refusal});
    EXPECT_EQ(dialog.TakeFocusRequest(), c.field);
    EXPECT_EQ(Count("XYZ"), "0");
  }
  // Without a price "Close Fractions @ Price" cannot be added at all.
  Dlg dialog;
  dialog.OnInitDialog();
  Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2008, 3, 5));
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
  dialog.OnFractionSelected(2);
  // Fraction choice 2 makes the price a required field, so an empty one turns Add off again.
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kAddButton));
  dialog.OnTextEdited(Dlg::kPriceEdit, "3.5");
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
  dialog.OnAdd();
  // The price 3.5 is kept in millionths as 3500000, in both price columns.
  EXPECT_EQ(ScalarOf("select concat_ws('|', frac_mgmt_type, event_rem_price, event_price) from corp_event_table "
                     "where sym_name = 'XYZ' and event_type is not null"),
            "2|3500000|3500000");
}

TEST_F(CorporateActionsTest, ListsShowCountsAppliedFlagsAndTheRightsOfEachAction) {
  for (const char* symbol : {"AAA", "ABC", "XYZ"}) Define(symbol);
  // Three actions with rising dates: two applied ones on XYZ, then a pending Merge of ABC into it.
  // The rights checked below follow from that order.
  const int older = Store(CorpEventTypeSplit, "XYZ", "XYZ", "01/10/2008", 1, true);
  const int latest = Store(CorpEventTypeRevSplit, "XYZ", "XYZ", "02/10/2008", 1, true);
  const int merge = Store(CorpEventTypeMerge, "ABC", "XYZ", "03/10/2008");

  Dlg dialog;
  dialog.OnInitDialog();
  // A symbol without actions: 0, applied.
  EXPECT_EQ(SummaryOf(dialog, "AAA"), (Strings{"0", "Yes", "AAA", "Stock", ""}));
  // XYZ is the merge's target: three actions, one pending.
  EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumCount], "3");
  EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumApplied], "No");
  EXPECT_EQ(SummaryOf(dialog, "ABC")[Dlg::kSumCount], "1");
  // One pending action of any symbol is enough for Apply, while Add is off until a symbol and the
  // entry fields are filled in.
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kApplyButton));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kAddButton));
  EXPECT_EQ(dialog.ActionItems().back().second, "Make Selection");
  EXPECT_EQ(dialog.ActionItems()[0].second, "Split");
  EXPECT_EQ(dialog.ActionItems()[1].second, "Reverse Split");

  SelectSymbol(dialog, "XYZ");
  ASSERT_EQ(dialog.DetailRows().size(), 3u);
  // The latest action comes first, so row 0 is the Merge and row 2 the oldest split.
  EXPECT_EQ(dialog.DetailRows()[0].eventId, merge);
  EXPECT_EQ(dialog.DetailRows()[1].eventId, latest);
  EXPECT_EQ(dialog.DetailRows()[2].eventId, older);
  const Strings mergeCells = dialog.DetailRows()[0].cells;
  EXPECT_EQ(mergeCells[Dlg::kDetDate], "03/10/2008");
  EXPECT_EQ(mergeCells[Dlg::kDetAction], "Merge");
  EXPECT_EQ(mergeCells[Dlg::kDetApplied], "No");
  EXPECT_EQ(mergeCells[Dlg::kDetOldSymbol], "ABC");
  EXPECT_EQ(mergeCells[Dlg::kDetNewSymbol], "XYZ");
  EXPECT_EQ(mergeCells[Dlg::kDetOldQty], "1");
  EXPECT_EQ(mergeCells[Dlg::kDetNewQty], "2");
  EXPECT_EQ(dialog.DetailRows()[1].cells[Dlg::kDetAction], "Reverse Split");
  EXPECT_EQ(dialog.DetailRows()[1].cells[Dlg::kDetApplied], "Yes");
  // A split keeps its symbol, so the column for the new one stays empty.
  EXPECT_EQ(dialog.DetailRows()[1].cells[Dlg::kDetNewSymbol], "");

  // The applied split that is not XYZ's latest: neither changed nor deleted.
  dialog.OnDetailSelected(2);
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kDeleteButton));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kModifyButton));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kOldQtyEdit));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kCaDate));
  qmtest::Messages().Clear();
  // The handler is called although its button is off: it checks the rule itself, tells the user
  // why and leaves the row stored.
  dialog.OnDelete();
  EXPECT_EQ(Shown(), Strings{"Cannot delete event. Only the event with latest date can be deleted."});
  EXPECT_EQ(qmtest::Messages().Messages().back().flags, platform::kMbOk | platform::kMbIconInformation);
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + std::to_string(older)), "1");
  // Nor the later one while the pending Merge into XYZ follows it.
  dialog.OnDetailSelected(1);
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kDeleteButton));

  // The merge, listed under its target: the question, No drops the selection.
  qmtest::Messages().Clear();
  // Selecting the row asks at once, so the answer is set before the selection.
  qmtest::Messages().Answer(platform::kIdNo);
  dialog.OnDetailSelected(0);
  EXPECT_EQ(Shown(), Strings{"This action was originally defined on \"ABC\". Do you want to view the original "
                             "action?"});
  // A No leaves neither an action nor a row selected, so a later Delete has nothing to act on.
  EXPECT_EQ(dialog.SelectedActionId(), -1);
  EXPECT_EQ(dialog.SelectedDetailRow(), -1);
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kDeleteButton));
  EXPECT_EQ(dialog.Text(Dlg::kOldQtyEdit), "");
  // Yes shows it.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDetailSelected(0);
  EXPECT_EQ(dialog.SelectedActionId(), merge);
  EXPECT_EQ(dialog.Text(Dlg::kOldQtyEdit), "1");

  // Under ABC: no question; the fields filled, the Action left at "Make
  // Selection", never modified, deleted.
  SelectSymbol(dialog, "ABC");
  qmtest::Messages().Clear();
  dialog.OnDetailSelected(0);
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(dialog.ActionIndex(), static_cast<int>(dialog.ActionItems().size()) - 1);
  EXPECT_EQ(dialog.Text(Dlg::kOldQtyEdit), "1");
  EXPECT_EQ(dialog.Text(Dlg::kNewQtyEdit), "2");
  EXPECT_EQ(dialog.SymbolItems()[static_cast<size_t>(dialog.OldSymbolIndex())], "ABC");
  EXPECT_EQ(dialog.SymbolItems()[static_cast<size_t>(dialog.NewSymbolIndex())], "XYZ");
  EXPECT_EQ(dialog.CaDate(), HDateTime(2008, 3, 10).GetValue());
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kModifyButton));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kOldQtyEdit));
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  // Modify is off for a Merge. Calling it anyway shows nothing, as the messages checked below hold
  // only the question of the Delete.
  dialog.OnModify();
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  EXPECT_EQ(Shown(), Strings{"Delete the Merge of ABC into XYZ on 03/10/2008?"});
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + std::to_string(merge)), "0");
  EXPECT_TRUE(dialog.DetailRows().empty());
  EXPECT_EQ(SummaryOf(dialog, "ABC")[Dlg::kSumCount], "0");
  EXPECT_EQ(SummaryOf(dialog, "ABC")[Dlg::kSumApplied], "Yes");
  // The Merge leaves the target's count too: 3 becomes 2, and as both splits left are applied, XYZ
  // reads "Yes" and nothing is left to apply.
  EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumCount], "2");
  EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumApplied], "Yes");
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kApplyButton));

  // Now the later split is XYZ's latest action: it may be deleted, not
  // changed.
  SelectSymbol(dialog, "XYZ");
  ASSERT_EQ(dialog.DetailRows().size(), 2u);
  // With the Merge gone the reverse split moves up to row 0. An applied action can be taken back
  // by a Delete but not edited.
  dialog.OnDetailSelected(0);
  EXPECT_EQ(dialog.SelectedActionId(), latest);
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kModifyButton));

  // Clear selects the first symbol.
  dialog.OnDetailSelected(1);
  // Clear is pressed with an action selected under XYZ, so the move to the first symbol and the
  // emptied form can both be seen.
  dialog.OnClear();
  EXPECT_EQ(dialog.SelectedSummaryRow(), 0);
  EXPECT_EQ(dialog.SelectedSymbol(), dialog.SummaryRows()[0][Dlg::kSumSymbol]);
  EXPECT_EQ(dialog.SelectedDetailRow(), -1);
  EXPECT_EQ(dialog.SelectedActionId(), -1);
  // 0 stands for an action not yet numbered, and 1 is the sequence a new entry starts with.
  EXPECT_EQ(dialog.Text(Dlg::kCaNumEdit), "0");
  EXPECT_EQ(dialog.Text(Dlg::kSeqEdit), "1");
}

// A split whose trades were all archived holds no trade here: its delete
// says it changes none, and says nothing of trades restored or lots deleted.
TEST_F(CorporateActionsTest, DeletingASplitWhoseTradesAreArchivedSaysItChangesNoTrade) {
  Define("XYZ");
  TransRecord buy = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 50, "2009-01-05 10:00:00");
  qmtest::StoreTrade(buy);
  // The sale of 200 matches the lot after the split, 100 shares made 200, so nothing is left open
  // when the year is archived.
  TransRecord sale = qmtest::TradeRecord("XYZ", TransActionSale, 200, 30, "2009-07-01 10:00:00");
  qmtest::StoreTrade(sale);
  ASSERT_TRUE(StartEngine("default"));
  {
    Dlg dialog;
    dialog.OnInitDialog();
    Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2009, 6, 1));
    dialog.OnAdd();
    dialog.OnApplyCA();
  }
  // Shows that the split did change trades at first; without this the message below would also be
  // right for a split that never touched any.
  ASSERT_NE(ScalarOf("select count(*) from ca_trans_table"), "0");
  const std::string folder = qmtest::MakeTempFolder("split-archived");
  HArchiveSettings archive;
  // The cut-off is the last second of 2009, so both trades go to the archive while the split stays
  // behind.
  ASSERT_TRUE(archive.Archive(HDateTime(2009, 12, 31, 23, 59, 59), folder, "years.ar")) << archive.GetMessage();
  ASSERT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'XYZ'"), "0");

  Dlg dialog;
  dialog.OnInitDialog();
  SelectSymbol(dialog, "XYZ");
  dialog.OnDetailSelected(0);
  ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  qmtest::Messages().Clear();
  // The test is about the wording, so it answers No, and the split must still be there at the end.
  qmtest::Messages().Answer(platform::kIdNo);
  dialog.OnDelete();
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().front(),
            "Delete the Split of XYZ on 06/01/2009?\nNo trade it changed or made is here now (they were archived, or "
            "none was held on its date): deleting it changes no trade.");
  EXPECT_EQ(Count("XYZ"), "1");
}

TEST_F(CorporateActionsTest, ASplitEnteredAndAppliedSplitsTheLotAndItsDeleteRestoresIt) {
  Define("XYZ");
  TransRecord buy = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 50, "2009-01-05 10:00:00");
  qmtest::StoreTrade(buy);
  TransRecord sell = qmtest::TradeRecord("XYZ", TransActionSale, 100, 30, "2009-07-01 10:00:00");
  const std::string saleId = qmtest::StoreTrade(sell);
  ASSERT_TRUE(StartEngine("default"));
  Sale before = SaleOf("XYZ", saleId);
  ASSERT_TRUE(before.found);
  // 100 shares bought at 50 and sold at 30: 3000 - 5000 = -2000.
  EXPECT_NEAR(before.gain, -2000.0, 0.005);

  {
    Dlg dialog;
    dialog.OnInitDialog();
    Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2009, 6, 1));
    dialog.OnAdd();
    // Drops anything the Add has shown, so the message checked next comes from the Apply.
    qmtest::Messages().Clear();
    dialog.OnApplyCA();
    EXPECT_EQ(Shown(), Strings{"Corporate Action(s) applied successfully."});
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumApplied], "Yes");
    ASSERT_EQ(dialog.DetailRows().size(), 1u);
    EXPECT_EQ(dialog.DetailRows()[0].cells[Dlg::kDetApplied], "Yes");
    EXPECT_FALSE(dialog.IsEnabled(Dlg::kApplyButton));
  }
  NotifyAllPages();
  Sale split = SaleOf("XYZ", saleId);
  ASSERT_TRUE(split.found);
  // After the split the lot is 200 shares at 25, so the 100 sold cost 2500 and gain 3000 - 2500 =
  // 500.
  EXPECT_NEAR(split.cost, 2500.0, 0.005);
  EXPECT_NEAR(split.gain, 500.0, 0.005);
  // The lot made by the split keeps the date of the original purchase, time of day included.
  EXPECT_EQ(split.acquired, HDateTime(2009, 1, 5, 10, 0, 0).GetValue());
  // The split's own closing pair reports nothing.
  double splitGain = 0;
  bool splitPair = false;
  auto range = GetGroupManager()->GetGroups()->SymbolRange("XYZ");
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_GroupType == GroupTypeQMManagedCA) {
      splitPair = true;
      splitGain += it->second->GetTotalGain();
    }
  EXPECT_TRUE(splitPair);
  EXPECT_NEAR(splitGain, 0.0, 0.005);

  {
    Dlg dialog;
    dialog.OnInitDialog();
    SelectSymbol(dialog, "XYZ");
    // The split is applied and also the latest action of XYZ, so it may be deleted.
    dialog.OnDetailSelected(0);
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    dialog.OnDelete();
    EXPECT_EQ(Shown(), Strings{"Delete the Split of XYZ on 06/01/2009?\n"
                "The trades it changed are restored. The lots it made are deleted, with their moves to "
                "other accounts and their notes."});
    EXPECT_TRUE(dialog.IsModified());
    // The delete ran as a job: the refresh of the screens it handed to this
    // thread runs here, as this thread's event loop would run it.
    RunPendingUiCalls();
  }
  NotifyAllPages();
  Sale restored = SaleOf("XYZ", saleId);
  ASSERT_TRUE(restored.found);
  // Back to the lot of 100 at 50: a cost of 5000 and the loss of 2000 from before the split.
  EXPECT_NEAR(restored.cost, 5000.0, 0.005);
  EXPECT_NEAR(restored.gain, -2000.0, 0.005);
}

// With the engine running, an added split is applied by the change it
// causes; the lists say so at once instead of a stale "No".
TEST_F(CorporateActionsTest, DeletingAsksFirstAndANoKeepsTheAction) {
  for (const char* symbol : {"ABC", "XYZ"}) Define(symbol);
  // Both actions are pending. A pending action can be deleted with a later one after it, unlike
  // the applied split in the test of the rights.
  const int split = Store(CorpEventTypeRevSplit, "XYZ", "XYZ", "02/10/2008");
  const int merge = Store(CorpEventTypeMerge, "ABC", "XYZ", "03/10/2008");
  // The two No cases come first, while both actions are still there, and show that a refusal
  // leaves them for the Yes cases to delete.
  const struct {
    const char* name;
    const char* symbol;
    int eventId;
    int answer;
    std::string question;
    bool deleted;
  } cases[] = {
      {"reverse split, No", "XYZ", split, platform::kIdNo, "Delete the Reverse Split of XYZ on 02/10/2008?", false},
      {"merge, No", "ABC", merge, platform::kIdNo, "Delete the Merge of ABC into XYZ on 03/10/2008?", false},
      {"merge, Yes", "ABC", merge, platform::kIdYes, "Delete the Merge of ABC into XYZ on 03/10/2008?", true},
      {"reverse split, Yes", "XYZ", split, platform::kIdYes, "Delete the Reverse Split of XYZ on 02/10/2008?", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dlg dialog;
    dialog.OnInitDialog();
    SelectSymbol(dialog, c.symbol);
    // The number of rows before the delete: two for XYZ while the Merge exists, one for ABC.
    const size_t listed = dialog.DetailRows().size();
    dialog.OnDetailSelected(DetailRowOf(dialog, c.eventId));
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(c.answer);
    // Created just before the delete, so the windows it records can come from nothing else.
    qmtest::RecordingProgress progress;
    dialog.OnDelete();
    // A Yes deletes behind the progress window; a No starts no job.
    EXPECT_EQ(progress.Window().Captions(), c.deleted ? Strings{"Deleting Corporate Action"} : Strings{});
    EXPECT_EQ(progress.Window().Texts(), c.deleted ? Strings{"Deleting the corporate action..."} : Strings{});
    EXPECT_EQ(progress.Window().Ends(), c.deleted ? 1 : 0);
    const auto& shown = qmtest::Messages().Messages();
    // The question is the only message: a delete that works is not confirmed by a second one.
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(Shown());
    EXPECT_EQ(shown[0].text, c.question);
    EXPECT_EQ(shown[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
    EXPECT_EQ(shown[0].flags & platform::kMbDefButton2, platform::kMbDefButton2) << "No is the default";
    EXPECT_EQ(dialog.IsModified(), c.deleted);
    EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + std::to_string(c.eventId)),
              c.deleted ? "0" : "1");
    EXPECT_EQ(dialog.DetailRows().size(), c.deleted ? listed - 1 : listed);
  }
}

// Stands in for memory running out while one symbol is matched. Other symbols pass, so the failure
// is tied to the regroup of XYZ.
void FailXyzMatching(const std::string& symbol) {
  if (symbol == "XYZ") throw std::bad_alloc();
}

// The delete is committed and the regroup after it fails, as an allocation
// failure would: the action stays deleted, the message says so and that the
// gains and losses are rebuilt, the list follows, and nothing is thrown to
// the event loop. The next regroup restores the lot.
TEST_F(CorporateActionsTest, ARegroupThatFailsAfterTheDeleteKeepsItAndSaysSo) {
  Define("XYZ");
  TransRecord buy = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 50, "2009-01-05 10:00:00");
  qmtest::StoreTrade(buy);
  TransRecord sell = qmtest::TradeRecord("XYZ", TransActionSale, 100, 30, "2009-07-01 10:00:00");
  const std::string saleId = qmtest::StoreTrade(sell);
  ASSERT_TRUE(StartEngine("default"));
  int eventId = -1;
  {
    Dlg dialog;
    dialog.OnInitDialog();
    Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2009, 6, 1));
    dialog.OnAdd();
    dialog.OnApplyCA();
    ASSERT_EQ(dialog.DetailRows().size(), 1u);
    eventId = dialog.DetailRows()[0].eventId;
  }
  // Brings the grouping up to date with the split before the hook is set, so the failure falls on
  // the delete's regroup and not on the work of the split.
  NotifyAllPages();
  {
    Dlg dialog;
    dialog.OnInitDialog();
    SelectSymbol(dialog, "XYZ");
    dialog.OnDetailSelected(0);
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    // Set only now, after the split was applied normally, and it stays set while the calls handed
    // to the event loop run.
    HGroupManager::SetMatchHook(&FailXyzMatching);
    EXPECT_NO_THROW(dialog.OnDelete());
    EXPECT_NO_THROW(RunPendingUiCalls());
    // The hook must be gone before the pages are notified below, since the matching they bring
    // about has to succeed.
    HGroupManager::SetMatchHook(nullptr);
    // First the question, then the report. The report says that the delete itself held, so the
    // user does not try it again.
    EXPECT_EQ(Shown(), (Strings{"Delete the Split of XYZ on 06/01/2009?\n"
                "The trades it changed are restored. The lots it made are deleted, with their moves to "
                "other accounts and their notes.",
                                "The corporate action was deleted.\n\nBringing the gains and losses up to date "
                                "afterwards failed (there was not enough memory). They will be rebuilt the next "
                                "time they are used."}));
    // The action's row was removed and committed before the regroup began, so the failure does not
    // bring it back.
    EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + std::to_string(eventId)), "0");
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(dialog.DetailRows().empty());
  }
  NotifyAllPages();
  Sale restored = SaleOf("XYZ", saleId);
  ASSERT_TRUE(restored.found);
  // The rebuilt figures are those from before the split, 5000 and -2000, so the failed regroup
  // left no halfway result behind.
  EXPECT_NEAR(restored.cost, 5000.0, 0.005);
  EXPECT_NEAR(restored.gain, -2000.0, 0.005);
}

TEST_F(CorporateActionsTest, AfterAddTheListsShowTheStoredAppliedState) {
  Define("XYZ");
  TransRecord buy = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 50, "2009-01-05 10:00:00");
  qmtest::StoreTrade(buy);
  ASSERT_TRUE(StartEngine("default"));
  Dlg dialog;
  dialog.OnInitDialog();
  Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2009, 6, 1));
  ASSERT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
  // OnApplyCA is not called in this test: with the engine running, storing the split is enough to
  // have it applied.
  dialog.OnAdd();
  EXPECT_EQ(Shown(), Strings{});
  // Reads the flag from the database first, so the checks after it compare the lists with what is
  // really stored.
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where sym_name = 'XYZ' and event_type is not null"),
            "1");
  EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumApplied], "Yes");
  ASSERT_EQ(dialog.DetailRows().size(), 1u);
  EXPECT_EQ(dialog.DetailRows()[0].cells[Dlg::kDetApplied], "Yes");
  EXPECT_FALSE(dialog.IsEnabled(Dlg::kApplyButton));
}

// The symbol clicked in the Summary stays the one the form enters actions
// for: after an Add or a Delete, the next split filled in without clicking
// again is that symbol's, and both choosers name it.
TEST_F(CorporateActionsTest, TheChosenSymbolStaysChosenAfterAddAndDelete) {
  Define("ACME");
  Define("LNGH");
  Dlg dialog;
  dialog.OnInitDialog();
  // ACME comes first in the chooser. The test works with LNGH, so a form that fell back to the
  // first symbol would be noticed.
  ASSERT_EQ(dialog.SymbolItems().front(), "ACME");
  Enter(dialog, "LNGH", CorpEventTypeSplit, "1", "2", HDateTime(2019, 6, 3));
  dialog.OnAdd();
  EXPECT_EQ(Count("LNGH"), "1");
  ASSERT_EQ(dialog.SelectedSymbol(), "LNGH");
  EXPECT_EQ(dialog.SymbolItems()[static_cast<size_t>(dialog.OldSymbolIndex())], "LNGH");
  EXPECT_EQ(dialog.SymbolItems()[static_cast<size_t>(dialog.NewSymbolIndex())], "LNGH");

  // The next split, its fields filled in without touching the symbol.
  dialog.OnActionSelected(ActionPosition(dialog, CorpEventTypeSplit));
  dialog.OnTextEdited(Dlg::kOldQtyEdit, "1");
  dialog.OnTextEdited(Dlg::kNewQtyEdit, "3");
  dialog.SetCaDate(HDateTime(2020, 6, 1).GetValue());
  dialog.OnAdd();
  EXPECT_EQ(Count("LNGH"), "2");
  // Had the form gone back to the first symbol, the second split would be counted here.
  EXPECT_EQ(Count("ACME"), "0");

  // After a Delete as well.
  ASSERT_FALSE(dialog.DetailRows().empty());
  // Row 0 is the later split, the one of 2020.
  dialog.OnDetailSelected(0);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  EXPECT_EQ(Count("LNGH"), "1");
  EXPECT_EQ(dialog.SymbolItems()[static_cast<size_t>(dialog.OldSymbolIndex())], "LNGH");
  EXPECT_EQ(dialog.SymbolItems()[static_cast<size_t>(dialog.NewSymbolIndex())], "LNGH");
}

TEST_F(CorporateActionsTest, AFailedInsertIsReportedAndKeepsTheFields) {
  Define("XYZ");
  // The symbol is defined first and the trigger added after it, so the only insert the test
  // expects to fail is the one made by Add.
  RefuseInserts();
  Dlg dialog;
  dialog.OnInitDialog();
  // The sequence is 3 and not the default 1, so a form that was reset would show in the check of
  // the fields.
  Enter(dialog, "XYZ", CorpEventTypeSplit, "1", "2", HDateTime(2008, 3, 5), "3");
  dialog.OnTextEdited(Dlg::kNoteEdit, "typed");
  dialog.OnAdd();
  ASSERT_EQ(Shown(), Strings{"The corporate action could not be saved."});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOk | platform::kMbIconError);
  EXPECT_FALSE(dialog.IsModified());
  EXPECT_EQ(Count("XYZ"), "0");
  for (const auto& [field, text] : std::vector<std::pair<int, std::string>>{
           {Dlg::kOldQtyEdit, "1"}, {Dlg::kNewQtyEdit, "2"}, {Dlg::kSeqEdit, "3"}, {Dlg::kNoteEdit, "typed"}})
    EXPECT_EQ(dialog.Text(field), text) << field;
  EXPECT_EQ(dialog.CaDate(), HDateTime(2008, 3, 5).GetValue());
  EXPECT_EQ(dialog.ActionItems()[static_cast<size_t>(dialog.ActionIndex())].first, CorpEventTypeSplit);
  // The form is complete and nothing was stored, so the user can press Add again without typing
  // anything anew.
  EXPECT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
  EXPECT_EQ(SummaryOf(dialog, "XYZ")[Dlg::kSumCount], "0");
}

TEST_F(CorporateActionsTest, SymbolsWithApostrophesAreListedSavedAndDeleted) {
  const std::string symbol = "O'NEIL";
  Define(symbol);
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_GE(SummaryRowOf(dialog, symbol), 0);
  Enter(dialog, symbol, CorpEventTypeRevSplit, "2", "1", HDateTime(2008, 3, 5));
  dialog.OnAdd();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(SummaryOf(dialog, symbol)[Dlg::kSumCount], "1");
  ASSERT_EQ(dialog.DetailRows().size(), 1u);
  EXPECT_EQ(dialog.DetailRows()[0].cells[Dlg::kDetOldSymbol], symbol);
  // A second one the same day is refused by the sequence rule, named.
  Enter(dialog, symbol, CorpEventTypeRevSplit, "3", "1", HDateTime(2008, 3, 5));
  dialog.OnAdd();
  EXPECT_EQ(Shown(), Strings{"The sequence number must be unique for the symbol O'NEIL and date 2008-3-5 00:00:00"});
  dialog.OnDetailSelected(0);
  // Still the one refusal from above: selecting an action under the symbol it was defined on asks
  // nothing.
  EXPECT_EQ(qmtest::Messages().Messages().size(), 1u);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  // The messages were not cleared in between, so the refusal is the first and the question of the
  // delete the second.
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1], "Delete the Reverse Split of O'NEIL on 03/05/2008?");
  EXPECT_EQ(SummaryOf(dialog, symbol)[Dlg::kSumCount], "0");
  // Counts the actions of every symbol, so no apostrophe has to be written into the query.
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_type is not null"), "0");
}

TEST_F(CorporateActionsTest, TheHelpLinkOpensOnlyWebAddresses) {
  std::string asked;
  std::string address = "https://help.example/corporate";
  // The lookup holds references to the two locals above, so it serves this test alone; TearDown
  // takes it out.
  SetHelpUrlLookup([&](const std::string& topic, std::string* url) {
    asked = topic;
    *url = address;
    return true;
  });
  std::vector<std::string> opened;
  for (const std::string& url : {std::string("https://help.example/corporate"), std::string("file:///etc/passwd")}) {
    // The lookup reads this variable when it is asked, so the new value has to be in place before
    // the dialog starts.
    address = url;
    Dlg dialog;
    // Notes the address in place of opening a browser. It reports success, so a false from
    // OnHelpLink can come only from the dialog's own check.
    dialog.SetUrlOpener([&](const std::string& u) {
      opened.push_back(u);
      return true;
    });
    dialog.OnInitDialog();
    EXPECT_EQ(asked, "Corporate_Events");
    EXPECT_EQ(dialog.OnHelpLink(), url.rfind("https://", 0) == 0) << url;
  }
  // The second address never reached the opener: the dialog turned it down beforehand, going by
  // how it begins.
  EXPECT_EQ(opened, Strings{"https://help.example/corporate"});
}

}  // namespace
