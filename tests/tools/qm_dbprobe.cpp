// A small program that opens a home's database the way the program does and
// then does what the test asks of it, so tests can kill it, start a second
// one beside it, or look at what a start reports. One embedded server runs in
// a process, so whatever needs several starts needs several processes.
//
//   qm_dbprobe HOME open              start, print "ok created=N rows=N" or "error: ...", end
//   qm_dbprobe HOME hold              start, print "ready", answer "ping" lines until input ends
//   qm_dbprobe HOME write K           commit row K, print "committed K", leave row K+1000
//                                     uncommitted, print "open", wait to be killed
//   qm_dbprobe HOME rows              print the ids of the rows written by "write"
//   qm_dbprobe HOME failcommit K      write row K in a transaction whose COMMIT fails
//                                     before it reaches the server (print "commit
//                                     failed" or "committed"), then row K+1 in the
//                                     next one (print "next committed"), and end
//   qm_dbprobe HOME stop-at STEP      create the database and wait to be killed at STEP
//   qm_dbprobe HOME time              print the milliseconds the start took
//   qm_dbprobe HOME fixedkeys         turn the symbol-name columns back to the
//                                     fixed width of earlier builds, then as "keys"
//   qm_dbprobe HOME keys              print "keys TYPES trades=N pairs=N dump=HASH":
//                                     the symbol columns' types, the counts and a
//                                     hash of the whole dump
// Whole-database operations, for kills at any point of them. Each first
// prints "state ..." (what the start found: every account with its number of
// trades, whether the seed rows are whole, and any database left beside the
// program's own), then does its work, printing "go" just before the
// operation and "done MS" after it. Options: data=NAME:N puts that data in
// place (as the "data" mode does) before "go"; at=STEP stops at that step of
// a re-creation and waits to be killed ("at STEP"); trace prints each step
// with the milliseconds since "go" ("step NAME MS").
//   qm_dbprobe HOME state                  print the state only
//   qm_dbprobe HOME data NAME N            replace the accounts and trades with
//                                          account NAME holding N trades
//   qm_dbprobe HOME history NAME N         replace the accounts and trades with
//                                          account NAME holding N buys and sales
//                                          of 200 symbols from 2005, with losses
//                                          bought back within days (a long first
//                                          grouping)
//   qm_dbprobe HOME histories N            replace the accounts and trades with a
//                                          broker-shaped history of N buys and
//                                          sells over 50 stocks in three accounts
//   qm_dbprobe HOME closed SYMBOL YEAR     add a bought and sold lot of SYMBOL
//                                          in YEAR to account 1 (a stock)
//   qm_dbprobe HOME split                  add two buys of ACME in 2012 to account 1
//                                          and a 2-for-1 split of 06/01/2012 not
//                                          applied yet; print as splitstate
//   qm_dbprobe HOME splitbuy               once the split is applied, add a buy of
//                                          ACME on 04/02/2012 stored after it and
//                                          not adjusted by it; print as splitstate
//   qm_dbprobe HOME splitstate             print the split's state and the lots
//                                          it reopened
//   qm_dbprobe HOME range                  print the date range the screens show
//                                          for From & To dates, as the program
//                                          last stored it: "range FROM TO"
//   qm_dbprobe HOME unmatched SYMBOL YEAR  add a sale of SYMBOL in YEAR to
//                                          account 1 that no buy covers
//   qm_dbprobe HOME reminder SYMBOL YEAR   add a call SYMBOL on the stock ACME
//                                          expiring in June of YEAR, bought in
//                                          January, with its exercise reminder
//   qm_dbprobe HOME call SYMBOL YEAR       the same call without a reminder:
//                                          open past its expiry once June is over
//   qm_dbprobe HOME opencall SYMBOL        the call bought a month ago and
//                                          expiring five weeks from today
//   qm_dbprobe HOME noclient               rename the data set "default", so that
//                                          a start cannot load it
//   qm_dbprobe HOME backup FILE            write a full backup of the data to FILE
//   qm_dbprobe HOME recreate [OPTIONS]     a new empty database (Database::ReCreateDB)
//   qm_dbprobe HOME empty [OPTIONS]        the data manager's new empty database
//   qm_dbprobe HOME upgrade [OPTIONS]      the data manager's upgrade
//   qm_dbprobe HOME restore FILE [OPTIONS] the data manager's restore of FILE
// Removals of trades to the month's removal file, for kills at each step:
//   qm_dbprobe HOME remove STEP          remove every trade of the data, killing
//                                        itself at STEP of the removal ("place",
//                                        "delete", "commit", "settle"); prints
//                                        "removed" when it got through
//   qm_dbprobe HOME removal              settle what a killed removal left and print
//                                        "removal trades=N recorded=N pending=N"
// Removals of trades to a file the user chose (a reconciliation's excess
// trades), killed the same way:
//   qm_dbprobe HOME removeto FILE STEP   remove every trade to FILE
//   qm_dbprobe HOME removedto FILE       settle and print "removedto trades=N
//                                        file=ROWS|absent pending=N"
// The prior-year archive and its restore, killed between the file and the
// commit:
//   qm_dbprobe HOME archive FILE STEP    archive the trades of 2009 to FILE
//                                        ("archive commit": the file in place,
//                                        the deletion not committed); prints
//                                        "archived" when it got through
//   qm_dbprobe HOME restorearchive FILE STEP
//                                        restore FILE, answering Yes, killed
//                                        at STEP ("restore commit"); prints
//                                        "restored", "nothing left" (every
//                                        trade there already, nothing else
//                                        to restore) or "failed"
//   qm_dbprobe HOME archivestate FILE    settle what a kill left and print
//                                        "archive trades=N file=TRADES|absent
//                                        pending=N"
//   qm_dbprobe HOME splitjournalarchive FILE
//                                        account 1 "Harbor Brokerage" holds 100
//                                        AAA @ 40 bought 01/10/2012, split 2:1
//                                        on 06/01/2012; 50 of the split's lot
//                                        journaled out 08/01/2012, 150 sold @ 25
//                                        on 10/01/2012; 2012 archived to FILE,
//                                        then the split corrected to 3:1 as a
//                                        user's change would be; prints
//                                        "splitjournal trades=N (stored)
//                                        file=N (archived) split=M:D
//                                        applied=N"
// With --as-nobody first (when run as root) it gives up its rights first.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"

