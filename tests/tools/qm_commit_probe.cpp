// A small program that changes a trade on a home of its own and stops inside
// the change's transaction, so that tests can kill it there and then look at
// what a start finds on that home.
//
//   qm_commit_probe HOME WRITER POINT   on a new home: accounts "Main" and
//       "Second", IBM bought 100 @ 40 on 01/10/2012 and sold 20 @ 45 on
//       03/01/2012, a 2 for 1 split on 06/01/2012 applied (its lot of 160).
//       Prints "seeded", then changes the sale with WRITER:
//         delete   the store's deletion, in a transaction of its own
//         move     the store's move to "Second"
//         action   Short Sale Discovery's rewrite into a short sale
//       and stops at POINT of the change's commit, printing "at POINT" and
//       waiting to be killed:
//         written    the change written, before the re-apply it queued
//         reapplied  the re-apply written, before the commit is sent
//         committed  after the commit
//   qm_commit_probe HOME state          prints "sale=ACTION/ACCOUNT made=LOTS
//       fresh=LOTS": the sale as stored ("none" when gone) and the split's
//       lots read before the engine starts, then the lots after the symbol's
//       actions were applied afresh over the history as stored.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/LongShortDiscovery.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/EngineStartup.h"
#include "tests/tools/ProbeHome.h"

namespace {

using probe::Run;
using probe::Scalar;

[[noreturn]] void StopHere(const std::string& point) {
  std::cout << "at " << point << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::string StoreTrade(int action, const std::string& qty, const std::string& price, const std::string& when) {
  TransRecord rec;
  rec.Set(TransColumnAction, std::to_string(action));
  rec.Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
  rec.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(action))));
  rec.Set(TransColumnQty, qty);
  rec.Set(TransColumnUnitPrice, price);
  rec.Set(TransColumnTotal, FormatNumber(StrToDouble(qty) * StrToDouble(price), false, 6, true));
  rec.Set(TransColumnFx, "1");
  rec.Set(TransColumnDtTrade, when);
  rec.Set(TransColumnAcctId, "1");
  rec.Set(TransColumnSymName, "IBM");
  HTransDAO store;
  return store.Insert(rec) ? rec.Get(TransColumnId) : std::string();
}

// The history; the sale's id, empty when a step failed.
std::string Seed() {
  for (const char* account : {"1, 'Main'", "2, 'Second'"})
    if (!Run(std::string("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, "
                         "brok_id, client_id, acct_start_cash) values (") +
             account + ", 0, 0, 1, 1010, 1, 0)"))
      return "";
  if (!AcctRptPrefTable::Instance()->AddAccountDefaults("1") ||
      !AcctRptPrefTable::Instance()->AddAccountDefaults("2") ||
      !Run("insert into sym_table (sym_name, sym_research, sym_type, cur_name) values ('IBM', 'IBM', " +
           std::to_string(SecurityTypeStock) + ", 'USD')"))
    return "";
  if (!StartEngine("default")) return "";
  const std::string sale = StoreTrade(TransActionSale, "20", "45", "2012-03-01 10:00:00");
  if (StoreTrade(TransActionBuy, "100", "40", "2012-01-10 10:00:00").empty() || sale.empty()) return "";
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  split.Set(CorpActionRow::kSymName, "IBM");
  split.Set(CorpActionRow::kSymNameTo, "IBM");
  split.Set(CorpActionRow::kEventDate, "06/01/2012");
  split.Set(CorpActionRow::kCaRecordDate, "06/01/2012");
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kEventMultiple, "2");
  split.Set(CorpActionRow::kEventDivisor, "1");
  split.Set(CorpActionRow::kFracMgmtType, "0");
  CorpActionEngine* engine = CorpActionEngine::Instance();
  if (!engine || !CorpEventTable::Instance()->insert(split)) return "";
  engine->QueueSymbol("IBM", "All");
  if (!engine->ApplyPending()) return "";
  engine->TakeNotices();
  return sale;
}

int Change(const std::string& writer, const std::string& point) {
  const std::string sale = Seed();
  if (sale.empty()) {
    std::cout << "seed failed" << std::endl;
    return 1;
  }
  std::cout << "seeded" << std::endl;
  // The database's commit step, with a stop before or after its re-apply.
  Database::Instance()->SetCommitStep([point] {
    if (point == "written") StopHere(point);
    const bool reapplied = ReapplyAtCommit();
    if (point == "reapplied" && reapplied) StopHere(point);
    return reapplied;
  });
  bool written = false;
  if (writer == "delete")
    written = HTransDAO().DeleteTransactions(sale, false);
  else if (writer == "move")
    written = HTransDAO().MoveToAccount(sale, "2");
  else if (writer == "action")
    written = ChangeTransactionAction(sale, TransActionShortSale, "IBM");
  if (!written) {
    std::cout << "not written" << std::endl;
    return 1;
  }
  StopHere(point);
}

// The split's lots: account, quantity @ price.
std::string MadeLots() {
  return Scalar("select group_concat(concat(t.acct_id, ':', round(t.trans_qty / 1000000), '@', "
                "round(t.trans_unitprice / 1000000, 2) + 0e0) order by t.acct_id, t.trans_qty) from trans_table t "
                "where t.trans_id in (select open_trans_id from ca_trans_table)");
}

int State() {
  const std::string sale =
      Scalar("select concat(trans_action, '/', acct_id) from trans_table where sym_name = 'IBM' and trans_dttrade = "
             "'2012-03-01 10:00:00'");
  std::cout << "sale=" << (sale.empty() ? "none" : sale) << " made=" << MadeLots();
  if (!StartEngine("default")) {
    std::cout << " start failed" << std::endl;
    return 1;
  }
  CorpActionEngine* engine = CorpActionEngine::Instance();
  engine->QueueSymbol("IBM", "All");
  const bool applied = engine->ApplyPending();
  std::cout << " fresh=" << (applied ? MadeLots() : "refused") << std::endl;
  StopEngine();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[2];
  if (!probe::OpenHome(argv[1])) return 1;
  if (mode == "state") return State();
  if (argc == 4) return Change(mode, argv[3]);
  return 2;
}
