// Speed of applying corporate actions: ApplyAll over 200 symbols with five
// open lots and three splits each (3,000 lot applications, every generated
// trade, pair and link row stored), in a client of its own on the shared
// server. Printed: the time per lot application and its ratio to the bare
// database work of the same applications (the same inserts, lock updates and
// event marks as plain statements, one transaction per event).
// Target, one core: ApplyAll under 2 s.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kSymbols = 200;
constexpr int kLots = 5;
constexpr int kEvents = 3;
constexpr int kClient = 15;
constexpr int kAccount = 150;

// Pads to three digits, so the names run from CA000 to CA199. BareWork depends on this form: it
// finds the events by the CA prefix and writes its own trades under CA000.
std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "CA%03d", s);
  return name;
}

// The client, its account, the symbols, five buys of each symbol and three
// 2-for-1 splits of each, a month apart.
bool Fill(Database* db) {
  // The client and account ids are given explicitly, so the account and the trades below can refer
  // to them without reading anything back.
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", 'corpactions', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Corporate actions', 0, 0, 1, 1010, " + std::to_string(kClient) +
                   ", 0)"))
    return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  std::string trades =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_total, acct_id, sym_name) values ";
  for (int s = 0; s < kSymbols; ++s) {
    const std::string name = SymbolName(s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Corporate-action bench')";
    for (int l = 0; l < kLots; ++l) {
      // The five lots hold 11, 21, 31, 41 and 51 shares, so no two lots of a symbol are alike.
      const int quantity = 10 * (l + 1) + 1;
      const int price = 20 + s % 30;
      char when[32];
      std::snprintf(when, sizeof when, "2003-%02d-10 10:00:00", l + 1);
      // Quantities, prices and money are stored in millionths. The first lot of CA000 is 11 shares
      // at 20 plus a commission of 1, so its total is 221, stored as 221000000. Only the very
      // first row of the whole statement goes without a leading comma.
      trades += std::string(s || l ? ", " : "") + "(0, 1, 1, " + std::to_string(quantity * 1000000LL) + ", " +
                std::to_string(price * 1000000LL) + ", 1000000, '" + when + "', " +
                std::to_string((quantity * price + 1) * 1000000LL) + ", " + std::to_string(kAccount) + ", '" + name +
                "')";
    }
  }
  if (!db->Execute(symbols) || !db->Execute(trades)) return false;
  // The symbols were written as plain SQL, past the cache, so it is loaded again before any event
  // that names them is inserted.
  HSymbolCache::Instance(false)->LoadAll();
  CorpEventTable* events = CorpEventTable::Instance();
  for (int s = 0; s < kSymbols; ++s) {
    for (int e = 0; e < kEvents; ++e) {
      CorpActionRow row;
      char date[16];
      // The splits fall on March, April and May 1, 2004, after the last buy on May 10, 2003, so
      // all five lots are open for each of them. A lot of 11 shares goes to 22, 44 and then 88.
      std::snprintf(date, sizeof date, "%02d/01/2004", 3 + e);
      row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
      row.Set(CorpActionRow::kSymName, SymbolName(s));
      row.Set(CorpActionRow::kSymNameTo, SymbolName(s));
      row.Set(CorpActionRow::kEventDate, date);
      row.Set(CorpActionRow::kCaRecordDate, date);
      row.Set(CorpActionRow::kCaSeqNum, "1");
      row.Set(CorpActionRow::kEventMultiple, "2");
      row.Set(CorpActionRow::kEventDivisor, "1");
      row.Set(CorpActionRow::kFracMgmtType, "0");
      if (!events->insert(row)) return false;
    }
  }
  return true;
}