namespace {
std::string g_stopAt;

std::chrono::steady_clock::time_point g_go;
bool g_trace = false;

void StopAt(const std::string& step) {
  if (g_trace)
    std::cout << "step " << step << " "
              << static_cast<long>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_go).count())
              << std::endl;
  if (step != g_stopAt) return;
  std::cout << "at " << step << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool Run(const std::string& sql) { return Database::Instance()->Execute(sql); }

// The next COMMIT fails as an allocation failure on its way would.
std::atomic<bool> g_failCommit{false};
void FailNextCommit(const std::string& sql) {
  if (sql == "COMMIT" && g_failCommit.exchange(false)) throw std::bad_alloc();
}

std::string Scalar(const std::string& sql) {
  DBQueryResult r;
  if (!Database::Instance()->Select(sql, r, false, false, false) || r.size() == 0 || r[0].empty()) return "";
  return r[0][0];
}

long long SeededRows() {
  long long total = 0;
  for (const std::string& t : DBCreator::CreationOrder()) total += std::atoll(Scalar("select count(*) from " + t).c_str());
  return total;
}

bool Start(bool& created) {
  return Database::Instance()->init("qm_db", "", "root", "", 0, created);
}

int Fail() {
  std::cout << "error: " << Database::Instance()->GetStartError() << std::endl;
  return 1;
}

// The seed rows' counts in the tables that only seeds fill (the data's
// identity, kept as a preference row of its own, is no seed).
bool SeedsWhole() {
  const std::pair<const char*, const char*> counts[] = {
      {"pref_table where pref_id <> 255", "42"}, {"cur_table", "159"}, {"lock_table", "3"}, {"imp_transtype_table", "49"},
      {"imp_profile_table", "2"}, {"user_table", "1"}, {"exch_table", "1"},
      {"sym_table where sym_name in ('!STOCK!', '$CASH$', '!INDEX!', 'USD/USD')", "4"}};
  for (const auto& [table, count] : counts)
    if (Scalar(std::string("select count(*) from ") + table) != count) return false;
  return true;
}

// "state" followed by each account "name:trades" and the seeds.
std::string State() {
  DBQueryResult r;
  std::string state = "state";
  if (!Database::Instance()->Select("select a.acct_name, count(t.trans_id) from accts_table a left join "
                                    "trans_table t on t.acct_id = a.acct_id group by a.acct_id, a.acct_name "
                                    "order by a.acct_name",
                                    r, false, false, false))
    return "state unreadable";
  for (const auto& row : r) state += " " + row[0] + ":" + row[1];
  if (r.size() == 0) state += " none";
  state += SeedsWhole() ? " seeds=whole" : " seeds=broken";
  // Databases beside the program's own (what a re-creation left behind).
  DBQueryResult others;
  Database::Instance()->Select("show databases like 'qm\\_db\\_%'", others, false, false, false);
  for (const auto& row : others) state += " spare=" + row[0];
  return state;
}

// One account of the default client with n trades, in place of all others.
bool PutData(const std::string& name, int n) {
  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  bool ok = Run("delete from accts_table") &&
            Run("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                "client_id, acct_start_cash) values (1, '" + name + "', 0, 0, 1, 1010, 1, 0)");
  for (int i = 0; ok && i < n; i += 100) {
    std::string sql =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
        "trans_total, acct_id, sym_name, trans_note_user) values ";
    for (int k = i; k < n && k < i + 100; ++k)
      sql += std::string(k == i ? "" : ", ") + "(0, 1, 1, 1000000, 12000000, '2009-01-15 10:30:00', 12000000, 1, " +
             "'!STOCK!', 'trade " + std::to_string(k) + " of " + name + "')";
    ok = Run(sql);
  }
  return db->EndTransaction(ok ? 1 : 2) && ok;
}

