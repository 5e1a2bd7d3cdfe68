#include "model/events/CorpActionRelink.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"

namespace {

// A trade as the rebuilding compares it: stored values as text.
struct Made {
  std::string id, account, symbol, traded, tradeDay;
  int position = 0, action = -1;
  std::string quantity, price;
  bool used = false;
  // What tells a trade the action made: a lot it reopened is journaled in
  // on its date, a trade it closed with is dated then and held by its lock.
  bool journaledIn = false;
  std::string journalDay;
  bool actionLock = false;
};

// The applied action whose made trades lost their links.
struct Action {
  int type = -1;
  std::string symbol, target, date;
  double multiple = 0, divisor = 0;
};

// The one trade of the list the test takes, not used yet; none when there
// are none or several (the trades cannot tell which it was).
Made* OnlyOne(std::vector<Made>& list, const std::function<bool(const Made&)>& test) {
  Made* found = nullptr;
  for (Made& trade : list) {
    if (trade.used || !test(trade)) continue;
    if (found) return nullptr;
    found = &trade;
  }
  return found;
}

// The first trade of the list the test takes, not used yet, where every
// other it takes is alike (the same symbol, position, action, quantity and
// price: which of them was made for which lot tells nothing); none when
// there are none or they differ.
Made* FirstOfAlike(std::vector<Made>& list, const std::function<bool(const Made&)>& test) {
  Made* found = nullptr;
  for (Made& trade : list) {
    if (trade.used || !test(trade)) continue;
    if (!found) {
      found = &trade;
      continue;
    }
    if (trade.symbol != found->symbol || trade.position != found->position || trade.action != found->action ||
        trade.quantity != found->quantity || trade.price != found->price)
      return nullptr;
  }
  return found;
}

// The trade the pick finds among those of the account first; where none of
// the account's would do, among those of the client's other accounts (a
// lot moved to another account after the action made it, or the lot it
// came from moved). A pick that finds several of the account gives none:
// another account is looked in only where the account has none.
Made* AccountFirst(std::vector<Made>& list, const std::string& account, const std::string& client,
                   const std::map<std::string, std::string>& clientOf,
                   const std::function<Made*(std::vector<Made>&, const std::function<bool(const Made&)>&)>& pick,
                   const std::function<bool(const Made&)>& test) {
  bool inAccount = false;
  for (const Made& trade : list)
    if (!trade.used && trade.account == account && test(trade)) inAccount = true;
  if (inAccount) return pick(list, [&](const Made& trade) { return trade.account == account && test(trade); });
  return pick(list, [&](const Made& trade) {
    const auto of = clientOf.find(trade.account);
    return of != clientOf.end() && of->second == client && test(trade);
  });
}

// Whether the stored quantity (to six places) is the one computed.
bool SameQuantity(const std::string& stored, double computed) {
  return std::fabs(StrToDouble(stored) - computed) < 5e-7;
}

const char* const kCashSymbol = "$CASH$";

}  // namespace

