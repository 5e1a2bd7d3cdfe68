// More changes made through the windows' own paths under corporate actions,
// compared with a fresh application of the same final history
// (CorpWorldFixture's FreshApplicationTest), right after the change and again
// after a start: a sold call assigned through the share designation while a
// later split of the underlying is applied (closed unfinished, and
// finished); Symbol - Rename of a symbol whose sale is matched against a lot
// a split made; and a corporate-action file whose row dated 00/00/0000 stands
// beside valid rows of the same symbol, then a buy typed on the transaction
// sheet before the symbol's split.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/files/CorpActionFileImporter.h"
#include "import/files/FileImportShared.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/OleDateTime.h"
#include "platform/TimeZone.h"
#include "platform/WizardPage.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "screens/maintenance/CRenameSymbolDlg.h"
#include "tests/model/events/CorpProgramFigures.h"
#include "tests/model/events/CorpWorldFixture.h"
#include "tests/screens/DesignationHost.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace corpdiff;

// The shares of the symbol the grouping holds open.
double Held(const std::string& symbol) {
  double held = 0;
  HGroupManager* manager = GetGroupManager();
  if (!manager || !manager->GetGroups()) return held;
  manager->RegroupIfDirty();
  auto range = manager->GetGroups()->SymbolRange(symbol);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second && it->second->m_GroupType == GroupTypeOpenOnly) held += it->second->m_Quantity;
  return held;
}

// The report's figures as lines: the gains of the pairs the tax forms report
// by year and term, and what stays open by account and symbol.
Snapshot ReportLines() {
  const corpmodel::Figures figures = corpmodel::ProgramFigures();
  Snapshot lines;
  for (const auto& [key, gain] : figures.ByYearAndTerm())
    lines.push_back("report " + std::to_string(key.first) + (key.second == 1 ? " short" : " long") + " gain " +
                    corpmodel::Money(gain));
  for (const auto& [key, open] : figures.open)
    lines.push_back("report open " + key.second + " in account " + std::to_string(key.first) + ": " +
                    Num(RoundTo(open.first, 6)) + " costing " + corpmodel::Money(open.second));
  return lines;
}

// ---------------------------------------------------------------------------
// A sold call of AAA assigned on 01/16/2009 through the share designation,
// the delivered buy generated in the buy stage, while a 2-for-1 split of AAA
// of 03/02/2009 stands applied over the user's lot of 100 @ 30 of
// 06/02/2008; the change follow-up runs while the sale stage shows, as the
// event loop runs it.

using Dlg = CExerciseAssignExpireDlg;
using Dlg2 = CExerciseAssignExpire2Dlg;

struct AssignmentEnding {
  const char* name;
  bool finish;  // the sale stage finished; else the dialog closed in it
};

class AssignmentUnderALaterSplitDoor : public FreshApplicationTest,
                                       public testing::WithParamInterface<AssignmentEnding> {
 protected:
  void SetUp() override {
    platform::SetStandardBiasOverride(0);
    SetWizardPageHost(&m_host);
    // A call on AAA at 35 expiring on 01/17/2009, 100 shares a contract.
    m_world.AlsoSetUp({"insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, "
                       "sym_exp_date, sym_cont_size, sym_leap, cur_name) values ('AAAC', 'AAAC', " +
                       std::to_string(SecurityTypeCall) + ", 'AAA', 35000000, '2009-01-17 12:00:00', 100000000, 0, "
                       "'USD')"});
    FreshApplicationTest::SetUp();
  }
  void TearDown() override {
    FreshApplicationTest::TearDown();
    SetWizardPageHost(nullptr);
    platform::ClearStandardBiasOverride();
  }

  // The user's lot and the call sold to open on 12/01/2008 (1 contract @ 3,
  // 300 in all).
  void HoldTheLotAndTheCall(World& world) {
    Outcome outcome = world.Enter(AddTrade(m_lot));
    EXPECT_FALSE(outcome.refused) << outcome.notices;
    TransRecord call = qmtest::TradeRecord("AAAC", TransActionSaleCallToOpen, 1, 3, "2008-12-01 10:00:00");
    call.Set(TransColumnTotal, "300");
    call.Set(TransColumnFx, "1");
    HTransDAO store;
    EXPECT_TRUE(store.Insert(call));
    m_call = call.Get(TransColumnId);
    FollowUp();
  }

  // The split, entered and applied as "Apply CA" does.
  void Split(World& world) {
    const Outcome outcome = world.Enter(AddAction(m_split));
    EXPECT_FALSE(outcome.refused) << outcome.notices;
  }

  // The call assigned on 01/16/2009: the buy stage generates the delivered
  // buy; while the sale stage shows, the follow-up runs; then the sale stage
  // is finished or the dialog closed.
  void Assign(bool finish, bool followUpInSaleStage) {
    Dlg dialog;
    dialog.OnInitDialog();
    int row = -1;
    for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
      if (dialog.OptionRows()[i][0] == m_call) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    dialog.OnOptionSelected(row);
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    bool shown = false;
    m_host.onSecond = [&](Dlg2& second) {
      shown = true;
      ASSERT_TRUE(second.IsNaked());
      second.OnOK();
      ASSERT_TRUE(second.IsSaleStage());
      if (followUpInSaleStage) ApplyDataChanges();
      if (finish) {
        second.OnOK();
        EXPECT_TRUE(second.HasEnded());
      } else {
        second.OnClose();
      }
    };
    dialog.OnAdd();
    EXPECT_TRUE(shown);
    m_host.onSecond = nullptr;
    ApplyDataChanges();
  }

  qmtest::DesignationHost m_host;
  qmtest::PinnedClock m_clock{2009, 6, 1};
  const TradeSpec m_lot = MakeTrade("t1", "AAA", TransActionBuy, 1, "06/02/2008", 100, 30);
  const ActionSpec m_split = MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/02/2009", "2", "1");
  std::string m_call;
};

