// The Groups screen's list of securities follows the symbols as they change
// while the program runs: a symbol renamed and a symbol that came with new
// trades are listed as they are now once the screens are told of the change
// or the screen is shown again, and choosing the renamed symbol shows its
// trades, not an empty list under a name that is gone.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/groups/HManualLotsScreen.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/groups/CTaxView.h"
#include "ui/reports/CReportsView.h"

namespace {

class GroupsSymbolList : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    Trade("AAA", TransActionBuy, 100, 10, "2010-01-04 10:00:00");
    Trade("BBB", TransActionBuy, 50, 5, "2010-01-05 10:00:00");
    Trade("BBB", TransActionSale, 20, 6, "2010-04-01 10:00:00");
    HReportCriteria criteria;
    criteria.m_RangeType = 1;
    criteria.m_Year = 0;
    criteria.m_PeriodIndex = 0;
    criteria.m_AccountId = "-1";
    criteria.m_AccountName = "All";
    criteria.m_View = 5;
    criteria.m_Symbol = "BBB";
    ApplyAppCriteria(criteria);
  }
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, 1);
    return qmtest::StoreTrade(rec);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    GDataListBox* securities = m_view->Securities();
    for (int i = 0; i < securities->GetCount(); ++i) out.push_back(securities->GetText(i));
    return out;
  }

  CTaxView* m_view = nullptr;
};

TEST_F(GroupsSymbolList, ARenameAndNewTradesAreListedOnceTheScreensAreToldAndWhenShownAgain) {
  ASSERT_TRUE(StartEngine());
  m_view = OpenWindow<CTaxView>(CMainFrame::kGroups, QSize(1100, 760), {},
                                [](CMainFrame& frame) { CReportsView::Register(frame); });
  ASSERT_NE(m_view, nullptr);
  Settle();
  ASSERT_EQ(Listed(), (std::vector<std::string>{"AAA", "BBB"}));

  // BBB renamed to BBX as the rename stores it, and the screens told.
  ASSERT_TRUE(qmtest::Exec("update sym_table set sym_name = 'BBX', sym_research = 'BBX' where sym_name = 'BBB'"));
  ASSERT_TRUE(qmtest::Exec("update trans_table set sym_name = 'BBX' where sym_name = 'BBB'"));
  NotifyStoredChange({"BBB", "BBX"});
  m_frame->RefreshAllScreens();
  Settle();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"AAA", "BBX"}));

  // Trades of a new symbol, then the screen shown again after another one.
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                           "('CCC', 'CCC', 0, 'gamma')"));
  Trade("CCC", TransActionBuy, 10, 3, "2010-05-03 10:00:00");
  m_frame->SwitchView(CMainFrame::kReports);
  Settle();
  m_frame->SwitchView(CMainFrame::kGroups);
  Settle();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"AAA", "BBX", "CCC"}));

  // The renamed symbol chosen: its trades are listed.
  GDataListBox* securities = m_view->Securities();
  const int renamed = securities->FindStringExact("BBX");
  ASSERT_GE(renamed, 0);
  securities->SetCurSel(renamed);
  m_view->OnSecuritySelected();
  Settle();
  HManualLotsScreen* model = m_view->Model();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetSymbol(), "BBX");
  EXPECT_GT(m_view->LotList()->GetCount(), 0);
}

}  // namespace
