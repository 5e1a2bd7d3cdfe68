// Page 3 of the import wizard: the column designation grid as data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/wizard/CImportDesignateColumnsDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

using wizardtest::As;
using wizardtest::ScopedPages;
using Rows = std::vector<std::vector<std::string>>;

// Collects the messages in the order they came, so comparing the whole list also catches one
// message too many.
std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// Returns a grid column, in which 0 is "Row" and 1 is "Exclude", so data columns begin at 2. An
// unknown heading marks the test as failed but does not stop it; callers use the result as an
// index straight away, so they must ask for a heading the page has.
int ColumnOf(const CImportDesignateColumnsDlg& page, const std::string& heading) {
  const auto headings = page.Headings();
  for (size_t i = 0; i < headings.size(); ++i)
    if (headings[i] == heading) return static_cast<int>(i);
  ADD_FAILURE() << "no column " << heading;
  return -1;
}

// Reads one column from top to bottom. The index is not checked against the row width, so it must
// come from the grid's own headings.
std::vector<std::string> Column(const CImportDesignateColumnsDlg& page, int column) {
  std::vector<std::string> cells;
  for (const auto& row : page.GridRows()) cells.push_back(row[static_cast<size_t>(column)]);
  return cells;
}

class DesignateColumnsTest : public ::testing::Test {
 protected:
  // The page gets pointers, not copies, so the map and rows are first moved into members that last
  // as long as the page. OnInitDialog comes last because it builds the grid from them, and it also
  // changes the map, which tests read back through m_map. Mode 4 opens the review of removed
  // transactions.
  void Open(std::map<std::string, int> map, Rows rows, int mode = 0) {
    m_map = std::move(map);
    m_rows = std::move(rows);
    m_page.m_HeadingMap = &m_map;
    m_page.m_Rows = &m_rows;
    m_page.m_PageMode = mode;
    m_page.OnInitDialog();
  }
  // The values are column positions in the rows, two below the grid column: trans_qty at 3 appears
  // in grid column 5.
  std::map<std::string, int> FiveColumns() {
    return {{"trans_dttrade", 0}, {"trans_action", 1}, {"sym_name", 2}, {"trans_qty", 3}, {"trans_unitprice", 4}};
  }
  // Quantities run from 10 to 60, so each row can be told from the others; the fourth row holds
  // "40".
  Rows SixRows() {
    Rows rows;
    for (int i = 1; i <= 6; ++i)
      rows.push_back({"03/0" + std::to_string(i) + "/2026", "Buy", "IBM", std::to_string(i * 10), "12.5"});
    return rows;
  }

  // Declared ahead of the page on purpose of order: members are destroyed in reverse, so the page
  // goes before the data it points to.
  std::map<std::string, int> m_map;
  Rows m_rows;
  CImportDesignateColumnsDlg m_page;
};

TEST(DisplayHeading, ExtraKeysAndFields) {
  EXPECT_EQ("Extra?: Fee", DisplayHeading("extra Fee"));
  // Without a name after the prefix, the heading ends at the colon with no trailing blank. A key
  // shorter than the prefix, such as "ext", must not count as an extra one.
  EXPECT_EQ("Extra?:", DisplayHeading("extra"));
  EXPECT_EQ("Ex./Assign Adj", DisplayHeading("trans_exassadj"));
  EXPECT_TRUE(IsExtraKey("extra Notes"));
  EXPECT_FALSE(IsExtraKey("ext"));
}

TEST_F(DesignateColumnsTest, FileColumnsFirstThenTotalThenTheAbsentFieldsInKeyOrder) {
  Open(FiveColumns(), SixRows());
  // The absent fields follow the order of their keys, not of the headings shown: sym_desc comes
  // before trans_commission, so "Symbol Desc." stands before "Commission".
  EXPECT_EQ((std::vector<std::string>{"Row", "Exclude", "Date Transacted", "Action", "Symbol", "Quantity", "Price",
                                      "Total Amount", "Account ID", "Extra?:", "Symbol Desc.", "Basis Adj.",
                                      "Commission", "Date Settled", "Ex./Assign Adj", "Fed. Tax", "FX", "Misc. Fee",
                                      "Note Broker", "Note User", "Sec. Fee"}),
            m_page.Headings());
  EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery) part 3 of 4", m_page.Caption());
  // The page adds fields the file lacks to the caller's map, with -1 for having no column.
  EXPECT_EQ(-1, m_map.at("trans_total"));
  EXPECT_EQ(-1, m_map.at("extra"));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6"}), Column(m_page, 0));
  EXPECT_EQ("40", m_page.GridRows()[3][5]);
  // Grid column 7 is "Total Amount", which has no column in the file, so its cells are empty.
  EXPECT_EQ("", m_page.GridRows()[3][7]);
  // The heading menu offers every designated column by its grid column.
  ASSERT_EQ(19u, m_page.HeadingMenu().size());
  // Menu ids are grid columns, so the first entry has id 2. The two leading columns are left out,
  // which makes 21 headings but 19 entries.
  EXPECT_EQ(2, m_page.HeadingMenu()[0].id);
  EXPECT_EQ("Date Transacted", m_page.HeadingMenu()[0].text);
  EXPECT_FALSE(m_page.HeadingButtonEnabled());
}