// One account of the default client with n trades of a trader's shape in
// place of all others: each of 200 symbols bought twice and then sold half
// again as much, every third day, at prices that swing, so that the first
// grouping matches lots and finds wash sales.
bool PutHistory(const std::string& name, int n) {
  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  bool ok = Run("delete from accts_table") && Run("delete from trans_table") &&
            Run("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                "client_id, acct_start_cash) values (1, '" + name + "', 0, 0, 1, 1010, 1, 0)");
  std::string symbols = "insert ignore into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int symbol = 0; symbol < 200; ++symbol) {
    char sym[8];
    std::snprintf(sym, sizeof sym, "H%03d", symbol);
    symbols += std::string(symbol ? ", " : "") + "('" + sym + "', '" + sym + "', 0, 'History')";
  }
  ok = ok && Run(symbols);
  for (int i = 0; ok && i < n; i += 500) {
    std::string sql =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    for (int k = i; k < n && k < i + 500; ++k) {
      const int symbol = k % 200, round = k / 200;
      const bool buy = round % 3 != 2;
      const long long qty = buy ? 100 : 150;
      const long long price = 40 + (k * 37 + round * 11) % 30;
      const int day = round * 3;
      char when[32];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d 10:%02d:00", 2005 + day / 336, 1 + day % 336 / 28,
                    1 + day % 28, symbol % 60);
      char sym[8];
      std::snprintf(sym, sizeof sym, "H%03d", symbol);
      const long long total = qty * price + (buy ? 1 : -1);
      sql += std::string(k == i ? "" : ", ") + "(" + (buy ? "0, 1" : "2, 2") + ", 1, " +
             std::to_string(qty * 1000000) + ", " + std::to_string(price * 1000000) + ", 1000000, '" + when +
             "', " + std::to_string(total * 1000000) + ", 1, '" + sym + "')";
    }
    ok = Run(sql);
  }
  if (!ok) std::cerr << Database::Instance()->LastErrorText() << std::endl;
  return db->EndTransaction(ok ? 1 : 2) && ok;
}

// Three accounts of the default client ("History 1" to "History 3") with n
// random buys and sells over the stocks H00 to H49 from 2005 on, in place of
// all other accounts: mostly buys while little is held, sales otherwise, now
// and then one larger than the position. The same n gives the same trades.
bool PutHistories(int n) {
  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  constexpr int kStocks = 50;
  auto stock = [](int s) {
    char name[8];
    std::snprintf(name, sizeof name, "H%02d", s);
    return std::string(name);
  };
  bool ok = Run("delete from accts_table");
  std::string symbols = "insert ignore into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kStocks; ++s)
    symbols += std::string(s ? ", " : "") + "('" + stock(s) + "', '" + stock(s) + "', 0, 'probe stock')";
  ok = ok && Run(symbols);
  for (int a = 1; ok && a <= 3; ++a)
    ok = Run("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
             "client_id, acct_start_cash) values (" +
             std::to_string(a) + ", 'History " + std::to_string(a) + "', 0, 0, 1, 1010, 1, 0)");
  std::mt19937 random(7u);
  std::vector<long long> held(kStocks * 3, 0);
  for (int i = 0; ok && i < n; i += 1000) {
    std::string sql =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    for (int k = i; k < n && k < i + 1000; ++k) {
      const int s = static_cast<int>(random() % kStocks);
      const int account = 1 + static_cast<int>(random() % 3);
      long long& position = held[s * 3 + account - 1];
      const long long qty = 10 * (1 + static_cast<long long>(random() % 20));
      const bool buy = position < qty || random() % 5 < 2;
      position = buy ? position + qty : std::max(0LL, position - qty);
      const long long price = (20 + s % 40) * 1000000LL + static_cast<long long>(random() % 1000) * 10000LL;
      const int day = static_cast<int>(static_cast<long long>(k) * 2000 / std::max(n, 1));
      char when[32];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", 2005 + day / 360, 1 + (day / 30) % 12,
                    1 + day % 28, 9 + static_cast<int>(random() % 7), static_cast<int>(random() % 60),
                    static_cast<int>(random() % 60));
      const long long total = qty * price + (buy ? 1000000LL : -1000000LL);
      sql += std::string(k == i ? "" : ", ") + "(" + (buy ? "0, 1" : "2, 2") + ", 1, " +
             std::to_string(qty * 1000000LL) + ", " + std::to_string(price) + ", 1000000, '" + when + "', " +
             std::to_string(total) + ", " + std::to_string(account) + ", '" + stock(s) + "')";
    }
    ok = Run(sql);
  }
  return db->EndTransaction(ok ? 1 : 2) && ok;
}

// A stock bought in January and sold in March of the year, in account 1.
bool PutClosedLot(const std::string& symbol, int year) {
  const std::string y = std::to_string(year);
  const std::string columns =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name, trans_note_user) values ";
  return Run("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + symbol + "', '" +
             symbol + "', 0, 'probe stock')") &&
         Run(columns + "(0, 1, 1, 100000000, 12000000, '" + y + "-01-15 10:30:00', 1200000000, 1, '" + symbol +
             "', 'bought')") &&
         Run(columns + "(2, 2, 1, 100000000, 15000000, '" + y + "-03-16 10:30:00', 1500000000, 1, '" + symbol +
             "', 'sold')");
}

// A stock sold in June of the year in account 1, never bought.
bool PutUnmatchedSale(const std::string& symbol, int year) {
  return Run("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + symbol + "', '" +
             symbol + "', 0, 'probe stock')") &&
         Run("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
             "trans_dttrade, trans_total, acct_id, sym_name, trans_note_user) values (2, 2, 1, 50000000, 14000000, '" +
             std::to_string(year) + "-06-15 10:30:00', 700000000, 1, '" + symbol + "', 'sold unmatched')");
}