bool RelinkMadeTrades(Database& db, std::map<int, std::vector<std::string>>* untold,
                      std::map<int, std::vector<std::string>>* unmarked) {
  if (untold) untold->clear();
  if (unmarked) unmarked->clear();
  // The made trades no link row names, by the action that made them.
  std::map<std::string, std::vector<Made>> orphans;
  std::map<std::string, Action> actions;
  if (!db.SelectEach(
          "select t.trans_id, t.trans_made_by, t.acct_id, t.sym_name, t.trans_pos, t.trans_action, t.trans_qty, "
          "t.trans_unitprice, cast(t.trans_dttrade as char), e.sym_name, cast(e.event_date as char), e.event_type, "
          "e.sym_name_to, cast(date(t.trans_dttrade) as char), e.event_multiple, e.event_divisor, t.trans_jrnl_in, "
          "cast(date(t.trans_dtjrnl) as char), t.lock_id from "
          // The made trades alone, found by their mark's index: a start
          // reads them, never every trade of the home.
          "trans_table t force index (trans_index6), corp_event_table e where "
          "t.trans_made_by IS NOT NULL and e.event_id = t.trans_made_by and e.ca_applied = 1 and e.event_type IN (" +
              std::to_string(CorpEventTypeSplit) + ", " + std::to_string(CorpEventTypeRevSplit) + ", " +
              std::to_string(CorpEventTypeMerge) + ", " + std::to_string(CorpEventTypeSpinOff) + ", " +
              std::to_string(CorpEventTypeReturnCapital) + ", " + std::to_string(CorpEventTypeLiquidation) +
              ") and not exists (select 1 from ca_trans_table o where o.open_trans_id = t.trans_id) and not exists "
              "(select 1 from ca_trans_table c where c.close_trans_id = t.trans_id) order by t.trans_id",
          [&](const HRow& row) {
            if (row.size() < 19) return;
            Made made;
            made.id = Trim(row[0]);
            made.account = Trim(row[2]);
            made.symbol = row[3];
            made.position = StrToInt(row[4]);
            made.action = StrToInt(row[5]);
            made.quantity = Trim(row[6]);
            made.price = Trim(row[7]);
            made.traded = Trim(row[8]);
            made.tradeDay = Trim(row[13]);
            made.journaledIn = StrToInt(row[16]) != 0;
            made.journalDay = Trim(row[17]);
            made.actionLock = StrToInt(row[18]) == TransLockStatusCA;
            orphans[Trim(row[1])].push_back(made);
            Action& action = actions[Trim(row[1])];
            action.symbol = row[9];
            action.date = Trim(row[10]);
            action.type = StrToInt(row[11]);
            action.target = Trim(row[12]).empty() ? row[9] : row[12];
            action.multiple = StrToDouble(row[14]);
            action.divisor = StrToDouble(row[15]);
          },
          false, false, false))
    return false;
  if (orphans.empty()) return true;

  // The client of each account: an action's lots are counted, and a made
  // lot found, across the accounts of one client (a Transfer moves lots
  // between them).
  std::map<std::string, std::string> clientOf;
  if (!db.SelectEach("select acct_id, client_id from accts_table",
                     [&](const HRow& row) {
                       if (row.size() >= 2) clientOf[Trim(row[0])] = Trim(row[1]);
                     },
                     false, false, false))
    return false;
  const auto client = [&clientOf](const std::string& account) {
    const auto of = clientOf.find(account);
    return of == clientOf.end() ? "account " + account : of->second;
  };

  TransactionScope unit(&db);
  if (!unit.IsOpen()) return false;
  // A trade its mark names as the action's that the action cannot have
  // made (another symbol, a lot not journaled in on its date, a closing
  // trade of another day or without its lock) is a trade of its own: the
  // mark comes off, and the trade stays as it is. (The cash a liquidation
  // paid is dated as its lot was bought and journaled on the action's date.)
  for (auto& [event, made] : orphans) {
    const Action& action = actions[event];
    const std::string day = action.date.substr(0, 10);
    std::vector<Made> kept;
    std::string ids;
    for (const Made& trade : made) {
      bool possible = false;
      if (trade.symbol == kCashSymbol)
        possible = trade.journalDay == day && trade.tradeDay <= day;
      else if (trade.symbol == action.symbol || trade.symbol == action.target)
        possible = trade.position == TransPosOpen ? trade.journaledIn && trade.journalDay == day && trade.tradeDay <= day
                   : trade.position == TransPosClose ? trade.tradeDay == day && trade.actionLock
                                                     : false;
      if (possible) {
        kept.push_back(trade);
        continue;
      }
      if (!IsSqlInteger(trade.id)) continue;
      ids += (ids.empty() ? "" : ",") + trade.id;
      if (unmarked && IsSqlInteger(event)) (*unmarked)[StrToInt(event)].push_back(trade.id);
    }
    if (!ids.empty() && !db.Execute("update trans_table set trans_made_by = NULL where trans_id IN (" + ids + ")")) {
      unit.Rollback();
      return false;
    }
    made.swap(kept);
  }
  CorpEventTable* table = CorpEventTable::Instance();
  bool changed = false;
  for (auto& [event, made] : orphans) {
    const Action& action = actions[event];
    if (!IsSqlInteger(event)) continue;
    // The lots of the action's symbol it may have closed, not yet the
    // origin of one of its links.
    std::vector<Made> origins;
    if (!db.SelectEach(
            "select t.trans_id, t.acct_id, t.trans_qty, t.trans_unitprice, cast(t.trans_dttrade as char) from "
            "trans_table t where t.sym_name = " + SqlText(action.symbol) + " and t.trans_pos = " +
                std::to_string(TransPosOpen) + " and t.trans_dttrade <= " + SqlText(action.date) +
                " and (t.trans_made_by IS NULL or t.trans_made_by <> " + event +
                ") and not exists (select 1 from ca_trans_table c where c.event_id = " + event +
                " and c.orig_trans_id = t.trans_id) order by t.trans_id",
            [&](const HRow& row) {
              if (row.size() < 5) return;
              Made lot;
              lot.id = Trim(row[0]);
              lot.account = Trim(row[1]);
              lot.quantity = Trim(row[2]);
              lot.price = Trim(row[3]);
              lot.traded = Trim(row[4]);
              origins.push_back(lot);
            },
            false, false, false)) {
      unit.Rollback();
      return false;
    }
    // More lots marked as the action's, in a client's accounts, than it
    // makes of the lots it may have closed there (one of each, two of a
    // spin-off or a return of capital): the marks cannot tell which of them
    // it made, and none is taken away on a mark alone. Each such lot loses
    // the mark and stays. A client's accounts count together: a lot the
    // action made and a Transfer moved is still the action's.
    {
      std::map<std::string, int> marked, closable;
      for (const Made& trade : made)
        if (trade.position == TransPosOpen && trade.symbol != kCashSymbol) ++marked[client(trade.account)];
      for (const Made& lot : origins) ++closable[client(lot.account)];
      const int each =
          action.type == CorpEventTypeSpinOff || action.type == CorpEventTypeReturnCapital ? 2 : 1;
      std::vector<Made> kept;
      std::string ids;
      for (const Made& trade : made) {
        const std::string owner = client(trade.account);
        const bool excess = trade.position == TransPosOpen && trade.symbol != kCashSymbol &&
                            marked[owner] > each * closable[owner];
        if (!excess || !IsSqlInteger(trade.id)) {
          kept.push_back(trade);
          continue;
        }
        ids += (ids.empty() ? "" : ",") + trade.id;
        if (unmarked) (*unmarked)[StrToInt(event)].push_back(trade.id);
      }
      if (!ids.empty() &&
          !db.Execute("update trans_table set trans_made_by = NULL where trans_id IN (" + ids + ")")) {
        unit.Rollback();
        return false;
      }
      made.swap(kept);
    }
    // The stored pairs of its made closing trades: closing trade -> lot.
    std::map<std::string, std::string> pairedOpen;
    if (!db.SelectEach("select g.trans_id_close, g.trans_id_open from grp_table g, trans_table t where "
                       "t.trans_id = g.trans_id_close and t.trans_made_by = " + event,
                       [&](const HRow& row) {
                         if (row.size() >= 2) pairedOpen[Trim(row[0])] = Trim(row[1]);
                       },
                       false, false, false)) {
      unit.Rollback();
      return false;
    }
    auto link = [&](const Made& open, const Made& close, const Made& origin) {
      CaTransRow row;
      row.Set(CaTransRow::kEventId, event);
      row.Set(CaTransRow::kCloseTransId, close.id);
      row.Set(CaTransRow::kOpenTransId, open.id);
      row.Set(CaTransRow::kOrigTransId, origin.id);
      return table && table->InsertCaTrans(row);
    };
    const bool liquidation = action.type == CorpEventTypeLiquidation;
    // A split, merger or spin-off closes the lot at its own price; a return
    // of capital at the lowered price, a liquidation at the price paid.
    const bool samePrice = action.type != CorpEventTypeReturnCapital && !liquidation;
    const std::string actionDay = action.date.substr(0, 10);
    for (Made& close : made) {
      if (close.used || close.position != TransPosClose) continue;
      if ((close.action == TransActionJournalOut) == liquidation) continue;
      // Of the close's account first, else of the client's other accounts.
      const std::string owner = client(close.account);
      const auto accountFirst = [&](std::vector<Made>& list, const auto& pick,
                                    const std::function<bool(const Made&)>& test) {
        return AccountFirst(list, close.account, owner, clientOf, pick, test);
      };
      const auto first = [](std::vector<Made>& list, const std::function<bool(const Made&)>& test) -> Made* {
        for (Made& trade : list)
          if (!trade.used && test(trade)) return &trade;
        return nullptr;
      };
      Made* origin = nullptr;
      if (samePrice) {
        origin = accountFirst(origins, first, [&](const Made& lot) {
          return lot.quantity == close.quantity && lot.price == close.price;
        });
      } else {
        origin = accountFirst(origins, OnlyOne, [&](const Made& lot) { return lot.quantity == close.quantity; });
      }
      if (!origin) continue;
      // What the action made of the lot, dated as it was bought.
      auto madeOf = [&](const std::function<bool(const Made&)>& test) {
        return accountFirst(made, OnlyOne, [&](const Made& lot) { return lot.traded == origin->traded && test(lot); });
      };
      std::vector<std::pair<Made*, Made*>> rows;  // open, close
      switch (action.type) {
        case CorpEventTypeSpinOff: {
          Made* kept = madeOf([&](const Made& lot) {
            return lot.position == TransPosOpen && lot.symbol == action.symbol && lot.quantity == close.quantity;
          });
          Made* spun = madeOf([&](const Made& lot) {
            return lot.position == TransPosOpen && lot.symbol == action.target && lot.symbol != action.symbol;
          });
          if (kept && spun) rows = {{kept, &close}, {spun, spun}};
          break;
        }
        case CorpEventTypeReturnCapital: {
          // The excess over the basis, sold on the action's date at no cost:
          // its pair tells its lot from the reopened one (both may be at 0).
          Made* gainClose = accountFirst(made, OnlyOne, [&](const Made& lot) {
            return lot.position == TransPosClose && lot.action != TransActionJournalOut &&
                   lot.quantity == close.quantity && lot.tradeDay == actionDay;
          });
          const std::string gainOpenId = gainClose ? pairedOpen[gainClose->id] : std::string();
          Made* gainOpen = gainOpenId.empty() ? nullptr : madeOf([&](const Made& lot) { return lot.id == gainOpenId; });
          Made* reopened = madeOf([&](const Made& lot) {
            return lot.position == TransPosOpen && lot.quantity == close.quantity && lot.price == close.price &&
                   lot.id != gainOpenId;
          });
          if (reopened) rows = {{reopened, &close}};
          if (reopened && gainOpen) rows.push_back({gainOpen, gainClose});
          break;
        }
        case CorpEventTypeLiquidation: {
          Made* cash = madeOf([&](const Made& lot) {
            return lot.symbol == kCashSymbol && lot.quantity == close.quantity;
          });
          if (cash) rows = {{cash, &close}};
          break;
        }
        default: {
          // A split, reverse split or merger: the lot it made for it, of the
          // quantity it computes of the lot (several alike: any of them).
          CorpActionWork work;
          work.m_Type = action.type;
          work.m_Multiple = action.multiple;
          work.m_Divisor = action.divisor;
          const double quantity = RoundTo(work.NewQuantity(StrToDouble(origin->quantity)), 6);
          const auto ofLot = [&](const Made& lot) {
            return lot.traded == origin->traded && lot.position == TransPosOpen && SameQuantity(lot.quantity, quantity);
          };
          // Lots of one day and quantity bought at other prices are told
          // apart by the price the action gives the lot (as stored, to six
          // places).
          const double price = RoundTo(work.NewPrice(StrToDouble(origin->price)), 6);
          Made* open = accountFirst(made, FirstOfAlike, [&](const Made& lot) {
            return ofLot(lot) && SameQuantity(lot.price, price);
          });
          if (!open) open = accountFirst(made, FirstOfAlike, ofLot);
          if (open) rows = {{open, &close}};
          break;
        }
      }
      if (rows.empty()) continue;
      for (const auto& [open, closing] : rows)
        if (!link(*open, *closing, *origin)) {
          unit.Rollback();
          return false;
        }
      if (!db.Execute("update trans_table set lock_id = " + std::to_string(TransLockStatusCA) +
                      " where trans_id = " + origin->id)) {
        unit.Rollback();
        return false;
      }
      for (const auto& [open, closing] : rows) open->used = closing->used = true;
      origin->used = true;
      changed = true;
    }
    if (untold)
      for (const Made& trade : made)
        if (!trade.used) (*untold)[StrToInt(event)].push_back(trade.id);
  }
  if (!unit.Commit()) return false;
  if (changed) return CorpEventTable::Reload();
  return true;
}
