// The add/modify transaction sheet over the embedded database with the engine
// running: its mode table, the add set-up and the field rules it applies to
// the entry page, OK storing trades (and positions) whole, the symbols
// regrouped after every save, and a failed save keeping the sheet open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/prices/PriceUpdateDlg.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/WizardPage.h"
#include "screens/EditDialogs.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Page = CPropAddTransBasicPage;
using Sheet = CAddTransPropDlg;
using Adv = CPropAddTransAdvPage;
using qmtest::Exec;
using qmtest::ScalarOf;

// Fixture for the whole sheet with its real pages and the running engine. Trades are typed through
// the sheet or stored directly, and the outcome is read back from the tables and from the group
// manager.
class TransSheetTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    // Account and symbols are written before the engine starts, so it comes up with them in place.
    // A test that adds symbols later has to invalidate the symbol cache itself.
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                     "('XYZ', 'XYZ', 0, 'xyz corp', 'USD'), ('ABC', 'ABC', 0, 'abc corp', 'USD'), "
                     "('DEF', 'DEF', 0, 'def corp', 'USD')"));
    ASSERT_TRUE(StartEngine());
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    qmtest::ScreenEngineTest::TearDown();
  }

  static std::string ShownAccount(Sheet& sheet) {
    const Page& page = sheet.BasicPage();
    const int index = page.AccountIndex();
    return index < 0 ? "<none>" : page.AccountItems()[static_cast<size_t>(index)].first;
  }
  // Looks up the position of the action, since the page's handler takes a list index. An action
  // the sheet does not offer leaves the choice as it was.
  static void Choose(Sheet& sheet, int action) {
    Page& page = sheet.BasicPage();
    for (size_t i = 0; i < page.ActionItems().size(); ++i)
      if (page.ActionItems()[i].second == action) page.OnActionChange(static_cast<int>(i));
  }
  // Types a trade as a user does: action, symbol, quantity and price, the
  // date; the total is recalculated.
  static void TypeTrade(Sheet& sheet, int action, const std::string& symbol, const std::string& qty,
                        const std::string& price, const COleDateTime& day) {
    Page& page = sheet.BasicPage();
    // The action goes first because the sheet applies its field rules from it. The symbol is left
    // before the amounts are typed, so its look-up has been made by then, and Recalculate runs
    // last, when the figures for the total are in place.
    Choose(sheet, action);
    page.OnSymbolEditChange(symbol);
    page.OnSymbolKillFocus(false);
    page.OnTextChange(Page::kQuantityEdit, qty);
    page.OnQuantityKillFocus();
    page.OnTextChange(Page::kPriceEdit, price);
    page.OnPriceKillFocus();
    page.OnDateTimeChange(Page::kTradeDate, day);
    sheet.OnRecalculateButton();
  }
  static std::string Trades() { return ScalarOf("select count(*) from trans_table"); }
  // The symbol's pairs as the group manager holds them: "open-close:qty",
  // "open:qty open" for what is still open.
  static std::vector<std::string> Pairs(const std::string& symbol) {
    std::vector<std::string> out;
    HGroupManager* manager = GetGroupManager();
    // Without an engine or its groups the list is empty, so a comparison fails with a plain
    // difference instead of a crash.
    if (!manager || !manager->GetGroups()) return out;
    auto range = manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* p = it->second;
      // A buy 7 of 100 with a sale 8 of 60 gives "7-8:60" and "7:40 open". A pair without an
      // opening trade shows "?" in its place.
      std::string text = p->m_Open ? p->m_Open->m_Id : "?";
      if (p->m_Close) text += "-" + p->m_Close->m_Id;
      text += ":" + FormatNumber(p->m_Quantity, false, 6, true);
      if (p->m_GroupType == GroupTypeOpenOnly) text += " open";
      out.push_back(text);
    }
    return out;
  }

  // The loss disallowed by wash sales on the sale's pair (0 when none).
  static double WashedLoss(const std::string& symbol, const std::string& saleId) {
    // A sale can close several lots and so stand in several pairs, whose adjustments are added up.
    // The group manager is used unchecked, so the engine must be running.
    double washed = 0;
    auto range = GetGroupManager()->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Close && it->second->m_Close->m_Id == saleId) washed += it->second->m_WashAdj.Total();
    // The tests compare the size of the loss, so the sign of the adjustment is dropped.
    return std::abs(washed);
  }
  // Modifies the stored trade's trade date through the sheet (mode 1).
  static void MoveTrade(const std::string& id, const COleDateTime& day) {
    Sheet sheet;
    sheet.SetMode(1, id);
    // An ASSERT leaves only the function it stands in. When it fails here the test is marked as
    // failed, but the caller goes on with the trade not moved.
    ASSERT_TRUE(sheet.OnInitDialog());
    sheet.BasicPage().OnDateTimeChange(Page::kTradeDate, day);
    ASSERT_TRUE(sheet.OnOK());
  }

  // Fixes the present for the sheet's dates, and is set before SetUp starts the engine.
  qmtest::PinnedClock clock{2010, 12, 16, 12, 0, 0};
};