// A call bought in January of the year in account 1, expiring in June, and
// (when asked) its "Call Exercised - Reminder" of March.
// A call SYMBOL on the stock ACME bought on `bought` and expiring on
// `expires` (both "YYYY-MM-DD"), with an exercise reminder on `reminder`
// where one is given.
bool PutCall(const std::string& symbol, const std::string& bought, const std::string& expires,
             const std::string& reminder) {
  const std::string columns =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name, trans_note_user) values ";
  return Run("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('ACME', 'ACME', 0, "
             "'probe stock')") &&
         Run("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
             "sym_cont_size, sym_desc) values ('" + symbol + "', '" + symbol + "', 1, 'ACME', 50000000, '" +
             expires + " 12:00:00', 100000000, 'probe call')") &&
         Run(columns + "(5, 1, 1, 1000000, 2000000, '" + bought + " 10:30:00', 200000000, 1, '" + symbol +
             "', 'bought')") &&
         (reminder.empty() ||
          Run(columns + "(44, 0, 0, 1000000, 0, '" + reminder + " 10:30:00', 0, 1, '" + symbol + "', 'reminder')"));
}

bool PutReminder(const std::string& symbol, int year, bool reminder = true) {
  const std::string y = std::to_string(year);
  return PutCall(symbol, y + "-01-15", y + "-06-19", reminder ? y + "-03-16" : "");
}

// The same call still open today: bought a month ago, expiring in five weeks.
bool PutOpenCall(const std::string& symbol) {
  auto day = [](int offset) {
    const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(offset) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
  };
  return PutCall(symbol, day(-30), day(35), "");
}

// Two buys of ACME in account 1 (100 at 40 on 01/10/2012, 50 at 44 on
// 03/01/2012) and a 2-for-1 split of ACME on 06/01/2012 not applied yet: the
// program applies it at its start.
bool PutSplit() {
  RegisterEnumerations();
  if (!HSession::Instance()->SelectClient("default")) return false;
  if (!HSymbolCache::Instance(false)->AddNewSymbol("ACME", 0)) return false;
  const std::string columns =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name) values ";
  if (!Run(columns + "(0, 1, 0, 100000000, 40000000, '2012-01-10 15:00:00', 4000000000, 1, 'ACME'), "
                     "(0, 1, 0, 50000000, 44000000, '2012-03-01 15:00:00', 2200000000, 1, 'ACME')"))
    return false;
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, "0");
  split.Set(CorpActionRow::kSymName, "ACME");
  split.Set(CorpActionRow::kSymNameTo, "ACME");
  split.Set(CorpActionRow::kEventDate, "06/01/2012");
  split.Set(CorpActionRow::kCaRecordDate, "06/01/2012");
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kEventMultiple, "2");
  split.Set(CorpActionRow::kEventDivisor, "1");
  split.Set(CorpActionRow::kFracMgmtType, "0");
  return CorpEventTable::Instance()->insert(split);
}

// A buy of 40 ACME at 30 on 04/02/2012 in account 1, stored after the split
// was applied (an hour after the time the split records) and never adjusted
// by it: the lot a later start brings up to date.
bool PutUnadjustedBuy() {
  return Run("update corp_event_table set ca_applied_date = ca_applied_date - interval 1 day where ca_applied = 1 "
             "and event_type is not null") &&
         Run("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
             "trans_total, acct_id, sym_name, trans_change_date) select 0, 1, 0, 40000000, 30000000, "
             "'2012-04-02 15:00:00', 1200000000, 1, 'ACME', ca_applied_date + interval 1 hour from corp_event_table "
             "where ca_applied = 1 and event_type is not null limit 1") &&
         !Scalar("select trans_id from trans_table where trans_qty = 40000000 and sym_name = 'ACME'").empty();
}

// "split applied=N links=N reopened=Q@P,...": the split's state and the lots
// it reopened, by their trade date.
std::string SplitState() {
  DBQueryResult r;
  if (!Database::Instance()->Select(
          "select (select ca_applied from corp_event_table where event_type is not null limit 1), "
          "(select count(*) from ca_trans_table), (select group_concat(concat(round(t.trans_qty / 1000000), '@', "
          "round(t.trans_unitprice / 1000000, 2)) order by t.trans_dttrade) from ca_trans_table c, trans_table t "
          "where t.trans_id = c.open_trans_id)",
          r, false, false, false) ||
      r.size() == 0 || r[0].size() < 3)
    return "error: split";
  return "split applied=" + r[0][0] + " links=" + r[0][1] + " reopened=" + r[0][2];
}

// The removal step at which the probe kills itself.
std::string g_killAt;

bool KillAtStep(const std::string& step) {
  if (step == g_killAt) {
    std::cout << "at " << step << std::endl;
    std::raise(SIGKILL);
  }
  return true;
}

// Removes every trade to the month's removal file, killed at the step.
int RemoveAll(const std::string& step) {
  RegisterEnumerations();
  if (!HSession::Instance()->SelectClient("default")) {
    std::cout << "error: no client" << std::endl;
    return 1;
  }
  DBQueryResult r;
  if (!Database::Instance()->Select("select trans_id from trans_table", r, false, false, false)) return Fail();
  std::vector<std::string> ids;
  for (const auto& row : r) ids.push_back(row[0]);
  g_killAt = step;
  SetRemovalStepHook(KillAtStep);
  const bool ok = RemoveTransactionsToFile(ids);
  std::cout << (ok ? "removed" : "failed") << std::endl;
  return ok ? 0 : 1;
}

