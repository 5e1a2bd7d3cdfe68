// Every total the sum of the figures shown above it: three real statements
// imported into three accounts with wash sales on, and every list with totals
// (Transactions, Groups, the tax reports, the Gain/Loss Group Details, the
// Performance screen's realized views and charts, and the Status Summary)
// read as a reader would: each money cell shows the screen's decimals, each
// total is the sum of the figures of its column, and each line of the Group
// Details is the sum of the trades and adjustments listed under it. Each
// trade of the Realized Gain/Loss Summary shows its pair's figures of the
// realized details and of the Groups screen. With wash sales off, the Groups screen, the Performance screen and Schedule D give
// each account the same gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "performance/ChartData.h"
#include "screens/HViewDataModel.h"
#include "screens/accounts/HAccountsScreen.h"
#include "screens/framework/ControlIds.h"
#include "screens/groups/HManualLotsScreen.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/status_summary/HStatusSummary.h"
#include "screens/transactions/HTransactionScreen.h"
#include "tests/performance/PerfListsFixture.h"

namespace {

using qmtest::FakeChooser;
using qmtest::FakeListControl;
using qmtest::FakeTextControl;
using qmtest::ListedRows;

// A money text of the list: grouped, a leading minus, and exactly the
// decimals given.
bool IsMoney(const std::string& text, int decimals) {
  // With 0 decimals there is no fraction part at all, so "1,250.00" fails at that precision. The
  // whole text has to match, so "1250" without its comma fails too.
  const std::string fraction = decimals > 0 ? "\\.[0-9]{" + std::to_string(decimals) + "}" : "";
  return std::regex_match(text, std::regex("-?[0-9]{1,3}(,[0-9]{3})*" + fraction));
}

// Reads a shown text back as a number. The checks add these values, so they work with the rounded
// figures on the screen and not with the values behind them.
double Number(const std::string& text) { return StrToDouble(qmtest::PlainAmount(text)); }

// A column of a list and the total shown under it: the cells are money texts
// (or, where the list says so, "N/A" or empty) and the total is their sum.
struct Shown {
  // Names the screen, account, view and cell. The columns are checked long after they were
  // collected, so this is what a failure can be traced by.
  std::string where;
  std::vector<std::string> cells;
  std::string total;
  bool money = true;  // false: a quantity column (any decimals, "(of ...)" parts)
};

// The statements and the accounts whose numbers they name.
struct Statement {
  int account;
  const char* name;
  const char* number;
  const char* file;
};
const Statement kStatements[] = {
    {1, "Brokerage", "123456789", "/ofx/beancountimport-investment_buy_sell_income.ofx"},
    {2, "Google", "StockersTest", "/ofx/asgrimofxparser-ofxdata-google.ofx"},
    {3, "Fidelity", "01234567890", "/ofx/ofxparse-fidelity.ofx"},
};
// The key for all accounts, then one for each statement's account. The maps filled below use these
// same texts as keys.
const char* const kAccountKeys[] = {"-1", "1", "2", "3"};

// Each ...Columns method drives one screen through its accounts and views and appends what it
// shows to a list, which Check then adds up. They also leave figures for one another, so the order
// matters: GroupsColumns must run before PerformanceColumns, which reads m_groupedRows, and
// ReportColumns before StatusSummaryColumns, which reads m_scheduleDRows.
class TotalsAgree : public perftest::PerfListsTest {
 protected:
  void SetUp() override {
    PerfListsTest::SetUp();
    g_nDefaultPrecision = 6;
    m_host.AddDrawingControl(ctl::kPerfChart, &m_chart);
    // The pointer is kept because PerformanceColumns reads the chart's caption back from this
    // control.
    m_host.AddTextControl(ctl::kPerfChartCaption, m_caption = new FakeTextControl);
  }

