// "Symbol - Rename/Change Name" over the embedded database with the engine
// running: option trades moved to a stock with their totals scaled and their
// actions and positions following, the destination taken in upper case and
// defined first through the security dialog (or not at all), "All" covering
// the client's accounts alone, the result and skipped messages with the
// regrouping that follows, a failing write that takes the whole move back,
// the refusals of empty and equal names, and a name with an apostrophe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"
#include "screens/maintenance/CRenameSymbolDlg.h"
#include "tests/screens/MoveTradesFixture.h"

namespace {

using Dlg = CRenameSymbolDlg;
using movetest::ScalarOf;

class RenameSymbolDlgTest : public movetest::MoveTradesTest {
 protected:
  // The dialog with the account and source chosen by name and the
  // destination typed.
  static void Choose(Dlg& dialog, const std::string& account, const std::string& source,
                     const std::string& destination) {
    const auto& accounts = dialog.Accounts();
    const auto a = std::find(accounts.begin(), accounts.end(), account);
    ASSERT_NE(a, accounts.end()) << account;
    dialog.OnAccountChange(static_cast<int>(a - accounts.begin()));
    const auto& sources = dialog.Sources();
    const auto s = std::find(sources.begin(), sources.end(), source);
    ASSERT_NE(s, sources.end()) << source;
    dialog.OnSourceChange(static_cast<int>(s - sources.begin()));
    dialog.OnDestinationChange(destination);
  }
  static std::string Symbol(const std::string& id) {
    HTransDAO store;
    TransRecord trade;
    store.GetTransaction(id, trade);
    return trade.Get(TransColumnSymName);
  }
};

TEST_F(RenameSymbolDlgTest, OptionTradesMovedToAStockAreScaledAndTakeTheStockActions) {
  const std::string buy = Trade("XYZC", TransActionBuyCall, 1, 6, 601.50, "2010-01-05 10:00:00");
  const std::string sell = Trade("XYZC", TransActionSaleCall, 1, 8.5, 848.50, "2010-02-05 10:00:00");
  Position(buy, "XYZC", 1);
  Position(sell, "XYZC", 1);
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Accounts(), (std::vector<std::string>{"All", "Main", "Second"}));
  EXPECT_EQ(dialog.Accounts()[static_cast<size_t>(dialog.AccountIndex())], "All");
  EXPECT_EQ(dialog.Sources(), std::vector<std::string>{"XYZC"});
  EXPECT_EQ(dialog.SourceDescription(), "Xyz call");
  // Known symbols without the index and the program's own symbols.
  for (const std::string& symbol : dialog.Destinations()) {
    EXPECT_NE(symbol, "SPX");
    EXPECT_NE(symbol, "$CASH$");
  }
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "XYZC", "XYZ"));
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"2 Transactions transferred from symbol \"XYZC\" to symbol \"XYZ\" successfully"});
  EXPECT_EQ(ScalarOf("select group_concat(concat(sym_name, ' ', trans_action, ' ', trans_total) order by trans_id) "
                     "from trans_table"),
            "XYZ 0 6015000,XYZ 2 8485000");  // stored times 1,000,000
  EXPECT_EQ(Count("position_table where sym_name = 'XYZ'"), "2");
  EXPECT_EQ(Count("position_table where sym_name = 'XYZC'"), "0");
  // The lists come from the database again: the option has nothing left.
  EXPECT_EQ(dialog.Sources(), std::vector<std::string>{"XYZ"});
  EXPECT_EQ(dialog.Accounts()[static_cast<size_t>(dialog.AccountIndex())], "Main");
  // Now a buy and a sale of the stock: paired under it.
  EXPECT_TRUE(Paired(buy, sell));
}

TEST_F(RenameSymbolDlgTest, TheDestinationIsTakenInUpperCaseAndANewOneIsDefinedFirst) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  Start();
  std::vector<std::pair<std::string, int>> asked;
  struct Case {
    const char* typed;
    bool save;
    const char* symbolAfter;
    size_t messages;
  } cases[] = {
      {"newco", false, "AAA", 0},  // the definition cancelled: nothing changes
      {"newco", true, "NEWCO", 1},  // defined and moved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    qmtest::Messages().Clear();
    asked.clear();
    EditDialogs().defineSecurity = [&asked, save = c.save](const std::string& symbol, int type) {
      asked.emplace_back(symbol, type);
      if (!save) return static_cast<int>(platform::kIdCancel);
      EXPECT_TRUE(HSymbolCache::Instance()->AddNewSymbol(symbol, type));
      return static_cast<int>(platform::kIdOk);
    };
    Dlg dialog;
    dialog.OnInitDialog();
    ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "AAA", c.typed));
    EXPECT_EQ(dialog.DestinationText(), "NEWCO");
    dialog.OnUpdate();
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"NEWCO", SecurityTypeStock}}));
    EXPECT_EQ(Symbol(buy), c.symbolAfter);
    EXPECT_EQ(MessageTexts().size(), c.messages);
  }
  // A known symbol typed in lower case shows its description.
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnDestinationChange("aab");
  EXPECT_EQ(dialog.DestinationText(), "AAB");
  EXPECT_EQ(dialog.DestinationDescription(), "Alpha New");
}

