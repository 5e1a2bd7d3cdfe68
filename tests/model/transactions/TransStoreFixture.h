/*
 * Seeds a test database with clients, accounts, symbols and trades by plain inserts, and puts a
 * recording engine in place of the installed corporate action engine. SetUp saves the two pieces
 * of process-wide state it replaces, the duplicates flag and the engine, and TearDown puts them
 * back. Derived fixtures run this SetUp first and then add rows of their own. A test that needs a
 * current client calls UseClient once its rows are in, then compares stored values as text through
 * Count and Column.
 */
#pragma once
// The database the transaction store tests share: two clients, the first with
// a taxable and a non-taxable account, stocks and options with expiry dates,
// and trades of every security type in the duplicate states 0, 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace qmtest {

// An engine that only records what it was asked to queue.
class RecordingEngine : public CorpActionEngine {
 public:
  // Calls are kept in order with repeats, so a test can check how many times a symbol was queued
  // as well as which one; clear the list between steps to count each step alone.
  void QueueSymbol(const std::string& symbol, const std::string& fromDate) override {
    m_queued.emplace_back(symbol, fromDate);
  }
  std::vector<std::pair<std::string, std::string>> m_queued;
};

class TransStoreTest : public DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    DatabaseTest::SetUp();
    // Saved before the override so that TearDown can restore it; the flag is global and would
    // otherwise carry over into later tests.
    m_showDuplicates = g_bShowDuplicates;
    g_bShowDuplicates = false;
    m_previousEngine = CorpActionEngine::Install(&m_engine);

    // Client 1 ("default"): account 1 taxable, account 2 not; client 2: account 3.
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    ASSERT_TRUE(InsertAccount(1, "Main"));
    ASSERT_TRUE(InsertAccount(2, "Ira"));
    // The last argument is the owning client, which is why client 2 is inserted first.
    ASSERT_TRUE(InsertAccount(3, "Theirs", 1010, 2));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0 where acct_id = 2"));

    // Contract sizes are stored in millionths: 100000000 is 100 units per contract.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size, "
        "sym_desc, sym_cusid) values "
        "('ACME', 'ACME', 0, NULL, NULL, NULL, 'Acme Corp', '000ACME'), "
        "('OPTC', 'OPTC', 1, 'ACME', '2009-06-20 12:00:00', 100000000, 'Acme call', NULL), "
        "('OPTP', 'OPTP', 2, 'ACME', '2009-06-20 12:00:00', 100000000, 'Acme put', NULL), "
        "('SPXC', 'SPXC', 3, '!INDEX!', '2009-06-20 12:00:00', 100000000, 'Index call', NULL), "
        "('SPY', 'SPY', 5, NULL, NULL, NULL, 'Index fund', NULL), "
        "('FUND', 'FUND', 6, NULL, NULL, NULL, 'Mutual fund', NULL), "
        "('BOND', 'BOND', 7, NULL, NULL, NULL, 'Bond', NULL), "
        "('SF', 'SF', 8, NULL, NULL, NULL, 'Stock future', NULL), "
        "('NF', 'NF', 9, NULL, NULL, NULL, 'Other future', NULL), "
        "('FX', 'FX', 10, NULL, NULL, NULL, 'Currency contract', NULL), "
        "('UNDEF', 'UNDEF', 14, NULL, NULL, NULL, 'Undefined', NULL)"));

    // Trade 101 is the reference of the next two: 102 is in state 1 and 103 in state 2, both
    // pointing to 101. The trailing 5 is its base adjustment, as is the 10 of trade 104.
    AddTrade(101, 1, "ACME", TransActionBuy, "2009-01-15", 1000, 0, 0, 5);
    AddTrade(102, 1, "ACME", TransActionBuy, "2009-01-16", 1000, 1, 101);
    AddTrade(103, 1, "ACME", TransActionBuy, "2009-01-17", 1000, 2, 101);
    AddTrade(104, 1, "ACME", TransActionSale, "2009-02-15", 1500, 0, 0, 10);
    AddTrade(105, 1, "ACME", TransActionShortSale, "2009-02-16", 800);
    AddTrade(106, 1, "ACME", TransActionBuyToCover, "2009-02-17", 700);
    AddTrade(110, 1, "OPTC", TransActionBuyCall, "2009-03-02", 300);
    AddTrade(111, 1, "OPTC", TransActionAssignCall, "2009-03-03", 300);
    AddTrade(112, 1, "OPTP", TransActionAssignPut, "2009-03-04", 300);
    AddTrade(113, 1, "OPTC", TransActionExpireBuyCall, "2009-03-05", 0);
    AddTrade(114, 1, "SPXC", TransActionBuyCall, "2009-03-06", 300);
    AddTrade(115, 1, "SPY", TransActionBuy, "2009-04-01", 100);
    AddTrade(116, 1, "FUND", TransActionBuy, "2009-04-02", 100);
    AddTrade(117, 1, "BOND", TransActionBuy, "2009-04-03", 100);
    AddTrade(118, 1, "SF", TransActionBuy, "2009-04-04", 100);
    AddTrade(119, 1, "NF", TransActionBuy, "2009-04-05", 100);
    AddTrade(120, 1, "FX", TransActionBuy, "2009-04-06", 100);
    AddTrade(121, 1, "$CASH$", TransActionCash, "2009-04-10", 100);
    AddTrade(122, 1, "UNDEF", TransActionBuy, "2009-04-11", 100);
    // The same symbol again in the other account of client 1 and in client 2's account, so that a
    // query missing its account or client filter returns extra rows.
    AddTrade(140, 2, "ACME", TransActionBuy, "2009-05-15", 1000);
    AddTrade(150, 3, "ACME", TransActionBuy, "2009-05-16", 1000);
  }

  void TearDown() override {
    // m_engine dies with this fixture object, so the installed pointer must be switched back
    // before then or it would dangle.
    CorpActionEngine::Install(m_previousEngine);
    DestroyGroupManager();
    HSession::Destroy();
    // UseClient and the loading of preferences both write the flag, so the value from before the
    // test is put back.
    g_bShowDuplicates = m_showDuplicates;
  }

  // A trade of 10 units dated at noon (UTC) of the day; position and type
  // follow from the action. The symbol is written as the store keeps it.
  static void AddTrade(int id, int account, const std::string& storedSymbol, int action, const std::string& day,
                       int total, int dup = 0, int ref = 0, int baseAdj = 0) {
    // A negative position or type from the rules is stored as 0.
    const int pos = std::max(0, TransPosOfAction(action));
    const int type = std::max(0, TransTypeOfAction(action));
    // Quantity and price are fixed at 10 and 100 in millionths. The total and base adjustment take
    // whole units and are scaled by appending six zeros as text: 1500 becomes 1500000000. A ref of
    // 0 is written as NULL, meaning no reference.
    ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_dup, trans_ref_id, "
                     "trans_baseadj, trans_note_user) values (" +
                     std::to_string(id) + ", " + std::to_string(action) + ", " + std::to_string(pos) + ", " +
                     std::to_string(type) + ", 10000000, 100000000, '" + day + " 12:00:00', " +
                     std::to_string(total) + "000000, " + std::to_string(account) + ", '" + storedSymbol + "', " +
                     std::to_string(dup) + ", " + (ref ? std::to_string(ref) : std::string("NULL")) + ", " +
                     std::to_string(baseAdj) + "000000, 'trade " + std::to_string(id) + "')"));
  }

  // Makes the seeded client current; the flag is set again, as selecting a
  // client loads it from the client's preferences.
  static void UseClient(bool showDuplicates = false) {
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    g_bShowDuplicates = showDuplicates;
  }

  // The argument is pasted in after "from", so it may carry a where clause; the count comes back
  // as text, to be compared with "3" rather than 3.
  static std::string Count(const std::string& tableAndWhere) {
    return ScalarOf("select count(*) from " + tableAndWhere);
  }

  // The texts of one column, sorted.
  static std::vector<std::string> Column(const DBQueryResult& rows, size_t column = 0) {
    std::vector<std::string> values;
    // Rows too short to have the column are skipped, so the result can hold fewer values than
    // there are rows.
    for (const HRow& row : rows)
      if (column < row.size()) values.push_back(row[column]);
    // The order is that of text, not of numbers: "1000" comes before "101" and "99" comes last.
    std::sort(values.begin(), values.end());
    return values;
  }

  RecordingEngine m_engine;
  CorpActionEngine* m_previousEngine = nullptr;
  bool m_showDuplicates = false;
};

}  // namespace qmtest