  // The statements imported through the OFX page into their accounts and
  // grouped with wash sales on; then the Performance page on its host.
  void ImportStatements() {
    // Account 1 already has a row at this point, so it is renamed here. The loop skips it and adds
    // the other two.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_name = 'Brokerage', acct_num = '123456789' "
                             "where acct_id = 1"));
    for (const Statement& s : kStatements) {
      if (s.account == 1) continue;
      ASSERT_TRUE(qmtest::AddAccountWithDefaults(s.account, s.name));
      ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = '" + std::string(s.number) +
                               "' where acct_id = " + std::to_string(s.account)));
    }
    ASSERT_TRUE(StartEngine("default"));
    // The setting lives in two places, the stored preference and the group manager, and both are
    // set. The groups follow it when they are rebuilt at the end of this method.
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, true);
    GetGroupManager()->SetWashSale(true);
    for (const Statement& s : kStatements) {
      SCOPED_TRACE(s.file);
      CImportOfxDlg dialog;
      ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + s.file));
      // The dialog is driven as a user would: load the file, finish, and import once the dialog
      // has ended.
      dialog.OnFinish();
      ASSERT_TRUE(dialog.HasEnded());
      dialog.ImportTransactions();
    }
    // Both steps come after the loop, so the grouping sees the trades of all three statements. The
    // managers are reloaded first, since the groups are made from the trades.
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->ReloadAndRegroup();
    ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
    // The page is created and activated last, when the groups exist for it to show.
    m_page = std::make_unique<HPerformanceScreen>();
    qmtest::AttachActive(m_host, *m_page);
  }

  static void SetWashSales(bool on) {
    // Switches wash sales for data that is already grouped. The regrouping in the last line is
    // needed because the existing groups were made under the old setting.
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, on);
    GetGroupManager()->SetWashSale(on);
    GetGroupManager()->ReloadAndRegroup();
  }

  // ---------------------------------------------------------------- Transactions

  void TransactionColumns(std::vector<Shown>& out) {
    // The screen gets a host and controls of its own, separate from m_host, which belongs to the
    // Performance page.
    qmtest::ScriptedPageHost host;
    std::map<int, std::unique_ptr<FakeChooser>> choosers;
    for (int id : {ctl::kAccountChooser, ctl::kTransSecurityTypeChooser, ctl::kTransSymbolList,
                   ctl::kTransModeChooser, ctl::kTransViewChooser, ctl::kTransRangeTypeChooser,
                   ctl::kTransYearChooser, ctl::kTransPeriodChooser, ctl::kTransSearchField}) {
      choosers[id] = std::make_unique<FakeChooser>();
      host.AddDataControl(id, choosers[id].get());
    }
    FakeListControl list;
    qmtest::FakeDateControl from, to;
    host.AddDataControl(ctl::kTransList, &list);
    host.AddDateControl(ctl::kTransFromDate, &from);
    host.AddDateControl(ctl::kTransToDate, &to);
    std::map<int, FakeTextControl*> texts;
    for (int id : {ctl::kTransSearchText, ctl::kTotalQuantity, ctl::kTotalCommission, ctl::kTotalFees,
                   ctl::kTotalAmount, ctl::kTotalBasisAdj, ctl::kTotalPosition})
      host.AddTextControl(id, texts[id] = new FakeTextControl);
    // The entries just provide enough rows to select: the loop below picks views 0 to 23 by row,
    // so the chooser needs 24 of them. The texts themselves are not checked.
    choosers[ctl::kTransModeChooser]->SetItems(std::vector<std::string>(12, "mode"));
    choosers[ctl::kTransViewChooser]->SetItems(std::vector<std::string>(24, "view"));
    choosers[ctl::kTransRangeTypeChooser]->SetItems({"From && To Dates", "Year && Tax Period"});
    choosers[ctl::kTransYearChooser]->SetItems({"All"});
    choosers[ctl::kTransPeriodChooser]->SetItems(std::vector<std::string>(9, "period"));
    HTable fields;
    fields.push_back({"0", "Note"});
    choosers[ctl::kTransSearchField]->SetData(fields);
    choosers[ctl::kTransSearchField]->SetCurSel(0);
    for (int id : {ctl::kTransModeChooser, ctl::kTransViewChooser, ctl::kTransYearChooser, ctl::kTransPeriodChooser})
      choosers[id]->SetCurSel(0);
    // Row 1 chooses by year and tax period. The year chooser's one entry is "All", so the date
    // pickers can stay as they are.
    choosers[ctl::kTransRangeTypeChooser]->SetCurSel(1);
    HTransactionScreen page;
    ASSERT_EQ(qmtest::AttachActive(host, page), 0);
    for (const char* account : kAccountKeys) {
      qmtest::SelectKey(*choosers[ctl::kAccountChooser], account);
      // Selecting a row in the fake chooser does not tell the page. The change message makes it
      // reload, and the same holds for the view below.
      qmtest::SendSelChange(host, choosers[ctl::kAccountChooser].get());
      // Every view but the search.
      for (int view = 0; view < 24; ++view) {
        if (view == TransViewTypeFindTransaction) continue;
        choosers[ctl::kTransViewChooser]->SetCurSel(view);
        qmtest::SendSelChange(host, choosers[ctl::kTransViewChooser].get());
        const std::vector<HRow> rows = ListedRows(list);
        // Kept apart from the cell number, which is added for each column.
        const std::string where = "Transactions, account " + std::string(account) + ", view " + std::to_string(view);
        const std::pair<int, int> columns[] = {{kTransCellCommission, ctl::kTotalCommission},
                                               {kTransCellFees, ctl::kTotalFees},
                                               {kTransCellBasisAdj, ctl::kTotalBasisAdj},
                                               {kTransCellAmount, ctl::kTotalAmount}};
        for (const auto& [cell, total] : columns) {
          // Cells and total are copied as texts here, because the next view writes over the same
          // list and the same total fields.
          Shown c{where + ", cell " + std::to_string(cell), {}, texts[total]->text};
          for (const HRow& row : rows) c.cells.push_back(row[cell]);
          out.push_back(c);
        }
      }
    }
  }

  // ---------------------------------------------------------------- Groups

  void GroupsColumns(std::vector<Shown>& out) {
    // Built like the Transactions part, with the controls of the Groups screen. Besides the
    // columns it leaves the gain and the grouped rows of each account for the later comparisons.
    qmtest::ScriptedPageHost host;
    std::map<int, std::unique_ptr<FakeChooser>> choosers;
    for (int id : {ctl::kAccountChooser, ctl::kLotSecurityTypeChooser, ctl::kLotSecurityList, ctl::kLotModeChooser,
                   ctl::kLotViewChooser, ctl::kLotRangeTypeChooser, ctl::kLotYearChooser, ctl::kLotPeriodChooser}) {
      choosers[id] = std::make_unique<FakeChooser>();
      host.AddDataControl(id, choosers[id].get());
    }
    FakeListControl list;
    qmtest::FakeDateControl from, to;
    host.AddDataControl(ctl::kLotList, &list);
    host.AddDateControl(ctl::kLotFromDate, &from);
    host.AddDateControl(ctl::kLotToDate, &to);
    std::map<int, FakeTextControl*> texts;
    for (int id : {ctl::kTotalQuantity, ctl::kTotalCommission, ctl::kTotalFees, ctl::kTotalAmount})
      host.AddTextControl(id, texts[id] = new FakeTextControl);
    choosers[ctl::kLotModeChooser]->SetItems(std::vector<std::string>(12, "mode"));
    choosers[ctl::kLotViewChooser]->SetItems(std::vector<std::string>(15, "view"));
    choosers[ctl::kLotRangeTypeChooser]->SetItems({"From && To Dates", "Year && Tax Period"});
    choosers[ctl::kLotYearChooser]->SetItems({"All"});
    choosers[ctl::kLotPeriodChooser]->SetItems(std::vector<std::string>(9, "period"));
    for (int id : {ctl::kLotModeChooser, ctl::kLotViewChooser, ctl::kLotYearChooser, ctl::kLotPeriodChooser})
      choosers[id]->SetCurSel(0);
    choosers[ctl::kLotRangeTypeChooser]->SetCurSel(1);
    HManualLotsScreen page;
    ASSERT_EQ(qmtest::AttachActive(host, page), 0);
    for (const char* account : kAccountKeys) {
      qmtest::SelectKey(*choosers[ctl::kAccountChooser], account);
      qmtest::SendSelChange(host, choosers[ctl::kAccountChooser].get());
      // Every view with totals: the lots not grouped and the grouped trades.
      for (int view = GroupsViewTypeAllNotGrouped; view <= GroupsViewTypeAllJournalOut; ++view) {
        choosers[ctl::kLotViewChooser]->SetCurSel(view);
        qmtest::SendSelChange(host, choosers[ctl::kLotViewChooser].get());
        const std::vector<HRow> rows = ListedRows(list);
        const std::string where = "Groups, account " + std::string(account) + ", view " + std::to_string(view);
        // Cell 6 is the quantity. It is marked as no money column below, so Check does not ask for
        // the screen's decimals there.
        const std::pair<int, int> columns[] = {
            {8, ctl::kTotalCommission}, {9, ctl::kTotalFees}, {10, ctl::kTotalAmount}, {6, ctl::kTotalQuantity}};
        for (const auto& [cell, total] : columns) {
          Shown c{where + ", cell " + std::to_string(cell), {}, texts[total]->text, cell != 6};
          for (const HRow& row : rows) c.cells.push_back(row[cell]);
          out.push_back(c);
        }
        if (view == GroupsViewTypeAllGrouped) {
          // The total amount of the grouped trades is their net gain, as purchases and sales have
          // opposite signs. It is compared with the Performance screen and Schedule D at the end
          // of the test.
          m_groupsGain[account] = Number(texts[ctl::kTotalAmount]->text);
          // The rows themselves are kept as well, since SummaryAgreesPairByPair looks up each
          // trade among them.
          m_groupedRows[account] = rows;
        }
      }
    }
  }

  // ---------------------------------------------------------------- Reports

  struct ReportsPage {
    qmtest::ScriptedPageHost host;
    FakeChooser accounts, mode, rangeType, year, period, view;
    FakeListControl partI, partII, partIII, form4797, form6781, groups, details, wash;
    qmtest::FakeDateControl from, to;
    std::map<int, FakeTextControl*> texts;
    // Declared after the host, the controls and the texts. Members are destroyed in reverse order,
    // so the page goes first, while all that it is attached to still exists.
    HReportsScreen page;

    ReportsPage() {
      host.AddDataControl(ctl::kAccountChooser, &accounts);
      host.AddDataControl(ctl::kModeChooser, &mode);
      host.AddDataControl(ctl::kRangeTypeChooser, &rangeType);
      host.AddDataControl(ctl::kYearChooser, &year);
      host.AddDataControl(ctl::kPeriodChooser, &period);
      host.AddDataControl(ctl::kViewChooser, &view);
      host.AddDataControl(ctl::kPartIList, &partI);
      host.AddDataControl(ctl::kPartIIList, &partII);
      host.AddDataControl(ctl::kPartIIIList, &partIII);
      host.AddDataControl(ctl::kForm4797List, &form4797);
      host.AddDataControl(ctl::kForm6781List, &form6781);
      host.AddDataControl(ctl::kGroupsList, &groups);
      host.AddDataControl(ctl::kGroupDetailsList, &details);
      host.AddDataControl(ctl::kWashSaleList, &wash);
      host.AddDateControl(ctl::kFromDate, &from);
      host.AddDateControl(ctl::kToDate, &to);
      // Each total field gets a text control, and the map finds it again by its id for Text.
      for (int id : kTotalFields) host.AddTextControl(id, texts[id] = new FakeTextControl);
      qmtest::SetReportsChooserItems(mode, view, rangeType, period);
      year.SetItems({"2018"});
      host.SetPage(&page);
      // The page is attached by hand here, and the constructor then sets the view, the mode, the
      // dates and the range type before it sends the message in its last line.
      page.attach(&host);
      view.SetCurSel(ReportsViewTypeSchD);
      mode.SetCurSel(0);
      // The dates from 2000 to 2030 are meant to take in each trade of the statements. Row 0 of
      // the range type, chosen next, makes the page use these two dates.
      qmtest::SetPageDates(host, from, to, HDateTime(2000, 1, 1), HDateTime(2030, 12, 31));
      qmtest::ChooseOnPage(host, rangeType, 0);
      host.SendPageMessage(20, 0);
    }
    // Changes the account and tells the page. The chosen view stays, so callers follow this with
    // Show to get the lists they want.
    void Account(const std::string& key) {
      qmtest::SelectKey(accounts, key);
      qmtest::SendSelChange(host, &accounts);
    }
    void Show(int kind) { qmtest::ChooseOnPage(host, view, kind); }
    std::string Text(int id) { return texts[id]->text; }

    static constexpr int kTotalFields[] = {
        ctl::kShortTermGainTotal,    ctl::kLongTermGainTotal,     ctl::kVeryLongTermGainTotal,
        ctl::kShortTermCostTotal,    ctl::kLongTermCostTotal,     ctl::kVeryLongTermCostTotal,
        ctl::kShortTermSalesTotal,   ctl::kLongTermSalesTotal,    ctl::kVeryLongTermSalesTotal,
        ctl::kShortTermPostMay5Total, ctl::kLongTermPostMay5Total, ctl::kVeryLongTermPostMay5Total,
        ctl::kMtoMCostTotal,         ctl::kMtoMSalesTotal,        ctl::kMtoMGainTotal,
        ctl::kMtoMPostMay5Total,     ctl::kContractsGainTotal,    ctl::kContractsShortTotal,
        ctl::kContractsLongTotal,    ctl::kContractsGainPostMay5, ctl::kContractsShortPostMay5,
        ctl::kContractsLongPostMay5};
  };

  // The Schedule D kinds, Form 4797, Form 6781 and the Group Details of every
  // accounts row; the Simplified Schedule D's gain by account.
  void ReportColumns(std::vector<Shown>& out) {
    // One page serves all accounts and kinds. Its lists and totals are overwritten with each
    // choice, so they are read right after each Show.
    ReportsPage r;
    for (const char* account : kAccountKeys) {
      r.Account(account);
      const std::string where = "Reports, account " + std::string(account);
      for (int kind : {ReportsViewTypeIRSSchD, ReportsViewTypeSchD, ReportsViewTypeTaxSchD}) {
        r.Show(kind);
        // Ties each part's list to the four totals under it, so that one loop can check the
        // short-term, long-term and very long-term parts.
        const struct {
          FakeListControl* list;
          int sales, cost, gain, postMay5;
        } parts[] = {{&r.partI, ctl::kShortTermSalesTotal, ctl::kShortTermCostTotal, ctl::kShortTermGainTotal,
                      ctl::kShortTermPostMay5Total},
                     {&r.partII, ctl::kLongTermSalesTotal, ctl::kLongTermCostTotal, ctl::kLongTermGainTotal,
                      ctl::kLongTermPostMay5Total},
                     {&r.partIII, ctl::kVeryLongTermSalesTotal, ctl::kVeryLongTermCostTotal,
                      ctl::kVeryLongTermGainTotal, ctl::kVeryLongTermPostMay5Total}};
        // Adds the gain totals of the three parts, which together are the account's gain on this
        // kind of schedule.
        double gain = 0.0;
        for (const auto& part : parts) {
          const std::vector<HRow> rows = ListedRows(*part.list);
          for (const auto& [cell, total] : {std::pair<int, int>{5, part.sales}, {6, part.cost}, {7, part.gain},
                                            {8, part.postMay5}}) {
            Shown c{where + ", kind " + std::to_string(kind) + ", cell " + std::to_string(cell), {},
                     r.Text(total)};
            // A "Wash Adj." row has no sales price.
            for (const HRow& row : rows)
              if (!(cell == 5 && row[1] == "Wash Adj.")) c.cells.push_back(row[cell]);
            out.push_back(c);
          }
          gain += Number(r.Text(part.gain));
        }
        // Just the Simplified Schedule D is kept. Its gain is compared with the other screens, and
        // its rows with the Status Summary's tax figures.
        if (kind == ReportsViewTypeSchD) m_scheduleDGain[account] = gain;
        if (kind == ReportsViewTypeSchD) m_scheduleDRows[account] = {ListedRows(r.partI), ListedRows(r.partII),
                                                                     ListedRows(r.partIII)};
      }
      r.Show(ReportsViewTypeMtoM);
      // Read after the change of view, as the list is filled for the view being shown. The pairs
      // below join a cell of this list to its total.
      const std::vector<HRow> ordinary = ListedRows(r.form4797);
      for (const auto& [cell, total] : {std::pair<int, int>{5, ctl::kMtoMSalesTotal}, {6, ctl::kMtoMCostTotal},
                                        {7, ctl::kMtoMGainTotal}, {8, ctl::kMtoMPostMay5Total}}) {
        Shown c{where + ", Form 4797, cell " + std::to_string(cell), {}, r.Text(total)};
        for (const HRow& row : ordinary) c.cells.push_back(row[cell]);
        out.push_back(c);
      }
      r.Show(ReportsViewType1256);
      const std::vector<HRow> contracts = ListedRows(r.form6781);
      for (const auto& [cell, total] :
           {std::pair<int, int>{2, ctl::kContractsGainTotal}, {3, ctl::kContractsGainPostMay5},
            {4, ctl::kContractsShortTotal}, {5, ctl::kContractsShortPostMay5}, {6, ctl::kContractsLongTotal},
            {7, ctl::kContractsLongPostMay5}}) {
        Shown c{where + ", Form 6781, cell " + std::to_string(cell), {}, r.Text(total)};
        for (const HRow& row : contracts) c.cells.push_back(row[cell]);
        out.push_back(c);
      }

      // The Group Details: each line of the groups list is the sum of the
      // Group Amounts listed under it.
      r.Show(ReportsViewTypeGroups);
      // A copy of the lines, so the loop does not depend on the list while the choices below make
      // the page work on it.
      const std::vector<HRow> lines = ListedRows(r.groups);
      for (int item = 0; item < static_cast<int>(lines.size()); ++item) {
        const HRow& line = lines[item];
        // Choosing a line fills the details list with what belongs to it. Cell 6 of the line is
        // then the total, and cell 7 of each detail is a part of it.
        qmtest::ChooseOnPage(r.host, r.groups, item);
        const std::vector<HRow> details = ListedRows(r.details);
        Shown c{where + ", Group Details line " + std::to_string(item) + " \"" + line[1] + " " + line[2] + "\"",
                 {}, line[6]};
        for (const HRow& detail : details) c.cells.push_back(detail[7]);
        // Without this, a line of "0.00" with no details would pass, because an empty column adds
        // up to zero.
        EXPECT_FALSE(c.cells.empty()) << c.where;
        out.push_back(c);
        ++m_groupLines;
      }
    }
  }

  // ---------------------------------------------------------------- Performance

  void PerformanceColumns(std::vector<Shown>& out) {
    for (const char* account : kAccountKeys) {
      ChooseAccount(account);
      // SummaryAgreesPairByPair takes the account from this field to find the matching rows of the
      // Groups screen.
      m_account = account;
      const std::string where = "Performance, account " + std::string(account);
      // The realized details: every row adds up, the totals add the rows.
      Show(PerfViewTypeGLDetails);
      // Kept as a copy, since the views shown later are compared with it after the lists have been
      // filled anew.
      const std::vector<HRow> details = Rows(m_details);
      for (const auto& [cell, total] : {std::pair<int, int>{5, ctl::kPerfSalesTotal}, {9, ctl::kPerfCostTotal},
                                        {13, ctl::kPerfGainLossTotal}}) {
        Shown c{where + ", details, cell " + std::to_string(cell), {}, Total(total)};
        for (const HRow& row : details) c.cells.push_back(row[cell]);
        out.push_back(c);
      }
      // Each row's gain/loss is its sales less its cost as shown.
      for (const HRow& row : details)
        EXPECT_NEAR(Number(row[5]) - Number(row[9]), Number(row[13]), 0.0005) << where << ", " << row[1] << " "
                                                                            << row[7];
      // Kept as text, because the next view overwrites the field and the summary and the chart
      // caption must show the very same characters.
      const std::string detailsGain = Total(ctl::kPerfGainLossTotal);
      m_performanceGain[account] = Number(detailsGain);

      // The realized summary: the Grouped row adds the trades, each section's
      // subtotal its trades.
      Show(PerfViewTypeGLSummary);
      const std::vector<HRow> summary = Rows(m_summary);
      // These pointers refer to rows of the summary copy, which does not change for the rest of
      // this pass of the loop.
      const HRow* grouped = nullptr;
      std::vector<const HRow*> trades, section;
      bool inSections = false;
      for (const HRow& row : summary) {
        // Rows that are too short to be trades or subtotals are skipped here, as the code below
        // reads cells up to 11.
        if (row.size() < 12) continue;
        // Each percentage with two decimals, in every row and on paper.
        for (int cell : {8, 10}) {
          // Empty cells and "N/A" carry no percentage. The others must show two decimals at each
          // screen precision, unlike the money cells.
          if (row[cell].empty() || row[cell] == "N/A") continue;
          EXPECT_TRUE(std::regex_match(row[cell], std::regex("-?[0-9]+\\.[0-9]{2}%")))
              << where << ", summary " << row[1] << " \"" << row[cell] << "\"";
        }
        if (row[1] == "Grouped:") grouped = &row;
        // Once the first section heading is seen, the flag stays set. Rows above it, such as the
        // best and worst trades, repeat trades from the sections and would otherwise be counted
        // twice.
        if (row[1] == "Winners:" || row[1] == "Losers:" || row[1] == "Flat:") inSections = true;
        if (!inSections) continue;
        // Inside the sections, "N/A" in the first cell marks a trade. An empty first cell with a
        // filled gain cell marks the subtotal that closes the section.
        if (row[0] == "N/A") {
          trades.push_back(&row);
          section.push_back(&row);
        } else if (row[0].empty() && !row[9].empty()) {
          Shown c{where + ", summary subtotal", {}, row[9]};
          for (const HRow* trade : section) c.cells.push_back((*trade)[9]);
          out.push_back(c);
          // Emptied after each subtotal, so that the next one is compared with its own trades
          // alone. The list of all trades goes on growing for the Grouped row.
          section.clear();
        }
      }
      if (grouped) {
        for (int cell : {5, 6, 7, 9}) {
          Shown c{where + ", summary Grouped, cell " + std::to_string(cell), {}, (*grouped)[cell]};
          for (const HRow* trade : trades) c.cells.push_back((*trade)[cell]);
          out.push_back(c);
        }
        // Compared as texts and without a tolerance: the summary and the details must show the
        // same figure in the same form.
        EXPECT_EQ((*grouped)[9], detailsGain) << where;
        // In total the summary is the details list: its sales, cost and
        // commissions, and as many trades as the list has pairs.
        EXPECT_EQ((*grouped)[5], Total(ctl::kPerfSalesTotal)) << where;
        EXPECT_EQ((*grouped)[6], Total(ctl::kPerfCostTotal)) << where;
        // The other Grouped figures have a total field to compare with. For the commissions, cell
        // 12 of the details rows is added up instead.
        Shown comm{where + ", summary Grouped Comm. against the details", {}, (*grouped)[7]};
        for (const HRow& row : details) comm.cells.push_back(row[12]);
        out.push_back(comm);
        EXPECT_EQ((*grouped)[4], std::to_string(details.size())) << where;
        SummaryAgreesPairByPair(where, summary, trades, details);
      } else {
        // A summary without a Grouped row is accepted as long as the account has no realized pairs
        // at all.
        EXPECT_TRUE(details.empty()) << where;
      }

      // The options views: the option and stock gains of their rows.
      for (int view : {PerfViewTypeOptionRisk, PerfViewTypeOptionGLSummary, PerfViewTypeOptionGLDetails}) {
        Show(view);
        const bool detailed = view == PerfViewTypeOptionGLDetails;
        const std::vector<HRow> rows = Rows(detailed ? m_details : m_options);
        // The detailed view uses the details list and the other two the options list, where the
        // same figures sit in other columns. The cost is in cell 9 in both.
        const int sales = detailed ? 5 : 8, cost = 9, stock = detailed ? 14 : 10, option = detailed ? 15 : 11;
        for (const auto& [cell, total] : {std::pair<int, int>{sales, ctl::kPerfSalesTotal}, {cost, ctl::kPerfCostTotal},
                                          {stock, ctl::kPerfStockGainTotal}, {option, ctl::kPerfGainLossTotal}}) {
          Shown c{where + ", options view " + std::to_string(view) + ", cell " + std::to_string(cell), {},
                   Total(total)};
          for (const HRow& row : rows)
            if (!row[cell].empty()) c.cells.push_back(row[cell]);
          out.push_back(c);
        }
      }

      // The unrealized lots: the totals add the priced lots.
      Show(PerfViewTypeUnreal);
      // A lot without a price has no money text in cell 7. Such a lot is left out of all three
      // totals, so its cost is not expected in the cost total either.
      const std::vector<HRow> lots = Rows(m_unrealized);
      for (const auto& [cell, total] : {std::pair<int, int>{5, ctl::kPerfCostTotal}, {7, ctl::kPerfSalesTotal},
                                        {8, ctl::kPerfGainLossTotal}}) {
        Shown c{where + ", unrealized, cell " + std::to_string(cell), {}, Total(total)};
        for (const HRow& row : lots)
          if (IsMoney(row[7], g_nScreensPrecision)) c.cells.push_back(row[cell]);
        out.push_back(c);
      }
      // The gain is the sum of the two cells and not their difference, so they must carry their
      // signs: -1,000.00 and 1,250.00 would give 250.00.
      for (const HRow& row : lots)
        if (IsMoney(row[7], g_nScreensPrecision))
          EXPECT_NEAR(Number(row[5]) + Number(row[7]), Number(row[8]), 0.0005) << where << ", unrealized " << row[1];
      // Counted with and without a price. The test requires more than none, so that these checks
      // cannot pass on an empty list.
      m_unrealizedLots += static_cast<int>(lots.size());

      // The realized charts: the caption's gain/loss is the details' total,
      // and the bars add up to it.
      for (int view : {PerfViewTypeGLChartGrp, PerfViewTypeGLPieGrp}) {
        Show(view);
        const std::string caption = m_caption->text;
        const std::string::size_type at = caption.find("Gain/(Loss): ");
        ASSERT_NE(at, std::string::npos) << caption;
        // The searched text is 13 characters long, so this takes what follows it, up to the end of
        // the caption, as the figure.
        const std::string net = caption.substr(at + 13);
        EXPECT_EQ(net, detailsGain) << where << ", chart " << view;
        if (view == PerfViewTypeGLChartGrp) {
          double bars = 0.0;
          // The bars hold plain numbers and not texts, so their sum is compared with a small
          // tolerance. The sum is taken for the bar chart and not for the pie.
          for (double value : m_chart.data.m_Values) bars += value;
          EXPECT_NEAR(bars, Number(net), 0.0005) << where << ", bar chart";
        }
      }
    }
  }

  // Each trade of the realized summary is a pair of the details list (its
  // sales, cost, commission and gain/loss cells the same texts) and a pair of
  // the Groups screen's grouped trades (its sale's and its purchase's Amount
  // and Commission cells); the averages per trade divide by the Grouped
  // count.
  void SummaryAgreesPairByPair(const std::string& where, const std::vector<HRow>& summary,
                               const std::vector<const HRow*>& trades, const std::vector<HRow>& details) {
    // The screen's precision, which sets the rounding allowed for the averages at the end.
    const int p = g_nScreensPrecision;
    // The details rows not yet matched, by sale id.
    std::multimap<std::string, std::vector<std::string>> detailPairs;
    // One sale can close several purchases, so a sale id may occur more than once. The multimap
    // keeps each of these rows, and the four texts tell them apart.
    for (const HRow& row : details) detailPairs.emplace(row[7], std::vector<std::string>{row[5], row[9], row[12], row[13]});
    // The Groups screen lists each pair as its purchase then its sale.
    struct GroupsPair {
      double sales, cost, commission, gain;
    };
    std::multimap<std::string, GroupsPair> groupsPairs;
    const std::vector<HRow>& grouped = m_groupedRows[m_account];
    // The rows are read two at a time below. An odd number would mean that a purchase or a sale
    // stands without its partner and that the pairs after it are shifted.
    ASSERT_EQ(grouped.size() % 2, 0u) << where;
    for (std::size_t i = 0; i + 1 < grouped.size(); i += 2) {
      const HRow& buy = grouped[i];
      const HRow& sell = grouped[i + 1];
      // The Amount cells are signed: a purchase of -1,000.00 and a sale of 1,250.00 give the gain
      // 250.00 as their sum, while sales and cost are taken without the sign. The commission
      // covers both trades.
      groupsPairs.emplace(sell[0], GroupsPair{std::fabs(Number(sell[10])), std::fabs(Number(buy[10])),
                                              Number(buy[8]) + Number(sell[8]), Number(sell[10]) + Number(buy[10])});
    }
    // Best and worst repeat trades of the sections.
    int matched = 0;
    for (const HRow* trade : trades) {
      const HRow& t = *trade;
      SCOPED_TRACE(where + ", summary trade " + t[2] + " sold in " + t[11]);
      const std::vector<std::string> figures{t[5], t[6], t[7], t[9]};
      // The sale id narrows the search to the pairs of that sale. The figures then pick the right
      // one among them.
      auto [first, last] = detailPairs.equal_range(t[11]);
      auto found = std::find_if(first, last, [&](const auto& entry) { return entry.second == figures; });
      EXPECT_NE(found, last) << "no details row with " << t[5] << " " << t[6] << " " << t[7] << " " << t[9];
      // A matched row is taken out, so it cannot serve twice. Two trades with equal figures
      // therefore need two equal rows in the details.
      if (found != last) detailPairs.erase(found);
      auto [from, to] = groupsPairs.equal_range(t[11]);
      // The Groups figures were calculated from shown cells, so they are compared as numbers. The
      // tolerance of 0.0005 is well below one cent and just absorbs the inexactness of binary
      // fractions.
      auto same = std::find_if(from, to, [&](const auto& entry) {
        const GroupsPair& g = entry.second;
        return std::fabs(g.sales - std::fabs(Number(t[5]))) < 0.0005 &&
               std::fabs(g.cost - std::fabs(Number(t[6]))) < 0.0005 &&
               std::fabs(g.commission - Number(t[7])) < 0.0005 && std::fabs(g.gain - Number(t[9])) < 0.0005;
      });
      EXPECT_NE(same, to) << "no Groups pair with " << t[5] << " " << t[6] << " " << t[7] << " " << t[9];
      if (same != to) groupsPairs.erase(same);
      ++matched;
    }
    // Each trade has removed its row by now. What is left over would be a realized pair that the
    // summary does not list.
    EXPECT_TRUE(detailPairs.empty()) << where << ": " << detailPairs.size() << " details rows not in the summary";
    m_summaryTrades += matched;

    // The averages per trade are the Grouped figures over its count.
    const HRow* groupedRow = nullptr;
    // Both rows are looked up again here, as the caller passes the whole summary and not the rows
    // it found.
    const HRow* perTrade = nullptr;
    for (const HRow& row : summary) {
      if (row[1] == "Grouped:") groupedRow = &row;
      if (row[1] == "Average/Trade:") perTrade = &row;
    }
    ASSERT_TRUE(groupedRow && perTrade) << where;
    const double n = StrToDouble((*groupedRow)[4]);
    ASSERT_EQ(n, static_cast<double>(trades.size())) << where;
    // An account without trades has nothing to average, and the division below would be by zero.
    if (n == 0) return;
    // The average is rounded for display, so it may differ from the exact quotient by half a unit
    // of the last decimal. At two decimals, 100.00 over 3 trades shows 33.33, which is 0.0033 away
    // from 33.3333 and within 0.005. The 1e-9 covers the inexactness of binary fractions.
    for (int cell : {5, 6, 7, 9})
      EXPECT_NEAR(Number((*perTrade)[cell]), Number((*groupedRow)[cell]) / n, 0.5 * std::pow(10.0, -p) + 1e-9)
          << where << ", Average/Trade cell " << cell;
  }

  // ---------------------------------------------------------------- Status Summary

  void StatusSummaryColumns(std::vector<Shown>& out) {
    // Goes through the single accounts and not the combined key, because the selection record
    // below takes one account id.
    for (const Statement& s : kStatements) {
      const std::string account = std::to_string(s.account);
      const std::string where = "Status Summary, account " + account;
      auto record = std::make_unique<HSelectionRecord>();
      record->m_From = COleDateTime(2000, 1, 1, 0, 0, 0);
      record->m_To = COleDateTime(2030, 12, 31, 0, 0, 0);
      record->m_AcctId = s.account;
      // The record is handed over with a move and must not be used afterwards. The call that fills
      // the model gets no account, so the selection has to be in place before it.
      HSelectionManager::Instance()->SetCurrentSelection(std::move(record));
      HStatusSummaryViewModel model;
      HAccountsScreen::FillStatusSummarySections(model);
      HDateTime from(2000, 1, 1), to(2030, 12, 31);
      // Calculated for the same account and dates as the listed sections, so the two can be held
      // against each other.
      const HStatusSummary summary = ComputeStatusSummary(account, from, to);
      const int p = g_nScreensPrecision;
      // The ungrouped sales are the lots the summary lists.
      Shown ungrouped{where + ", ungrouped sales", {},
                       FormatAmount(summary.ungroupedSellAmount + summary.ungroupedShortSellAmount, p, false)};
      // The rows of the third section are the listed lots. Their cell 10 must add up to the two
      // ungrouped figures together.
      for (const HRow& row : model.sections[2].rows) ungrouped.cells.push_back(row[10]);
      out.push_back(ungrouped);
      // The tax report figures are the Simplified Schedule D's lines.
      const auto found = m_scheduleDRows.find(account);
      // ReportColumns must have run before at the same precision. Without its rows there is
      // nothing to compare the tax figures with.
      ASSERT_NE(found, m_scheduleDRows.end());
      // The cell numbers are those of the Schedule D rows: 5 for sales, 6 for cost and 7 for gain.
      // The values are turned into texts below, so that Check can treat them like totals read from
      // a screen.
      const std::pair<int, double> figures[] = {
          {5, summary.taxReportSales}, {6, summary.taxReportCost}, {7, summary.taxReportGain}};
      for (const auto& [cell, value] : figures) {
        Shown c{where + ", tax report, cell " + std::to_string(cell), {}, FormatAmount(value, p, false)};
        for (const std::vector<HRow>& part : found->second)
          for (const HRow& row : part)
            if (!(cell == 5 && row[1] == "Wash Adj.")) c.cells.push_back(row[cell]);
        out.push_back(c);
      }
      // Every sales figure is a sum of amounts as shown.
      for (double value : {summary.salesTotal, summary.salesAdjustments, summary.buyTotal, summary.sellTotal,
                           summary.closedLongSales, summary.closedPriorShortSales, summary.closedCurrentShortSales,
                           summary.openCurrentShortSales})
        EXPECT_NEAR(value, RoundTo(value, p), 1e-6) << where;
    }
  }

  // Checks every column and returns how many were checked.
  static int Check(const std::vector<Shown>& columns, int decimals) {
    // Counts the columns, including those without cells, whose total must then be zero.
    int checked = 0;
    for (const Shown& c : columns) {
      SCOPED_TRACE(c.where);
      double sum = 0.0;
      for (const std::string& cell : c.cells) {
        // Such cells stand for "no figure". They add nothing to the sum and are not tested for
        // their form.
        if (cell == "N/A" || cell.empty()) continue;
        if (c.money) {
          EXPECT_TRUE(IsMoney(cell, decimals)) << "cell \"" << cell << "\"";
          sum += Number(cell);
        } else {
          sum += StrToDouble(cell);  // a quantity: its leading number
        }
      }
      if (c.money) EXPECT_TRUE(IsMoney(c.total, decimals)) << "total \"" << c.total << "\"";
      // The tolerance is far below a cent, so a total added up from unrounded values fails. Two
      // amounts of 1.004 show as 1.00 each: the total must read 2.00, although 2.008 would round
      // to 2.01.
      EXPECT_NEAR(sum, Number(c.total), 0.0005) << "total \"" << c.total << "\" of " << c.cells.size() << " cells";
      ++checked;
    }
    return checked;
  }

  // Receives the drawn chart, from which PerformanceColumns reads the values of the bars.
  qmtest::FakeChartControl m_chart;
  FakeTextControl* m_caption = nullptr;
  // This and the two counters below record how many lines, lots and trades were met, so the test
  // can insist that there were some.
  int m_groupLines = 0;
  int m_unrealizedLots = 0;
  int m_summaryTrades = 0;
  std::string m_account;
  // Rows of the view of all grouped trades by account key. GroupsColumns writes them and
  // SummaryAgreesPairByPair reads them.
  std::map<std::string, std::vector<HRow>> m_groupedRows;
  // The same gain by account key as three screens show it. Each run of the collecting methods
  // overwrites the values, so they belong to the latest precision and wash sale setting.
  std::map<std::string, double> m_groupsGain, m_performanceGain, m_scheduleDGain;
  // For each account key, the rows of the three parts of the Simplified Schedule D, in the order
  // of the parts.
  std::map<std::string, std::vector<std::vector<HRow>>> m_scheduleDRows;
};