TEST_F(TransSheetTest, ModeTableGivesTitleCaptionAndOutOfRangeModesActAsAdd) {
  // Title and OK caption vary independently: modes 1, 7 and 14 share a title, yet mode 7 says "OK"
  // where the others say "Modify".
  const struct {
    int mode;
    const char* title;
    const char* ok;
  } cases[] = {{0, "Add Transactions", "Add"},       {1, "Modify Transactions", "Modify"},
               {3, "Modify Risk Details", "Modify"}, {5, "Modify Risk Details", "Modify"},
               {7, "Modify Transactions", "OK"},     {8, "Add Transactions", "Add"},
               {11, "Add Transactions", "Add"},      {14, "Modify Transactions", "Modify"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_STREQ(Sheet::InfoOf(c.mode).title, c.title);
    EXPECT_STREQ(Sheet::InfoOf(c.mode).okCaption, c.ok);
  }
  // 15 and -1 lie just outside the table. They fall back to mode 0 even though a key is given with
  // them.
  for (int mode : {15, -1}) {
    Sheet sheet;
    sheet.SetMode(mode, "7");
    EXPECT_EQ(sheet.GetMode(), 0);
  }
  // Mode 14 shows "Modify" on its button but never saves, which makes it the view mode tested
  // further below.
  EXPECT_EQ(Sheet::InfoOf(14).save, Sheet::kSaveNever);
  EXPECT_TRUE(Sheet::InfoOf(3).riskPage);
}

TEST_F(TransSheetTest, PlainAddKeepsOpenStoresTwoTradesAndClearsForTheNext) {
  // No mode is set, so the sheet starts as a plain add.
  Sheet sheet;
  ASSERT_TRUE(sheet.OnInitDialog());
  Page& page = sheet.BasicPage();
  EXPECT_EQ(sheet.Caption(), "Add Transactions");
  EXPECT_EQ(sheet.OkCaption(), "Add");
  EXPECT_TRUE(page.IsChecked(Page::kKeepOpenCheck));
  EXPECT_EQ(sheet.Detail("QM Transaction ID"), "N/A");
  EXPECT_EQ(sheet.Detail("Tax Type"), "Taxable");

  TypeTrade(sheet, TransActionBuy, "XYZ", "100", "50", COleDateTime(2009, 1, 5, 9, 0, 0));
  ASSERT_TRUE(sheet.IsOkEnabled());
  ASSERT_TRUE(sheet.OnOK());
  // Keep Open is checked, so OK stores the trade and leaves the sheet up for the next one.
  EXPECT_FALSE(sheet.HasEnded());
  EXPECT_EQ(Trades(), "1");
  // Quantity and total are emptied and the commission goes back to "0.00", with the focus on the
  // symbol, where the next entry starts.
  EXPECT_EQ(page.Text(Page::kQuantityEdit), "");
  EXPECT_EQ(page.Text(Page::kTotalEdit), "");
  EXPECT_EQ(page.Text(Page::kCommissionEdit), "0.00");
  EXPECT_EQ(sheet.TakeFocusRequest(), Page::kSymbolCombo);
  const int first = sheet.GetSavedTransactionId();
  EXPECT_GT(first, 0);

  TypeTrade(sheet, TransActionSale, "XYZ", "100", "40", COleDateTime(2009, 2, 10, 9, 0, 0));
  ASSERT_TRUE(sheet.OnOK());
  EXPECT_EQ(Trades(), "2");
  EXPECT_GT(sheet.GetSavedTransactionId(), first);
  // Regrouped after the save: the sale closes the buy.
  EXPECT_EQ(Pairs("XYZ"), (std::vector<std::string>{std::to_string(first) + "-" +
                                                    std::to_string(sheet.GetSavedTransactionId()) + ":100"}));
  // Closing answers Cancel even though two trades have been stored: the result tells how the sheet
  // was left, not whether anything was saved.
  sheet.OnClose();
  EXPECT_EQ(sheet.EndResult(), kAnswerCancel);
}

TEST_F(TransSheetTest, TheSheetStartsOnTheAccountTheScreensShow) {
  // Three accounts, so that each source points at a different one and the account shown tells
  // which source was used.
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Hand Ledger"));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, "Second Book"));
  CQuillmarkApp* app = GetQuillmarkApp();
  ASSERT_NE(app, nullptr);
  // The tax reports chose another account earlier.
  app->selectedAccountId = "3";
  // The criteria name account 2 while the tax reports hold account 3. The account of the criteria
  // comes first.
  HReportCriteria criteria = app->GetCriteria();
  criteria.m_AccountId = "2";
  app->SetCriteria(criteria);
  {
    // The account is settled in OnInitDialog, so a new sheet is opened for each case.
    Sheet sheet;
    ASSERT_TRUE(sheet.OnInitDialog());
    EXPECT_EQ(ShownAccount(sheet), "Hand Ledger");
  }
  // With "All" shown, the tax reports' account.
  criteria.m_AccountId = "-1";
  app->SetCriteria(criteria);
  Sheet sheet;
  ASSERT_TRUE(sheet.OnInitDialog());
  EXPECT_EQ(ShownAccount(sheet), "Second Book");
}

TEST_F(TransSheetTest, TheRiskPageStartsAtZeroTakesTheDefaultStopAndOpensTheRiskProfile) {
  // The amounts are in millionths: a start cash of 10,000, a risk of 2 percent per position and a
  // default stop-loss of 7.5 percent.
  ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 10000000000, acct_risk_per_pos = 2000000, "
                   "acct_start_margin = 7500000 where acct_id = 1"));
  Sheet sheet;
  ASSERT_TRUE(sheet.OnInitDialog());
  // The rows have their texts, in their own formats, before anything has been entered, so no row
  // is missing or blank when the sheet opens.
  const std::vector<std::pair<const char*, const char*>> initial = {
      {"Initial Cash at Risk (IR)", "$0.00"}, {"Current Cash at Risk", "$0.00"},
      {"% of Risk Profile (Risk/RP)", "0%"},  {"Goal/Risk", "0.00"},
      {"Max. Position within Risk", "0.00"},  {"Cash in Use", "$0.00"},
      {"Margin in Use", "$0.00"}};
  for (const auto& [row, text] : initial) EXPECT_EQ(sheet.Detail(row), text) << row;

  Choose(sheet, TransActionBuy);
  EXPECT_EQ(sheet.Detail("Transaction Class"), "Long Open");
  Choose(sheet, TransActionShortSale);
  EXPECT_EQ(sheet.Detail("Transaction Class"), "Short Open");
  Choose(sheet, TransActionBuy);

  // "% Change:" chosen for the stop-loss: shown, the page takes the account's
  // default stop-loss percentage, until the user edits it.
  Page& page = sheet.BasicPage();
  // Setting the radio button and calling its handler are the two halves of a click. The watch list
  // brings the risk figures into play.
  page.SetCheck(Page::kWatchListRadio, true);
  page.OnWatchList();
  TypeTrade(sheet, TransActionBuy, "XYZ", "100", "50", COleDateTime(2009, 1, 5, 9, 0, 0));
  // The form is chosen before the page is shown, because the default percentage is filled in when
  // the page appears.
  sheet.RiskPage().SetStopForm(CPropAddTransAdvPage::kChange);
  sheet.OnRiskPageShown();
  EXPECT_EQ(sheet.RiskPage().Text(CPropAddTransAdvPage::kRiskChangeEdit), "7.5%");
  sheet.RiskPage().SetText(CPropAddTransAdvPage::kRiskChangeEdit, "4");
  // Leaving the field makes the 4 the user's own entry. Showing the page again must not put the
  // account's 7.5 back over it.
  sheet.RiskPage().OnKillFocus(CPropAddTransAdvPage::kRiskChangeEdit);
  sheet.OnRiskPageShown();
  EXPECT_EQ(sheet.RiskPage().Text(CPropAddTransAdvPage::kRiskChangeEdit), "4%");
  // Works out the stop from the percentage: 4 percent of 50 is 2 a share, so 100 shares have 200
  // at risk.
  ASSERT_TRUE(sheet.RiskPage().CalcRisk());

  // The risk profile opens on the sheet's account while the screens show
  // "All"; a profile changed there counts at once, and "All" comes back.
  CQuillmarkApp* app = GetQuillmarkApp();
  HReportCriteria criteria = app->GetCriteria();
  criteria.m_AccountId = "-1";
  criteria.m_AccountName = "All";
  app->SetCriteria(criteria);
  std::vector<std::string> opened;
  // Stands in for the main window. It notes which account the criteria name while the command runs
  // and changes the profile at that moment, as a user in the risk profile would: 1 percent of
  // 10,000 allows 100.
  EditDialogs().frameCommand = [&](int command) {
    opened.push_back(std::to_string(command) + " " + app->GetCriteria().m_AccountId + " " +
                     app->GetCriteria().m_AccountName);
    Exec("update accts_table set acct_risk_per_pos = 1000000 where acct_id = 1");
  };
  ASSERT_TRUE(sheet.OnViewRiskProfile());
  // The handler refers to locals of this test, so it is removed before they go out of scope.
  EditDialogs().frameCommand = nullptr;
  // The command ran once with the criteria switched to the sheet's account. The next check sees
  // that the switch was taken back.
  EXPECT_EQ(opened, std::vector<std::string>{"32820 1 Main"});
  EXPECT_EQ(app->GetCriteria().m_AccountId, "-1");
  // 100 shares at 50 with a 4% stop risk 200 of the 100 the profile allows.
  EXPECT_EQ(sheet.Detail("Current Cash at Risk"), "200");
  // 200 at risk against an allowance of 100 is 200 percent. The sheet has taken in the changed
  // profile without being reopened.
  EXPECT_EQ(sheet.Detail("% of Risk Profile (Risk/RP)"), "200%");
}

