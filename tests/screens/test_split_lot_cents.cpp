// A sale already reported keeps its cents when later events take shares of the
// same lot. A real statement whose booked totals differ from quantity times
// price is imported; one of its lots was partly sold in 2018. A Journal Out of
// that lot, then an assignment of a sold call delivering shares of it, and the
// deletion of both events leave the sale's cost, proceeds and gain as they
// were, while the events' parts are really taken from the lot; so does a
// split, after which the lot's parts still add up to its booked total.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/events/CorpEventTable.h"
#include "platform/WizardPage.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "screens/edit/CJournalOutDlg.h"
#include "tests/screens/EventDialogFixture.h"

namespace {

using eventdialogtest::Exec;
using eventdialogtest::ScalarOf;

PackedTime Day(int year, int month, int day) { return HDateTime(year, month, day).GetValue(); }

// Plays the pages the option dialog opens: the share designation (through
// the test's steps) and the transaction sheet (OK).
class PlayingHost : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    if (auto* second = dynamic_cast<CExerciseAssignExpire2Dlg*>(&page)) {
      second->OnWindowShown();
      if (onSecond) onSecond(*second);
      return second->HasEnded() ? second->EndResult() : kAnswerCancel;
    }
    if (auto* sheet = dynamic_cast<CAddTransPropDlg*>(&page)) {
      if (!sheet->OnInitDialog()) return kAnswerCancel;
      sheet->OnOK();
      return sheet->HasEnded() ? sheet->EndResult() : kAnswerCancel;
    }
    return kAnswerCancel;
  }
  std::function<void(CExerciseAssignExpire2Dlg&)> onSecond;
};

// The figures of a pair as the report lines show them: cost and proceeds to
// the cent, the gain their difference, and the pair's own gain.
struct Figures {
  std::string cost, proceeds, gain, pairGain;
  bool operator==(const Figures&) const = default;
};
void PrintTo(const Figures& f, std::ostream* out) {
  *out << "cost " << f.cost << ", proceeds " << f.proceeds << ", gain " << f.gain << ", pair gain " << f.pairGain;
}
std::string Cents(double value) { return FormatNumber(RoundTo(value, 2), false, 2, true); }

class SplitLotCents : public eventdialogtest::EventDialogTest {
 protected:
  void SetUp() override {
    EventDialogTest::SetUp();
    if (HasFatalFailure()) return;
    // The statement's trades lie in 2018: today is today.
    m_clock.reset();
    SetWizardPageHost(&m_host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    EventDialogTest::TearDown();
  }

  void ImportStatement() {
    ASSERT_TRUE(Exec("update accts_table set acct_num = '123456789' where acct_id = 1"));
    Start();
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + "/ofx/beancountimport-investment_buy_sell_income.ofx"));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->RegroupIfDirty();
  }

  static std::string TradeOn(int action, const std::string& day) {
    return ScalarOf("select trans_id from trans_table where sym_name = 'QTSAQ' and trans_action = " +
                    std::to_string(action) + " and date(trans_dttrade) = '" + day + "'");
  }

  // The pair of the current grouping that opens with the lot and closes
  // with the trade; null when none.
  static const HTaxGroupPair* PairOf(const std::string& lot, const std::string& close) {
    GetGroupManager()->RegroupIfDirty();
    for (const auto& entry : *GetGroupManager()->GetGroups()) {
      const HTaxGroupPair* pair = entry.second;
      if (pair->m_Open && pair->m_Close && pair->m_Open->m_Id == lot && pair->m_Close->m_Id == close) return pair;
    }
    return nullptr;
  }
  // The quantity of the lot that pairs closing with the action take.
  static double TakenBy(const std::string& lot, int closingAction) {
    GetGroupManager()->RegroupIfDirty();
    double quantity = 0.0;
    for (const auto& entry : *GetGroupManager()->GetGroups()) {
      const HTaxGroupPair* pair = entry.second;
      if (pair->m_GroupType != GroupTypeOpenOnly && pair->m_Open && pair->m_Close && pair->m_Open->m_Id == lot &&
          pair->m_Close->m_ActionType == closingAction)
        quantity += pair->m_Quantity;
    }
    return quantity;
  }
  static Figures FiguresOf(const std::string& lot, const std::string& sale) {
    const HTaxGroupPair* pair = PairOf(lot, sale);
    if (!pair) return {"<no pair>", "", "", ""};
    const double cost = RoundTo(CalcTranItemAmount(pair->GetBuyItem(), false), 2);
    const double proceeds = RoundTo(CalcTranItemAmount(pair->GetSellItem(), false), 2);
    return {Cents(cost), Cents(proceeds), Cents(proceeds - cost), Cents(pair->GetTotalGain())};
  }

  PlayingHost m_host;
};

