// A sold call assigned through the share designation: the delivered buy
// generated in the buy stage belongs to the assignment and is stored with
// its event (a dialog closed, cancelled or failing before stores no buy and
// says so; one finished keeps it with its event), and the sale stage offers
// every sale of the event's day at the strike, whatever its time of day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "screens/ChangeNotification.h"
#include "platform/TimeZone.h"
#include "platform/WizardPage.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "tests/screens/DesignationHost.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CExerciseAssignExpireDlg;
using Dlg2 = CExerciseAssignExpire2Dlg;
using Sheet = CAddTransPropDlg;
using qmtest::Exec;
using qmtest::Messages;
using qmtest::ScalarOf;

std::string Scaled(double value) { return std::to_string(std::llround(value * 1000000.0)); }

using Host = qmtest::DesignationHost;

class UnfinishedAssignmentTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    platform::SetStandardBiasOverride(0);
    Messages().Clear();
    SetWizardPageHost(&host);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, cur_name) values ('XYZ', 'XYZ', " +
                     std::to_string(SecurityTypeStock) + ", 'USD')"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
                     "sym_cont_size, sym_leap, cur_name) values ('XYZC', 'XYZC', " +
                     std::to_string(SecurityTypeCall) + ", 'XYZ', " + Scaled(35) + ", '2009-01-17 12:00:00', " +
                     Scaled(100) + ", 0, 'USD')"));
    call = Trade("XYZC", TransActionSaleCallToOpen, 1, 3, 300, "2008-12-01 10:00:00");
  }
  void TearDown() override {
    for (const std::string& name : triggers) Exec("drop trigger if exists " + name);
    SetWizardPageHost(nullptr);
    platform::ClearStandardBiasOverride();
    qmtest::ScreenEngineTest::TearDown();
  }

  static std::string Trade(const std::string& symbol, int action, double qty, double price, double total,
                           const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when);
    rec.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
    rec.Set(TransColumnFx, "1");
    return qmtest::StoreTrade(rec);
  }
  static std::string Count(const std::string& tableAndWhere) { return ScalarOf("select count(*) from " + tableAndWhere); }
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& m : Messages().Messages()) out.push_back(m.text);
    return out;
  }
  // The call assigned on that day of January 2009 (the 16th unless said)
  // with the designation played by play; the first dialog as it shows
  // afterwards.
  void Assign(const std::function<void(Dlg2&)>& play, int day = 16) {
    ASSERT_TRUE(StartEngine());
    Dlg dialog;
    dialog.OnInitDialog();
    int row = -1;
    for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
      if (dialog.OptionRows()[i][0] == call) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    dialog.OnOptionSelected(row);
    dialog.OnDateChanged(HDateTime(2009, 1, day).GetValue());
    bool shown = false;
    host.onSecond = [&](Dlg2& second) {
      shown = true;
      play(second);
    };
    dialog.OnAdd();
    ASSERT_TRUE(shown);
    optionOpen.clear();
    for (const auto& shownRow : dialog.OptionRows())
      if (shownRow[0] == call) optionOpen = shownRow[6];
  }
  // Generate in the buy stage: the delivered buy waits, not stored, for the
  // sale stage's event.
  static void GenerateTheBuy(Dlg2& second) {
    ASSERT_TRUE(second.IsNaked());
    second.OnOK();
    ASSERT_TRUE(second.IsSaleStage());
    ASSERT_TRUE(second.HasUnstoredBuy());
    EXPECT_EQ(Count("trans_table where sym_name = 'XYZ' and trans_dttrade >= '2009-01-01' and trans_action = " +
                    std::to_string(TransActionBuy)),
              "0");
  }

  // A 2-for-1 split of XYZ on 03/02/2009, after the assignment, and the
  // user's own lot of 100 XYZ @ 30 of 06/02/2008 that it splits.
  void HoldALotSplitLater() {
    Trade("XYZ", TransActionBuy, 100, 30, 3000, "2008-06-02 10:00:00");
    ASSERT_TRUE(Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, "
                     "ca_record_date, sym_name, sym_name_to, frac_mgmt_type, ca_seq_num, ca_num, ca_applied) values "
                     "(0, 2000000, 1000000, '2009-03-02 12:00:00', '2009-03-02 12:00:00', 'XYZ', 'XYZ', 0, 1, 1, 0)"));
  }
  // The open lots of XYZ as the grouping holds them: "quantity @ price of
  // trade date", sorted.
  static std::vector<std::string> OpenLots() {
    std::vector<std::string> lots;
    HGroupManager* manager = GetGroupManager();
    if (!manager) return lots;
    manager->RegroupIfDirty();
    if (!manager->GetGroups()) return lots;
    auto range = manager->GetGroups()->SymbolRange("XYZ");
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      if (!pair || !pair->m_Open || pair->m_Close || pair->m_GroupType != GroupTypeOpenOnly) continue;
      lots.push_back(FormatNumber(pair->m_Open->m_QuantityUsed, false, 6, true) + " @ " +
                     FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true) + " of " +
                     DateToText(pair->m_Open->m_TradeDate));
    }
    std::sort(lots.begin(), lots.end());
    return lots;
  }
  // The shares of XYZ held after every stored trade: opening trades add,
  // closing ones take away.
  static std::string NetShares() {
    return FormatNumber(StrToDouble(ScalarOf("select round(sum(case when trans_pos = " + std::to_string(TransPosOpen) +
                                             " then trans_qty else -trans_qty end) / 1000000, 6) from trans_table "
                                             "where sym_name = 'XYZ'")),
                        false, 6, true);
  }

  Host host;
  std::string call;
  std::string optionOpen;
  std::vector<std::string> triggers;
  qmtest::PinnedClock clock{2009, 6, 1};
};