TEST_F(DesignateColumnsTest, ADescriptionWithoutActionColumnShowsAsAction) {
  // The file maps a description but no action. The page then moves column 1 from sym_desc to
  // trans_action, and the description returns as an absent field with empty cells.
  Open({{"trans_dttrade", 0}, {"sym_desc", 1}, {"sym_name", 2}, {"trans_qty", 3}},
       {{"03/02/2026", "Bought", "IBM", "10"}, {"03/03/2026", "Sold", "IBM", "5"}});
  EXPECT_EQ("Action", m_page.Headings()[3]);
  EXPECT_EQ((std::vector<std::string>{"Bought", "Sold"}), Column(m_page, 3));
  const int desc = ColumnOf(m_page, "Symbol Desc.");
  // The four file columns take grid columns 2 to 5 and the total takes 6, so an absent field has
  // to lie beyond 6.
  EXPECT_GT(desc, 6);
  EXPECT_EQ((std::vector<std::string>{"", ""}), Column(m_page, desc));
  EXPECT_EQ(1, m_map.at("trans_action"));
  EXPECT_EQ(-1, m_map.at("sym_desc"));
}

TEST_F(DesignateColumnsTest, ExchangingTwoHeadingsKeepsTheData) {
  Open(FiveColumns(), SixRows());
  const int quantity = ColumnOf(m_page, "Quantity");
  const int price = ColumnOf(m_page, "Price");
  // Copied before the exchange, to show afterwards that the cells stayed in place while only the
  // headings moved.
  const auto quantities = Column(m_page, quantity);
  const auto prices = Column(m_page, price);
  // Column 0 or 1 selected: the button stays off and nothing changes.
  m_page.OnSelectColumn(1);
  EXPECT_FALSE(m_page.HeadingButtonEnabled());
  m_page.OnChangeHeading(price);
  EXPECT_EQ("Quantity", m_page.Headings()[static_cast<size_t>(quantity)]);

  m_page.OnSelectColumn(quantity);
  EXPECT_TRUE(m_page.HeadingButtonEnabled());
  m_page.OnChangeHeading(price);
  EXPECT_EQ("Price", m_page.Headings()[static_cast<size_t>(quantity)]);
  EXPECT_EQ("Quantity", m_page.Headings()[static_cast<size_t>(price)]);
  EXPECT_EQ(quantities, Column(m_page, quantity));
  EXPECT_EQ(prices, Column(m_page, price));
  // The exchange is recorded in both directions, and the map swaps the two positions, 3 and 4, to
  // match.
  EXPECT_EQ((std::map<std::string, std::string>{{"trans_qty", "trans_unitprice"}, {"trans_unitprice", "trans_qty"}}),
            m_page.m_Exchanges);
  EXPECT_EQ(4, m_map.at("trans_qty"));
  EXPECT_EQ(3, m_map.at("trans_unitprice"));
  EXPECT_EQ("Price", m_page.HeadingMenu()[static_cast<size_t>(quantity - 2)].text);
  // The selection belongs to the position, so it stays on the same column although its heading is
  // now "Price".
  EXPECT_EQ(quantity, m_page.SelectedColumn());
}

