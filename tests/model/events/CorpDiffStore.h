#pragma once
// The store side of the corporate-action differential test: a world of two
// accounts and five stocks on a fresh database, the steps of a scenario
// entered through the program's own entry points, and the store and grouping
// read back as sorted lines without ids.
//
// Entry points, as the windows and imports use them: trades through the
// transaction store and the change follow-up (ApplyPending, then the
// regroup); actions through the file import's check (CorpEventTable::Validate)
// and insert, then ApplyAll as "Apply CA" does; a made lot moved and noted
// through the store; a trade deleted only where the Transactions screen's
// edit rules allow it; a Journal Out through the event table; a
// mark-to-market through its processor; a lock through the group locker; a
// sale matched by hand as a stored Manual pair; a start as the program
// starts (a new engine and group manager, LoadGroups).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/HM2MEventProcessor.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/events/CorpDiffScenario.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace corpdiff {

// The store and grouping as sorted lines.
using Snapshot = std::vector<std::string>;

// What came of entering one step.
struct Outcome {
  bool refusedByEdit = false;  // the transaction sheet's edit rules refused it: nothing changed
  bool absent = false;         // the trade is not stored (its entry was refused and taken back, or its
                               // change refused at its commit with its re-apply)
  bool refused = false;   // the engine refused to apply the change again
  bool skipped = false;   // a made-lot step found no such lot
  std::string notices;    // what the user was told
};

class World {
 public:
  ~World() { Forget(); }