TEST_F(SplitLotCents, ASoldPartKeepsItsCentsThroughLaterEventsOnItsLot) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
  ImportStatement();
  const std::string lot = TradeOn(TransActionBuy, "2018-07-09");
  const std::string sale = TradeOn(TransActionSale, "2018-08-03");
  ASSERT_NE(lot, "<none>");
  ASSERT_NE(sale, "<none>");
  const Figures reported = FiguresOf(lot, sale);
  // The line "8.2 QTSAQ 07/09/2018-08/03/2018" as the statement alone gives it.
  ASSERT_EQ(reported, (Figures{"511.47", "84.33", "-427.14", "-427.14"}));

  // Journal Out of 10 shares of the lot on 09/01/2018.
  {
    CJournalOutDlg dialog;
    dialog.OnInitDialog();
    int row = -1;
    for (size_t i = 0; i < dialog.Lots().size(); ++i)
      if (dialog.Lots()[i][CJournalOutDlg::kLotTransId] == lot) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    dialog.OnLotSelectionChanged(row);
    dialog.SetQuantityText("10");
    dialog.SetEventDate(Day(2018, 9, 1));
    dialog.OnJournal();
    ASSERT_EQ(dialog.Events().size(), 1u) << testing::PrintToString(MessageTexts());
  }
  EXPECT_DOUBLE_EQ(TakenBy(lot, TransActionJournalOut), 10);
  EXPECT_EQ(FiguresOf(lot, sale), reported) << "after the Journal Out";

  // A call on the fund (10 shares a contract) sold in August and assigned on
  // 09/10/2018, delivering 10 shares of the same lot.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
                   "sym_cont_size, cur_name) values ('QTSAQC', 'QTSAQC', 1, 'QTSAQ', 20000000, "
                   "'2018-09-21 12:00:00', 10000000, 'USD')"));
  TransRecord call = qmtest::TradeRecord("QTSAQC", TransActionSaleCallToOpen, 1, 1.5, "2018-08-10 10:00:00");
  call.Set(TransColumnTotal, "15");
  call.Set(TransColumnFx, "1");
  const std::string callId = qmtest::StoreTrade(call);
  Changed("QTSAQC");
  {
    CExerciseAssignExpireDlg dialog;
    dialog.OnInitDialog();
    int row = -1;
    for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
      if (dialog.OptionRows()[i][0] == callId) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    dialog.OnOptionSelected(row);
    dialog.OnDateChanged(Day(2018, 9, 10));
    bool chosen = false;
    m_host.onSecond = [&](CExerciseAssignExpire2Dlg& second) {
      second.OnCovered();
      const int eligible = [&] {
        for (size_t i = 0; i < second.EligibleRows().size(); ++i)
          if (second.EligibleTradeId(static_cast<int>(i)) == lot) return static_cast<int>(i);
        return -1;
      }();
      ASSERT_GE(eligible, 0) << testing::PrintToString(second.EligibleRows());
      second.OnEligibleRowChanged(eligible);
      chosen = true;
      second.OnOK();  // the designated lot
      second.OnOK();  // the sale at the strike
    };
    dialog.OnAdd();
    ASSERT_TRUE(chosen);
  }
  const std::string delivered = ScalarOf(
      "select trans_id from trans_table where sym_name = 'QTSAQ' and trans_action = " +
      std::to_string(TransActionSale) + " and date(trans_dttrade) = '2018-09-10'");
  ASSERT_NE(delivered, "<none>") << testing::PrintToString(MessageTexts());
  const HTaxGroupPair* assigned = PairOf(lot, delivered);
  ASSERT_NE(assigned, nullptr);
  EXPECT_DOUBLE_EQ(assigned->m_Quantity, 10);
  EXPECT_EQ(FiguresOf(lot, sale), reported) << "after the assignment";

  // Both events deleted again: the Journal Out first (an event on a lot
  // that a Journal Out holds is not deleted), then the assignment with the
  // sale it generated.
  {
    CJournalOutDlg dialog;
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Events().size(), 1u);
    dialog.OnEventSelectionChanged({0});
    qmtest::Messages().Answer(platform::kIdYes);
    dialog.OnDelete();
  }
  EXPECT_DOUBLE_EQ(TakenBy(lot, TransActionJournalOut), 0);
  EXPECT_EQ(FiguresOf(lot, sale), reported) << "after the Journal Out was deleted";
  {
    CExerciseAssignExpireDlg onEvent;
    onEvent.PrepareSelectEvent(delivered);
    onEvent.OnInitDialog();
    onEvent.OnWindowShown();
    ASSERT_GE(onEvent.SelectedEventRow(), 0);
    qmtest::Messages().Clear();
    // Remove the event with its cover event: the lot that was chosen for it
    // stays, the sale the program generated at the strike goes with it.
    qmtest::Messages().Answer(platform::kIdYes);
    onEvent.OnDelete();
  }
  EXPECT_EQ(Count("event_table"), "0") << testing::PrintToString(MessageTexts());
  ASSERT_NE(ScalarOf("select trans_id from trans_table where trans_id = " + lot), "<none>");
  EXPECT_EQ(ScalarOf("select trans_id from trans_table where trans_id = " + delivered), "<none>");
  EXPECT_EQ(PairOf(lot, delivered), nullptr);
  EXPECT_EQ(FiguresOf(lot, sale), reported) << "after both events were deleted";
}

