/*
 * Runs the selects of HTransDAO against a small set of stored trades and checks which rows come
 * back, in what form, and how failure is told apart from an empty result. Trades are named by id
 * throughout: 101 to 122 and 140 belong to client 1, and 150 sits in account 3 of another client.
 * What many selects return also depends on global state, the current client and the
 * show-duplicates flag, so a test sets these with UseClient before it queries. Some tests then
 * change rows or build groups to reach cases the stored trades do not cover.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/HReportCriteria.h"
#include "tests/model/transactions/TransStoreFixture.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

using Ids = std::vector<std::string>;

// Adds two builders to the shared fixture, which supplies the stored trades, UseClient, AddTrade
// and Column. Both are static, so they can be called while a table of cases is being built.
class TransStoreQueries : public qmtest::TransStoreTest {
 protected:
  // The lots filter over the fixture's year.
  static TransFilter Lots(const std::string& account, int securityCode, int view, const std::string& symbol = "") {
    TransFilter f;
    // The account is text because it is a selector: a plain account id, or "-1" for all accounts
    // of the current client, "-2" for the taxable and "-3" for the non-taxable ones.
    f.m_strAccount = account;
    f.m_nSecurityFilter = securityCode;
    f.m_nViewType = view;
    f.m_strSymbol = symbol;
    // The bounds run from the first to the last second of 2009, so a trade at noon on either end
    // day is inside.
    f.m_strFromDate = "2009-01-01 00:00:00";
    f.m_strToDate = "2009-12-31 23:59:59";
    return f;
  }
  // Without an hour the result is midnight, the start of the day. An upper bound that should take
  // in most of its last day has to pass one, as the 23 in the table test does.
  static HDateTime Day(int y, int m, int d, int h = 0) { return HDateTime(y, m, d, h, 0, 0); }
};

// One row of the table test: the global state to set up, the select to run under it, and the ids
// it must return.
struct SelectCase {
  const char* name;
  bool withClient;
  bool showDuplicates;
  std::function<bool(HTransDAO&, DBQueryResult&)> select;
  Ids expected;
  // Position of the trade id in the rows of this select. Most lists have it first; the 1099 rows
  // carry it in column 11, so those cases must name it.
  size_t idColumn = 0;
};

// Every trade of client 1 but the duplicate, and its subsets.
const Ids kStocks = {"101", "103", "104", "105", "106", "140"};
// What the lot list gives under security code 0. Beyond the hidden duplicate 102, it also lacks
// 111, 112, 113, 121 and 122, which other selects such as the position rows do return.
const Ids kAllListed = {"101", "103", "104", "105", "106", "110", "114", "115", "116",
                        "117", "118", "119", "120", "140"};

// Goes through a table of selects, so a new case needs only a name, the state, a lambda and its
// ids. The lambdas copy what they are given, because they run in the loop after the arguments they
// were built from are gone.
TEST_F(TransStoreQueries, RepresentativeSelectsGiveTheExpectedTrades) {
  const HDateTime from = Day(2009, 1, 1), to = Day(2009, 12, 31, 23);
  // Passes false for raw rows; the form for the screen has its own test below.
  auto lots = [](const TransFilter& f) {
    return [f](HTransDAO& dao, DBQueryResult& out) { return dao.GetTradeLots(out, f, false); };
  };
  // The views split the 13 trades of account 1: view 1 (11 buys) is view 2 (10 to open) plus view
  // 3 (106), and view 4 (2 sells) is view 5 (104) plus view 6 (105). Empty types mean no
  // restriction by security.
  auto recon = [from, to](int view, const std::string& types = "") {
    return [=](HTransDAO& dao, DBQueryResult& out) { return dao.Get1099ReconRows(out, "1", types, view, from, to, ""); };
  };
  HReportCriteria criteria;
  criteria.m_AccountId = "-1";
  criteria.m_From.SetDate(2009, 1, 1);
  criteria.m_To.SetDate(2009, 12, 31);
  // The mode is written to this lambda's own copy of the criteria, hence mutable, and the inner
  // lambda copies it again. A later call with another mode therefore leaves the earlier case
  // unchanged.
  auto selected = [criteria](int mode) mutable {
    criteria.m_Mode = mode;
    return [criteria](HTransDAO& dao, DBQueryResult& out) { return dao.GetSelectedTransactions(criteria, out); };
  };

  // The lot views cut the trades two ways. View 1 gives closing trades (sale 104, cover 106) and
  // view 3 opening ones; view 2 gives sells (104, 105) and view 4 buys. Short sale 105 is thus in
  // views 2 and 3. Of these views only 4 shows 111 and 112. Security codes 0 and 10 both give the
  // full list.
  const std::vector<SelectCase> cases = {
      // Security codes of the lot lists.
      {"lots code 0", true, false, lots(Lots("-1", 0, 0)), kAllListed},
      {"lots code 1", true, false, lots(Lots("-1", 1, 0)), kStocks},
      {"lots code 1 with duplicates", true, true, lots(Lots("-1", 1, 0)),
       {"101", "102", "103", "104", "105", "106", "140"}},
      {"lots code 2", true, false, lots(Lots("-1", 2, 0)), {"110"}},
      {"lots code 3", true, false, lots(Lots("-1", 3, 0)), {"114"}},
      {"lots code 4", true, false, lots(Lots("-1", 4, 0)), {"115"}},
      {"lots code 5", true, false, lots(Lots("-1", 5, 0)), {"116"}},
      {"lots code 6", true, false, lots(Lots("-1", 6, 0)), {"117"}},
      {"lots code 7", true, false, lots(Lots("-1", 7, 0)), {"118"}},
      {"lots code 8", true, false, lots(Lots("-1", 8, 0)), {"119"}},
      {"lots code 9", true, false, lots(Lots("-1", 9, 0)), {"120"}},
      {"lots code 10", true, false, lots(Lots("-1", 10, 0)), kAllListed},
      {"lots code 11, one symbol", true, false, lots(Lots("-1", 11, 0, "OPTC")), {"110"}},
      // View codes.
      {"lots view 1", true, false, lots(Lots("-1", 0, 1)), {"104", "106"}},
      {"lots view 2", true, false, lots(Lots("-1", 0, 2)), {"104", "105"}},
      {"lots view 3", true, false, lots(Lots("-1", 0, 3)),
       {"101", "103", "105", "110", "114", "115", "116", "117", "118", "119", "120", "140"}},
      {"lots view 4 keeps the assignments", true, false, lots(Lots("-1", 0, 4)),
       {"101", "103", "106", "110", "111", "112", "114", "115", "116", "117", "118", "119", "120", "140"}},
      // Account selectors, with and without a current client.
      {"lots taxable", true, false, lots(Lots("-2", 1, 0)), {"101", "103", "104", "105", "106"}},
      {"lots non-taxable", true, false, lots(Lots("-3", 1, 0)), {"140"}},
      {"lots one account", true, false, lots(Lots("1", 1, 0)), {"101", "103", "104", "105", "106"}},
      {"lots account of the other client", false, false, lots(Lots("3", 1, 0)), {"150"}},
      {"lots all accounts without a client", false, false, lots(Lots("-1", 1, 0)), {}},
      {"lots taxable without a client", false, false, lots(Lots("-2", 1, 0)), {}},
      // Event lots hide ignored duplicates always, duplicates while the flag is off.
      {"event lots", true, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetEventLots(out, "ACME", 0, "1"); }, {"101"}},
      {"event lots with duplicates", true, true,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetEventLots(out, "ACME", 0, "1"); }, {"101", "102"}},
      {"event lots without a client", false, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetEventLots(out, "ACME", 0, "1"); }, {}},
      {"ungrouped lots", true, false, [](HTransDAO& dao, DBQueryResult& out) { return dao.GetUngroupedLots(out); },
       {"101", "104", "105", "106", "110", "111", "112", "113", "114", "115", "116", "117", "118", "119", "120",
        "121", "122", "140"}},
      {"open option lots", true, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetOpenOptionLots("", out); }, {"110", "114"}},
      // 1099 reconciliation views.
      {"1099 all", true, false, recon(0),
       {"101", "103", "104", "105", "106", "110", "114", "115", "116", "117", "118", "119", "120"}, 11},
      {"1099 buys", true, false, recon(1),
       {"101", "103", "106", "110", "114", "115", "116", "117", "118", "119", "120"}, 11},
      {"1099 buys to open", true, false, recon(2),
       {"101", "103", "110", "114", "115", "116", "117", "118", "119", "120"}, 11},
      {"1099 buys to cover", true, false, recon(3), {"106"}, 11},
      {"1099 sells", true, false, recon(4), {"104", "105"}, 11},
      {"1099 sells to close", true, false, recon(5), {"104"}, 11},
      {"1099 short sales", true, false, recon(6), {"105"}, 11},
      {"1099 stocks only", true, false, recon(0, "0"), {"101", "103", "104", "105", "106"}, 11},
      // The archive's selection.
      {"ids up to a date, current client", true, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetTransactionIdsUpTo(HDateTime(2009, 12, 31), "-1", out); },
       {"101", "102", "103", "104", "105", "106", "110", "111", "112", "113", "114", "115", "116", "117", "118",
        "119", "120", "121", "122", "140"}},
      {"ids up to an earlier date", true, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetTransactionIdsUpTo(HDateTime(2009, 1, 31), "-1", out); },
       {"101", "102", "103"}},
      {"ids up to a date without a client", false, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetTransactionIdsUpTo(HDateTime(2009, 12, 31), "-1", out); },
       {}},
      {"ids up to a date, one account", false, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetTransactionIdsUpTo(HDateTime(2009, 12, 31), "3", out); },
       {"150"}},
      // Lists of the reports and engines.
      {"selected, no security code", true, false, selected(0),
       {"101", "103", "104", "105", "106", "110", "111", "112", "113", "114", "115", "116", "117", "118", "119",
        "120", "122", "140"}},
      {"selected stocks", true, false, selected(1), kStocks},
      {"status summary, taxable", true, false,
       [from, to](HTransDAO& dao, DBQueryResult& out) { return dao.GetStatusSummaryRows(out, "-2", from, to); },
       {"101", "103", "104", "105", "106", "110", "114", "115", "116", "117", "118", "119", "120"}},
      {"position rows", true, false, [](HTransDAO& dao, DBQueryResult& out) { return dao.GetPositionRows("-1", out); },
       {"101", "103", "104", "105", "106", "110", "111", "112", "113", "114", "115", "116", "117", "118", "119",
        "120", "121", "122", "140"}},
      {"recalculation rows", true, false, [](HTransDAO& dao, DBQueryResult& out) { return dao.GetRecalcRows("", out); },
       {"101", "103", "104", "105", "106", "110", "111", "112", "113", "114", "115", "116", "117", "118", "119",
        "120", "122", "140"}},
      {"sequence check rows", false, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetSequenceCheckRows("1", out); },
       {"101", "103", "104", "105", "106", "110", "111", "112", "113", "114", "115", "116", "117", "118", "119",
        "120", "122"}},
      {"duplicate candidates without the ignored", false, false,
       [](HTransDAO& dao, DBQueryResult& out) { return dao.GetDuplicateCandidates("1", "ACME", true, out); },
       {"101", "102", "104", "105", "106"}},
  };

  HTransDAO dao;
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withClient) {
      UseClient(c.showDuplicates);
    } else {
      // The session outlives a case, so the client set by an earlier one has to be dropped here.
      // Without that, "lots all accounts without a client" would run for client 1 and return its
      // trades instead of none. The flag is set by hand because UseClient is not called on this
      // path.
      HSession::Destroy();
      g_bShowDuplicates = c.showDuplicates;
    }
    DBQueryResult rows;
    // A select that finds nothing must still return true, as the cases with an empty list show. A
    // false ends the whole test, while a wrong list below fails just its own case and the loop
    // goes on.
    ASSERT_TRUE(c.select(dao, rows));
    EXPECT_EQ(Column(rows, c.idColumn), c.expected);
    // The duplicate candidates cleared the marks; put them back.
    ASSERT_TRUE(Exec("update trans_table set trans_dup = 1, trans_ref_id = 101 where trans_id = 102"));
  }
}

// Selectors are passed as text, so anything other than a number or a plain list of numbers must be
// refused before a query is made. An empty account is refused too. Refusal shows as false, or as
// -1 where the method returns a count, and leaves the result without rows.
TEST_F(TransStoreQueries, SelectorsThatAreNotNumbersSendNothing) {
  UseClient();
  HTransDAO dao;
  DBQueryResult rows;
  EXPECT_FALSE(dao.GetTradeLots(rows, Lots("1 or 1=1", 0, 0), false));
  EXPECT_FALSE(dao.GetTransactionIdsUpTo(HDateTime(2009, 12, 31), "-1)", rows));
  EXPECT_FALSE(dao.GetTransactionsByIds("101,102 union select 1", rows));
  EXPECT_FALSE(dao.GetEventLots(rows, "ACME", 0, ""));
  EXPECT_FALSE(dao.Get1099ReconRows(rows, "1", "0,1)", 0, HDateTime(2009, 1, 1), HDateTime(2010, 1, 1), ""));
  EXPECT_EQ(dao.CountUnconfirmed("x"), -1);
  EXPECT_EQ(rows.size(), 0);
}

TEST_F(TransStoreQueries, TradeLotsFormattedForTheScreen) {
  UseClient();
  const int precision = g_nScreensPrecision;
  // Prices and adjustments follow this global setting, which gives the "100.00" and "-5.00" below;
  // the quantity stays "10".
  g_nScreensPrecision = 2;
  HTransDAO dao;
  DBQueryResult rows;
  ASSERT_TRUE(dao.GetTradeLots(rows, Lots("1", 1, 0), true));
  g_nScreensPrecision = precision;
  std::map<std::string, HRow> byId;
  for (const HRow& row : rows) byId[row[0]] = row;
  // Checked first because operator[] on the map would insert an empty row for a missing id, and
  // the column checks would then read from that.
  ASSERT_EQ(byId.count("101"), 1u);
  ASSERT_EQ(byId.count("104"), 1u);
  EXPECT_EQ(byId["101"][3], "Buy");
  EXPECT_EQ(byId["101"][5], "10");
  EXPECT_EQ(byId["101"][6], "100.00");
  // Adjustments are signed by the action: a buy's go negative, a sale's stay.
  EXPECT_EQ(byId["101"][9], "-5.00");
  EXPECT_EQ(byId["104"][9], "10.00");
  EXPECT_EQ(byId["104"][11], "Main");
}

TEST_F(TransStoreQueries, ReconRowsCarrySignedTotals) {
  HTransDAO dao;
  DBQueryResult rows;
  // The last argument narrows the list to one trade. Column 10 is the signed total and column 6
  // the same less the signed adjustment seen in the screen test: 1500 - 10 = 1490 for sale 104,
  // and -1000 - (-5) = -995 for buy 101 further down.
  ASSERT_TRUE(dao.Get1099ReconRows(rows, "1", "", 0, HDateTime(2009, 1, 1), HDateTime(2009, 12, 31), "104"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].size(), 10u);  // the date alone
  EXPECT_EQ(rows[0][6], "1490.000000");
  EXPECT_EQ(rows[0][10], "1500.000000");
  EXPECT_EQ(rows[0][12], "000ACME");

  rows.clear();
  ASSERT_TRUE(dao.Get1099ReconRows(rows, "1", "", 2, HDateTime(2009, 1, 1), HDateTime(2009, 12, 31), "101"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][6], "-995.000000");
  EXPECT_EQ(rows[0][10], "-1000.000000");
}

TEST_F(TransStoreQueries, HistoryExportSignsTotals) {
  UseClient();
  HTransDAO dao;
  DBQueryResult rows;
  ASSERT_TRUE(dao.GetTransactionsForExport("101,102,104", rows));
  ASSERT_EQ(rows.size(), 2);  // the duplicate is hidden
  // Keyed by the text in column 16, so the checks do not depend on the order of the rows.
  std::map<std::string, std::string> totals;
  for (const HRow& row : rows) totals[row[16]] = row[13];
  EXPECT_EQ(totals["trade 101"], "-1000.000000");
  EXPECT_EQ(totals["trade 104"], "1500.000000");
  EXPECT_FALSE(dao.GetTransactionsForExport("", rows));

  rows.clear();
  TransFilter f = Lots("-1", 0, 0);
  ASSERT_TRUE(dao.GetTransactionsForCsv(rows, f));
  // The client's 20 trades without the hidden duplicate 102. The same filter gives only 14 in the
  // lot list, so the two selects must not be expected to agree.
  EXPECT_EQ(rows.size(), 19);
  f.m_strAccount = "";
  EXPECT_FALSE(dao.GetTransactionsForCsv(rows, f));
}

TEST_F(TransStoreQueries, JournalOutQuantityAndClientQuantities) {
  // Quantities are stored in millionths: 3500000 here is read back as 3.5. The group ties opening
  // trade 101 to closing trade 104.
  ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                   "trans_id_open, trans_id_close) values (7, 3500000, 0, 0, 0, 4, 101, 104)"));
  HTransDAO dao;
  // A value no stored group could give, so an untouched quantity can be recognised. Finding no
  // group is a success, and a caller must set its default before the call.
  double qty = 42.0;
  // A lot without a Journal Out group keeps the caller's quantity.
  ASSERT_TRUE(dao.GetJournalOutQuantity("105", qty));
  EXPECT_DOUBLE_EQ(qty, 42.0);
  ASSERT_TRUE(dao.GetJournalOutQuantity("101", qty));
  EXPECT_DOUBLE_EQ(qty, 3.5);
  EXPECT_FALSE(dao.GetJournalOutQuantity("101 or 1", qty));

  UseClient();
  // The open part of a buy lot, beside its quantity.
  DBQueryResult lots;
  ASSERT_TRUE(dao.GetEventLots(lots, "ACME", 0, "1"));
  ASSERT_EQ(lots.size(), 1);
  // 10 bought less the 3.5 held by the group inserted above leaves 6.5 open.
  EXPECT_EQ(lots[0][5], "6.500000");
  EXPECT_EQ(lots[0][6], "10.000000");

  std::map<std::string, double> quantities;
  ASSERT_TRUE(dao.GetClientQuantities(quantities));
  // Here the duplicate 102 is counted although the flag hides it in the lists, which makes 20
  // rather than 19. Trade 150 of the other client stays out.
  EXPECT_EQ(quantities.size(), 20u);
  EXPECT_DOUBLE_EQ(quantities["101"], 10.0);
  EXPECT_EQ(quantities.count("150"), 0u);
}

TEST_F(TransStoreQueries, UnconfirmedCountsAndItsFailure) {
  // Marks one trade in each of three accounts: 101 in taxable account 1, 140 in a non-taxable one,
  // and 150 in account 3 of the other client. "-1" therefore counts 2, while naming account 3
  // outright still finds its trade.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'Unconfirmed - check' where trans_id in (101, 140, "
                   "150)"));
  HTransDAO dao;
  UseClient();
  EXPECT_EQ(dao.CountUnconfirmed("-1"), 2);
  EXPECT_EQ(dao.CountUnconfirmed("-3"), 1);
  EXPECT_EQ(dao.CountUnconfirmed("3"), 1);
  // Taking the table away makes the query itself fail. The count must then be -1, since 0 would
  // read as nothing unconfirmed. The check in between is an EXPECT, so the table gets its name
  // back even when the count is wrong.
  ASSERT_TRUE(Exec("rename table trans_table to trans_gone"));
  EXPECT_EQ(dao.CountUnconfirmed("-1"), -1);
  ASSERT_TRUE(Exec("rename table trans_gone to trans_table"));
}

TEST_F(TransStoreQueries, OptionTransactionsReadyForDisplay) {
  HTransDAO dao;
  DBQueryResult rows;
  ASSERT_TRUE(dao.GetOptionTransactions(rows, "-1", "1"));
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  ASSERT_EQ(Column(rows), (Ids{"110", "114"}));
  // Accepts the two rows in either order.
  const HRow& row = rows[0][0] == "110" ? rows[0] : rows[1];
  EXPECT_EQ(row[3], "Buy Call");
  EXPECT_EQ(row[1].size(), 10u);
  EXPECT_EQ(row[15].size(), 10u);
  EXPECT_EQ(row[5], "10");
  EXPECT_EQ(row[9], "-300.000000");
  EXPECT_EQ(row[10], "Main");

  rows.clear();
  ASSERT_TRUE(dao.GetOptionTransactions(rows, "-1", ""));  // no client: the one-account form
  EXPECT_EQ(rows.size(), 0);
  EXPECT_FALSE(dao.GetOptionTransactions(rows, "-1", "1 or 1=1"));
}

// The quantity of an option row is what no grouping holds of the trade:
// nothing is subtracted while there is no group manager.
TEST_F(TransStoreQueries, OptionTransactionsGiveTheQuantityNoGroupingHolds) {
  // A sale of 4 calls to set against the 10 of trade 114, which has the same symbol.
  AddTrade(160, 1, "SPXC", TransActionSaleCall, "2009-03-20", 120);
  ASSERT_TRUE(Exec("update trans_table set trans_qty = 4000000 where trans_id = 160"));
  UseClient();
  // Returns a marker text when the id is not listed, so a missing row cannot be mistaken for a
  // quantity.
  auto quantityOf = [](const DBQueryResult& rows, const std::string& id) {
    for (const HRow& row : rows)
      if (row[0] == id) return row[5];
    return std::string("<absent>");
  };
  HTransDAO dao;
  DBQueryResult rows;
  ASSERT_TRUE(dao.GetOptionTransactions(rows, "-1", "1"));
  EXPECT_EQ(quantityOf(rows, "114"), "10");

  // From here on a group manager exists, and the same select has to take its groupings into
  // account. Groups are loaded before the symbol is regrouped, and wash sales are turned off so
  // that plain matching of 114 with 160 is what gets tested.
  HGroupManager* manager = CreateGroupManager();
  manager->SetWashSale(false);
  manager->LoadGroups();
  manager->RegroupSymbols({"SPXC"}, "");
  // Confirms the precondition of the next select: 4 of trade 114 are grouped, so 10 - 4 = 6 must
  // remain.
  ASSERT_DOUBLE_EQ(manager->GetGroups()->GetGroupedQuantity("114"), 4);
  rows.clear();
  ASSERT_TRUE(dao.GetOptionTransactions(rows, "-1", "1"));
  EXPECT_EQ(quantityOf(rows, "114"), "6");
  EXPECT_EQ(quantityOf(rows, "160"), "<absent>");  // a closing trade is no option opening
}

TEST_F(TransStoreQueries, FirstTradeDateAndSymbols) {
  UseClient();
  HTransDAO dao;
  // Starts from a date earlier than the stored trades, so the check below proves that the call
  // replaced it.
  HDateTime first(HDateTime(1999, 1, 1));
  ASSERT_TRUE(dao.GetFirstTradeDate("ACME", "", first));
  HDateTime expected(2009, 1, 15, 12, 0, 0);
  // Trade times are kept in UTC and returned in local time. Converting the expected value the same
  // way lets the test pass in whatever zone it runs.
  expected.UtcToLocal();
  EXPECT_EQ(first, expected);
  HDateTime none(1999, 1, 1);
  // No ACME trade has one of these types. The call still succeeds and leaves the caller's date as
  // it was, so the return value does not tell whether a trade was found.
  ASSERT_TRUE(dao.GetFirstTradeDate("ACME", "17,19,18,20", none));
  EXPECT_EQ(none, HDateTime(1999, 1, 1));

  DBQueryResult symbols;
  ASSERT_TRUE(dao.GetSymbolsWithTransactions("2", symbols));
  EXPECT_EQ(Column(symbols), Ids{"ACME"});
  symbols.clear();
  ASSERT_TRUE(dao.GetSymbolList("-3", "-1", false, symbols));
  EXPECT_EQ(Column(symbols), Ids{"ACME"});
  symbols.clear();
  // The security type here counts from 0, as in the 1099 types where "0" means stocks. Type "1"
  // gives OPTC, the symbol that the lot filter reaches with code 2.
  ASSERT_TRUE(dao.GetSymbolList("-1", "1", false, symbols));
  EXPECT_EQ(Column(symbols), Ids{"OPTC"});
  symbols.clear();
  ASSERT_TRUE(dao.GetUnderlyingBuys({"OPTC", "OPTP"}, "-1", symbols));
  // The symbols asked for are options, but the trades returned are those of the underlying. They
  // are the opening trades, short sale 105 included; closing trades 104 and 106 and duplicate 102
  // are left out.
  EXPECT_EQ(Column(symbols), (Ids{"101", "103", "105", "140"}));
}

}  // namespace