// The record rows of a CSV file written by a removal (its lines but the
// header), or -1 when there is none.
long long RecordRows(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  long long rows = 0;
  std::string line;
  for (bool header = true; std::getline(in, line); header = false)
    if (!header) ++rows;
  return rows;
}

long long PendingMarks() {
  long long pending = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(GetDataFolderPath(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0) ++pending;
  }
  return pending;
}

bool SelectDefaultClient() {
  RegisterEnumerations();
  if (HSession::Instance()->SelectClient("default")) return true;
  std::cout << "error: no client" << std::endl;
  return false;
}

// Removes every trade to the chosen file, killed at the step.
int RemoveAllTo(const std::string& path, const std::string& step) {
  if (!SelectDefaultClient()) return 1;
  DBQueryResult r;
  if (!Database::Instance()->Select("select trans_id from trans_table", r, false, false, false)) return Fail();
  std::vector<std::string> ids;
  for (const auto& row : r) ids.push_back(row[0]);
  g_killAt = step;
  SetRemovalStepHook(KillAtStep);
  const bool ok = RemoveTransactionsToChosenFile(ids, path) == RemovalResult::Removed;
  std::cout << (ok ? "removed" : "failed") << std::endl;
  return ok ? 0 : 1;
}

std::string RemovedTo(const std::string& path) {
  ReconcileRemovalRecords();
  const long long rows = RecordRows(path);
  return "removedto trades=" + Scalar("select count(*) from trans_table") +
         " file=" + (rows < 0 ? std::string("absent") : std::to_string(rows)) +
         " pending=" + std::to_string(PendingMarks());
}

// Answers every question Yes.
class YesPresenter : public platform::MessagePresenter {
 public:
  int Show(const std::string&, const std::string&, unsigned int flags) override {
    return (flags & 0xF) == platform::kMbYesNo ? platform::kIdYes : platform::kIdOk;
  }
};

// Archives the settled trades of 2009 and before, killed at the step.
int ArchiveTo(const std::string& path, const std::string& step) {
  if (!SelectDefaultClient()) return 1;
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  g_killAt = step;
  SetRemovalStepHook(KillAtStep);
  HArchiveSettings archive;
  const std::filesystem::path file(path);
  const bool ok = archive.Archive(HDateTime(2009, 12, 31, 23, 59, 59), file.parent_path().string(),
                                  file.filename().string());
  std::cout << (ok ? "archived" : "failed " + archive.GetMessage()) << std::endl;
  DestroyGroupManager();
  return ok ? 0 : 1;
}

// Restores the archive, answering Yes, killed at the step.
int RestoreArchive(const std::string& path, const std::string& step) {
  if (!SelectDefaultClient()) return 1;
  static YesPresenter yes;
  platform::SetMessagePresenter(&yes);
  CreateGroupManager()->LoadGroups();
  g_killAt = step;
  SetRemovalStepHook(KillAtStep);
  HArchiveSettings archive;
  const bool ok = archive.Restore(path);
  const bool nothingLeft = !ok && archive.NothingWasLeft();
  std::cout << (ok ? "restored" : nothingLeft ? "nothing left" : "failed") << std::endl;
  DestroyGroupManager();
  return ok || nothingLeft ? 0 : 1;
}

// What a start finds of an archive: the trades stored and the trades the
// archive file holds.
std::string ArchiveState(const std::string& path) {
  ReconcileRemovalRecords();
  std::string text;
  bool plain = false;
  std::string file = "absent";
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    file = "unreadable";
    if (ReadArchiveText(path, text, plain)) {
      size_t trades = 0;
      for (size_t at = text.find("trans_id=\""); at != std::string::npos; at = text.find("trans_id=\"", at + 1))
        ++trades;
      file = std::to_string(trades);
    }
  }
  return "archive trades=" + Scalar("select count(*) from trans_table") + " file=" + file +
         " pending=" + std::to_string(PendingMarks());
}

// A trade of AAA in account 1 stored through the program's store; its id,
// empty when the store refused it.
std::string StoreAaaTrade(int action, double qty, double price, const std::string& when) {
  TransRecord rec;
  rec.Set(TransColumnAction, std::to_string(action));
  rec.Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
  rec.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(action))));
  rec.Set(TransColumnQty, FormatNumber(qty, false, 6, true));
  rec.Set(TransColumnUnitPrice, FormatNumber(price, false, 6, true));
  rec.Set(TransColumnTotal, FormatNumber(qty * price, false, 6, true));
  rec.Set(TransColumnDtTrade, when);
  rec.Set(TransColumnAcctId, "1");
  rec.Set(TransColumnSymName, "AAA");
  HTransDAO store;
  return store.Insert(rec) ? rec.Get(TransColumnId) : std::string();
}