  // A fresh database with the accounts and symbols, and a started engine.
  // The first reset makes the database afresh; the later ones empty the
  // tables that were empty then, which is far cheaper (ids go on counting).
  bool Reset() {
    Forget();
    m_ids.clear();
    m_actions.clear();
    if (m_emptyTables.empty()) {
      if (!qmtest::FreshDatabase()) return false;
      if (!qmtest::InsertAccount(1, "Main") || !qmtest::InsertAccount(2, "Second")) return false;
      if (!qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                        "('BBB', 'BBB', 0), ('CCC', 'CCC', 0), ('DDD', 'DDD', 0), ('EEE', 'EEE', 0)"))
        return false;
      for (const std::string& statement : m_setUp)
        if (!qmtest::Exec(statement)) return false;
      Each("select table_name from information_schema.tables where table_schema = 'qm_db'", [&](const HRow& r) {
        if (qmtest::ScalarOf("select count(*) from " + r[0]) == "0") m_emptyTables.push_back(r[0]);
      });
      m_checksums = Checksums();
    } else {
      bool ok = qmtest::Exec("set foreign_key_checks = 0");
      for (const std::string& table : m_emptyTables) ok = ok && qmtest::Exec("delete from " + table);
      // A mark-to-market step elects it for its account.
      ok = ok && qmtest::Exec("update accts_table set acct_mtom = 0");
      ok = qmtest::Exec("set foreign_key_checks = 1") && ok;
      // The tables that held rows must hold them still.
      if (!ok || Checksums() != m_checksums) return false;
    }
    if (!HSymbolCache::Instance(false)->LoadAll()) return false;
    if (!HSession::Instance()->SelectClient("default")) return false;
    Start();
    return true;
  }

  // Statements the database is set up with beside the accounts and symbols
  // (an option of a symbol, say); given before the first Reset.
  void AlsoSetUp(std::vector<std::string> statements) { m_setUp = std::move(statements); }

  // A new scenario: the locks of the last one forgotten.
  void NewScenario() { m_locked.clear(); }

  // Everything a start makes, and the program-wide objects, dropped.
  void Forget() {
    CorpActionEngine::DestroyInstance();
    DestroyGroupManager();
    HGroupLocker::DestroyInstance();
    CorpEventTable::DestroyInstance();
    m_engine = nullptr;
    m_manager = nullptr;
  }

  Outcome Enter(const Step& step) {
    Outcome outcome;
    m_blockedBefore = m_engine->GetBlocked();
    if ((step.kind == StepKind::DeleteTrade || step.kind == StepKind::ChangeTrade) && !m_ids.count(step.trade.key)) {
      outcome.absent = true;
      return outcome;
    }
    switch (step.kind) {
      case StepKind::AddTrade:
        if (!StoreTrade(step.trade, &outcome)) return outcome;
        break;
      case StepKind::DeleteTrade: {
        // As the Transactions screen deletes: not a trade an applied action
        // closed, nor one in another fixed pair.
        unsigned message = 0;
        if (!CanDeleteTransaction(m_ids[step.trade.key], message)) {
          outcome.refusedByEdit = true;
          return outcome;
        }
        HTransDAO store;
        const bool deleted = store.DeleteTransactions(m_ids[step.trade.key], true);
        if (!deleted && RefusedAtCommit(store, outcome)) return outcome;
        EXPECT_TRUE(deleted) << step.trade.Describe();
        m_ids.erase(step.trade.key);
        break;
      }
      // The sheet changes any trade but a made lot, which no step changes.
      case StepKind::ChangeTrade:
        if (!ChangeTrade(step.trade, &outcome)) return outcome;
        break;
      case StepKind::AddAction:
        if (!StoreAction(step.action, outcome.notices)) outcome.refused = true;
        break;
      case StepKind::MadeLot: outcome.skipped = !MadeLotStep(step.op, false); break;
      case StepKind::Restart:
        Forget();
        Start();
        break;
      case StepKind::DeleteAction:
      case StepKind::ChangeAction:
        // As the Corporate Actions dialog deletes; a change is the delete
        // and the entry of the action with its new numbers.
        if (!m_actions.count(step.action.key)) {
          outcome.absent = true;
          return outcome;
        }
        if (!CorpEventTable::Instance()->erase(StrToInt(m_actions[step.action.key]), &outcome.notices)) {
          outcome.refused = true;
          return outcome;
        }
        m_actions.erase(step.action.key);
        if (step.kind == StepKind::ChangeAction && !StoreAction(step.action, outcome.notices)) outcome.refused = true;
        break;
    }
    FollowUp(outcome);
    return outcome;
  }

  // Takes back a trade step the engine refused, as the user would.
  void Revert(const Step& step, const Description& before) {
    Outcome ignored;
    m_blockedBefore = m_engine->GetBlocked();
    switch (step.kind) {
      case StepKind::AddTrade: {
        HTransDAO store;
        EXPECT_TRUE(store.DeleteTransactions(m_ids[step.trade.key], true));
        m_ids.erase(step.trade.key);
        break;
      }
      case StepKind::DeleteTrade:
        if (const TradeSpec* old = before.Trade(step.trade.key)) StoreTrade(*old);
        break;
      case StepKind::ChangeTrade:
        if (const TradeSpec* old = before.Trade(step.trade.key)) ChangeTrade(*old);
        break;
      default: return;
    }
    FollowUp(ignored);
  }

  // The final history and actions entered as a fresh application does:
  // the trades in date order, then the actions, applied, then what the user
  // did to the made lots.
  void EnterFresh(const Description& d) {
    std::vector<TradeSpec> trades = d.trades;
    std::stable_sort(trades.begin(), trades.end(),
                     [](const TradeSpec& a, const TradeSpec& b) { return DayOrder(a.date) < DayOrder(b.date); });
    for (const TradeSpec& t : trades) StoreTrade(t);
    Outcome ignored;
    FollowUp(ignored);
    for (const ActionSpec& a : d.actions) {
      std::string message;
      StoreAction(a, message);
    }
    for (const MadeLotOp& op : d.ops) {
      MadeLotStep(op, true);
      FollowUp(ignored);
    }
  }

  Snapshot Read() const {
    Snapshot lines;
    std::map<std::string, std::string> trade;  // id -> content
    // Columns under names of their own, so that the select hands them over
    // as the server writes them: dates as days, amounts as decimals.
    Each("select trans_id, sym_name, acct_id, trans_action, date(trans_dttrade) as d1, trans_qty / 1e6 as q, "
         "trans_unitprice / 1e6 as p, date(trans_dtjrnl) as d2, trans_total / 1e6 as t, "
         "ifnull(trans_baseadj, 0) / 1e6 as b, ifnull(lock_id, '') as l, ifnull(trans_note_user, '') as n "
         "from trans_table",
         [&](const HRow& r) {
           trade[r[0]] = r[1] + " acct " + r[2] + " action " + r[3] + " " + r[4] + " " + Dec(r[5]) + " @ " + Dec(r[6]);
           lines.push_back("trade  " + trade[r[0]] + "  journal " + r[7] + " total " + Dec(r[8]) + " basis adj " +
                           Dec(r[9]) + " lock " + r[10] + (r[11].empty() ? "" : " note '" + r[11] + "'"));
         });
    auto T = [&](const std::string& id) {
      if (id.empty() || id == "0") return std::string("-");
      auto it = trade.find(id);
      return "[" + (it == trade.end() ? "missing trade" : it->second) + "]";
    };
    std::map<std::string, std::string> action;
    Each("select event_id, event_type, sym_name, sym_name_to, date(event_date) as d, ca_applied from "
         "corp_event_table where event_type is not null",
         [&](const HRow& r) {
           action[r[0]] = "type " + r[1] + " " + r[2] + "->" + r[3] + " " + r[4];
           lines.push_back("action " + action[r[0]] + " applied " + r[5]);
         });
    Each("select grp_type, grp_qty / 1e6 as q, grp_locked, trans_id_open, trans_id_close from grp_table",
         [&](const HRow& r) {
           lines.push_back("pair   type " + r[0] + " qty " + Dec(r[1]) + " locked " + r[2] + " open " + T(r[3]) +
                           " close " + T(r[4]));
         });
    Each("select event_id, ifnull(open_trans_id, ''), close_trans_id, ifnull(orig_trans_id, '') from "
         "ca_trans_table",
         [&](const HRow& r) {
           auto a = action.find(r[0]);
           lines.push_back("link   " + (a == action.end() ? "missing action" : a->second) + " open " + T(r[1]) +
                           " close " + T(r[2]) + " origin " + T(r[3]));
         });
    Each("select event_type, date(event_date) as d, event_qty / 1e6 as q, trans_id, ifnull(gen_trans_id, '') "
         "from event_table",
         [&](const HRow& r) {
           lines.push_back("event  type " + r[0] + " " + r[1] + " qty " + Dec(r[2]) + " of " + T(r[3]) +
                           " made " + T(r[4]));
         });
    Each("select date(e.event_date) as d, e.acct_id, m.open_trans_id, m.close_trans_id from m2m_trans_table m, "
         "m2m_event_table e where e.event_id = m.event_id",
         [&](const HRow& r) {
           lines.push_back("marked " + r[0] + " account " + r[1] + " open " + T(r[2]) + " close " + T(r[3]));
         });
    if (m_manager && m_manager->GetGroups()) {
      for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
        std::string line = "lot    " + symbol + " type " + std::to_string(pair->m_GroupType) + " qty " +
                           Num(RoundTo(pair->m_Quantity, 6)) + " locked " + std::to_string(pair->m_Locked) +
                           " open " + Item(pair->m_Open) + " close " + Item(pair->m_Close);
        if (pair->m_Open && pair->m_Close) line += " gain " + FormatNumber(pair->GetTotalGain(), false, 2, false);
        lines.push_back(line);
      }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

 private:
  // The counts of rows of the tables that were not empty at the start.
  std::string Checksums() const {
    std::string text;
    Each("select table_name from information_schema.tables where table_schema = 'qm_db' order by table_name",
         [&](const HRow& r) {
           if (std::find(m_emptyTables.begin(), m_emptyTables.end(), r[0]) == m_emptyTables.end())
             text += r[0] + ":" + qmtest::ScalarOf("select count(*) from " + r[0]) + " ";
         });
    return text;
  }

  // A decimal from the server, in the six-place form without trailing zeros.
  static std::string Dec(const std::string& text) { return Num(StrToDouble(text)); }

  static std::string Item(const HTranItem* item) {
    if (!item) return "-";
    const HDateTime date(item->m_TradeDate);
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    return "[" + item->m_strEquity + " acct " + item->m_strAcctId + " action " + std::to_string(item->m_ActionType) +
           " " + day + " " + Num(RoundTo(item->m_Quantity, 6)) + " @ " + Num(RoundTo(item->m_UnitPrice, 6)) + "]";
  }

  template <typename F>
  static void Each(const std::string& sql, F onRow) {
    DBQueryResult result;
    EXPECT_TRUE(Database::Instance()->Select(sql, result, false, false, false)) << sql;
    for (const HRow& row : result) onRow(row);
  }

  void Start() {
    m_engine = CorpActionEngine::Create();
    m_manager = CreateGroupManager();
    m_manager->LoadGroups();
    m_manager->RegroupIfDirty();
    m_engine->TakeNotices();
  }

  // The change follow-up: pending actions applied, the dirty symbols
  // regrouped, the notices taken. A refusal leaves the symbol waiting.
  void FollowUp(Outcome& outcome) {
    m_engine->ApplyPending();
    m_manager->RegroupIfDirty();
    for (const std::string& notice : m_engine->TakeNotices()) outcome.notices += notice + "\n";
    // Refused by this step: a notice says so, or the symbol waits anew.
    if (outcome.notices.find("not applied again") != std::string::npos) outcome.refused = true;
    for (const auto& [symbol, from] : m_engine->GetBlocked()) {
      auto before = m_blockedBefore.find(symbol);
      if (before == m_blockedBefore.end() || before->second != from) outcome.refused = true;
    }
  }

  // A change the store refused at its commit, for the re-apply it called
  // for: nothing of it is stored, and the refusal is told.
  static bool RefusedAtCommit(const HTransDAO& store, Outcome& outcome) {
    if (store.ReapplyRefusal().empty()) return false;
    outcome.notices += store.ReapplyRefusal() + "\n";
    outcome.refused = outcome.absent = true;
    return true;
  }

  // False when the store refused it at its commit (outcome, when given, tells).
  bool StoreTrade(const TradeSpec& t, Outcome* outcome = nullptr) {
    TransRecord rec;
    rec.Set(TransColumnAction, std::to_string(t.action));
    rec.Set(TransColumnPos, std::to_string(TransPosOfAction(t.action)));
    rec.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(t.action))));
    rec.Set(TransColumnQty, Num(t.qty));
    rec.Set(TransColumnUnitPrice, Num(t.price));
    rec.Set(TransColumnDtTrade, t.date);
    rec.Set(TransColumnCommission, Num(t.commission));
    rec.Set(TransColumnTotal, Num(RoundTo(t.Total(), 6)));
    rec.Set(TransColumnAcctId, std::to_string(t.account));
    rec.Set(TransColumnSymName, t.symbol);
    HTransDAO store;
    const bool stored = store.Insert(rec);
    if (!stored && outcome && RefusedAtCommit(store, *outcome)) return false;
    EXPECT_TRUE(stored) << t.Describe();
    m_ids[t.key] = rec.Get(TransColumnId);
    return true;
  }

  bool ChangeTrade(const TradeSpec& t, Outcome* outcome = nullptr) {
    HTransDAO store;
    TransRecord rec;
    EXPECT_TRUE(store.GetTransaction(m_ids[t.key], rec)) << t.Describe();
    rec.Set(TransColumnDtTrade, t.date);
    rec.Set(TransColumnQty, Num(t.qty));
    rec.Set(TransColumnUnitPrice, Num(t.price));
    rec.Set(TransColumnCommission, Num(t.commission));
    rec.Set(TransColumnTotal, Num(RoundTo(t.Total(), 6)));
    const bool changed = store.ModifyTransaction(rec);
    if (!changed && outcome && RefusedAtCommit(store, *outcome)) return false;
    EXPECT_TRUE(changed) << t.Describe();
    return true;
  }

  // The action as the corporate-action file import stores it, then applied
  // as "Apply CA" does. False when the import's check refuses it.
  bool StoreAction(const ActionSpec& a, std::string& message) {
    CorpEventTable* events = CorpEventTable::Instance();
    CorpActionRow row;
    row.Set(CorpActionRow::kEventType, std::to_string(a.type));
    row.Set(CorpActionRow::kSymName, a.symbol);
    row.Set(CorpActionRow::kSymNameTo, a.target);
    row.Set(CorpActionRow::kSymNameRoot, a.symbol);
    row.Set(CorpActionRow::kCaNum, std::to_string(events->CountEventsOfSymbol(a.symbol) + 1));
    row.Set(CorpActionRow::kEventDate, a.date);
    row.Set(CorpActionRow::kCaRecordDate, a.date);
    row.Set(CorpActionRow::kCaSeqNum, "1");
    row.Set(CorpActionRow::kEventMultiple, a.newQty);
    row.Set(CorpActionRow::kEventDivisor, a.oldQty);
    row.Set(CorpActionRow::kFracMgmtType, std::to_string(a.fractions));
    row.Set(CorpActionRow::kEventPrice, a.price);
    row.Set(CorpActionRow::kEventRemPrice, a.price);
    row.Set(CorpActionRow::kOldBasis, a.oldBasis);
    row.Set(CorpActionRow::kNewBasis, a.newBasis);
    if (!events->Validate(row, message)) {
      message = "refused on entry: " + message + "\n";
      return false;
    }
    if (!events->insert(row)) {
      message = "not stored\n";
      return false;
    }
    m_actions[a.key] = row.Get(CorpActionRow::kEventId);
    m_engine->ApplyAll();
    m_manager->RegroupIfDirty();
    return true;
  }

  // The lot the action reopened from the origin trade, following the lots
  // earlier actions made from it; "" when there is none.
  std::string MadeLot(const MadeLotOp& op, std::string& symbol) const {
    auto event = m_actions.find(op.action);
    auto origin = m_ids.find(op.origin);
    if (event == m_actions.end() || origin == m_ids.end()) return "";
    std::set<std::string> frontier = {origin->second};
    for (int depth = 0; depth < 4 && !frontier.empty(); ++depth) {
      std::string list;
      for (const std::string& id : frontier) list += (list.empty() ? "" : ",") + id;
      std::set<std::string> next;
      std::string found;
      double most = -1;
      Each("select c.event_id, c.open_trans_id, t.trans_qty, t.sym_name from ca_trans_table c join trans_table t on "
           "t.trans_id = c.open_trans_id where t.trans_pos = 1 and c.orig_trans_id in (" + list + ")",
           [&](const HRow& r) {
             if (r[0] == event->second) {
               if (StrToDouble(r[2]) > most) {
                 most = StrToDouble(r[2]);
                 found = r[1];
                 symbol = r[3];
               }
             } else {
               next.insert(r[1]);
             }
           });
      if (!found.empty()) return found;
      frontier = next;
    }
    return "";
  }

  // The lot that carries on the given one past every later action that
  // closed it: the largest lot each such action reopened from it (of the
  // same symbol, when asked).
  std::string HeldLot(std::string lot, std::string& symbol, bool sameSymbol) const {
    for (int depth = 0; depth < 4; ++depth) {
      std::string next, nextSymbol;
      double most = -1;
      Each("select c.open_trans_id, t.trans_qty, t.sym_name from ca_trans_table c join trans_table t on "
           "t.trans_id = c.open_trans_id where t.trans_pos = 1 and c.orig_trans_id = " + lot +
           " and c.open_trans_id <> " + lot,
           [&](const HRow& r) {
             if ((!sameSymbol || r[2] == symbol) && StrToDouble(r[1]) > most) {
               most = StrToDouble(r[1]);
               next = r[0];
               nextSymbol = r[2];
             }
           });
      if (next.empty()) return lot;
      symbol = nextSymbol;
      lot = next;
    }
    return lot;
  }

  // What the user does to a made lot; false when there is no such lot or
  // the step found nothing to work on.
  // A fresh application locks the pair as the user did; where over its
  // history the matching the user locked does not come about by itself, it
  // stores the locked pair of the two trades as the store holds it.
  bool MadeLotStep(const MadeLotOp& op, bool fresh) {
    std::string symbol;
    std::string lot = MadeLot(op, symbol);
    if (lot.empty()) return false;
    // What is done on 10/15/2012 or later is done to the lot held then: a
    // later action that closed the made lot carries it on in the lot it
    // reopened (a Journal Out or a sale on the closed lot would take shares
    // it no longer holds).
    // A sale matched to it stays in the made symbol: the lot is followed
    // only while it keeps that symbol.
    if (op.kind != OpKind::MoveAndNote)
      lot = HeldLot(lot, symbol, op.kind == OpKind::Designate || op.kind == OpKind::Lock);
    switch (op.kind) {
      case OpKind::MoveAndNote: {
        HTransDAO store;
        TransRecord rec;
        if (!store.GetTransaction(lot, rec)) return false;
        rec.Set(TransColumnAcctId, "2");
        rec.Set(TransColumnNoteUser, "moved by hand");
        return store.ModifyTransaction(rec);
      }
      case OpKind::JournalOut: {
        JournalEventRecord record;
        record.Set(EventRecord::kTransId, lot);
        record.Set(EventRecord::kEventType, "0");
        record.Set(EventRecord::kEventDate, std::string(kAfterAll) + " 12:00:00");
        record.Set(EventRecord::kEventQty, Num(op.qty));
        record.Set(EventRecord::kSymbol, symbol);
        EventTable events;
        const bool stored = events.InsertJournalEvent(record);
        m_manager->RegroupIfDirty();
        return stored;
      }
      case OpKind::Designate: {
        // The sale matched by hand: a stored Manual pair of the two trades,
        // read as the next start reads it.
        auto sale = m_ids.find(op.sale);
        if (sale == m_ids.end()) return false;
        return StorePair(lot, sale->second, op.qty, GroupTypeManual, false);
      }
      case OpKind::MarkToMarket: {
        // The lot's account elects mark-to-market; its year end is marked.
        HTransDAO store;
        TransRecord rec;
        if (!store.GetTransaction(lot, rec)) return false;
        const std::string account = rec.Get(TransColumnAcctId);
        if (!qmtest::Exec("update accts_table set acct_mtom = 1 where acct_id = " + account)) return false;
        m_manager->LoadGroups();
        m_manager->RegroupIfDirty();
        HM2MEventProcessor processor;
        int eventId = 0;
        const bool marked = processor.ApplyMarkToMarketEvent({{symbol, 50.0}}, StrToInt(account),
                                                             HDateTime(2012, 12, 31, 23, 59, 59), eventId);
        m_manager->RegroupIfDirty();
        return marked;
      }
      case OpKind::Lock: {
        auto sale = m_ids.find(op.sale);
        if (sale == m_ids.end() || !m_manager->GetGroups()) return false;
        // A fresh application locks the pair that comes about only when it
        // holds what the user locked: a lock pins the shares it was given,
        // and a larger pair over the final history would pin more.
        auto locked = m_locked.find(op.sale);
        auto range = m_manager->GetGroups()->SymbolRange(symbol);
        for (auto it = range.first; it != range.second; ++it) {
          const HTaxGroupPair* pair = it->second;
          if (pair->m_Open && pair->m_Close && pair->m_Open->m_Id == lot && pair->m_Close->m_Id == sale->second) {
            if (fresh && (locked == m_locked.end() || std::fabs(pair->m_Quantity - locked->second) > 1e-6))
              continue;
            if (!fresh) m_locked[op.sale] = pair->m_Quantity;
            return HGroupLocker::Instance()->LockGroup(symbol, std::to_string(pair->m_Id));
          }
        }
        if (!fresh) return false;
        return locked != m_locked.end() && StorePair(lot, sale->second, locked->second, GroupTypeAuto, true);
      }
    }
    return false;
  }

  // A stored pair of the two trades, read as the next start reads it.
  bool StorePair(const std::string& open, const std::string& close, double qty, int type, bool locked) {
    // The open part uses what the pair holds, as the store writes it: a pair
    // stored with no open part would cost nothing and leave its lot whole.
    const std::string scaled = std::to_string(static_cast<long long>(std::llround(qty * 1e6)));
    const bool stored = qmtest::Exec(
        "insert into grp_table (grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, trans_id_close, "
        "trans_id_open, grp_type, grp_locked) values (0, 0, 0, " +
        scaled + ", " + scaled + ", " + close + ", " + open + ", " +
        std::to_string(type) + ", " + (locked ? "1" : "0") + ")");
    m_manager->LoadGroups();
    m_manager->RegroupIfDirty();
    return stored;
  }

  // The quantity of each sale's pair the user locked, by the sale's key:
  // what a fresh application pins.
  std::map<std::string, double> m_locked;

  CorpActionEngine* m_engine = nullptr;
  HGroupManager* m_manager = nullptr;
  std::map<std::string, std::string> m_ids;      // trade key -> trans_id
  std::map<std::string, std::string> m_actions;  // action key -> event_id
  std::map<std::string, std::string> m_blockedBefore;
  std::vector<std::string> m_setUp;  // AlsoSetUp's statements
  std::vector<std::string> m_emptyTables;  // the tables a fresh world holds no rows in
  std::string m_checksums;  // the engine's refusals before the step
};

}  // namespace corpdiff