TEST_F(TotalsAgree, EveryTotalIsTheSumOfTheFiguresShownAndEveryDetailAddsUpToItsLine) {
  // The statements come from a folder outside the code. Where it is absent the test is skipped and
  // does not count as failed.
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR))
    GTEST_SKIP() << "The shared test data folder " << QM_TESTDATA_DIR << " is absent; test skipped.";
  ASSERT_NO_FATAL_FAILURE(ImportStatements());

  // At the usual two decimals and at the other ends of the precision choice.
  for (int decimals : {2, 0, 4}) {
    SCOPED_TRACE("screen precision " + std::to_string(decimals));
    // Set before any screen is filled, since the texts are formatted while the lists are built.
    g_nScreensPrecision = decimals;
    // Reset for each precision. Otherwise the counts of the first pass would hide a later pass
    // that found nothing.
    m_groupLines = m_unrealizedLots = m_summaryTrades = 0;
    std::vector<Shown> columns;
    // The order of these calls is fixed by what they leave for each other: the Performance part
    // needs the rows of the Groups part, and the Status Summary those of the reports.
    TransactionColumns(columns);
    GroupsColumns(columns);
    ReportColumns(columns);
    PerformanceColumns(columns);
    StatusSummaryColumns(columns);
    EXPECT_GT(m_groupLines, 0);
    EXPECT_GT(m_unrealizedLots, 0);
    EXPECT_GT(m_summaryTrades, 0);
    // The columns are checked together at the end. They hold copies of the texts, so it does not
    // matter that the screens are gone by then.
    EXPECT_GT(Check(columns, decimals), 0);
  }

  // The known case: the brokerage's 2018 pairs, grouped six rows whose
  // amounts add to -310.51, with the same gain on Performance and, wash sales
  // off, on Schedule D; and so for every account.
  g_nScreensPrecision = 2;
  // A wash sale moves a loss from one trade into the basis of another, so the schedule could
  // differ from the plain trades. With the setting off, all three screens must give the same gain.
  SetWashSales(false);
  // A new list, filled again after the regrouping. The same calls also renew the gains by account
  // that are compared below.
  std::vector<Shown> columns;
  GroupsColumns(columns);
  ReportColumns(columns);
  PerformanceColumns(columns);
  Check(columns, 2);
  EXPECT_NEAR(m_groupsGain["1"], -310.51, 0.0005);
  // Includes the key for all accounts, so the combined gain has to agree across the screens as
  // well as the gain of each account.
  for (const char* account : kAccountKeys) {
    SCOPED_TRACE(account);
    EXPECT_NEAR(m_performanceGain[account], m_groupsGain[account], 0.0005);
    EXPECT_NEAR(m_scheduleDGain[account], m_groupsGain[account], 0.0005);
  }
}

}  // namespace