// A split of AAA on 06/01/2012, multiple for divisor.
CorpActionRow AaaSplit(const std::string& multiple, const std::string& divisor) {
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  split.Set(CorpActionRow::kSymName, "AAA");
  split.Set(CorpActionRow::kSymNameTo, "AAA");
  split.Set(CorpActionRow::kEventDate, "06/01/2012");
  split.Set(CorpActionRow::kCaRecordDate, "06/01/2012");
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kEventMultiple, multiple);
  split.Set(CorpActionRow::kEventDivisor, divisor);
  split.Set(CorpActionRow::kFracMgmtType, "0");
  return split;
}

// A Journal Out on the lot a split made, the year archived, then the split
// corrected while it is archived: the home a Restore must make the Journal
// Out again in. Each step goes through the program's own stores and engine.
int SplitJournalArchive(const std::string& path) {
  RegisterEnumerations();
  const auto fail = [](const std::string& step) {
    std::cout << "error: splitjournal " << step << " " << Database::Instance()->LastErrorText() << std::endl;
    return 1;
  };
  if (!Run("delete from accts_table") ||
      !Run("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
           "client_id, acct_start_cash) values (1, 'Harbor Brokerage', 0, 0, 1, 1010, 1, 0)") ||
      !AcctRptPrefTable::Instance()->AddAccountDefaults("1") ||
      !Run("insert into sym_table (sym_name, sym_research, sym_type, cur_name) values ('AAA', 'AAA', " +
           std::to_string(SecurityTypeStock) + ", 'USD')"))
    return fail("account");
  if (!StartEngine("default")) return fail("start");
  if (StoreAaaTrade(TransActionBuy, 100, 40, "2012-01-10 10:00:00").empty()) return fail("buy");
  ApplyDataChanges();
  CorpActionRow split = AaaSplit("2", "1");
  if (!CorpEventTable::Instance()->insert(split)) return fail("split");
  ApplyDataChanges();
  const std::string splitId = split.Get(CorpActionRow::kEventId);
  const std::string madeLot =
      Scalar("select max(c.open_trans_id) from ca_trans_table c, trans_table t where t.trans_id = c.open_trans_id "
             "and t.trans_pos = " + std::to_string(TransPosOpen) + " and t.sym_name = 'AAA'");
  if (madeLot.empty() || Scalar("select trans_qty div 1000000 from trans_table where trans_id = " + madeLot) != "200")
    return fail("split lot");
  JournalEventRecord journal;
  journal.Set(EventRecord::kTransId, madeLot);
  journal.Set(EventRecord::kEventType, std::to_string(EventTypeJournalOut));
  journal.Set(EventRecord::kEventDate, "08/01/2012 12:00:00");
  journal.Set(EventRecord::kEventQty, "50");
  journal.Set(EventRecord::kSymbol, "AAA");
  if (!EventTable().InsertJournalEvent(journal)) return fail("journal out");
  ApplyDataChanges();
  if (StoreAaaTrade(TransActionSale, 150, 25, "2012-10-01 10:00:00").empty()) return fail("sale");
  ApplyDataChanges();
  HArchiveSettings archive;
  const std::filesystem::path file(path);
  if (!archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), file.parent_path().string(), file.filename().string()))
    return fail("archive " + archive.GetMessage());
  ApplyDataChanges();
  CorpActionRow corrected = AaaSplit("3", "1");
  corrected.Set(CorpActionRow::kEventId, splitId);
  if (!CorpEventTable::Instance()->modify(corrected)) return fail("correction");
  ApplyDataChanges();
  std::string text;
  bool plain = false;
  size_t archived = 0;
  if (ReadArchiveText(path, text, plain)) {
    // The elements of the file's table of trades.
    const size_t from = text.find("<table name=\"trans_table\"");
    const size_t to = from == std::string::npos ? from : text.find("</table>", from);
    for (size_t at = text.find("<element", from); from != std::string::npos && at < to;
         at = text.find("<element", at + 1))
      ++archived;
  }
  std::cout << "splitjournal trades=" << Scalar("select count(*) from trans_table") << " file=" << archived
            << " split=" << Scalar("select concat(event_multiple div 1000000, ':', event_divisor div 1000000) from "
                                   "corp_event_table where event_id = " + splitId)
            << " applied=" << Scalar("select ca_applied from corp_event_table where event_id = " + splitId)
            << std::endl;
  StopEngine();
  return 0;
}

// Settles what a killed removal left, then counts the trades, the rows of the
// removal files and the pending marks.
std::string Removal() {
  ReconcileRemovalRecords();
  long long recorded = 0, pending = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(GetDataFolderPath(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Removed_", 0) != 0) continue;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) {
      std::ifstream in(entry.path());
      std::string line;
      for (bool header = true; std::getline(in, line); header = false)
        if (!header) ++recorded;
    } else {
      ++pending;
    }
  }
  return "removal trades=" + Scalar("select count(*) from trans_table") + " recorded=" + std::to_string(recorded) +
         " pending=" + std::to_string(pending);
}

// The symbol-name columns of every table.
const char* const kSymbolColumns = "('sym_name', 'sym_under', 'sym_qm_sym', 'sym_name_to', 'sym_name_root')";