TEST_F(DesignateColumnsTest, PriceOrTotalMayBeSwitchedOffButNotBoth) {
  struct Case {
    const char* name;
    std::vector<std::string> off;
    bool passes;
  };
  // Either the price or the total is enough for a transaction, so only switching off both is
  // refused. Commission has no such partner and can go together with the total.
  const std::vector<Case> cases = {
      {"price", {"Price"}, true},
      {"total", {"Total Amount"}, true},
      {"both", {"Price", "Total Amount"}, false},
      {"commission and total", {"Commission", "Total Amount"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    // A new page and map for each case, because switched-off boxes and keys from an earlier case
    // would otherwise carry over.
    CImportDesignateColumnsDlg page;
    std::map<std::string, int> map = FiveColumns();
    Rows rows = SixRows();
    page.m_HeadingMap = &map;
    page.m_Rows = &rows;
    page.OnInitDialog();
    std::set<std::string> keys;
    for (const std::string& heading : c.off) {
      page.SetHeaderCheck(ColumnOf(page, heading), false);
      // m_ColumnKeys leaves out the "Row" and "Exclude" columns, hence the 2 taken off the grid
      // column.
      keys.insert(page.m_ColumnKeys[static_cast<size_t>(ColumnOf(page, heading) - 2)]);
    }
    EXPECT_EQ(c.passes, page.OnContinue());
    EXPECT_EQ(c.passes, page.HasEnded());
    if (c.passes) {
      EXPECT_EQ(keys, page.m_IgnoredKeys);
      EXPECT_TRUE(Shown().empty());
    } else {
      EXPECT_EQ((std::vector<std::string>{CImportDesignateColumnsDlg::kReviewMessage}), Shown());
    }
  }
}

TEST_F(DesignateColumnsTest, RequiredAndExtraColumnsHaveNoCheckBoxAndASwitchedOffBoxStaysInPlace) {
  std::map<std::string, int> map = FiveColumns();
  map["extra Fee"] = 5;
  Open(map, {{"03/02/2026", "Buy", "IBM", "10", "12.5", "0.3"}});
  for (const char* heading : {"Date Transacted", "Action", "Quantity", "Symbol", "Extra?: Fee", "Extra?:"}) {
    SCOPED_TRACE(heading);
    const int column = ColumnOf(m_page, heading);
    EXPECT_FALSE(m_page.GridColumns()[static_cast<size_t>(column)].hasHeaderCheck);
    // Switching off a column without a box must do nothing; the empty set of ignored keys below
    // shows that the call was not recorded.
    m_page.SetHeaderCheck(column, false);
  }
  EXPECT_TRUE(m_page.CollectIgnored(true));
  EXPECT_TRUE(m_page.m_IgnoredKeys.empty());
  EXPECT_EQ("0.3", m_page.GridRows()[0][static_cast<size_t>(ColumnOf(m_page, "Extra?: Fee"))]);
  EXPECT_TRUE(m_page.GridColumns()[static_cast<size_t>(ColumnOf(m_page, "Price"))].headerChecked);
  EXPECT_FALSE(m_page.GridColumns()[1].headerChecked);

  // The switched-off box stays with its column position through an exchange.
  const int commission = ColumnOf(m_page, "Commission");
  m_page.SetHeaderCheck(commission, false);
  m_page.OnSelectColumn(commission);
  m_page.OnChangeHeading(ColumnOf(m_page, "Note User"));
  EXPECT_EQ("Note User", m_page.Headings()[static_cast<size_t>(commission)]);
  EXPECT_FALSE(m_page.GridColumns()[static_cast<size_t>(commission)].headerChecked);
  // The set still holds the key collected before the exchange. OnBack collects again and finds the
  // unchecked position now under "Note User", so the key changes to trans_note_user.
  EXPECT_EQ(std::set<std::string>{"trans_commission"}, m_page.m_IgnoredKeys);
  m_page.OnBack();
  EXPECT_EQ(kAnswerBack, m_page.EndResult());
  EXPECT_EQ(std::set<std::string>{"trans_note_user"}, m_page.m_IgnoredKeys);
}

TEST_F(DesignateColumnsTest, ExcludedRowsAreReportedByIndex) {
  ScopedPages scripted;
  // The members are set by hand instead of through Open, because here the modal run brings the
  // page up and the rows are excluded from inside it.
  m_map = FiveColumns();
  m_rows = SixRows();
  m_page.m_HeadingMap = &m_map;
  m_page.m_Rows = &m_rows;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportDesignateColumnsDlg>(shown);
    p.SetExclude(1, true);
    p.SetExclude(4, true);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, m_page.DoModal());
  // The indexes count from 0, so they are the rows that show 2 and 5 in the "Row" column.
  EXPECT_EQ((std::vector<int>{1, 4}), m_page.m_ExcludedRows);
}

TEST_F(DesignateColumnsTest, TheReviewOfRemovedTransactionsNeedsOneRowKept) {
  Open(FiveColumns(), SixRows(), 4);
  EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery)", m_page.Caption());
  EXPECT_FALSE(m_page.HeadingButtonVisible());
  EXPECT_FALSE(m_page.BackVisible());
  EXPECT_EQ(80, m_page.ContinueShift());
  EXPECT_EQ(40, m_page.CancelShift());
  EXPECT_EQ("Below are transactions that were previously removed.", m_page.Instructions()[0]);
  for (int r = 0; r < 6; ++r) m_page.SetExclude(r, true);
  // With all six rows excluded nothing would be left to import, so the page refuses and reports no
  // excluded rows. Keeping row 3 alone is enough to pass.
  EXPECT_FALSE(m_page.OnContinue());
  EXPECT_TRUE(m_page.m_ExcludedRows.empty());
  EXPECT_EQ((std::vector<std::string>{CImportDesignateColumnsDlg::kNothingSelectedMessage}), Shown());
  m_page.SetExclude(3, false);
  EXPECT_TRUE(m_page.OnContinue());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5}), m_page.m_ExcludedRows);
}

}  // namespace
