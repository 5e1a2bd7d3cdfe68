// The security master's move of a symbol carries the options written on it:
// a call on CT, sold to open and covered by a held CT lot, assigned after an
// update that moved CT to CU, stores what the same history entered under CU
// stores.
#include <gtest/gtest.h>

#include <string>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "platform/TimeZone.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "services/SecurityMasterReply.h"
#include "services/ServicesSymboDAO.h"
#include "tests/screens/DesignationHost.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CExerciseAssignExpireDlg;
using Dlg2 = CExerciseAssignExpire2Dlg;
using qmtest::Exec;
using qmtest::ScalarOf;

class SecurityMasterOptionUnderlying : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    platform::SetStandardBiasOverride(0);
    qmtest::Messages().Clear();
    SetWizardPageHost(&host);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    platform::ClearStandardBiasOverride();
    qmtest::ScreenEngineTest::TearDown();
  }

  // The stock, a call on it at 50 that expires 01/17/2009, a lot of 100
  // bought at 40 and the call sold to open.
  void History(const std::string& stock) {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid, cur_name) values ('" +
                     stock + "', '" + stock + "', 0, 'LOCAL', 'USD')"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
                     "sym_cont_size, sym_cusid, cur_name) values ('CTC', 'CTC', " +
                     std::to_string(SecurityTypeCall) + ", '" + stock +
                     "', 50000000, '2009-01-17 23:59:59', 100000000, 'CTC1', 'USD')"));
    for (const auto& [symbol, action, qty, price, when] :
         {std::tuple<std::string, int, double, double, const char*>{stock, TransActionBuy, 100, 40,
                                                                    "2008-11-03 10:00:00"},
          {"CTC", TransActionSaleCallToOpen, 1, 2, "2008-12-01 10:00:00"}}) {
      TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when);
      rec.Set(TransColumnFx, "1");
      ASSERT_FALSE(qmtest::StoreTrade(rec).empty());
    }
  }

  // Update All's reply: the service knows CT as CU.
  static void MoveCtToCu() {
    SecurityMasterReply reply;
    ASSERT_TRUE(reply.Parse(
        "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"CT\", \"id\": \"42\", \"security\": {\"qm_symbol\": "
        "\"CU\", \"security_type\": \"Stock\", \"cusip\": \"MASTER\", \"id\": \"42\"}}]}"));
    Database* db = Database::Instance();
    ASSERT_TRUE(db->BeginTransaction());
    ServicesSymboDAO dao;
    ASSERT_TRUE(dao.init());
    const bool applied = dao.ApplySecurityMasterReply(reply.BrokerMap(), reply.MasterMap());
    ASSERT_TRUE(db->EndTransaction(applied ? 1 : 2));
    ASSERT_TRUE(applied);
  }

  // Assigns the call on 01/16/2009: the held lot delivered, the sale
  // generated. What the store then holds, one line a trade or event.
  std::string Assign() {
    Dlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.OptionRows().size(), 1u);
    if (dialog.OptionRows().empty()) return "";
    dialog.OnOptionSelected(0);
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    host.onSecond = [](Dlg2& second) {
      second.OnCovered();
      ASSERT_EQ(second.EligibleRows().size(), 1u);
      second.OnEligibleRowChanged(0);
      second.OnOK();
      ASSERT_TRUE(second.IsSaleStage());
      second.OnOK();
    };
    dialog.OnAdd();
    EXPECT_TRUE(qmtest::Messages().Messages().empty())
        << qmtest::Messages().Messages().front().text;
    return ScalarOf(
               "select group_concat(concat_ws(' ', sym_name, trans_action, round(trans_qty / 1000000), "
               "round(trans_unitprice / 1000000, 2), trans_dttrade, round(trans_exassadj / 1000000, 2)) "
               "order by trans_dttrade, trans_action separator '; ') from trans_table") +
           " | " +
           ScalarOf("select group_concat(concat_ws(' ', event_type, event_date) separator '; ') from event_table") +
           " | " + ScalarOf("select sym_under from sym_table where sym_name = 'CTC'");
  }

  qmtest::PinnedClock clock{2009, 6, 1};
  qmtest::DesignationHost host;
};

TEST_F(SecurityMasterOptionUnderlying, AnAssignAfterTheMoveStoresWhatTheSameHistoryUnderTheNewNameStores) {
  History("CU");
  ASSERT_TRUE(StartEngine());
  const std::string underCu = Assign();
  ASSERT_NE(ScalarOf("select count(*) from event_table where event_type = 5"), "0") << underCu;

  TearDown();
  SetUp();
  History("CT");
  ASSERT_TRUE(StartEngine());
  MoveCtToCu();
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name = 'CT'"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_under = 'CT'"), "0");
  EXPECT_EQ(Assign(), underCu);
}

}  // namespace