TEST_F(RenameSymbolDlgTest, AllMovesTheClientsAccountsAndBothSymbolsAreRegrouped) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00", 1);
  const std::string sell = Trade("AAA", TransActionSale, 100, 12, "2010-02-05 10:00:00", 1);
  const std::string second = Trade("AAA", TransActionBuy, 50, 10, "2010-01-06 10:00:00", 2);
  const std::string theirs = Trade("AAA", TransActionBuy, 70, 10, "2010-01-07 10:00:00", 3);
  // A sale of the destination that the moved buy pairs with afterwards.
  const std::string secondSale = Trade("AAB", TransActionSale, 50, 11, "2010-03-01 10:00:00", 2);
  Start();
  ASSERT_TRUE(Paired(buy, sell));
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "All", "AAA", "AAB"));
  // AAB has a trade already: the merge is asked first, and No (the
  // default) moves nothing.
  const std::string question =
      "\"AAB\" already has transactions in your accounts. Moving the transactions of \"AAA\" to it merges the two "
      "histories into one.\n\nDo you want to continue?";
  qmtest::Messages().Answer(platform::kIdNo);
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{question});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags,
            unsigned(platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2));
  EXPECT_EQ(Symbol(buy), "AAA");
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{question,
                                      "3 Transactions transferred from symbol \"AAA\" to symbol \"AAB\" successfully"}));
  // The next move starts from a blank destination.
  EXPECT_EQ(dialog.DestinationText(), "");
  for (const std::string& id : {buy, sell, second}) EXPECT_EQ(Symbol(id), "AAB") << id;
  EXPECT_EQ(Symbol(theirs), "AAA") << "another client's trade";
  EXPECT_TRUE(Paired(buy, sell));
  EXPECT_TRUE(Paired(second, secondSale));
  EXPECT_EQ(dialog.Accounts()[static_cast<size_t>(dialog.AccountIndex())], "All");
}

TEST_F(RenameSymbolDlgTest, RefusedTradesStayAndAreReportedOnce) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  const std::string sell = Trade("AAA", TransActionSale, 100, 12, "2010-02-05 10:00:00");
  const std::string free = Trade("AAA", TransActionBuy, 30, 10, "2010-03-05 10:00:00");
  Group(buy, sell, GroupTypeManual);
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "AAA", "AAB"));
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                std::string(Dlg::kSkippedMessage) + "\n\n2 transactions of \"AAA\" stayed.",
                                "1 Transactions transferred from symbol \"AAA\" to symbol \"AAB\" successfully"}));
  EXPECT_EQ(Symbol(free), "AAB");
  EXPECT_EQ(Symbol(buy), "AAA");
  // Every trade refused: the skipped message with what stayed, alone.
  qmtest::Messages().Clear();
  Choose(dialog, "Main", "AAA", "XYZ");
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string(Dlg::kSkippedMessage) +
                                                     "\n\n2 transactions of \"AAA\" stayed; nothing was moved to "
                                                     "\"XYZ\"."});
  EXPECT_EQ(Symbol(buy), "AAA");
  EXPECT_EQ(Symbol(sell), "AAA");
}

TEST_F(RenameSymbolDlgTest, AFailingWriteTakesTheWholeMoveBack) {
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(Trade("AAA", TransActionBuy, 10 + i, 10, "2010-01-0" + std::to_string(i + 1) + " 10:00:00"));
    Position(ids.back(), "AAA", 1);
  }
  ASSERT_NO_FATAL_FAILURE(Refuse("third_write", "before update", "trans_table", "new.trans_id = " + ids[2]));
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "AAA", "AAB"));
  dialog.OnUpdate();
  // The trade whose write failed is named with the database's reason.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No transaction of \"AAA\" was moved to \"AAB\"; nothing was "
                                                     "changed.\n\nThe move of Trans. ID " + ids[2] + " (Buy 12 AAA on "
                                                     "01/03/2010) was refused: the database refused it: refused by "
                                                     "test"});
  EXPECT_EQ(Count("trans_table where sym_name = 'AAA'"), "4");
  EXPECT_EQ(Count("position_table where sym_name = 'AAA'"), "4");
  EXPECT_EQ(Count("trans_table where sym_name = 'AAB'"), "0");
}

TEST_F(RenameSymbolDlgTest, EmptyOrEqualNamesAreRefusedBeforeAnythingIsRead) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  Start();
  int defined = 0;
  EditDialogs().defineSecurity = [&defined](const std::string&, int) {
    ++defined;
    return static_cast<int>(platform::kIdCancel);
  };
  struct Case {
    const char* account;
    const char* destination;
    const char* message;
  } cases[] = {
      {"Main", "", Dlg::kEmptyMessage},
      {"Main", "   ", Dlg::kEmptyMessage},
      {"Main", "aaa", Dlg::kSameMessage},
      {"Second", "AAB", Dlg::kEmptyMessage},  // the account has no symbol to move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " '" + c.destination + "'");
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    const auto& accounts = dialog.Accounts();
    dialog.OnAccountChange(static_cast<int>(std::find(accounts.begin(), accounts.end(), c.account) - accounts.begin()));
    dialog.OnDestinationChange(c.destination);
    dialog.OnUpdate();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(defined, 0);
  EXPECT_EQ(Symbol(buy), "AAA");
}

