#pragma once
// Random small histories for the corporate-action differential test: the
// trades a user enters, the actions of one seed's plan, the edits made
// afterwards, and the two orders in which the same history is entered.
//
// Everything is described by keys ("t3" a trade, "a1" an action), never by
// the ids a database gives, so the same description can be entered into two
// databases and their contents compared.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"

namespace corpdiff {

// The days of 2012 the plans use: no trade falls on one of them.
inline const char* const kEarly = "03/01/2012";
inline const char* const kEquivalent = "03/15/2012";
inline const char* const kMid = "06/01/2012";
inline const char* const kLate = "09/04/2012";
// After every action: journal outs and the sales a made lot is matched to.
inline const char* const kAfterAll = "10/15/2012";

inline std::string Day(int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/2012", month, day);
  return text;
}
// "MM/DD/YYYY" as a number that orders by date.
inline int DayOrder(const std::string& date) {
  return StrToInt(date.substr(6, 4)) * 10000 + StrToInt(date.substr(0, 2)) * 100 + StrToInt(date.substr(3, 2));
}

inline std::string Num(double value) { return FormatNumber(value, false, 6, true); }

struct TradeSpec {
  std::string key;
  std::string symbol;
  int action = TransActionBuy;
  int account = 1;
  std::string date;  // MM/DD/YYYY
  double qty = 0;
  double price = 0;
  double commission = 0;

  // What the trade pays (a buy, a cover) or brings (a sale, a short sale).
  double Total() const {
    const bool pays = action == TransActionBuy || action == TransActionBuyToCover;
    return qty * price + (pays ? commission : -commission);
  }

  std::string Describe() const {
    const char* verb = action == TransActionBuy           ? "buy"
                       : action == TransActionSale        ? "sale"
                       : action == TransActionShortSale   ? "short sale"
                       : action == TransActionBuyToCover ? "cover"
                                                          : "trade";
    return key + " " + verb + " " + Num(qty) + " " + symbol + " @ " + Num(price) +
           (commission != 0 ? " commission " + Num(commission) : std::string()) + " on " + date + " (account " +
           std::to_string(account) + ")";
  }
};

struct ActionSpec {
  std::string key;
  int type = CorpEventTypeSplit;
  std::string symbol;
  std::string target;
  std::string date;
  std::string newQty = "0";
  std::string oldQty = "0";
  int fractions = FractMgmtRetainFractions;
  std::string price;  // close-at price, distribution or liquidation price
  std::string oldBasis, newBasis;

  // The symbol the action's reopened lots carry.
  std::string MadeSymbol() const { return type == CorpEventTypeMerge ? target : symbol; }

  std::string Describe() const {
    static const char* const names[] = {"split", "reverse split", "merger", "spin-off",
                                        "equivalent symbols", "return of capital", "liquidation"};
    std::string text = key + " " + names[type] + " of " + symbol;
    if (target != symbol) text += " into " + target;
    text += " on " + date;
    if (type <= CorpEventTypeSpinOff) text += ", " + newQty + " for " + oldQty;
    if (type <= CorpEventTypeMerge) {
      static const char* const modes[] = {"fractions kept", "fractions sold", "fractions sold at "};
      text += std::string(", ") + modes[fractions] + (fractions == FractMgmtCloseAtPrice ? price : "");
    }
    if (type == CorpEventTypeReturnCapital || type == CorpEventTypeLiquidation) text += " at " + price;
    if (type == CorpEventTypeSpinOff) text += ", basis " + oldBasis + "/" + newBasis;
    return text;
  }
};

// A trade and an action as a test writes them down.
inline TradeSpec MakeTrade(const std::string& key, const std::string& symbol, int action, int account,
                           const std::string& date, double qty, double price) {
  TradeSpec t;
  t.key = key;
  t.symbol = symbol;
  t.action = action;
  t.account = account;
  t.date = date;
  t.qty = qty;
  t.price = price;
  return t;
}
inline ActionSpec MakeAction(const std::string& key, int type, const std::string& symbol, const std::string& target,
                             const std::string& date, const std::string& newQty, const std::string& oldQty,
                             int fractions = FractMgmtRetainFractions) {
  ActionSpec a;
  a.key = key;
  a.type = type;
  a.symbol = symbol;
  a.target = target;
  a.date = date;
  a.newQty = newQty;
  a.oldQty = oldQty;
  a.fractions = fractions;
  return a;
}

// What a user does to a lot an action made: the lot is the one the action
// reopened from the origin trade.
enum class OpKind { MoveAndNote, JournalOut, Designate, Lock, MarkToMarket };

struct MadeLotOp {
  OpKind kind = OpKind::MoveAndNote;
  std::string action;  // the action's key
  std::string origin;  // the origin trade's key
  std::string sale;    // Designate and Lock: the sale matched to the lot
  double qty = 0;      // JournalOut and Designate: the quantity

