// The Performance screen's model on a scripted view: the fakes of its
// selectors, lists and totals, the embedded database in a temporary home with the
// engine started, and hand-built pairs for the groupings a test installs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "performance/HPerformanceScreen.h"
#include "screens/EngineStartup.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace qmtest {

// One side of a hand-built pair.
inline HTranItem* PairItem(const std::string& id, const std::string& symbol, int action, double total,
                           const HDateTime& when, const std::string& acctId = "1", int symType = SecurityTypeStock) {
  auto* item = new HTranItem();
  item->m_Id = id;
  item->m_strEquity = symbol;
  item->m_ActionType = action;
  item->m_Type = TransTypeOfAction(action);
  item->m_TransPos = TransPosOfAction(action);
  item->m_Total = total;
  item->m_TradeDate = when.GetValue();
  item->m_strAcctId = acctId;
  item->m_SymType = symType;
  return item;
}

// A pair of the quantity from the opening and closing items (the pair takes
// both), of the group type.
inline HTaxGroupPair* HandPair(const std::string& symbol, double qty, HTranItem* open, HTranItem* close,
                               int groupType = GroupTypeManual) {
  auto* pair = new HTaxGroupPair(symbol);
  pair->m_Quantity = qty;
  pair->m_Open = open;
  pair->m_Close = close;
  pair->m_GroupType = groupType;
  return pair;
}

class PerformanceScreenTest : public ScreenEngineTest {
 protected:
  void SetUp() override {
    ScreenEngineTest::SetUp();
    Messages().Clear();
    m_precisions.Set(2, 6);
  }

  void TearDown() override {
    m_page.reset();
    m_clock.reset();
    ScreenEngineTest::TearDown();
    m_precisions.Restore();
  }

  void Pin(int year, int month, int day) {
    m_clock.reset();
    m_clock = std::make_unique<PinnedClock>(year, month, day, 12, 0, 0);
  }

  // The controls on the host, the choosers filled (views 0 to 15, modes 0 to
  // 11, range types 0 to 2, years "All" and 2005 to 2010, periods 0 to 8),
  // then the engine started and the page attached (not yet active).
  void Build(bool startEngine = true) {
    if (startEngine) ASSERT_TRUE(StartEngine());
    for (int id : {ctl::kAccountChooser, ctl::kPerfSecurityTypeChooser, ctl::kPerfSecurityList, ctl::kPerfModeChooser,
                   ctl::kPerfViewChooser, ctl::kPerfRangeTypeChooser, ctl::kPerfYearChooser, ctl::kPerfPeriodChooser,
                   ctl::kPerfPeriodValueChooser}) {
      m_choosers[id] = std::make_unique<FakeChooser>();
      m_host.AddDataControl(id, m_choosers[id].get());
    }
    for (int id : {ctl::kPerfUnrealizedList, ctl::kPerfRiskList, ctl::kPerfOptionsList, ctl::kPerfRoiList,
                   ctl::kPerfSummaryList, ctl::kPerfDetailsList}) {
      m_lists[id] = std::make_unique<FakeListControl>();
      m_host.AddDataControl(id, m_lists[id].get());
    }
    m_host.AddDateControl(ctl::kPerfFromDate, &m_from);
    m_host.AddDateControl(ctl::kPerfToDate, &m_to);
    for (int id : {ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal}) {
      m_texts[id] = new FakeTextControl;
      m_host.AddTextControl(id, m_texts[id]);
    }
    Chooser(ctl::kPerfModeChooser).SetItems(std::vector<std::string>(12, "mode"));
    Chooser(ctl::kPerfViewChooser).SetItems(std::vector<std::string>(16, "view"));
    Chooser(ctl::kPerfRangeTypeChooser).SetItems({"From && To Dates", "Year && Tax Period", "From Date && Period"});
    HTable years;
    years.push_back({"0", "All"});
    for (int y = 2005; y <= 2010; ++y) years.push_back({std::to_string(y - 2004), std::to_string(y)});
    Chooser(ctl::kPerfYearChooser).SetData(years);
    Chooser(ctl::kPerfPeriodChooser).SetItems(std::vector<std::string>(9, "period"));
    m_page = std::make_unique<HPerformanceScreen>();
    m_host.SetPage(m_page.get());
    m_page->attach(&m_host);
  }