TEST_F(TransSheetTest, ClosingActionForcesTransactionListAndOpeningOneFreesIt) {
  Sheet sheet;
  ASSERT_TRUE(sheet.OnInitDialog());
  Page& page = sheet.BasicPage();
  // A sale closes a position, so it belongs in the transaction list: that button is set, and both
  // buttons are locked along with the risk monitor until an opening action is chosen.
  Choose(sheet, TransActionSale);
  EXPECT_TRUE(page.IsChecked(Page::kTransactionListRadio));
  EXPECT_FALSE(page.IsEnabled(Page::kTransactionListRadio));
  EXPECT_FALSE(page.IsEnabled(Page::kWatchListRadio));
  EXPECT_FALSE(sheet.IsRiskMonitorEnabled());
  Choose(sheet, TransActionBuy);
  EXPECT_TRUE(page.IsEnabled(Page::kTransactionListRadio));
  EXPECT_TRUE(page.IsEnabled(Page::kWatchListRadio));
  EXPECT_TRUE(sheet.IsRiskMonitorEnabled());
}

TEST_F(TransSheetTest, NonTaxableAccountAndNoAccountAndIncomeWithoutTotal) {
  // The tax type is read when a sheet is set up, so the account is changed before the sheet is
  // opened.
  ASSERT_TRUE(Exec("update accts_table set acct_tax = '0' where acct_id = 1"));
  {
    Sheet sheet;
    ASSERT_TRUE(sheet.OnInitDialog());
    EXPECT_EQ(sheet.Detail("Tax Type"), "Non-Taxable");
    // Income Dividend: quantity 0 taken, total 0 refused.
    Choose(sheet, TransActionIncomeDiv);
    EXPECT_EQ(sheet.BasicPage().Text(Page::kQuantityEdit), "0");
    // SetText does not run the change handler that typing would, so the OK button is brought up to
    // date by the call that follows.
    sheet.BasicPage().SetText(Page::kTotalEdit, "0");
    sheet.UpdateOkButton();
    // An income dividend may have quantity 0, but a total of 0 is refused: the message is shown,
    // the focus goes to the total, and the sheet stays open with nothing stored.
    EXPECT_FALSE(sheet.OnOK());
    ASSERT_FALSE(qmtest::Messages().Messages().empty());
    EXPECT_EQ(qmtest::Messages().Messages().back().text, Sheet::kZeroTotalMessage);
    EXPECT_EQ(sheet.TakeFocusRequest(), Page::kTotalEdit);
    EXPECT_FALSE(sheet.HasEnded());
    EXPECT_EQ(Trades(), "0");
  }
  ASSERT_TRUE(Exec("delete from accts_table"));
  qmtest::Messages().Clear();
  Sheet sheet;
  // Without an account there is nothing to book on, so the set-up fails, shows one message and
  // ends the sheet by itself.
  EXPECT_FALSE(sheet.OnInitDialog());
  EXPECT_TRUE(sheet.HasEnded());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, Sheet::kNoAccountMessage);
}

TEST_F(TransSheetTest, ViewModeEnablesNothing) {
  TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 100, 10, "2009-03-02 09:00:00");
  const std::string id = qmtest::StoreTrade(buy);
  Sheet sheet;
  // Mode 14 loads a stored trade to be looked at. Title and fields are filled as for a change, but
  // nothing can be edited or saved.
  sheet.SetMode(14, id);
  ASSERT_TRUE(sheet.OnInitDialog());
  EXPECT_EQ(sheet.Caption(), "Modify Transactions");
  EXPECT_EQ(sheet.BasicPage().Text(Page::kSymbolCombo), "ABC");
  EXPECT_FALSE(sheet.IsOkEnabled());
  EXPECT_FALSE(sheet.IsRecalculateEnabled());
  EXPECT_FALSE(sheet.BasicPage().IsEnabled(Page::kQuantityEdit));
  sheet.BasicPage().SetText(Page::kTotalEdit, "5");
  // Refreshing the button after a change of the total must not enable it: the mode decides here,
  // not the entries.
  sheet.UpdateOkButton();
  EXPECT_FALSE(sheet.IsOkEnabled());
}

TEST_F(TransSheetTest, ModifyChangesTheStoredTradeAndRegroups) {
  TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 100, 10, "2009-03-02 09:00:00");
  qmtest::StoreTrade(buy);
  TransRecord sale = qmtest::TradeRecord("ABC", TransActionSale, 100, 12, "2009-06-01 09:00:00");
  const std::string saleId = qmtest::StoreTrade(sale);
  // StoreTrade writes the new id into the record it is given, as well as returning it.
  const std::string buyId = buy.Get(TransColumnId);
  // Trades stored directly go round the sheet, so the engine has to be told before the groups show
  // them.
  NotifyStoredChange({"ABC"});
  ASSERT_EQ(Pairs("ABC"), (std::vector<std::string>{buyId + "-" + saleId + ":100"}));

  Sheet sheet;
  sheet.SetMode(1, saleId);
  ASSERT_TRUE(sheet.OnInitDialog());
  EXPECT_EQ(sheet.Caption(), "Modify Transactions");
  Page& page = sheet.BasicPage();
  page.OnTextChange(Page::kQuantityEdit, "60");
  page.OnQuantityKillFocus();
  // The total has to follow the new quantity, or OK would refuse the trade as inconsistent.
  sheet.OnRecalculateButton();
  ASSERT_TRUE(sheet.IsOkEnabled());
  ASSERT_TRUE(sheet.OnOK());
  EXPECT_TRUE(sheet.HasEnded());
  // -1 because no trade was added: the id is given for new trades, while this one keeps its own.
  EXPECT_EQ(sheet.GetSavedTransactionId(), -1);
  EXPECT_EQ(ScalarOf("select round(trans_qty / 1000000) from trans_table where trans_id = " + saleId), "60");
  // The sale now closes 60 of the 100 bought, and the other 40 are open again. The expected list
  // also fixes the order, the closed pair first.
  EXPECT_EQ(Pairs("ABC"), (std::vector<std::string>{buyId + "-" + saleId + ":60", buyId + ":40 open"}));
}

// A corporate action applies to every lot held on its date, whenever it was
// entered: a buy typed before an applied 2-for-1 split, and one moved before
// it by Modify, are split like the lots that were there.
TEST_F(TransSheetTest, ABuyTypedOrMovedBeforeAnAppliedSplitIsSplit) {
  // Two lots are in place when the split is entered, so the test begins with 150 shares that the
  // split has already turned into 300.
  TransRecord first = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  qmtest::StoreTrade(first);
  TransRecord second = qmtest::TradeRecord("XYZ", TransActionBuy, 50, 44, "2012-03-01 10:00:00");
  qmtest::StoreTrade(second);
  NotifyStoredChange({"XYZ"});
  CorpActionRow split = qmtest::SplitRow("XYZ", "XYZ", "06/01/2012", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"XYZ"});
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  // Counts the shares still open, from the pairs that have no closing trade.
  auto held = [] {
    double shares = 0;
    auto range = GetGroupManager()->GetGroups()->SymbolRange("XYZ");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) shares += it->second->m_Quantity;
    return shares;
  };
  ASSERT_EQ(held(), 300);
  // Gives the lot the split made out of the given trade as "quantity@price", found through the
  // table that links the original trade with the one opened for it.
  auto reopened = [](const std::string& origin) {
    return ScalarOf("select concat(round(t.trans_qty / 1000000), '@', round(t.trans_unitprice / 1000000)) from "
                    "ca_trans_table c, trans_table t where c.orig_trans_id = " + origin +
                    " and t.trans_id = c.open_trans_id");
  };

  // The split undone and applied again runs as a job behind the progress
  // window.
  qmtest::RecordingProgress progress;
  Sheet sheet;
  sheet.SetMode(0);
  ASSERT_TRUE(sheet.OnInitDialog());
  TypeTrade(sheet, TransActionBuy, "XYZ", "40", "30", COleDateTime(2012, 4, 2, 10, 0, 0));
  ASSERT_TRUE(sheet.OnOK());
  const std::string typed = std::to_string(sheet.GetSavedTransactionId());
  // Two for one doubles the shares and halves the price: 40 at 30 become 80 at 15, and the holding
  // grows from 300 to 380.
  EXPECT_EQ(reopened(typed), "80@15");
  EXPECT_EQ(held(), 380);
  // One caption means one job: the split was undone and applied again a single time for this save.
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"Applying corporate actions..."});

  TransRecord later = qmtest::TradeRecord("XYZ", TransActionBuy, 10, 30, "2012-07-02 10:00:00");
  const std::string laterId = qmtest::StoreTrade(later);
  NotifyStoredChange({"XYZ"});
  // Bought after the split, the 10 shares count as they are: 380 + 10 = 390.
  ASSERT_EQ(held(), 390);
  // Moving the trade from July to May puts it before the split in June, so its 10 shares at 30
  // become 20 at 15 and the holding goes from 390 to 400.
  MoveTrade(laterId, COleDateTime(2012, 5, 1, 10, 0, 0));
  EXPECT_EQ(reopened(laterId), "20@15");
  EXPECT_EQ(held(), 400);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

