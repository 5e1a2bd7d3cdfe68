#pragma once
// The database the corporate-event tests share: an account, stocks, an option
// and a cash symbol in the symbol cache, a fresh corporate-event table and no
// group manager or engine unless a test makes one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace corpeventtest {

// An engine that records what it is asked to queue; installing one turns on
// the group manager's corporate-event links.
class RecordingEngine : public CorpActionEngine {
 public:
  void QueueSymbol(const std::string& symbol, const std::string& fromDate) override {
    m_queued.emplace_back(symbol, fromDate);
  }
  std::vector<std::pair<std::string, std::string>> m_queued;
};

// While it lives, changes are committed as an earlier build committed them:
// without the re-apply of the actions they queue, which then waits for the
// follow-up or the next start. A home such a build left is still met, and
// these scopes are how the tests make one.
class EarlierBuildCommits {
 public:
  EarlierBuildCommits() { InstallReapplyAtCommit(false); }
  ~EarlierBuildCommits() { InstallReapplyAtCommit(CorpActionEngine::Instance() != nullptr); }
  EarlierBuildCommits(const EarlierBuildCommits&) = delete;
  EarlierBuildCommits& operator=(const EarlierBuildCommits&) = delete;
};

class CorpEventTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    CorpEventTable::DestroyInstance();
    DestroyGroupManager();
    HSymbolCache::Destroy();
    m_previousEngine = CorpActionEngine::Install(nullptr);
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cont_size) values "
        "('IBM', 'IBM', 0, NULL), ('HPQ', 'HPQ', 0, NULL), ('NEWCO', 'NEWCO', 0, NULL), "
        "('KIDS', 'KIDS', 0, NULL), ('FUNDX', 'FUNDX', 6, NULL), ('MONEY', 'MONEY', 11, NULL), "
        "('O&apos;NEIL', 'ONEIL', 0, NULL), ('IBMC', 'IBMC', 1, 100000000)"));
    HSymbolCache::Instance(false)->LoadAll();
  }

  void TearDown() override {
    CorpActionEngine::Install(m_previousEngine);
    CorpEventTable::DestroyInstance();
    DestroyGroupManager();
    HSymbolCache::Destroy();
  }

  static CorpEventTable* Table() { return CorpEventTable::Instance(); }

  // A new event row: the type number, symbols, date ("MM/DD/YYYY") and
  // sequence number, ratio new for old, retained fractions.
  static CorpActionRow Event(int type, const std::string& symbol, const std::string& target, const std::string& date,
                             int seq, const std::string& newQty = "2", const std::string& oldQty = "1") {
    CorpActionRow row;
    row.Set(CorpActionRow::kEventType, std::to_string(type));
    row.Set(CorpActionRow::kSymName, symbol);
    row.Set(CorpActionRow::kSymNameTo, target);
    row.Set(CorpActionRow::kEventDate, date);
    row.Set(CorpActionRow::kCaSeqNum, std::to_string(seq));
    row.Set(CorpActionRow::kEventMultiple, newQty);
    row.Set(CorpActionRow::kEventDivisor, oldQty);
    row.Set(CorpActionRow::kFracMgmtType, "0");
    row.Set(CorpActionRow::kCaRecordDate, date);
    return row;
  }

  // Inserts the event; its id, or -1 when the insert failed.
  static int Insert(CorpActionRow row) {
    if (!Table()->insert(row)) return -1;
    return StrToInt(row.Get(CorpActionRow::kEventId));
  }

  // Writes a trade through the store: quantity at the price on the date
  // ("MM/DD/YYYY"), total = quantity x price; its id.
  static std::string Trade(const std::string& symbol, int action, const std::string& date, double quantity,
                           double price, int lockId = 0) {
    const std::string id = TradeOrNone(symbol, action, date, quantity, price, lockId);
    EXPECT_FALSE(id.empty()) << symbol << " " << date;
    return id;
  }
  // The same where the store may refuse it: its id, or "" when refused.
  static std::string TradeOrNone(const std::string& symbol, int action, const std::string& date, double quantity,
                                 double price, int lockId = 0) {
    TransRecord rec;
    rec.Set(TransColumnAction, std::to_string(action));
    rec.Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
    rec.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(action))));
    rec.Set(TransColumnQty, FormatNumber(quantity, false, 6, true));
    rec.Set(TransColumnUnitPrice, FormatNumber(price, false, 6, true));
    rec.Set(TransColumnDtTrade, date);
    rec.Set(TransColumnTotal, FormatNumber(quantity * price, false, 6, true));
    rec.Set(TransColumnAcctId, "1");
    rec.Set(TransColumnSymName, symbol);
    if (lockId) rec.Set(TransColumnLockId, std::to_string(lockId));
    HTransDAO store;
    return store.Insert(rec) ? rec.Get(TransColumnId) : std::string();
  }

  static std::string Scalar(const std::string& sql) { return qmtest::ScalarOf(sql); }

 private:
  CorpActionEngine* m_previousEngine = nullptr;
};

}  // namespace corpeventtest