// A 2:1 split of the fund on 09/01/2018 closes what is left of the lot: the
// sale before it keeps its cents, and the lot's parts (the sales and the
// split's) add up to the lot's booked total to the cent.
TEST_F(SplitLotCents, ASplitOfTheLotLeavesTheSoldPartAndTheBookedTotalWhole) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
  ImportStatement();
  const std::string lot = TradeOn(TransActionBuy, "2018-07-09");
  const std::string sale = TradeOn(TransActionSale, "2018-08-03");
  const Figures reported = FiguresOf(lot, sale);
  ASSERT_EQ(reported, (Figures{"511.47", "84.33", "-427.14", "-427.14"}));
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  split.Set(CorpActionRow::kSymName, "QTSAQ");
  split.Set(CorpActionRow::kSymNameTo, "QTSAQ");
  split.Set(CorpActionRow::kEventDate, "09/01/2018");
  split.Set(CorpActionRow::kCaRecordDate, "09/01/2018");
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kEventMultiple, "2");
  split.Set(CorpActionRow::kEventDivisor, "1");
  split.Set(CorpActionRow::kFracMgmtType, "0");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  GetGroupManager()->RegroupIfDirty();
  EXPECT_EQ(FiguresOf(lot, sale), reported) << "after the split";
  double parts = 0.0, quantity = 0.0;
  bool splitPart = false;
  for (const auto& entry : *GetGroupManager()->GetGroups()) {
    const HTaxGroupPair* pair = entry.second;
    if (!pair->m_Open || pair->m_Open->m_Id != lot) continue;
    splitPart = splitPart || pair->m_GroupType == GroupTypeQMManagedCA;
    parts += RoundTo(CalcTranItemAmount(pair->m_Open, false), 2);
    quantity += pair->m_Quantity;
  }
  EXPECT_TRUE(splitPart);
  EXPECT_NEAR(quantity, 66.01722, 1e-6);
  EXPECT_EQ(Cents(parts), Cents(StrToDouble(ScalarOf("select trans_total from trans_table where trans_id = " + lot))));
}

}  // namespace