TEST_F(RenameSymbolDlgTest, ANameWithAnApostropheIsFoundAndWrittenAsIs) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "AAA", "o'neil"));
  EXPECT_EQ(dialog.DestinationDescription(), "O Neil");
  dialog.OnUpdate();
  EXPECT_EQ(Symbol(buy), "O'NEIL");
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "O'NEIL", "AAA"));
  EXPECT_EQ(dialog.SourceDescription(), "O Neil");
  dialog.OnUpdate();
  EXPECT_EQ(Symbol(buy), "AAA");
  EXPECT_EQ(MessageTexts().size(), 2u);
}

// A symbol whose corporate actions are applied is renamed but for what the
// actions hold: the lot a split made, and the trade whose lot it closed with
// its closing trade, stay, told by the skipped message.
TEST_F(RenameSymbolDlgTest, ASymbolWithAnAppliedSplitKeepsTheSplitsTradesAndTheUserIsTold) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 40, "2010-01-05 10:00:00");
  Start();
  CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "03/01/2010", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"AAA"});
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  const std::string before = ScalarOf("select group_concat(concat(trans_id, sym_name) order by trans_id) from "
                                      "trans_table");
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "AAA", "AAB"));
  dialog.OnUpdate();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].rfind(Dlg::kSkippedMessage, 0), 0u) << MessageTexts()[0];
  EXPECT_EQ(ScalarOf("select group_concat(concat(trans_id, sym_name) order by trans_id) from trans_table"), before);
  EXPECT_EQ(Symbol(buy), "AAA");
}

// A symbol with a merger and a split applied, the user's sale matched against
// a lot the split made, and a buy after it: the move takes the buy alone. The
// sale stays with the lot it is matched against, so the gains stand as they
// were, and the message names the sale, why it stayed, and how a ticker
// change of such a symbol is entered.
TEST_F(RenameSymbolDlgTest, ASaleMatchedAgainstAMadeLotStaysWithItAndTheGainsStand) {
  Trade("AAA", TransActionBuy, 100, 20, "2008-01-07 10:00:00");
  Start();
  CorpActionRow merger = qmtest::SplitRow("AAA", "AAB", "01/05/2009", "1", "1");
  merger.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  ASSERT_TRUE(CorpEventTable::Instance()->insert(merger));
  CorpActionRow split = qmtest::SplitRow("AAB", "AAB", "06/01/2009", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"AAA", "AAB"});
  const std::string sale = Trade("AAB", TransActionSale, 150, 15, "2010-02-05 10:00:00");
  const std::string later = Trade("AAB", TransActionBuy, 50, 14, "2010-03-05 10:00:00");
  NotifyStoredChange({"AAB"});
  ASSERT_EQ(ScalarOf("select count(*) from corp_event_table where event_type is not null and ca_applied = 1"), "2");
  // The realized gains by term of the pairs the user's sales close.
  const auto gains = [] {
    HGroupManager* manager = GetGroupManager();
    manager->RegroupIfDirty();
    double shortTerm = 0, longTerm = 0;
    for (const auto& entry : *manager->GetGroups()) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || !pair->m_Close || pair->m_GroupType == GroupTypeQMManagedCA) continue;
      shortTerm += pair->m_Gains.m_dShort;
      longTerm += pair->m_Gains.m_dLong + pair->m_Gains.m_dVeryLong;
    }
    return FormatNumber(shortTerm, false, 2, false) + " short, " + FormatNumber(longTerm, false, 2, false) + " long";
  };
  const std::string before = gains();
  EXPECT_EQ(before, "0 short, 750.00 long");

  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_NO_FATAL_FAILURE(Choose(dialog, "Main", "AAB", "XYZ"));
  dialog.OnUpdate();
  EXPECT_EQ(Symbol(later), "XYZ");
  EXPECT_EQ(Symbol(sale), "AAB");
  EXPECT_EQ(gains(), before);
  const std::vector<std::string> told = MessageTexts();
  ASSERT_EQ(told.size(), 2u) << testing::PrintToString(told);
  EXPECT_NE(told[0].find("1 transaction stayed under \"AAB\" with the trades it is matched against, so that no "
                         "sale leaves its lots:\nthe sale of 150 AAB on 02/05/2010 (Trans. ID " + sale +
                         "), matched against the buy of 200 AAB on 01/07/2008"),
            std::string::npos)
      << told[0];
  EXPECT_NE(told[0].find("a lot that a corporate action made"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("A ticker change of a symbol with corporate actions is entered as a corporate action: a "
                         "Merge of 1 for 1 of \"AAB\" into the new symbol"),
            std::string::npos)
      << told[0];
  EXPECT_EQ(told[1], "1 Transactions transferred from symbol \"AAB\" to symbol \"XYZ\" successfully");
}

}  // namespace