const char* const kNotStored = "The Assign on 01/16/2009 was not finished: the Buy of 100 XYZ @ 35 generated for it was not stored.";

// However the assignment ends before its event is stored, the buy it
// generated is not stored and the user is told.
struct Ending {
  const char* name;
  // Whether the sale stage's event is refused first.
  bool failFirst;
  // Close (true) or the window's close box (false).
  bool closeButton;
};

class UnfinishedAssignmentEnding : public UnfinishedAssignmentTest, public testing::WithParamInterface<Ending> {};

TEST_P(UnfinishedAssignmentEnding, LeavesNoBuyAndSaysSo) {
  const Ending ending = GetParam();
  Assign([&](Dlg2& second) {
    GenerateTheBuy(second);
    if (ending.failFirst) {
      triggers.push_back("refuse_events");
      ASSERT_TRUE(Exec("create trigger refuse_events before insert on event_table for each row begin signal "
                       "sqlstate '45000' set message_text = 'refused by test'; end"));
      second.OnOK();
      EXPECT_TRUE(second.IsSaleStage());
      EXPECT_FALSE(second.HasEnded());
      Exec("drop trigger refuse_events");
      Messages().Clear();
    }
    if (ending.closeButton) second.OnClose();
  });
  EXPECT_EQ(Count("trans_table where sym_name = 'XYZ'"), "0") << "no buy of XYZ stays";
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(optionOpen, "1 of 1") << "the call stays open";
  EXPECT_EQ(Texts(), std::vector<std::string>{kNotStored});
}