  std::string Describe() const {
    const std::string lot = "the lot " + action + " made from " + origin;
    switch (kind) {
      case OpKind::MoveAndNote: return lot + " moved to account 2 with a note";
      case OpKind::JournalOut: return "a Journal Out of " + Num(qty) + " of " + lot + " on " + kAfterAll;
      case OpKind::Designate: return "sale " + sale + " matched by hand to " + Num(qty) + " of " + lot;
      case OpKind::Lock: return "the pair of sale " + sale + " and " + lot + " locked";
      case OpKind::MarkToMarket: return lot + "'s account marked to market at 50 on 12/31/2012";
    }
    return lot;
  }
};

// The history, actions and made-lot operations at one moment: what a fresh
// application starts from.
struct Description {
  std::vector<TradeSpec> trades;
  std::vector<ActionSpec> actions;
  std::vector<MadeLotOp> ops;

  const TradeSpec* Trade(const std::string& key) const {
    for (const TradeSpec& t : trades)
      if (t.key == key) return &t;
    return nullptr;
  }
  // A text that is equal exactly for equal descriptions.
  std::string Key() const {
    std::vector<std::string> lines;
    for (const TradeSpec& t : trades) lines.push_back(t.Describe());
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    for (const ActionSpec& a : actions) text += a.Describe() + "\n";
    for (const MadeLotOp& op : ops) text += op.Describe() + "\n";
    return text;
  }
};

// DeleteAction deletes the action of the key; ChangeAction gives it other
// numbers, as a user does an applied action's: deleted, and entered again.
enum class StepKind { AddTrade, DeleteTrade, ChangeTrade, AddAction, MadeLot, Restart, DeleteAction, ChangeAction };

struct Step {
  StepKind kind = StepKind::Restart;
  TradeSpec trade;    // AddTrade, ChangeTrade (the new values), DeleteTrade (the key)
  ActionSpec action;  // AddAction
  MadeLotOp op;       // MadeLot

  std::string Describe(const Description& before) const {
    switch (kind) {
      case StepKind::AddTrade: return "add " + trade.Describe();
      case StepKind::DeleteTrade: return "delete " + trade.Describe();
      case StepKind::ChangeTrade: {
        const TradeSpec* old = before.Trade(trade.key);
        return "change " + (old ? old->Describe() : trade.key) + " to " + Num(trade.qty) + " @ " +
               Num(trade.price) + " on " + trade.date;
      }
      case StepKind::AddAction: return "enter " + action.Describe();
      case StepKind::MadeLot: return op.Describe();
      case StepKind::Restart: return "restart";
      case StepKind::DeleteAction: return "delete " + action.Describe();
      case StepKind::ChangeAction: return "enter again with other numbers: " + action.Describe();
    }
    return "?";
  }