// Closed unfinished, nothing of the assignment stays: the store is the lot
// and the call under the split. Finished, the assignment's buy is delivered
// by its sale the same day, before the split: the split closes the user's lot
// alone. Either way the store ends as the fresh application: the lot and the
// call, the assignment finished before the split was entered (or never
// begun), then the split.
TEST_P(AssignmentUnderALaterSplitDoor, EndsAsAFreshApplication) {
  const AssignmentEnding ending = GetParam();
  HoldTheLotAndTheCall(m_world);
  Split(m_world);
  m_world.Enter(Restart());
  ASSERT_EQ(Held("AAA"), 200);
  ASSERT_NO_FATAL_FAILURE(Assign(ending.finish, true));
  EXPECT_EQ(Held("AAA"), 200);
  EXPECT_EQ(Scalar("select count(*) from event_table where event_type = 5"), ending.finish ? "1" : "0");

  const std::string report = AgainstFresh([&](World& world) {
    HoldTheLotAndTheCall(world);
    if (ending.finish) Assign(true, false);
    Split(world);
  });
  EXPECT_TRUE(report.empty()) << report;
}

INSTANTIATE_TEST_SUITE_P(Endings, AssignmentUnderALaterSplitDoor,
                         testing::Values(AssignmentEnding{"ClosedUnfinished", false},
                                         AssignmentEnding{"Finished", true}),
                         [](const testing::TestParamInfo<AssignmentEnding>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Symbol - Rename of BBB to CCC in Main. AAA bought 100 @ 20 on 01/07/2008
// merged 1 for 1 into BBB on 01/05/2009, which split 2 for 1 on 06/01/2009;
// the user sold 150 BBB @ 15 on 02/05/2010, matched against the lot the
// split made, and bought 50 BBB @ 14 on 03/05/2010. The move takes the later
// buy alone; the sale stays with the lot it is matched against, and the
// message says so. The store, the open position and the report end as a
// fresh application of that history: the sale under BBB, the buy under CCC.

class RenameSymbolDoorTest : public FreshApplicationTest {};

TEST_F(RenameSymbolDoorTest, ASaleMatchedAgainstAMadeLotEndsAsAFreshApplication) {
  Enter({AddTrade(MakeTrade("t1", "AAA", TransActionBuy, 1, "01/07/2008", 100, 20)),
         AddAction(MakeAction("a1", CorpEventTypeMerge, "AAA", "BBB", "01/05/2009", "1", "1")),
         AddAction(MakeAction("a2", CorpEventTypeSplit, "BBB", "BBB", "06/01/2009", "2", "1")),
         AddTrade(MakeTrade("t2", "BBB", TransActionSale, 1, "02/05/2010", 150, 15)),
         AddTrade(MakeTrade("t3", "BBB", TransActionBuy, 1, "03/05/2010", 50, 14)), Restart()});
  const Snapshot reportBefore = ReportLines();
  qmtest::Messages().Clear();

  CRenameSymbolDlg dialog;
  dialog.OnInitDialog();
  const auto& accounts = dialog.Accounts();
  const auto account = std::find(accounts.begin(), accounts.end(), "Main");
  ASSERT_NE(account, accounts.end());
  dialog.OnAccountChange(static_cast<int>(account - accounts.begin()));
  const auto& sources = dialog.Sources();
  const auto source = std::find(sources.begin(), sources.end(), "BBB");
  ASSERT_NE(source, sources.end());
  dialog.OnSourceChange(static_cast<int>(source - sources.begin()));
  dialog.OnDestinationChange("CCC");
  dialog.OnUpdate();
  FollowUp();

  const auto& shown = qmtest::Messages().Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0].text.find("1 transaction stayed under \"BBB\""), std::string::npos) << shown[0].text;
  // The sale's gains stand as they were.
  const Snapshot reportAfter = ReportLines();
  const auto gains = [](const Snapshot& lines) {
    Snapshot kept;
    for (const std::string& line : lines)
      if (line.find(" gain ") != std::string::npos) kept.push_back(line);
    return kept;
  };
  EXPECT_EQ(gains(reportAfter), gains(reportBefore));

  Description final = m_now;
  for (TradeSpec& t : final.trades)
    if (t.key == "t3") t.symbol = "CCC";
  Snapshot freshReport;
  const std::string report = AgainstFresh([&](World& world) {
    world.EnterFresh(final);
    freshReport = ReportLines();
  });
  EXPECT_TRUE(report.empty()) << report;
  EXPECT_EQ(reportAfter, freshReport);
}