// The tables as an earlier build made them, symbol names in CHAR(180), with
// the rows they hold: made beside the database, filled, and put in its place.
bool FixedKeys() {
  std::vector<std::pair<std::string, std::string>> statements;
  if (!DBCreator::CreateStatements(statements)) return false;
  const std::regex variable("\\b(sym_name|sym_under|sym_qm_sym|sym_name_to|sym_name_root) VARCHAR\\(180\\)");
  bool ok = Run("set foreign_key_checks = 0") && Run("create database qm_old character set latin1") &&
            Run("use qm_old");
  for (const auto& [name, sql] : statements) ok = ok && Run(std::regex_replace(sql, variable, "$1 CHAR(180)"));
  for (const auto& [name, sql] : statements) ok = ok && Run("insert into qm_old." + name + " select * from qm_db." + name);
  ok = ok && Run("drop database qm_db") && Run("create database qm_db character set latin1");
  std::string rename;
  for (const auto& [name, sql] : statements) rename += (rename.empty() ? "" : ", ") + std::string("qm_old.") + name + " to qm_db." + name;
  ok = ok && Run("rename table " + rename) && Run("drop database qm_old") && Run("use qm_db");
  return Run("set foreign_key_checks = 1") && ok;
}

std::string Keys() {
  DBQueryResult types;
  Database::Instance()->Select("select distinct data_type from information_schema.columns where table_schema = "
                               "database() and column_name in " +
                                   std::string(kSymbolColumns) + " order by data_type",
                               types, false, false, false);
  std::string line = "keys";
  for (const HRow& row : types) line += " " + row[0];
  std::ostringstream dump;
  Database::Instance()->dump(dump, 0);
  line += " trades=" + Scalar("select count(*) from trans_table") + " pairs=" + Scalar("select count(*) from grp_table") +
          " dump=" + std::to_string(std::hash<std::string>()(dump.str()));
  return line;
}