// A lot a split made is the trader's: moved to another account it stays
// there, under its id, when an earlier buy makes the split apply again; its
// date cannot be changed, nor can it be deleted while the split stands.
TEST_F(TransSheetTest, ALotASplitMadeMovesAccountButKeepsItsDateAndStays) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
  TransRecord first = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 40, "2009-01-10 10:00:00");
  const std::string firstId = qmtest::StoreTrade(first);
  NotifyStoredChange({"XYZ"});
  CorpActionRow split = qmtest::SplitRow("XYZ", "XYZ", "06/01/2009", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"XYZ"});
  // The lot that the split opened in place of the first buy. Everything that follows is about this
  // trade and not about the one originally entered.
  const std::string made = ScalarOf("select open_trans_id from ca_trans_table where orig_trans_id = " + firstId);
  ASSERT_FALSE(made.empty());

  {
    Sheet sheet;
    sheet.SetMode(1, made);
    ASSERT_TRUE(sheet.OnInitDialog());
    Page& page = sheet.BasicPage();
    const auto& accounts = page.AccountItems();
    for (size_t i = 0; i < accounts.size(); ++i)
      if (accounts[i].first == "Second") page.OnAccountChange(static_cast<int>(i));
    ASSERT_EQ(ShownAccount(sheet), "Second");
    const bool stored = sheet.OnOK();
    // Any message shown is reported as a failure with its text before the result is checked, so a
    // refused save tells its reason in the test's output.
    for (const auto& m : qmtest::Messages().Messages()) ADD_FAILURE() << m.text;
    ASSERT_TRUE(stored);
  }
  qmtest::Messages().Clear();
  {
    Sheet sheet;
    sheet.SetMode(1, made);
    ASSERT_TRUE(sheet.OnInitDialog());
    // The date of a lot made by a split follows from the split, so a change of it is refused on
    // OK, while the change of account above was taken.
    sheet.BasicPage().OnDateTimeChange(Page::kTradeDate, COleDateTime(2009, 2, 10, 10, 0, 0));
    EXPECT_FALSE(sheet.OnOK());
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    // The refusal names the split and the way.
    EXPECT_EQ(qmtest::Messages().Messages()[0].text,
              "Cannot modify or delete this Transaction.\nPlease use the Corporate Action dialog for this purpose.\n"
              "The Split of XYZ on 06/01/2009 made this lot. To change or delete it, delete that action in "
              "Edit/Symbol(s) - Corporate Actions: the lots it made go with it, with what was done to them (their "
              "moves to other accounts, their notes, the sales matched against them). Its account, note and fees can "
              "be changed.");
  }
  qmtest::Messages().Clear();
  // The refusal is handed back as a number for the caller to act on; this check does not rely on a
  // message being shown.
  unsigned refusal = 0;
  EXPECT_FALSE(CanDeleteTransaction(made, refusal));
  EXPECT_EQ(refusal, 61233u);

  // Bought in April, before the split in June, and stored directly. The notification then has the
  // split undone and applied again, which would give the first lot a new id and its old account if
  // the change were not carried over.
  TransRecord earlier = qmtest::TradeRecord("XYZ", TransActionBuy, 40, 30, "2009-04-02 10:00:00");
  qmtest::StoreTrade(earlier);
  NotifyStoredChange({"XYZ"});
  EXPECT_EQ(ScalarOf("select open_trans_id from ca_trans_table where orig_trans_id = " + firstId), made);
  // 100 shares at 40 have become 200 at 20. The lot is still in account 2 under its old id and
  // keeps the date of the original buy.
  EXPECT_EQ(ScalarOf("select concat(acct_id, ' ', round(trans_qty / 1000000), '@', round(trans_unitprice / "
                     "1000000), ' ', date(trans_dttrade)) from trans_table where trans_id = " + made),
            "2 200@20 2009-01-10");
  // The sum runs over the whole account, so a second copy of the lot or a leftover of the re-apply
  // would show here.
  EXPECT_EQ(ScalarOf("select round(sum(trans_qty) / 1000000) from trans_table where acct_id = 2"), "200");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