// ---------------------------------------------------------------------------
// A corporate-action file for AAA: a 2-for-1 split on 06/01/2012, a row
// dated 00/00/0000, and a return of capital of 1.50 on 09/04/2012, over a
// buy of 200 AAA @ 40 of 01/10/2012. The row dated 00/00/0000 is rejected
// with its reason; the others are stored and applied. After a start, a buy
// of 10 @ 42 typed on the transaction sheet for 04/02/2012, before the
// split, is split with the lot: 420 shares. The store ends as the fresh
// application of the buys and the file's two valid actions.

class ZeroDatedFileRowDoorTest : public FreshApplicationTest {
 protected:
  void SetUp() override {
    FreshApplicationTest::SetUp();
    m_folder = qmtest::MakeTempFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The buy typed on the transaction sheet in Main, followed up.
  static void TypeBuy(const TradeSpec& buy) {
    CAddTransPropDlg sheet;
    sheet.SetMode(0);
    ASSERT_TRUE(sheet.OnInitDialog());
    CPropAddTransBasicPage& page = sheet.BasicPage();
    for (size_t i = 0; i < page.ActionItems().size(); ++i)
      if (page.ActionItems()[i].second == buy.action) page.OnActionChange(static_cast<int>(i));
    for (size_t i = 0; i < page.AccountItems().size(); ++i)
      if (page.AccountItems()[i].first == "Main") page.OnAccountChange(static_cast<int>(i));
    page.OnSymbolEditChange(buy.symbol);
    page.OnSymbolKillFocus(false);
    page.OnTextChange(CPropAddTransBasicPage::kQuantityEdit, Num(buy.qty));
    page.OnQuantityKillFocus();
    page.OnTextChange(CPropAddTransBasicPage::kPriceEdit, Num(buy.price));
    page.OnPriceKillFocus();
    const HDateTime day(buy.date);
    page.OnDateTimeChange(CPropAddTransBasicPage::kTradeDate,
                          COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0));
    sheet.OnRecalculateButton();
    ASSERT_TRUE(sheet.IsOkEnabled());
    ASSERT_TRUE(sheet.OnOK());
    FollowUp();
  }

  std::string m_folder;
  const TradeSpec m_typed = MakeTrade("t2", "AAA", TransActionBuy, 1, "04/02/2012", 10, 42);
};

TEST_F(ZeroDatedFileRowDoorTest, IsRejectedAndTheBuyTypedBeforeTheSplitEndsAsAFreshApplication) {
  Enter({AddTrade(MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 200, 40))});
  const std::string path = m_folder + "/actions.csv";
  std::ofstream(path, std::ios::binary)
      << "old_symbol,action,ca_date,ca_seq,record_date,old_qty,new_qty,fraction_mgmt.,price_close\n"
         "AAA,Split,06/01/2012,1,06/01/2012,1,2,Retain Fractions,\n"
         "AAA,Split,00/00/0000,1,00/00/0000,1,3,Retain Fractions,\n"
         "AAA,Return of Capital,09/04/2012,1,09/04/2012,,,,1.5\n";
  CorpActionFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  FollowUp();
  EXPECT_NE(importer.GetErrorLines().find("00/00/0000"), std::string::npos) << importer.GetErrorLines();
  EXPECT_EQ(Scalar("select count(*) from corp_event_table where event_type is not null"), "2");
  ActionSpec split = MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "2", "1");
  ActionSpec roc = MakeAction("a2", CorpEventTypeReturnCapital, "AAA", "AAA", "09/04/2012", "0", "0");
  roc.price = "1.5";
  m_now.actions = {split, roc};
  ASSERT_EQ(Held("AAA"), 400);

  m_world.Enter(Restart());
  ASSERT_NO_FATAL_FAILURE(TypeBuy(m_typed));
  m_now.trades.push_back(m_typed);
  EXPECT_EQ(Held("AAA"), 420);

  // Fresh: the first buy, the typed one as the sheet stores it, then the
  // file's actions.
  const std::string report = AgainstFresh([&](World& world) {
    Description first = m_now;
    first.trades.pop_back();
    first.actions.clear();
    world.EnterFresh(first);
    TypeBuy(m_typed);
    for (const ActionSpec& action : m_now.actions) world.Enter(AddAction(action));
  });
  EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