INSTANTIATE_TEST_SUITE_P(Endings, UnfinishedAssignmentEnding,
                         testing::Values(Ending{"Close", false, true}, Ending{"CloseBox", false, false},
                                         Ending{"FailedSaleThenClose", true, true}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// Finished, the generated buy stays with its event and nothing is said.
TEST_F(UnfinishedAssignmentTest, AFinishedAssignmentKeepsTheGeneratedBuyWithItsEvent) {
  std::string buy;
  Assign([&](Dlg2& second) {
    GenerateTheBuy(second);
    second.OnOK();
    EXPECT_TRUE(second.HasEnded());
    EXPECT_FALSE(second.HasUnstoredBuy());
    buy = second.DeliveredBuy();
  });
  ASSERT_FALSE(buy.empty());
  EXPECT_EQ(Count("trans_table where trans_id = " + buy), "1");
  EXPECT_EQ(Count("event_table where gen_trans_id = " + buy), "1") << "the buy covers the assignment";
  EXPECT_EQ(Count("event_table where event_type = 5"), "1");
  EXPECT_EQ(Count("trans_table where sym_name = 'XYZ' and trans_action = " + std::to_string(TransActionSale)), "1");
  EXPECT_EQ(optionOpen, "0 of 1");
  EXPECT_TRUE(Texts().empty()) << testing::PrintToString(Texts());
}

// The date the user chose stays for every Add of the window: an assignment
// left unfinished and tried again in the same window, before the option's
// expiry has come, is shown and stored on that date (its event, its Buy and
// its Sell), not on the expiry or on today.
TEST_F(UnfinishedAssignmentTest, AnAssignmentTriedAgainKeepsTheDateChosen) {
  qmtest::PinnedClock beforeExpiry{2008, 12, 20};
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.OptionRows().size(), 1u);
  dialog.OnOptionSelected(0);
  dialog.OnDateChanged(HDateTime(2008, 12, 10).GetValue());
  std::vector<std::string> labels;
  const auto seen = [&](Dlg2& second) {
    labels.push_back(second.Text(Dlg2::kEventLabel) + ", " + DateToText(second.EventDate()));
  };
  host.onSecond = [&](Dlg2& second) {
    seen(second);
    GenerateTheBuy(second);
    second.OnClose();
  };
  dialog.OnAdd();
  EXPECT_EQ(Texts(), std::vector<std::string>{"The Assign on 12/10/2008 was not finished: the Buy of 100 XYZ @ 35 "
                                              "generated for it was not stored."});
  EXPECT_EQ(DateToText(dialog.PickerDate()), "12/10/2008") << "the date field keeps the date chosen";
  EXPECT_EQ(dialog.SelectedEventType(), EventTypeAssign);
  host.onSecond = [&](Dlg2& second) {
    seen(second);
    GenerateTheBuy(second);
    seen(second);
    second.OnOK();
    EXPECT_TRUE(second.HasEnded());
  };
  dialog.OnAdd();
  EXPECT_EQ(labels, (std::vector<std::string>{"Assign on 12/10/2008, 12/10/2008", "Assign on 12/10/2008, 12/10/2008",
                                              "Assign on 12/10/2008, 12/10/2008"}));
  EXPECT_EQ(ScalarOf("select group_concat(distinct date(event_date)) from event_table"), "2008-12-10");
  EXPECT_EQ(ScalarOf("select group_concat(date(trans_dttrade) order by trans_action) from trans_table where "
                     "sym_name = 'XYZ'"),
            "2008-12-10,2008-12-10")
      << "the Buy and the Sell";
  EXPECT_EQ(Count("event_table where event_type = 5"), "1");
  EXPECT_EQ(DateToText(dialog.PickerDate()), "12/10/2008");
}

// The sale stage offers the sales at the strike of the event's whole day: a
// statement's sale at midnight too, though the event took the generated
// buy's time of day; a sale of the day before is not offered.
TEST_F(UnfinishedAssignmentTest, ChooseOffersASaleAtMidnightOfTheAssignmentDay) {
  const std::string midnight = Trade("XYZ", TransActionSale, 100, 35, 3500, "2009-01-16 00:00:00");
  const std::string lastSecond = Trade("XYZ", TransActionSale, 100, 35, 3500, "2009-01-16 23:59:59");
  Trade("XYZ", TransActionSale, 100, 35, 3500, "2009-01-15 23:59:59");
  std::string buy;
  Assign([&](Dlg2& second) {
    GenerateTheBuy(second);
    second.OnCovered();
    std::vector<std::string> offered;
    for (int row = 0; row < static_cast<int>(second.EligibleRows().size()); ++row)
      offered.push_back(second.EligibleTradeId(row));
    ASSERT_EQ(offered, (std::vector<std::string>{midnight, lastSecond}))
        << testing::PrintToString(second.EligibleRows());
    second.OnEligibleRowChanged(0);
    second.OnOK();
    EXPECT_TRUE(second.HasEnded());
    buy = second.DeliveredBuy();
  });
  ASSERT_FALSE(buy.empty());
  EXPECT_EQ(Count("event_table where gen_trans_id = " + buy), "1");
  EXPECT_EQ(Count("event_table where event_type = 5 and gen_trans_id = " + midnight), "1");
  EXPECT_EQ(optionOpen, "0 of 1");
  EXPECT_TRUE(Texts().empty()) << testing::PrintToString(Texts());
}

}  // namespace