  // The description after this step.
  void ApplyTo(Description& d) const {
    switch (kind) {
      case StepKind::AddTrade: d.trades.push_back(trade); break;
      case StepKind::DeleteTrade:
        d.trades.erase(std::remove_if(d.trades.begin(), d.trades.end(),
                                      [&](const TradeSpec& t) { return t.key == trade.key; }),
                       d.trades.end());
        break;
      case StepKind::ChangeTrade:
        for (TradeSpec& t : d.trades)
          if (t.key == trade.key) t = trade;
        break;
      case StepKind::AddAction: d.actions.push_back(action); break;
      case StepKind::MadeLot: d.ops.push_back(op); break;
      case StepKind::Restart: break;
      case StepKind::DeleteAction:
      case StepKind::ChangeAction: {
        // What the user did to the lots it made goes with them.
        d.ops.erase(std::remove_if(d.ops.begin(), d.ops.end(),
                                   [&](const MadeLotOp& op) { return op.action == action.key; }),
                    d.ops.end());
        for (auto it = d.actions.begin(); it != d.actions.end(); ++it)
          if (it->key == action.key) {
            if (kind == StepKind::ChangeAction) {
              // Entered again: after the others.
              d.actions.erase(it);
              d.actions.push_back(action);
            } else {
              d.actions.erase(it);
            }
            break;
          }
        break;
      }
    }
  }
};

inline Step AddTrade(const TradeSpec& t) {
  Step s;
  s.kind = StepKind::AddTrade;
  s.trade = t;
  return s;
}
inline Step AddAction(const ActionSpec& a) {
  Step s;
  s.kind = StepKind::AddAction;
  s.action = a;
  return s;
}

// The plans: one main action of every kind the engine applies, the others
// that make linked symbols, and the extras a seed may add.
enum Plan {
  kSplit,
  kSplitSellingFractionsAtPrice,
  kReverseSplitKeepingFractions,
  kReverseSplitSellingFractions,
  kMergerWithCashIntoSymbolWithLaterSplit,
  kMergerIntoSymbolOfEarlierSplit,
  kSymbolChange,
  kSpinOff,
  kReturnOfCapitalWithinBasis,
  kReturnOfCapitalBeyondBasis,
  kLiquidation,
  kPlanCount
};

inline const char* PlanName(int plan) {
  static const char* const names[] = {"split",
                                      "split selling fractions at a price",
                                      "reverse split keeping fractions",
                                      "reverse split selling fractions",
                                      "merger with cash into a symbol with a later split",
                                      "merger into the symbol of an earlier split",
                                      "symbol change",
                                      "spin-off",
                                      "return of capital within the basis",
                                      "return of capital beyond the basis",
                                      "liquidation"};
  return names[plan];
}

// One seed's scenario: the history, the actions, the edits, and the two
// orders of entry.
struct Scenario {
  std::uint32_t seed = 0;
  int plan = kSplit;
  std::vector<TradeSpec> history;
  std::vector<ActionSpec> actions;
  std::vector<Step> edits;