// The writes of the applications as bare statements: per event one
// transaction; per lot the closing and the opening trade, the pair, the link
// row and the lock; then the event's mark. Untimed, what they wrote is taken
// away again, so the store stays as ApplyAll left it (their link rows all
// name one lot, which no start should have to explain).
bool BareWork(Database* db, double& seconds) {
  DBQueryResult events;
  // Fill's 200 symbols with three splits each give 600 events here, and each event becomes one
  // transaction below.
  if (!db->Select("select event_id from corp_event_table where sym_name like 'CA%' and event_type is not null", events,
                  false, false, false))
    return false;
  DBQueryResult origins;
  // The account's lowest trade id stands in as the originating lot for every pair, link and lock
  // written below. Without such a trade there is nothing to refer to, and the function gives up.
  if (!db->Select("select trans_id from trans_table where acct_id = " + std::to_string(kAccount) +
                      " order by trans_id limit 1",
                  origins, false, false, false) ||
      origins.size() == 0)
    return false;
  const std::string origin = origins[0][0];
  const std::string trade =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_total, acct_id, sym_name, lock_id, trans_jrnl_in) values ";
  std::vector<std::string> written, groups;
  // Two trades and one pair per lot application, 6,000 and 3,000 ids, are reserved up front so the
  // vectors do not regrow inside the timed loop.
  written.reserve(2 * kSymbols * kLots * kEvents);
  groups.reserve(kSymbols * kLots * kEvents);
  // The clock starts after both lookups, so only the writes and their transactions count.
  const auto t0 = Clock::now();
  for (const HRow& event : events) {
    if (!db->BeginTransaction()) return false;
    for (int l = 0; l < kLots; ++l) {
      unsigned long long closeId = 0, openId = 0, groupId = 0;
      // The closing trade is 21 shares at 25 and the reopened one 42 at 12.5, both totalling 525,
      // as a 2-for-1 split leaves the value unchanged. The ids come back from the inserts because
      // the pair and the link row must name them.
      if (!db->InsertAndGetId(trade + "(22, 2, 1, 21000000, 25000000, 0, '2004-03-01', '2004-03-01', '2004-03-01', "
                                      "525000000, " + std::to_string(kAccount) + ", 'CA000', 2, 0)",
                              closeId) ||
          !db->InsertAndGetId(trade + "(0, 1, 1, 42000000, 12500000, 0, '2003-01-10', '2003-01-10', '2004-03-01', "
                                      "525000000, " + std::to_string(kAccount) + ", 'CA000', NULL, 1)",
                              openId) ||
          !db->InsertAndGetId("insert into grp_table (grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                              "trans_id_open, trans_id_close, grp_type, grp_locked) values (NULL, 0, 0, 0, 21000000, "
                              "21000000, " + origin + ", " + std::to_string(closeId) + ", 7, 0)",
                              groupId) ||
          !db->Execute("insert into ca_trans_table (event_id, open_trans_id, close_trans_id, orig_trans_id) values (" +
                       event[0] + ", " + std::to_string(openId) + ", " + std::to_string(closeId) + ", " + origin +
                       ")") ||
          !db->Execute("update trans_table set lock_id = 2 where trans_id = " + origin)) {
        // A failed statement ends the transaction with 2, where the successful path passes 1, and
        // the function returns before any time is reported.
        db->EndTransaction(2);
        return false;
      }
      written.push_back(std::to_string(closeId));
      written.push_back(std::to_string(openId));
      groups.push_back(std::to_string(groupId));
    }
    if (!db->Execute("update corp_event_table set ca_applied = 1, ca_applied_date = '2026-01-01' where event_id = " +
                     event[0]) ||
        !db->EndTransaction(1))
      return false;
  }
  // Taken before the cleanup, so the deletes below stay out of the floor.
  seconds = Seconds(t0, Clock::now());
  auto joined = [](const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
    return list;
  };
  // With no events selected nothing was written. Joining the empty lists would give an invalid "IN
  // ()", and a floor without work would mean nothing, so this counts as failure.
  if (written.empty()) return false;
  const std::string trades = joined(written);
  if (!db->BeginTransaction()) return false;
  // The links and pairs go before the trades they name. The list holds closing and reopened ids
  // alike, but only ids created above, so ApplyAll's rows are not touched.
  if (!db->Execute("delete from ca_trans_table where close_trans_id IN (" + trades + ")") ||
      !db->Execute("delete from grp_table where grp_id IN (" + joined(groups) + ")") ||
      !db->Execute("delete from trans_table where trans_id IN (" + trades + ")")) {
    db->EndTransaction(2);
    return false;
  }
  return db->EndTransaction(1);
}