// The database refuses a statement part-way through the re-apply that a buy
// typed before an applied split starts: the buy and its re-apply land
// together or not at all, so nothing is stored, the split stays as it was,
// and the user is told which action could not be applied again and that
// nothing was stored; the sheet stays open with what was typed. The
// re-apply ran once, behind the progress window. OK again, with the
// database willing, stores the buy and splits it.
TEST_F(TransSheetTest, AReapplyTheDatabaseRefusesStoresNothingAndIsTold) {
  TransRecord first = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  qmtest::StoreTrade(first);
  CorpActionRow split = qmtest::SplitRow("XYZ", "XYZ", "06/01/2012", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"XYZ"});
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  // A picture of the links between opening and closing trades before the failed save. Comparing it
  // afterwards shows that the old split was put back with the same ids, not just with the same
  // number of rows.
  const std::string links = ScalarOf("select group_concat(concat(open_trans_id, '/', close_trans_id)) from "
                                     "ca_trans_table");
  const std::string trades = ScalarOf("select count(*) from trans_table");
  // Every Journal Out the engine stores is refused; each try is counted in a
  // session variable, which no rollback takes back.
  ASSERT_TRUE(Exec("set @tries = 0"));
  // Storing a Journal Out, action 22, is a step in the middle of the re-apply, so by then there is
  // work that has to be rolled back. Other trades are let through.
  ASSERT_TRUE(Exec("create trigger refuse_journal_out before insert on trans_table for each row begin if "
                   "new.trans_action = 22 then set @tries = @tries + 1; signal sqlstate '45000' set message_text = "
                   "'refused by test'; end if; end"));
  // Drops the trigger however the test ends, including through a failed ASSERT, so that it cannot
  // refuse rows in later tests. The drop allows for the trigger being gone, since the test removes
  // it itself further down.
  struct DropTrigger {
    ~DropTrigger() { Exec("drop trigger if exists refuse_journal_out"); }
  } dropTrigger;
  qmtest::Messages().Clear();

  qmtest::RecordingProgress progress;
  Sheet sheet;
  sheet.SetMode(0);
  ASSERT_TRUE(sheet.OnInitDialog());
  TypeTrade(sheet, TransActionBuy, "XYZ", "40", "30", COleDateTime(2012, 4, 2, 10, 0, 0));
  // The split's failure must fail the save as a whole: the count of trades, the links and the
  // missing row of 40 shares show that neither the buy nor a part of the re-apply stayed behind.
  EXPECT_FALSE(sheet.OnOK());
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where round(trans_qty / 1000000) = 40"), "0");
  EXPECT_EQ(ScalarOf("select group_concat(concat(open_trans_id, '/', close_trans_id)) from ca_trans_table"), links);
  // One try: the failed re-apply is not started a second time.
  EXPECT_EQ(ScalarOf("select @tries"), "1");
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"Applying corporate actions..."});
  const auto& shown = qmtest::Messages().Messages();
  ASSERT_EQ(shown.size(), 1u);
  const std::string& told = shown[0].text;
  // The message has to name the action that failed, the trade that caused it in the user's words,
  // and the fact that nothing was stored. An internal id, or a text for changes that were kept,
  // must not appear.
  EXPECT_NE(told.find("split of XYZ on 06/01/2012 could not be applied again"), std::string::npos) << told;
  EXPECT_NE(told.find("The change that met it: 40 XYZ bought on "), std::string::npos) << told;
  EXPECT_NE(told.find("The change was not stored"), std::string::npos) << told;
  EXPECT_EQ(told.find("Trans. ID"), std::string::npos) << told;
  EXPECT_EQ(told.find("stay as stored"), std::string::npos) << told;
  // The mask 0xF0 picks the bits that hold a message box's icon out of its flags, leaving buttons
  // and other settings aside.
  EXPECT_EQ(shown[0].flags & 0xF0u, unsigned(platform::kMbIconWarning));
  EXPECT_FALSE(sheet.HasEnded());
  EXPECT_EQ(sheet.BasicPage().Text(Page::kQuantityEdit), "40");

  // With the database willing again, the same OK stores the buy and the
  // split applies to it.
  Exec("drop trigger refuse_journal_out");
  qmtest::Messages().Clear();
  // The same sheet is used with what was typed before, so the failed save must have left it fit to
  // be saved again.
  ASSERT_TRUE(sheet.OnOK());
  const std::string typed = std::to_string(sheet.GetSavedTransactionId());
  EXPECT_EQ(ScalarOf("select concat(round(t.trans_qty / 1000000), '@', round(t.trans_unitprice / 1000000)) from "
                     "ca_trans_table c, trans_table t where c.orig_trans_id = " + typed +
                     " and t.trans_id = c.open_trans_id"),
            "80@15");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

// A trade read from a broker's statement whose price has more decimals than
// the sheet shows: its booked total differs from the amount over the price as
// shown by a few millionths. Left as it was read (or with only its note
// changed), the sheet saves it with its booked total; a changed figure must
// add up again.
TEST_F(TransSheetTest, AStoredTradeLeftAsReadKeepsItsBookedTotal) {
  // Each row edits the loaded page in its own way. The last one changes a figure, which ends the
  // tolerance for the booked total.
  const struct {
    const char* name;
    std::function<void(Page&)> edit;
    bool saved;
  } cases[] = {
      {"left as read", [](Page&) {}, true},
      {"note changed", [](Page& page) { page.OnTextChange(Page::kNoteEdit, "kept"); }, true},
      {"price changed",
       [](Page& page) {
         page.OnTextChange(Page::kPriceEdit, "60.7662");
         page.OnPriceKillFocus();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    // 66.01722 x 60.766111 + 71.8997 + 36.7175 is about 4120.226918, a millionth or so off the
    // booked 4120.226917. Held to the six-decimal check, this trade could not be saved even if
    // left alone. With the price typed as 60.7662 the sum is off by about 0.006.
    TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 66.01722, 60.766111, "2009-06-01 09:00:00");
    buy.Set(TransColumnCommission, "71.8997");
    buy.Set(TransColumnMiscFee, "36.7175");
    buy.Set(TransColumnTotal, "4120.226917");
    const std::string id = qmtest::StoreTrade(buy);
    Sheet sheet;
    sheet.SetMode(1, id);
    ASSERT_TRUE(sheet.OnInitDialog());
    c.edit(sheet.BasicPage());
    EXPECT_EQ(sheet.OnOK(), c.saved);
    std::vector<std::string> shown;
    for (const auto& m : qmtest::Messages().Messages()) shown.push_back(m.text);
    EXPECT_EQ(shown, c.saved ? std::vector<std::string>{} : std::vector<std::string>{Page::kInconsistentMessage});
    // The stored figures are the same in all three rows: a save without a change must not
    // recompute or round them, and a refused one must not write them.
    EXPECT_EQ(ScalarOf("select trans_total from trans_table where trans_id = " + id), "4120.226917");
    EXPECT_EQ(ScalarOf("select trans_unitprice from trans_table where trans_id = " + id), "60.766111");
  }
}

// The Modify sheet shows the stored amounts as the Add sheet took them:
// "5", not "5.000000".
TEST_F(TransSheetTest, ModifyShowsTheStoredAmountsWithoutTrailingZeros) {
  TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 100, 12, "2009-06-01 09:00:00");
  buy.Set(TransColumnCommission, "5");
  buy.Set(TransColumnSecFee, "0.25");
  const std::string id = qmtest::StoreTrade(buy);
  Sheet sheet;
  sheet.SetMode(1, id);
  ASSERT_TRUE(sheet.OnInitDialog());
  Page& page = sheet.BasicPage();
  // Whole numbers lose their decimals entirely, while 0.25 keeps the two it needs.
  EXPECT_EQ(page.Text(Page::kCommissionEdit), "5");
  EXPECT_EQ(page.Text(Page::kSecEdit), "0.25");
  EXPECT_EQ(page.Text(Page::kQuantityEdit), "100");
  EXPECT_EQ(page.Text(Page::kPriceEdit), "12");
}

TEST_F(TransSheetTest, WatchListAddStoresAPositionWithoutTrade) {
  Sheet sheet;
  // Mode 4 adds to the watch list, which is already chosen when the sheet opens.
  sheet.SetMode(4, "");
  ASSERT_TRUE(sheet.OnInitDialog());
  EXPECT_EQ(sheet.BasicPage().GetListChoice(), Page::kWatchList);
  TypeTrade(sheet, TransActionBuy, "DEF", "10", "5", COleDateTime(2010, 5, 3, 9, 0, 0));
  sheet.RiskPage().SetText(Adv::kPriceGoalEdit, "6");
  ASSERT_TRUE(sheet.OnOK());
  // A watch-list entry is only a position: no trade is stored, and so there is no trade id to give
  // back.
  EXPECT_EQ(Trades(), "0");
  EXPECT_EQ(ScalarOf("select round(pos_margin / 1000000) from position_table"), "100");
  // pos_ocm is 0 for an entry that is merely watched. The test of a monitored trade further below
  // sees 1 while the position is open and 2 once it is closed.
  EXPECT_EQ(ScalarOf("select count(*) from position_table where pos_ocm = 0 and sym_name = 'DEF'"), "1");
  EXPECT_EQ(sheet.GetSavedTransactionId(), -1);
}

TEST_F(TransSheetTest, FailedPositionInsertStoresNothingAndKeepsTheSheetOpen) {
  Sheet sheet;
  sheet.SetMode(2, "");
  // Makes the insert of the position fail. In this mode OK stores a trade together with a
  // position, so the trade must not remain on its own.
  sheet.FailPositionInsertForTest();
  ASSERT_TRUE(sheet.OnInitDialog());
  EXPECT_TRUE(sheet.IsRiskMonitorChecked());
  TypeTrade(sheet, TransActionBuy, "DEF", "10", "5", COleDateTime(2010, 5, 3, 9, 0, 0));
  sheet.RiskPage().SetText(Adv::kPriceGoalEdit, "6");
  EXPECT_FALSE(sheet.OnOK());
  EXPECT_FALSE(sheet.HasEnded());
  EXPECT_EQ(Trades(), "0");
  EXPECT_EQ(ScalarOf("select count(*) from position_table"), "0");
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, Sheet::kSaveFailedMessage);
  // The entries are still there after the failure, so the user can press OK again without typing
  // them anew.
  EXPECT_EQ(sheet.BasicPage().Text(Page::kQuantityEdit), "10");
}