// Runs a whole-database operation between "go" and "done".
int Operation(const std::string& mode, const std::string& file, const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (option == "trace") {
      g_trace = true;
      DBCreator::SetStepHook(StopAt);
    } else if (option.rfind("at=", 0) == 0) {
      g_stopAt = option.substr(3);
      DBCreator::SetStepHook(StopAt);
    } else if (option.rfind("data=", 0) == 0) {
      const size_t colon = option.find(':');
      if (colon == std::string::npos ||
          !PutData(option.substr(5, colon - 5), std::atoi(option.substr(colon + 1).c_str()))) {
        std::cout << "error: data" << std::endl;
        return 1;
      }
    }
  }
  RegisterEnumerations();
  if (!HSession::Instance()->SelectClient("default")) {
    std::cout << "error: no client" << std::endl;
    return 1;
  }
  HDataManager* manager = HDataManager::Instance();
  std::cout << "go" << std::endl;
  auto t0 = g_go = std::chrono::steady_clock::now();
  bool ok = false;
  if (mode == "recreate") ok = Database::Instance()->ReCreateDB();
  else if (mode == "empty") ok = manager->CreateEmptyDatabase();
  else if (mode == "upgrade") ok = manager->UpgradeDatabase();
  else if (mode == "restore") ok = manager->Restore(file);
  else if (mode == "backup") ok = manager->Backup(std::filesystem::path(file).parent_path().string(),
                                                  std::filesystem::path(file).filename().string(), false);
  auto t1 = std::chrono::steady_clock::now();
  if (!ok) {
    std::cout << "failed " << DataManagerErrorText(manager->GetLastError()) << std::endl;
    return 1;
  }
  std::cout << "done " << static_cast<long>(std::chrono::duration<double, std::milli>(t1 - t0).count())
            << std::endl;
  HSession::Destroy();
  HDataManager::Destroy();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  if (a < argc && std::strcmp(argv[a], "--as-nobody") == 0) {
    ++a;
    if (geteuid() == 0) {
      setgroups(0, nullptr);
      if (setgid(65534) != 0 || setuid(65534) != 0) return 3;
    }
  }
  if (argc - a < 2) return 2;
  std::string home = argv[a], mode = argv[a + 1];
  std::string arg = argc - a > 2 ? argv[a + 2] : "";
  platform::SetProgramHome(home);

  mode_t before = ::umask(022);
  ::umask(before);
  bool created = false;
  if (mode == "stop-at") {
    g_stopAt = arg;
    DBCreator::SetStepHook(StopAt);
  }
  auto t0 = std::chrono::steady_clock::now();
  if (!Start(created)) return Fail();
  auto t1 = std::chrono::steady_clock::now();
  mode_t after = ::umask(022);
  ::umask(after);

  if (mode == "open" || mode == "stop-at") {
    std::cout << "ok created=" << (created ? 1 : 0) << " rows=" << SeededRows() << " umask=" << (after == before ? "kept" : "changed") << std::endl;
  } else if (mode == "time") {
    std::cout << std::chrono::duration<double, std::milli>(t1 - t0).count() << std::endl;
  } else if (mode == "hold") {
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
      if (line == "ping") std::cout << (Scalar("select count(*) from pref_table").empty() ? "fail" : "pong") << std::endl;
  } else if (mode == "write") {
    long long k = std::atoll(arg.c_str());
    if (!Run("create table if not exists probe_rows (id bigint primary key, v varchar(20)) engine=InnoDB")) return Fail();
    Database* db = Database::Instance();
    if (!db->BeginTransaction() || !Run("insert into probe_rows values (" + std::to_string(k) + ", 'committed')") ||
        !db->EndTransaction(1))
      return Fail();
    std::cout << "committed " << k << std::endl;
    if (!db->BeginTransaction()) return Fail();
    for (int i = 0; i < 200; ++i)
      if (!Run("insert into probe_rows values (" + std::to_string(k * 1000 + 1000000 + i) + ", 'open')")) return Fail();
    std::cout << "open" << std::endl;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  } else if (mode == "failcommit") {
    const long long k = std::atoll(arg.c_str());
    Database* db = Database::Instance();
    if (!Run("create table if not exists probe_rows (id bigint primary key, v varchar(20)) engine=InnoDB")) return Fail();
    DBQuery::SetStatementHook(&FailNextCommit);
    g_failCommit = true;
    if (!db->BeginTransaction() || !Run("insert into probe_rows values (" + std::to_string(k) + ", 'failed')"))
      return Fail();
    std::cout << (db->EndTransaction(1) ? "committed" : "commit failed") << std::endl;
    DBQuery::SetStatementHook(nullptr);
    if (!db->BeginTransaction() || !Run("insert into probe_rows values (" + std::to_string(k + 1) + ", 'next')") ||
        !db->EndTransaction(1))
      return Fail();
    std::cout << "next committed" << std::endl;
  } else if (mode == "rows") {
    DBQueryResult r;
    if (!Database::Instance()->Select("select id from probe_rows order by id", r, false, false, false)) return Fail();
    std::string ids;
    for (const auto& row : r) ids += (ids.empty() ? "" : ",") + row[0];
    std::cout << "rows " << ids << std::endl;
  } else if (mode == "remove") {
    return RemoveAll(arg);
  } else if (mode == "removal") {
    std::cout << Removal() << std::endl;
  } else if (mode == "removeto") {
    return RemoveAllTo(arg, argc - a > 3 ? argv[a + 3] : "");
  } else if (mode == "removedto") {
    std::cout << RemovedTo(arg) << std::endl;
  } else if (mode == "archive") {
    return ArchiveTo(arg, argc - a > 3 ? argv[a + 3] : "");
  } else if (mode == "restorearchive") {
    return RestoreArchive(arg, argc - a > 3 ? argv[a + 3] : "");
  } else if (mode == "splitjournalarchive") {
    return SplitJournalArchive(arg);
  } else if (mode == "archivestate") {
    std::cout << ArchiveState(arg) << std::endl;
  } else if (mode == "fixedkeys") {
    std::cout << (FixedKeys() ? Keys() : "error: fixedkeys " + std::to_string(Database::Instance()->GetErrorCode()))
              << std::endl;
  } else if (mode == "keys") {
    std::cout << Keys() << std::endl;
  } else if (mode == "state") {
    std::cout << State() << std::endl;
  } else if (mode == "noclient") {
    std::cout << (Run("update client_table set client_name = 'renamed' where client_name = 'default'") ? State()
                                                                                                   : "error: noclient")
              << std::endl;
  } else if (mode == "data") {
    std::cout << (PutData(arg, argc - a > 3 ? std::atoi(argv[a + 3]) : 0) ? State() : "error: data") << std::endl;
  } else if (mode == "history") {
    std::cout << (PutHistory(arg, argc - a > 3 ? std::atoi(argv[a + 3]) : 0) ? State() : "error: history")
              << std::endl;
  } else if (mode == "histories") {
    std::cout << (PutHistories(std::atoi(arg.c_str())) ? State() : "error: histories") << std::endl;
  } else if (mode == "closed") {
    std::cout << (PutClosedLot(arg, argc - a > 3 ? std::atoi(argv[a + 3]) : 0) ? State() : "error: closed")
              << std::endl;
  } else if (mode == "unmatched") {
    std::cout << (PutUnmatchedSale(arg, argc - a > 3 ? std::atoi(argv[a + 3]) : 0) ? State() : "error: unmatched")
              << std::endl;
  } else if (mode == "split") {
    std::cout << (PutSplit() ? SplitState() : "error: split") << std::endl;
  } else if (mode == "splitbuy") {
    std::cout << (PutUnadjustedBuy() ? SplitState() : "error: splitbuy") << std::endl;
  } else if (mode == "splitstate") {
    std::cout << SplitState() << std::endl;
  } else if (mode == "range") {
    if (!SelectDefaultClient()) return 1;
    const CClientPreferences* prefs = HSession::Instance()->GetPreferences();
    std::cout << (prefs ? "range " + prefs->GetString(ClientPrefLastDateFrom) + " " +
                              prefs->GetString(ClientPrefLastDateTo)
                        : std::string("error: range"))
              << std::endl;
  } else if (mode == "opencall") {
    std::cout << (PutOpenCall(arg) ? State() : "error: opencall") << std::endl;
  } else if (mode == "reminder" || mode == "call") {
    std::cout << (PutReminder(arg, argc - a > 3 ? std::atoi(argv[a + 3]) : 0, mode == "reminder") ? State()
                                                                                                 : "error: " + mode)
              << std::endl;
  } else if (mode == "recreate" || mode == "empty" || mode == "upgrade" || mode == "restore" ||
             mode == "backup") {
    std::cout << State() << std::endl;
    const bool withFile = mode == "restore" || mode == "backup";
    std::vector<std::string> options;
    for (int i = a + (withFile ? 3 : 2); i < argc; ++i) options.push_back(argv[i]);
    return Operation(mode, withFile ? arg : "", options);
  } else {
    return 2;
  }
  return 0;
}