namespace {

// The assignment under a split of the underlying dated after it, with the
// change follow-up run while the sale stage shows (as the event loop runs
// it): closed unfinished or finished, the dialog leaves the underlying as a
// fresh application of what it stored leaves it. Of the user's lots only
// the one of 06/02/2008 is held on the split's day (the assignment's buy is
// delivered by its sale the same day): 200 @ 15, and 200 shares held.
struct UnderSplit {
  const char* name;
  bool finish;
  const char* eventsStored;
};

class AssignmentUnderALaterSplit : public UnfinishedAssignmentTest, public testing::WithParamInterface<UnderSplit> {};

TEST_P(AssignmentUnderALaterSplit, EndsAsAFreshApplicationOfWhatWasStored) {
  const UnderSplit c = GetParam();
  HoldALotSplitLater();
  Assign([&](Dlg2& second) {
    GenerateTheBuy(second);
    ApplyDataChanges();
    if (c.finish) {
      second.OnOK();
      EXPECT_TRUE(second.HasEnded());
      ApplyDataChanges();
    } else {
      second.OnClose();
    }
  });
  ApplyDataChanges();
  EXPECT_EQ(OpenLots(), std::vector<std::string>{"200 @ 15 of 06/02/2008"});
  EXPECT_EQ(NetShares(), "200");
  EXPECT_EQ(Count("event_table where event_type = 5"), c.eventsStored);
  // The split closed the user's lot alone.
  EXPECT_EQ(Count("ca_trans_table"), "1");
}

INSTANTIATE_TEST_SUITE_P(Endings, AssignmentUnderALaterSplit,
                         testing::Values(UnderSplit{"ClosedUnfinished", false, "0"},
                                         UnderSplit{"Finished", true, "1"}),
                         [](const testing::TestParamInfo<UnderSplit>& info) { return std::string(info.param.name); });

// The event could be recorded for the sale alone (its link to the delivered
// buy refused): the buy it generated stays stored beside it, and the dialog
// says what was stored.
TEST_F(UnfinishedAssignmentTest, AnEventRecordedForTheSaleAloneKeepsItsBuyAndSaysSo) {
  triggers.push_back("refuse_covers");
  ASSERT_TRUE(Exec("create trigger refuse_covers before insert on event_table for each row begin if new.event_type "
                   "in (2, 3) then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"));
  Assign([&](Dlg2& second) {
    GenerateTheBuy(second);
    second.OnOK();
    EXPECT_TRUE(second.HasEnded());
  });
  const std::string buy =
      ScalarOf("select trans_id from trans_table where sym_name = 'XYZ' and trans_action = " +
               std::to_string(TransActionBuy));
  const std::string sale =
      ScalarOf("select trans_id from trans_table where sym_name = 'XYZ' and trans_action = " +
               std::to_string(TransActionSale));
  ASSERT_FALSE(buy.empty()) << "the buy stays";
  ASSERT_FALSE(sale.empty());
  EXPECT_EQ(Count("event_table where event_type = 5 and gen_trans_id = " + sale), "1");
  EXPECT_EQ(Count("event_table where gen_trans_id = " + buy), "0");
  EXPECT_EQ(NetShares(), "0") << "the sale delivers the buy's shares";
  EXPECT_EQ(optionOpen, "0 of 1");
  EXPECT_EQ(Texts(), std::vector<std::string>{"The Assign on 01/16/2009 was recorded for the Sale alone (Trans. ID. " +
                                              sale + "): it could not be linked to the Buy of 100 XYZ @ 35 generated "
                                              "for it, which was stored beside it as a trade of its own (Trans. ID. " +
                                              buy + ")."});
}

// While the dialogs are open, what their stages store asks for no
// follow-up of its own; the one follow-up runs once they have closed.
TEST_F(UnfinishedAssignmentTest, TheDialogsHoldTheirFollowUpsUntilTheyClose) {
  int posted = 0, postedWhileOpen = -1;
  SetChangeFollowUpPoster([&posted](std::function<void()>) { ++posted; });
  Assign([&](Dlg2& second) {
    GenerateTheBuy(second);
    second.OnOK();
    EXPECT_TRUE(second.HasEnded());
    postedWhileOpen = posted;
  });
  EXPECT_EQ(postedWhileOpen, 0);
  EXPECT_EQ(optionOpen, "0 of 1");
}

}  // namespace