TEST_F(TransSheetTest, EverySaveRegroupsTheWashSaleWindow) {
  // The client reports wash sales.
  GetGroupManager()->SetWashSale(true);
  Sheet sheet;
  ASSERT_TRUE(sheet.OnInitDialog());
  TypeTrade(sheet, TransActionBuy, "XYZ", "100", "50", COleDateTime(2009, 1, 5, 9, 0, 0));
  ASSERT_TRUE(sheet.OnOK());
  TypeTrade(sheet, TransActionSale, "XYZ", "100", "40", COleDateTime(2009, 2, 10, 9, 0, 0));
  ASSERT_TRUE(sheet.OnOK());
  const std::string sale = std::to_string(sheet.GetSavedTransactionId());
  TypeTrade(sheet, TransActionBuy, "XYZ", "100", "42", COleDateTime(2009, 2, 20, 9, 0, 0));
  ASSERT_TRUE(sheet.OnOK());
  const std::string replacement = std::to_string(sheet.GetSavedTransactionId());
  // 100 shares bought at 50 and sold at 40 lose 1,000. The same number is bought back ten days
  // later, so the whole loss is disallowed.
  EXPECT_DOUBLE_EQ(WashedLoss("XYZ", sale), 1000.0);

  // The window reaches 30 days past the sale of 10 February 2009: 12 March is day 30 and inside,
  // 13 March is day 31 and outside. Moving out first and then back in shows that a save can both
  // lift the adjustment and set it again.
  const struct {
    COleDateTime day;
    double washed;
  } moves[] = {{COleDateTime(2009, 3, 13, 9, 0, 0), 0.0}, {COleDateTime(2009, 3, 12, 9, 0, 0), 1000.0}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.day.GetDay());
    MoveTrade(replacement, move.day);
    EXPECT_DOUBLE_EQ(WashedLoss("XYZ", sale), move.washed);
  }
}

TEST_F(TransSheetTest, CashNeedsOnlyATotalAndMarksTheQuantity) {
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                   "('CASH', 'CASH', 11, 'cash', 'USD')"));
  // The row was written straight to the table after the engine had started, so the cache has to be
  // told to read the symbols again.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  Sheet sheet;
  // The security type decides which fields the sheet offers, so it is set before the sheet is
  // initialised.
  sheet.securityType = SecurityTypeCash;
  ASSERT_TRUE(sheet.OnInitDialog());
  Page& page = sheet.BasicPage();
  EXPECT_EQ(page.Text(Page::kQuantityMarker), "(*)");
  EXPECT_FALSE(page.IsEnabled(Page::kQuantityEdit));
  EXPECT_FALSE(sheet.IsOkEnabled());
  // The total is the one entry Cash needs. As soon as it is typed, OK is enabled, without a
  // quantity or a price.
  page.OnTextChange(Page::kTotalEdit, "250");
  EXPECT_TRUE(sheet.IsOkEnabled());
}

TEST_F(TransSheetTest, ClosingARiskMonitorEntryLinksThePositionToTheClosingTrade) {
  Sheet open;
  // Mode 2 stores a trade with a monitored position, the starting point for the close.
  open.SetMode(2, "");
  ASSERT_TRUE(open.OnInitDialog());
  TypeTrade(open, TransActionBuy, "DEF", "10", "5", COleDateTime(2010, 5, 3, 9, 0, 0));
  open.RiskPage().SetText(Adv::kStopLossEdit, "4.5");
  open.RiskPage().SetText(Adv::kPriceGoalEdit, "6");
  ASSERT_TRUE(open.OnOK());
  EXPECT_EQ(ScalarOf("select round(pos_curr_stop / 1000000, 1) from position_table"), "4.5");
  const std::string posId = ScalarOf("select pos_id from position_table");
  ASSERT_EQ(ScalarOf("select pos_ocm from position_table"), "1");

  Sheet close;
  // The key given to mode 11 is the position's id and not a trade's.
  close.SetMode(11, posId);
  ASSERT_TRUE(close.OnInitDialog());
  Page& page = close.BasicPage();
  // Checked before the action is read: the sheet must have chosen one by itself. The position code
  // 2 in the next check marks a closing action.
  ASSERT_GE(page.ActionIndex(), 0);
  EXPECT_EQ(TransPosOfAction(page.GetAction()), 2);
  page.OnDateTimeChange(Page::kTradeDate, COleDateTime(2010, 6, 1, 15, 0, 0));
  // Works out the total of the closing trade, which OK checks against quantity and price.
  close.OnRecalculateButton();
  ASSERT_TRUE(close.OnOK());
  EXPECT_EQ(Trades(), "2");
  EXPECT_EQ(ScalarOf("select pos_ocm from position_table where pos_id = " + posId), "2");
  // The position pointed to its opening trade and now points to the trade that closed it. No
  // second position is made for the close.
  EXPECT_EQ(ScalarOf("select trans_id from position_table where pos_id = " + posId),
            std::to_string(close.GetSavedTransactionId()));
}

TEST_F(TransSheetTest, PerformanceCloseLeavesJournalInClearedAndEnabled) {
  TransRecord row = qmtest::TradeRecord("ABC", TransActionSale, 10, 12, "2009-06-01 15:00:00");
  Sheet sheet;
  sheet.SetMode(9, "");
  // The sheet gets a pointer to the caller's record, so the record is declared first and outlives
  // the sheet.
  sheet.SetTransactionRow(&row);
  ASSERT_TRUE(sheet.OnInitDialog());
  Page& page = sheet.BasicPage();
  EXPECT_EQ(page.Text(Page::kSymbolCombo), "ABC");
  // Symbol and quantity come from the row being closed and are locked. Journal In stays open to
  // the user, but starts cleared.
  EXPECT_FALSE(page.IsEnabled(Page::kSymbolCombo));
  EXPECT_FALSE(page.IsEnabled(Page::kQuantityEdit));
  EXPECT_FALSE(page.IsChecked(Page::kJournalInCheck));
  EXPECT_TRUE(page.IsEnabled(Page::kJournalInCheck));
  EXPECT_EQ(page.DateTime(Page::kTradeTime).GetHour(), 15);
}