  // Built and activated with view 6, mode 0, all years and periods chosen,
  // before any account is chosen.
  void Activate() {
    Build();
    Chooser(ctl::kPerfModeChooser).SetCurSel(0);
    Chooser(ctl::kPerfViewChooser).SetCurSel(PerfViewTypeGLDetails);
    Chooser(ctl::kPerfRangeTypeChooser).SetCurSel(1);
    Chooser(ctl::kPerfYearChooser).SetCurSel(0);
    Chooser(ctl::kPerfPeriodChooser).SetCurSel(0);
    ASSERT_EQ(m_page->processMessage(PageMsgActivatePage, 0), 0);
  }

  // Activated, with the account, every type and no symbol chosen, view 6,
  // mode 0, all years and periods.
  void Open(const std::string& account = "-1") {
    ASSERT_NO_FATAL_FAILURE(Activate());
    SelectAccount(account);
  }

  void SelectAccount(const std::string& key) {
    FakeChooser& accounts = Chooser(ctl::kAccountChooser);
    SelectKey(accounts, key);
    ASSERT_EQ(Send(&accounts), 0);
    Chooser(ctl::kPerfSecurityTypeChooser).SetCurSel(0);
    ASSERT_EQ(Send(&Chooser(ctl::kPerfSecurityTypeChooser)), 0);
  }

  int Send(IControl* control) { return SendSelChange(m_host, control); }

  // The details list after the mode and view are chosen and the list rebuilt.
  std::vector<HRow> Details(int mode = 0) {
    Chooser(ctl::kPerfModeChooser).SetCurSel(mode);
    Chooser(ctl::kPerfViewChooser).SetCurSel(PerfViewTypeGLDetails);
    EXPECT_EQ(m_page->processSelChangeSecurities(), 0);
    return Rows(ctl::kPerfDetailsList);
  }

  std::vector<HRow> Rows(int id) { return ListedRows(*m_lists[id]); }

  std::vector<std::string> Keys(int id) {
    std::vector<std::string> keys;
    HDataControl* control = m_host.GetDataControl(id);
    for (int i = 0; i < control->GetCount(); ++i) {
      std::string key;
      control->GetItemText(i, key);
      keys.push_back(key);
    }
    return keys;
  }

  FakeChooser& Chooser(int id) { return *m_choosers[id]; }
  std::string Text(int id) { return m_texts[id]->text; }

  // A trade stored through the store, with its commission in the total.
  static std::string AddTrade(const std::string& symbol, int action, double qty, double price,
                              const std::string& when, int account = 1, double commission = 0) {
    TransRecord rec = TradeRecord(symbol, action, qty, price, when, account);
    rec.Set(TransColumnCommission, FormatNumber(commission, false, 6, true));
    const double amount = qty * price;
    const bool buying = TransTypeOfAction(action) == TransTypeLong ? TransPosOfAction(action) == TransPosOpen
                                                                   : TransPosOfAction(action) == TransPosClose;
    rec.Set(TransColumnTotal, FormatNumber(buying ? amount + commission : amount - commission, false, 6, true));
    return StoreTrade(rec);
  }

  // The account's starting cash and risk per position (percent).
  static void SetRisk(int account, double startCash, double riskPercent) {
    ASSERT_TRUE(Exec("update accts_table set acct_start_cash = " + std::to_string(static_cast<long long>(startCash * 1e6)) +
                     ", acct_risk_per_pos = " + std::to_string(static_cast<long long>(riskPercent * 1e6)) +
                     " where acct_id = " + std::to_string(account)));
  }

  // Installs a grouping of the pairs as the current one.
  static void InstallPairs(const std::vector<HTaxGroupPair*>& pairs) {
    auto* current = new HTaxGroup();
    for (HTaxGroupPair* pair : pairs) current->Add(pair);
    GetGroupManager()->SetGroupings(nullptr, current);
  }

  PrecisionsKept m_precisions;
  std::unique_ptr<PinnedClock> m_clock;
  ScriptedPageHost m_host;
  std::map<int, std::unique_ptr<FakeChooser>> m_choosers;
  std::map<int, std::unique_ptr<FakeListControl>> m_lists;
  std::map<int, FakeTextControl*> m_texts;
  FakeDateControl m_from, m_to;
  std::unique_ptr<HPerformanceScreen> m_page;
};

}  // namespace qmtest