namespace {

// However the assignment ends unfinished, the grouping the window's
// follow-up leaves is the one a fresh grouping of the store makes: the call
// stays open in it at once, not only after the next start. The sale stage
// may fail on its way, or be refused at its commit (a split of the
// underlying after the assignment whose pair is locked cannot be applied
// again), before the window is closed.
struct UnfinishedGrouping {
  const char* name;
  bool failSale;
  bool refuseSale;
  int day;
};

class UnfinishedAssignmentGrouping : public UnfinishedAssignmentTest,
                                     public testing::WithParamInterface<UnfinishedGrouping> {
 protected:
  // The pairs of the call and its underlying as the grouping holds them.
  static std::string Pairs() {
    HGroupManager* manager = GetGroupManager();
    if (!manager || !manager->GetGroups()) return "no grouping";
    std::vector<std::string> pairs;
    for (const char* symbol : {"XYZC", "XYZ"}) {
      auto range = manager->GetGroups()->SymbolRange(symbol);
      for (auto it = range.first; it != range.second; ++it) {
        const HTaxGroupPair* pair = it->second;
        if (!pair) continue;
        pairs.push_back(pair->m_Equity + " " + (pair->m_Open ? pair->m_Open->m_Id : "-") + ">" +
                        (pair->m_Close ? pair->m_Close->m_Id : "-") + " " + std::to_string(pair->m_GroupType) + " " +
                        FormatNumber(pair->m_Quantity, false, 6, true));
      }
    }
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const std::string& pair : pairs) text += pair + "\n";
    return text;
  }
  // The call's contracts the grouping shows open.
  std::string CallOpen() const {
    HGroupManager* manager = GetGroupManager();
    if (!manager || !manager->GetGroups()) return "no grouping";
    double open = 0;
    auto range = manager->GetGroups()->SymbolRange("XYZC");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second && it->second->m_Open && !it->second->m_Close && it->second->m_Open->m_Id == call)
        open += it->second->m_Open->m_QuantityUsed;
    return FormatNumber(open, false, 6, true);
  }
};

TEST_P(UnfinishedAssignmentGrouping, TheGroupingShowsTheCallOpenAtOnce) {
  const UnfinishedGrouping c = GetParam();
  if (c.refuseSale) {
    HoldALotSplitLater();
    ASSERT_TRUE(StartEngine());
    ASSERT_TRUE(Exec("update grp_table set grp_locked = 1 where grp_type = " + std::to_string(GroupTypeQMManagedCA)));
    GetGroupManager()->LoadGroups();
  }
  Assign(
      [&](Dlg2& second) {
        GenerateTheBuy(second);
        ApplyDataChanges();
        if (c.failSale) {
          triggers.push_back("refuse_events");
          ASSERT_TRUE(Exec("create trigger refuse_events before insert on event_table for each row begin signal "
                           "sqlstate '45000' set message_text = 'refused by test'; end"));
          second.OnOK();
          EXPECT_FALSE(second.HasEnded());
          Exec("drop trigger refuse_events");
        }
        if (c.refuseSale) {
          second.OnOK();
          EXPECT_FALSE(second.HasEnded());
        }
        second.OnClose();
      },
      c.day);
  ApplyDataChanges();
  ASSERT_EQ(Count("event_table"), "0");
  const std::string followed = Pairs();
  EXPECT_EQ(CallOpen(), "1");
  // A fresh grouping of what the store holds.
  HGroupManager* manager = GetGroupManager();
  ASSERT_NE(manager, nullptr);
  manager->LoadGroups();
  manager->RegroupIfDirty();
  EXPECT_EQ(followed, Pairs());
  EXPECT_EQ(CallOpen(), "1");
}

INSTANTIATE_TEST_SUITE_P(Endings, UnfinishedAssignmentGrouping,
                         testing::Values(UnfinishedGrouping{"Closed", false, false, 16},
                                         UnfinishedGrouping{"FailedSaleThenClosed", true, false, 16},
                                         UnfinishedGrouping{"RefusedSaleThenClosed", false, true, 16},
                                         UnfinishedGrouping{"ClosedOnTheExpiryDay", false, false, 17}),
                         [](const testing::TestParamInfo<UnfinishedGrouping>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