TEST_F(TransSheetTest, AnEventsClosingTradeIsKeptByOkAndStoredInsideTheCallersTransaction) {
  TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 10, 10, "2009-03-02 09:00:00");
  qmtest::StoreTrade(buy);
  // Built field by field as an event hands it over, with the date as the packed number in decimal.
  // There is no total in it; the sheet works that out.
  TransRecord closing;
  closing.Set(TransColumnSymName, "ABC");
  closing.Set(TransColumnAcctId, "1");
  closing.Set(TransColumnDtTrade, std::to_string(HDateTime(2009, 6, 19, 16, 0, 0).GetValue()));
  closing.Set(TransColumnPos, "2");
  closing.Set(TransColumnAction, std::to_string(TransActionSale));
  closing.Set(TransColumnQty, "10");
  closing.Set(TransColumnUnitPrice, "12");
  {
    // Closed: nothing kept, nothing stored.
    Sheet sheet;
    // The same object seen through the interface an event works with. The calls to the sheet in
    // between stand for what the user does while it is shown.
    OptionTradeEditor& editor = sheet;
    editor.Prepare(0, "");
    editor.Load(closing, TransRecord());
    // Prepare is called with mode 0; loading a closing trade is what leads to mode 8.
    EXPECT_EQ(sheet.GetMode(), 8);
    ASSERT_TRUE(sheet.OnInitDialog());
    sheet.OnClose();
    // After Close there is nothing to store, and Save says so with an empty id.
    EXPECT_EQ(editor.Save(), "");
    EXPECT_EQ(Trades(), "1");
  }
  Sheet sheet;
  OptionTradeEditor& editor = sheet;
  editor.Prepare(0, "");
  editor.Load(closing, TransRecord());
  ASSERT_TRUE(sheet.OnInitDialog());
  Page& page = sheet.BasicPage();
  // The event dictates the trade, so the one action is all the list offers and the quantity is
  // locked. The total is 10 x 12 = 120.00.
  EXPECT_EQ(page.ActionItems().size(), 1u);
  EXPECT_FALSE(page.IsEnabled(Page::kQuantityEdit));
  EXPECT_EQ(page.Text(Page::kTotalEdit), "120.00");
  ASSERT_TRUE(sheet.IsOkEnabled());
  ASSERT_TRUE(sheet.OnOK());
  EXPECT_TRUE(sheet.HasEnded());
  // In this mode OK only keeps the trade: the count does not change, because storing it is left to
  // the caller.
  EXPECT_EQ(Trades(), "1");
  Database* db = Database::Instance();
  // The caller opens the transaction and Save writes inside it, so the trade lands together with
  // the rest of the event or not at all.
  ASSERT_TRUE(db->BeginTransaction());
  const std::string id = editor.Save();
  EXPECT_FALSE(id.empty());
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_EQ(Trades(), "2");
  EXPECT_EQ(ScalarOf("select trans_action from trans_table where trans_id = " + id),
            std::to_string(TransActionSale));
}

TEST_F(TransSheetTest, RiskPageKeepsEachTripleConsistentAndRefusesOutOfRange) {
  // With a price of 50 and a stop at 45 the distance is 5 points or 10 percent, whichever of the
  // forms is typed. For a short trade the stop lies above the price, so 55 gives the same figures
  // and 45 is refused. For a long trade 60 is refused in the same way.
  const struct {
    bool shortSide;
    Adv::Form form;
    const char* typed;
    bool accepted;
    const char* stop;
    const char* points;
    const char* change;  // or the message
  } cases[] = {
      {false, Adv::kPrice, "45", true, "45", "5", "10%"},
      {false, Adv::kChange, "10", true, "45", "5", "10%"},
      {true, Adv::kPrice, "45", false, "", "", "Value of Stop - Loss should not be less than 50.000000. It takes 50 to 100,000."},
      {true, Adv::kPrice, "55", true, "55", "5", "10%"},
      {false, Adv::kPrice, "60", false, "", "", "Value of Stop - Loss should not be greater than 50.000000. It takes 0 to 50."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.shortSide ? " short" : " long"));
    qmtest::Messages().Clear();
    Adv page;
    page.SetTrade(50, c.shortSide, 50, true);
    page.SetStopForm(c.form);
    // The text goes into the field that belongs to the chosen form. CalcRisk reads that one and
    // fills in the others from it.
    page.SetText(c.form == Adv::kPrice ? Adv::kStopLossEdit : Adv::kRiskChangeEdit, c.typed);
    EXPECT_EQ(page.CalcRisk(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(page.Text(Adv::kStopLossEdit), c.stop);
      EXPECT_EQ(page.Text(Adv::kRiskPointsEdit), c.points);
      EXPECT_EQ(page.Text(Adv::kRiskChangeEdit), c.change);
    } else {
      ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
      EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.change);
      // A refused stop asks for the focus on its own field, so the user lands where the entry has
      // to be corrected.
      EXPECT_EQ(page.TakeFocusRequest(), Adv::kStopLossEdit);
    }
  }
  qmtest::Messages().Clear();
  Adv page;
  page.SetTrade(50, false, 50, true);
  // The goal has its own form and its own limit: as a percentage it takes no more than 100.
  page.SetGoalForm(Adv::kChange);
  page.SetText(Adv::kGoalChangeEdit, "150");
  EXPECT_FALSE(page.CalcReward());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Value of goal change should not be greater than 100%. It takes 0% to 100%.");
}