void BM_ApplyAllCorporateActions(benchmark::State& state) {
  Database* db = Database::Instance();
  // The order matters: the database must be up before Fill writes to it, and the client must be
  // stored before it can be selected by name.
  if (!qmbench::StartSharedDatabase() || !Fill(db) ||
      !HSession::Instance()->SelectClient("corpactions")) {
    qmbench::Refused(state, "no database");
    return;
  }
  HGroupManager* manager = CreateGroupManager();
  // The groups are loaded before the clock starts, so this does not count towards ApplyAll.
  manager->LoadGroups();
  CorpActionEngine* engine = CorpActionEngine::Create();
  double seconds = 0;
  bool ok = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ok = engine->ApplyAll();
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  const int applications = kSymbols * kLots * kEvents;
  // Counted through the closing trade's account, so link rows of other clients on the shared
  // server are left out. A query without a result gives "?", which can never equal the expected
  // number and so leads to a refusal below.
  const std::string links = [&] {
    DBQueryResult r;
    db->Select("select count(*) from ca_trans_table c, trans_table t where t.trans_id = c.close_trans_id and "
               "t.acct_id = " + std::to_string(kAccount),
               r, false, false, false);
    return r.size() ? r[0][0] : std::string("?");
  }();
  double bare = 0;
  // Runs only after ApplyAll has been timed and its links counted, because it marks the same
  // events and writes to the same account.
  const bool bareOk = BareWork(db, bare);
  // The floor's rows are gone again: the links are ApplyAll's alone.
  const std::string linksAfter = [&] {
    DBQueryResult r;
    db->Select("select count(*) from ca_trans_table c, trans_table t where t.trans_id = c.close_trans_id and "
               "t.acct_id = " + std::to_string(kAccount),
               r, false, false, false);
    return r.size() ? r[0][0] : std::string("?");
  }();
  // A time is reported only for complete work: exactly 200 * 5 * 3 = 3,000 links, and the same
  // count after the floor's cleanup. Requiring a positive floor also keeps the ratio from dividing
  // by zero.
  if (!ok || !bareOk || bare <= 0 || linksAfter != links ||
      links != std::to_string(applications)) {
    qmbench::Refused(state, std::string(ok ? "ApplyAll left " : "ApplyAll failed, left ") + links +
                                " link rows; the bare statements " + (bareOk ? "ran" : "were refused") +
                                " and left " + linksAfter);
    // Both exits after the engine's creation destroy it; the early return above comes before it
    // exists.
    CorpActionEngine::DestroyInstance();
    return;
  }
  std::printf("ApplyAll: %s, %d lot applications, %s link rows, %.3f s, %.3f ms per lot; bare database work "
              "%.3f s (%.3f ms per lot), ratio %.2f\n",
              ok ? "applied" : "FAILED", applications, links.c_str(), seconds, seconds * 1000.0 / applications,
              bare, bare * 1000.0 / applications, bareOk && bare > 0 ? seconds / bare : 0.0);
  // Total seconds spread over the 3,000 applications: a run of 1.5 s would show as 0.5 ms per lot.
  state.counters["ms_per_lot"] = seconds * 1000.0 / applications;
  state.counters["bare_ms_per_lot"] = bare * 1000.0 / applications;
  state.counters["ratio_to_bare"] = bareOk && bare > 0 ? seconds / bare : 0.0;
  CorpActionEngine::DestroyInstance();
}

// One iteration, because ApplyAll changes the stored data and a second pass would not start from
// the same state. Fixing the count also keeps the library from calling the function repeatedly to
// find one, which would run Fill again with the same ids. Manual time makes the reported figure
// the one set around ApplyAll.
BENCHMARK(BM_ApplyAllCorporateActions)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