  // History first, in date order, then the actions, then the edits.
  std::vector<Step> HistoryFirst() const {
    std::vector<TradeSpec> sorted = history;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TradeSpec& a, const TradeSpec& b) { return DayOrder(a.date) < DayOrder(b.date); });
    std::vector<Step> steps;
    for (const TradeSpec& t : sorted) steps.push_back(AddTrade(t));
    for (const ActionSpec& a : actions) steps.push_back(AddAction(a));
    steps.insert(steps.end(), edits.begin(), edits.end());
    return steps;
  }
  // The actions first, then the history in shuffled order, then the edits.
  std::vector<Step> ActionsFirst() const {
    std::vector<TradeSpec> shuffled = history;
    std::mt19937 random(seed * 7919u + 17u);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<Step> steps;
    for (const ActionSpec& a : actions) steps.push_back(AddAction(a));
    for (const TradeSpec& t : shuffled) steps.push_back(AddTrade(t));
    steps.insert(steps.end(), edits.begin(), edits.end());
    return steps;
  }

  std::string Describe() const {
    std::string text = std::string("plan: ") + PlanName(plan) + "\n";
    for (const ActionSpec& a : actions) text += "  " + a.Describe() + "\n";
    return text;
  }
};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : m_random(seed) { m_s.seed = seed; }

  Scenario Make() {
    m_s.plan = static_cast<int>(m_s.seed % kPlanCount);
    MakeActions();
    MakeHistory();
    MakeEdits();
    return m_s;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  double Price() { return Between(1000, 6000) / 100.0; }
  // A day of the months, never the 1st, 4th or 15th (the actions' days),
  // and never one a trade already has: lots of one day would be matched in
  // an order their ids decide, which differ between two databases.
  std::string RandomDay(int fromMonth, int toMonth) {
    for (;;) {
      int day = Between(2, 28);
      while (day == 4 || day == 15) day = Between(2, 28);
      const std::string date = Day(Between(fromMonth, toMonth), day);
      if (m_days.insert(date).second) return date;
    }
  }
  std::string NextTradeKey() { return "t" + std::to_string(++m_trades); }

  bool MergesMain() const {
    return m_s.plan == kMergerWithCashIntoSymbolWithLaterSplit || m_s.plan == kMergerIntoSymbolOfEarlierSplit ||
           m_s.plan == kSymbolChange;
  }
  // The last month AAA may trade in: a merged symbol trades only before.
  int LastMainMonth() const { return MergesMain() ? 5 : 12; }

  ActionSpec Action(int type, const std::string& symbol, const std::string& target, const std::string& date,
                    const std::string& newQty, const std::string& oldQty) {
    return MakeAction("a" + std::to_string(m_s.actions.size() + 1), type, symbol, target, date, newQty, oldQty);
  }

  void MakeActions() {
    std::vector<ActionSpec>& list = m_s.actions;
    // An earlier split of AAA beside the main action on some seeds.
    const bool earlierSplit = Chance(40);
    if (earlierSplit) list.push_back(Action(CorpEventTypeSplit, "AAA", "AAA", kEarly, "2", "1"));
    if (Chance(20)) list.push_back(Action(CorpEventTypeEquivalentSymbols, "AAA", "EEE", kEquivalent, "0", "0"));
    ActionSpec main;
    switch (m_s.plan) {
      case kSplit: main = Action(CorpEventTypeSplit, "AAA", "AAA", kMid, "2", "1"); break;
      case kSplitSellingFractionsAtPrice:
        main = Action(CorpEventTypeSplit, "AAA", "AAA", kMid, "3", "2");
        main.fractions = FractMgmtCloseAtPrice;
        main.price = "25";
        break;
      case kReverseSplitKeepingFractions: main = Action(CorpEventTypeRevSplit, "AAA", "AAA", kMid, "1", "3"); break;
      case kReverseSplitSellingFractions:
        main = Action(CorpEventTypeRevSplit, "AAA", "AAA", kMid, "1", "3");
        main.fractions = FractMgmtSellFractions;
        break;
      case kMergerWithCashIntoSymbolWithLaterSplit:
        main = Action(CorpEventTypeMerge, "AAA", "BBB", kMid, "2", "3");
        main.fractions = FractMgmtCloseAtPrice;
        main.price = "20";
        break;
      case kMergerIntoSymbolOfEarlierSplit:
        list.push_back(Action(CorpEventTypeSplit, "BBB", "BBB", kEarly, "2", "1"));
        main = Action(CorpEventTypeMerge, "AAA", "BBB", kMid, "3", "2");
        main.fractions = FractMgmtSellFractions;
        break;
      case kSymbolChange: main = Action(CorpEventTypeMerge, "AAA", "CCC", kMid, "1", "1"); break;
      case kSpinOff:
        main = Action(CorpEventTypeSpinOff, "AAA", "DDD", kMid, "1", "2");
        main.oldBasis = "80";
        main.newBasis = "20";
        break;
      case kReturnOfCapitalWithinBasis:
        main = Action(CorpEventTypeReturnCapital, "AAA", "AAA", kMid, "0", "0");
        main.price = "1.5";
        break;
      case kReturnOfCapitalBeyondBasis:
        main = Action(CorpEventTypeReturnCapital, "AAA", "AAA", kMid, "0", "0");
        main.price = "80";
        break;
      case kLiquidation:
        main = Action(CorpEventTypeLiquidation, "AAA", "AAA", kMid, "0", "0");
        main.price = "30";
        break;
    }
    list.push_back(main);
    m_main = main.key;
    if (m_s.plan == kMergerWithCashIntoSymbolWithLaterSplit)
      list.push_back(Action(CorpEventTypeSplit, "BBB", "BBB", kLate, "2", "1"));
  }

  TradeSpec NewTrade(const std::string& symbol, int action, int account, const std::string& date, double qty) {
    const std::string key = NextTradeKey();
    return MakeTrade(key, symbol, action, account, date, qty, Price());
  }

  void MakeHistory() {
    for (int account = 1; account <= 2; ++account) {
      // The first buy of account 1 is the origin of the made lot the user
      // works on: in January, before every action and every sale.
      double held = 0;
      const int buys = Between(2, 3);
      for (int i = 0; i < buys; ++i) {
        const std::string date = account == 1 && i == 0 ? RandomDay(1, 1) : RandomDay(1, LastMainMonth());
        const double qty = Between(2, 10) * 10 + (Chance(20) ? 0.5 : 0.0);
        TradeSpec buy = NewTrade("AAA", TransActionBuy, account, date, qty);
        if (account == 1 && i == 0) m_origin = buy.key;
        m_s.history.push_back(buy);
        held += qty;
      }
      // A sale of a small part, after the origin's month.
      m_s.history.push_back(
          NewTrade("AAA", TransActionSale, account, RandomDay(2, LastMainMonth()), std::floor(held / 8)));
    }
    // A short sale and its cover in account 2, across the main action where
    // AAA trades after it.
    const std::string shortDay = RandomDay(1, 4);
    const bool across = !MergesMain() && Chance(50);
    const std::string coverDay = across ? RandomDay(7, 12) : RandomDay(5, 5);
    const double shorted = Between(1, 4) * 10;
    m_s.history.push_back(NewTrade("AAA", TransActionShortSale, 2, shortDay, shorted));
    m_s.history.push_back(NewTrade("AAA", TransActionBuyToCover, 2, coverDay, shorted));
    // The merger targets hold lots of their own, sold in part later.
    if (m_s.plan == kMergerWithCashIntoSymbolWithLaterSplit || m_s.plan == kMergerIntoSymbolOfEarlierSplit) {
      m_s.history.push_back(NewTrade("BBB", TransActionBuy, 1, RandomDay(1, 5), Between(2, 6) * 10));
      m_s.history.push_back(NewTrade("BBB", TransActionSale, 1, RandomDay(7, 12), 5));
    }
  }

  // A buy of the history that is not the made lot's origin.
  const TradeSpec* OtherBuy() {
    std::vector<const TradeSpec*> buys;
    for (const TradeSpec& t : m_s.history)
      if (t.action == TransActionBuy && t.symbol == "AAA" && t.key != m_origin && !m_deleted.count(t.key))
        buys.push_back(&t);
    if (buys.empty()) return nullptr;
    return buys[static_cast<size_t>(Between(0, static_cast<int>(buys.size()) - 1))];
  }

  void AddEdit(StepKind kind, const TradeSpec& t) {
    Step s;
    s.kind = kind;
    s.trade = t;
    m_s.edits.push_back(s);
  }

  void AddOp(OpKind kind, const std::string& sale, double qty) {
    Step s;
    s.kind = StepKind::MadeLot;
    s.op.kind = kind;
    s.op.action = m_main;
    s.op.origin = m_origin;
    s.op.sale = sale;
    s.op.qty = qty;
    m_s.edits.push_back(s);
  }

  void MakeEdits() {
    const ActionSpec* main = nullptr;
    for (const ActionSpec& a : m_s.actions)
      if (a.key == m_main) main = &a;
    // Work on a made lot: not for a liquidation, which makes none.
    const bool makesLot = main && main->type != CorpEventTypeLiquidation;
    int account = 1;
    if (makesLot) {
      if (Chance(50)) {
        AddOp(OpKind::MoveAndNote, "", 0);
        account = 2;
      }
      switch (Between(0, 4)) {
        case 0: AddOp(OpKind::JournalOut, "", 5); break;
        case 3: AddOp(OpKind::MarkToMarket, "", 0); break;
        case 1:
        case 2: {
          TradeSpec sale = NewTrade(main->MadeSymbol(), TransActionSale, account, kAfterAll, 5);
          AddEdit(StepKind::AddTrade, sale);
          AddOp(Between(1, 2) == 1 ? OpKind::Designate : OpKind::Lock, sale.key, 5);
          break;
        }
        default: break;
      }
    }
    // Then the history changes around the made lots.
    const int changes = Between(3, 5);
    for (int i = 0; i < changes; ++i) {
      if (Chance(15)) {
        Step restart;
        restart.kind = StepKind::Restart;
        m_s.edits.push_back(restart);
      }
      switch (Between(0, 4)) {
        case 0:  // an earlier-dated buy
          AddEdit(StepKind::AddTrade,
                  NewTrade("AAA", TransActionBuy, Between(1, 2), RandomDay(1, 2), Between(1, 5) * 10));
          break;
        case 1:  // an earlier-dated sale
          AddEdit(StepKind::AddTrade, NewTrade("AAA", TransActionSale, Between(1, 2), RandomDay(2, 2), Between(1, 5)));
          break;
        case 2:  // a buy deleted
          if (const TradeSpec* buy = OtherBuy()) {
            m_deleted.insert(buy->key);
            AddEdit(StepKind::DeleteTrade, *buy);
          }
          break;
        case 3:  // a buy re-dated
          if (const TradeSpec* buy = OtherBuy()) {
            TradeSpec moved = *buy;
            moved.date = RandomDay(1, LastMainMonth());
            AddEdit(StepKind::ChangeTrade, moved);
          }
          break;
        case 4:  // a buy's quantity and price changed
          if (const TradeSpec* buy = OtherBuy()) {
            TradeSpec changed = *buy;
            changed.qty += 10;
            changed.price = Price();
            AddEdit(StepKind::ChangeTrade, changed);
          }
          break;
      }
    }
    if (Chance(30)) {
      Step restart;
      restart.kind = StepKind::Restart;
      m_s.edits.push_back(restart);
    }
  }

  std::mt19937 m_random;
  Scenario m_s;
  int m_trades = 0;
  std::string m_main;
  std::string m_origin;
  std::set<std::string> m_deleted;
  std::set<std::string> m_days;  // the days trades were given
};

}  // namespace corpdiff