// A risk field left holding what it does not take is refused with the
// message its check at Recalculate gives and the range the field takes.
TEST_F(TransSheetTest, RiskFieldsRefuseWithTheirRange) {
  // With an action chosen the stop is bound by the price, so 60 is refused for a long trade at 50.
  // Without an action there is no side to judge by, and the same 60 is taken. The percentage
  // fields accept a percent sign, the price fields a dollar sign.
  const struct {
    bool hasAction;
    int id;
    std::string typed;
    const char* refusal;  // empty when taken
  } cases[] = {
      {true, Adv::kStopLossEdit, "60", "Value of Stop - Loss should not be greater than 50.000000. It takes 0 to 50."},
      {true, Adv::kStopLossEdit, "-5", "The Stop - Loss is not a valid number. It takes 0 to 50."},
      {true, Adv::kStopLossEdit, "$45", ""},
      {false, Adv::kStopLossEdit, "60", ""},
      {true, Adv::kRiskPointsEdit, std::string(30, '7'), "The risk points is not a valid number. It takes 0 to 100,000."},
      {true, Adv::kRiskChangeEdit, "150%",
       "Value of risk change should not be greater than 100%. It takes 0% to 100%."},
      {true, Adv::kMarginEdit, "1,5", "The Percentage provided is not a valid number. It takes 0% to 100%."},
      {true, Adv::kPriceGoalEdit, "$250,000",
       "Value of Price Goal should not be greater than 200,000.00. It takes 0 to 200,000."},
      {true, Adv::kInitialStopEdit, "12.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Adv page;
    page.SetTrade(50, false, 50, c.hasAction);
    EXPECT_EQ(page.FieldRefusal(c.id, c.typed), c.refusal);
  }
}

TEST_F(TransSheetTest, RiskFiguresFollowTheStopTheProfileAndTheMargin) {
  // For 100 shares at 50 with the stop 5 away, the current risk is 500, and the initial stop at 44
  // gives 600. A profile of 1,000 allows 1,000 / 5 = 200 shares, of which 500 is 50 percent. A
  // profile of 0 shows 0 and 0% and does not divide by it. With a margin of 40 percent, 2,000 of
  // the 5,000 is cash and 3,000 is borrowed.
  const struct {
    bool shortSide;
    double stop, riskProfile;
    bool margin;
    const char *ir, *current, *maximum, *share, *cash, *marginInUse;
  } cases[] = {
      {false, 45, 1000, false, "600", "500", "200", "50%", "5,000", "0.00"},
      {true, 55, 1000, false, "600", "500", "200", "50%", "5,000", "0.00"},
      {false, 45, 0, false, "600", "500", "0", "0%", "5,000", "0.00"},
      {false, 45, 1000, true, "600", "500", "200", "50%", "2,000", "3,000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    Adv page;
    page.SetTrade(50, c.shortSide, 50, true);
    page.SetText(Adv::kStopLossEdit, FormatNumber(c.stop, false, 2, true));
    // The same 44 serves both sides: for the short trade it also gives 600, so the distance to the
    // price counts and not its direction.
    page.SetText(Adv::kInitialStopEdit, "44");
    page.SetText(Adv::kPriceGoalEdit, c.shortSide ? "40" : "60");
    page.SetMargin(c.margin);
    page.SetText(Adv::kMarginEdit, "40");
    // Turns the typed initial stop and margin into values before the figures are worked out from
    // them.
    ASSERT_TRUE(page.ValidateInitialStop());
    ASSERT_TRUE(page.ValidateMargin());
    ASSERT_TRUE(page.CalcRisk());
    ASSERT_TRUE(page.CalcReward());
    Adv::RiskInputs in;
    in.quantity = 100;
    in.total = 5000;
    in.riskProfile = c.riskProfile;
    const auto rows = Adv::RiskDetails(page, in);
    EXPECT_EQ(rows.at("Initial Cash at Risk (IR)"), c.ir);
    EXPECT_EQ(rows.at("Current Cash at Risk"), c.current);
    EXPECT_EQ(rows.at("Max. Position within Risk"), c.maximum);
    EXPECT_EQ(rows.at("% of Risk Profile (Risk/RP)"), c.share);
    EXPECT_EQ(rows.at("Cash in Use"), c.cash);
    EXPECT_EQ(rows.at("Margin in Use"), c.marginInUse);
  }
}

TEST_F(TransSheetTest, RecalculateOnAMonitoredTradeAppendsTheRiskRewardHistory) {
  const std::string file = HPositionDAO::GetDataFolder() + "/risk_reward_history.csv";
  // A file left by an earlier run would add to the count below, so the test starts without one.
  std::remove(file.c_str());
  Sheet sheet;
  sheet.SetMode(2, "");
  ASSERT_TRUE(sheet.OnInitDialog());
  TypeTrade(sheet, TransActionBuy, "DEF", "100", "50", COleDateTime(2010, 5, 3, 9, 0, 0));
  sheet.RiskPage().SetStopForm(Adv::kPrice);
  sheet.RiskPage().SetText(Adv::kStopLossEdit, "45");
  sheet.RiskPage().SetText(Adv::kPriceGoalEdit, "60");
  // TypeTrade has already recalculated once, before stop and goal were entered. The two lines
  // counted below are all that the file holds after both.
  sheet.OnRecalculateButton();
  // (50 - 45) x 100 = 500, worked out from the stop typed just before.
  EXPECT_EQ(sheet.Detail("Current Cash at Risk"), "500");
  std::ifstream in(file);
  ASSERT_TRUE(in.good());
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 2);
}

// "To Update Price: Click Here" opens the market-price update for the
// sheet's symbol alone; a price typed there and applied shows as the
// symbol's current price. Cancelled, nothing changes.
TEST_F(TransSheetTest, UpdatePriceListsTheSymbolAloneAndShowsThePriceApplied) {
  class TypingHost : public WizardPageHost {
   public:
    int ShowPage(WizardPageModel& page) override {
      // Other pages are cancelled unseen. The symbols listed are noted first, so the cancelled
      // round can be checked as well.
      auto* prices = dynamic_cast<PriceUpdateDlg*>(&page);
      if (!prices) return kAnswerCancel;
      for (const PriceUpdateDlg::Row& row : prices->Rows()) listed.push_back(row.symbol);
      // A price is typed only when the list holds one row, so a list that wrongly offered more
      // symbols would come back as cancelled.
      if (!apply || prices->Rows().size() != 1) return kAnswerCancel;
      // The user is chosen as the source of the prices before one is typed into the cell, and
      // Apply comes last.
      prices->OnSourceUser();
      prices->TypeIntoCell(0, PriceUpdateDlg::kValue, "61.25");
      prices->OnApply();
      return prices->HasApplied() ? kAnswerOk : kAnswerCancel;
    }
    std::vector<std::string> listed;
    bool apply = false;
  } host;
  SetWizardPageHost(&host);
  Sheet sheet;
  ASSERT_TRUE(sheet.OnInitDialog());
  // Without a symbol there is nothing to price: the button is off, and the handler called all the
  // same opens no dialog.
  sheet.BasicPage().OnSymbolEditChange("");
  EXPECT_FALSE(sheet.IsUpdatePriceEnabled());
  EXPECT_FALSE(sheet.OnUpdatePrice());
  EXPECT_TRUE(host.listed.empty());
  TypeTrade(sheet, TransActionBuy, "XYZ", "100", "50", COleDateTime(2010, 12, 1, 0, 0, 0));
  ASSERT_TRUE(sheet.IsUpdatePriceEnabled());
  // The text shown before any price is applied, compared again after the cancelled round.
  const std::string before = sheet.Detail("Current Price");

  EXPECT_FALSE(sheet.OnUpdatePrice());
  EXPECT_EQ(host.listed, std::vector<std::string>{"XYZ"});
  EXPECT_EQ(sheet.Detail("Current Price"), before);

  // Cleared so that the second round is judged by its own list.
  host.listed.clear();
  host.apply = true;
  EXPECT_TRUE(sheet.OnUpdatePrice());
  EXPECT_EQ(host.listed, std::vector<std::string>{"XYZ"});
  // Read back as typed: this column is compared without the division by a million that the
  // quantities in the trades table need.
  EXPECT_EQ(ScalarOf("select sym_cur_price from sym_table where sym_name = 'XYZ'"), "61.25");
  EXPECT_EQ(sheet.Detail("Current Price"), FormatAmount(61.25, 6, false));
  EXPECT_EQ(sheet.BasicPage().Text(Page::kSymbolCombo), "XYZ");
}

}  // namespace

TEST_F(TransSheetTest, AnAddWithoutSymbolsOfItsTypeSaysWhichAreMissing) {
  // The three escaped bytes are an en dash in UTF-8. A space closes the escape, because a hex
  // escape takes in any hex digits that follow it, and the A of the next word would be one.
  const char* const tail =
      " symbols defined. You may proceed and QM will guide you to add each new symbol. Or use Edit \xE2\x80\x93 "
      "Add/Modify Security to add symbols.";
  // A row names the sheet's type, whether the symbols are removed first, and the message to
  // expect.
  struct Case {
    int type;
    bool clearSymbols;
    std::string message;  // empty: none
  };
  // While there are stocks, a missing type is named by its own name, and the stock sheet says
  // nothing. With the symbols gone the message speaks of securities in general, whichever type is
  // asked for.
  const Case cases[] = {
      {SecurityTypeStock, false, ""},
      {SecurityTypeCall, false, std::string("There are no Call Option (Equity)") + tail},
      {SecurityTypePut, false, std::string("There are no Put Option (Equity)") + tail},
      {SecurityTypeStock, true, std::string("There are no security") + tail},
      {SecurityTypeCall, true, std::string("There are no security") + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.clearSymbols ? " none" : " stocks"));
    // The rows that remove the symbols come last, since the deletion is not undone for the rows
    // after them.
    if (c.clearSymbols) {
      // Only the FOREX contracts every database has are left.
      ASSERT_TRUE(Exec("delete from sym_table where sym_type <> " + std::to_string(SecurityTypeForCurContract)));
      // The table was emptied behind the cache, which would otherwise still offer the deleted
      // symbols.
      HSymbolCache::Invalidate(SymbolReloadAll, {});
    }
    qmtest::Messages().Clear();
    Sheet sheet;
    sheet.securityType = c.type;
    // The message is a hint and no refusal: the sheet opens in all five cases, so that symbols can
    // be added while entering a trade.
    ASSERT_TRUE(sheet.OnInitDialog());
    std::vector<std::string> shown;
    for (const auto& m : qmtest::Messages().Messages()) shown.push_back(m.text);
    EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    // The text must be a single line; where it wraps is left to the message box.
    for (const std::string& text : shown) EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}
