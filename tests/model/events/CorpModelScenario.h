#pragma once
// Random histories for the comparison of the program with the lot model:
// trades of several symbols in two accounts over three years, sales before
// and after the actions (some emptying a lot, some larger than what is
// held), targets and accounts with sales of their own before an action
// brings lots in, and the actions of one plan: a merger chain, a spin-off
// into a symbol with its own split, two mergers into one target, a split's
// lot moved to another account, a split then a reverse split, a split then a
// return of capital beyond the basis, a merger with cash then a return of
// capital, a symbol change then a liquidation; and, for wash sales, losses
// and purchases gathered around a split, a reverse split, a merger, a symbol
// change and a split selling its fractions below their cost. Some trades pay
// a commission; a short sale is held across the actions and covered; after
// the history a buy is re-dated across an action, a sale deleted, a buy
// changed, the last action deleted or entered again with another ratio. The steps are those of the differential test
// (CorpDiffScenario.h), entered in the same two orders.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "tests/model/events/CorpDiffScenario.h"
#include "tests/model/events/CorpLotModel.h"

namespace corpmodel {

enum ModelPlan {
  kMergerChain,
  kSpinOffIntoSymbolWithItsOwnSplit,
  kTwoMergersIntoOneTarget,
  kSplitLotMovedToAnotherAccount,
  kSplitThenReverseSplit,
  kSplitThenReturnBeyondBasis,
  kMergerWithCashThenReturnWithinBasis,
  kSymbolChangeThenLiquidation,
  kWashAroundASplit,
  kWashAroundAReverseSplit,
  kWashAroundAMerger,
  kWashAroundASymbolChange,
  kWashAroundFractionsSoldBelowCost,
  kModelPlanCount
};

inline const char* ModelPlanName(int plan) {
  static const char* const names[] = {"merger chain",
                                      "spin-off into a symbol with its own split",
                                      "two mergers into one target",
                                      "a split's lot moved to another account",
                                      "split then reverse split selling fractions",
                                      "split then return of capital beyond the basis",
                                      "merger with cash then return of capital within the basis",
                                      "symbol change then liquidation",
                                      "wash sales around a split",
                                      "wash sales around a reverse split selling fractions",
                                      "wash sales around a merger selling fractions at a price",
                                      "wash sales around a symbol change",
                                      "wash sales around a split selling fractions below their cost"};
  return names[plan];
}

inline std::string Date(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
  return text;
}

struct ModelScenario {
  std::uint32_t seed = 0;
  int plan = kMergerChain;
  corpdiff::Scenario steps;  // the history, the actions and the edits
  // Where a start comes between the steps of each order.
  std::size_t startAt = 0;

  std::vector<corpdiff::Step> WithStart(std::vector<corpdiff::Step> list) const {
    corpdiff::Step start;
    start.kind = corpdiff::StepKind::Restart;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(startAt, list.size())), start);
    return list;
  }
  std::vector<corpdiff::Step> HistoryFirst() const { return WithStart(steps.HistoryFirst()); }
  std::vector<corpdiff::Step> ActionsFirst() const { return WithStart(steps.ActionsFirst()); }

  std::string Describe() const {
    std::string text = std::string("plan: ") + ModelPlanName(plan) + "\n";
    for (const corpdiff::ActionSpec& a : steps.actions) text += "  " + a.Describe() + "\n";
    std::vector<corpdiff::TradeSpec> trades = steps.history;
    std::stable_sort(trades.begin(), trades.end(), [](const corpdiff::TradeSpec& a, const corpdiff::TradeSpec& b) {
      return corpdiff::DayOrder(a.date) < corpdiff::DayOrder(b.date);
    });
    for (const corpdiff::TradeSpec& t : trades) text += "  " + t.Describe() + "\n";
    corpdiff::Description entered;
    entered.trades = steps.history;
    for (const corpdiff::Step& s : steps.edits)
      if (s.kind != corpdiff::StepKind::Restart) text += "  then " + s.Describe(entered) + "\n";
    return text;
  }
};

class ModelGenerator {
 public:
  explicit ModelGenerator(std::uint32_t seed) : m_random(seed * 2654435761u + 7u) { m_s.seed = seed; }

  ModelScenario Make() {
    m_s.plan = static_cast<int>(m_s.seed % kModelPlanCount);
    m_s.steps.seed = m_s.seed;
    MakeActions();
    MakeHistory();
    MakeAroundTheSplit();
    MakeShort();
    MakeMoves();
    MakeEdits();
    const std::size_t count = m_s.steps.history.size() + m_s.steps.actions.size() + m_s.steps.edits.size();
    m_s.startAt = static_cast<std::size_t>(Between(1, static_cast<int>(count)));
    return m_s;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  double Price() { return Between(1000, 6000) / 100.0; }

  // Days as yyyymmdd; the actions fall on the 1st of a month, trades never.
  static int Number(int year, int month, int day) { return year * 10000 + month * 100 + day; }
  // A trade day from `from` (inclusive) to `to` (exclusive), one no other
  // trade has: lots of one day would be matched in the order of ids, which
  // the two orders of entry give differently.
  // Most days of a wash plan, and some of the others, fall within 45 days
  // of an action.
  std::string TradeDay(int from, int to) {
    const bool near = !m_actionDays.empty() && Chance(m_s.plan >= kWashAroundASplit ? 75 : 30);
    for (int tries = 0; tries < 1000; ++tries) {
      int year = Between(2011, 2013), month = Between(1, 12), day = Between(2, 28);
      if (near && tries < 200) {
        const int center = m_actionDays[static_cast<std::size_t>(Between(0, static_cast<int>(m_actionDays.size()) - 1))];
        const int n = DateOf(DaysOf(center) + Between(-45, 45));
        year = n / 10000;
        month = n / 100 % 100;
        day = n % 100;
        if (day < 2 || day > 28 || year < 2011 || year > 2013) continue;
      }
      const int n = Number(year, month, day);
      if (n < from || n >= to || m_days.count(n)) continue;
      m_days.insert(n);
      return Date(year, month, day);
    }
    return "";
  }

  // The actions' days: distinct months from March 2011 to September 2013,
  // in order.
  std::vector<int> ActionDays(int count) {
    std::set<int> months;
    while (static_cast<int>(months.size()) < count) months.insert(Between(0, 30));
    std::vector<int> days;
    for (int m : months) days.push_back(Number(2011 + (m + 2) / 12, (m + 2) % 12 + 1, 1));
    return days;
  }
  static std::string Text(int n) { return Date(n / 10000, n / 100 % 100, n % 100); }

  corpdiff::ActionSpec& Add(int type, const std::string& symbol, const std::string& target, int day,
                            const std::string& newQty, const std::string& oldQty) {
    m_actionDays.push_back(day);
    m_s.steps.actions.push_back(corpdiff::MakeAction("a" + std::to_string(m_s.steps.actions.size() + 1), type, symbol,
                                                     target, Text(day), newQty, oldQty));
    return m_s.steps.actions.back();
  }

  static void SellsFractionsAt(corpdiff::ActionSpec& action, const std::string& price) {
    action.fractions = FractMgmtCloseAtPrice;
    action.price = price;
  }

  void MakeActions() {
    const std::vector<int> days = ActionDays(2);
    const int first = days[0], second = days[1];
    m_end = {{"AAA", kNever}};
    switch (m_s.plan) {
      case kMergerChain: {
        Add(CorpEventTypeMerge, "AAA", "BBB", first, "3", "2").fractions = FractMgmtSellFractions;
        Add(CorpEventTypeMerge, "BBB", "CCC", second, "1", "2").fractions = FractMgmtSellFractions;
        m_end = {{"AAA", first}, {"BBB", second}, {"CCC", kNever}};
        m_move = "a2";
        break;
      }
      case kSpinOffIntoSymbolWithItsOwnSplit: {
        // The target's split before or after the spin-off.
        const bool splitFirst = Chance(40);
        corpdiff::ActionSpec& spin =
            Add(CorpEventTypeSpinOff, "AAA", "DDD", splitFirst ? second : first, "1", "2");
        spin.oldBasis = "80";
        spin.newBasis = "20";
        Add(CorpEventTypeSplit, "DDD", "DDD", splitFirst ? first : second, "2", "1");
        m_end = {{"AAA", kNever}, {"DDD", kNever}};
        m_move = "a1";
        break;
      }
      case kTwoMergersIntoOneTarget: {
        const bool aaaFirst = Chance(50);
        Add(CorpEventTypeMerge, "AAA", "CCC", aaaFirst ? first : second, "2", "1");
        corpdiff::ActionSpec& other = Add(CorpEventTypeMerge, "BBB", "CCC", aaaFirst ? second : first, "1", "3");
        other.fractions = FractMgmtCloseAtPrice;
        other.price = "20";
        m_end = {{"AAA", aaaFirst ? first : second}, {"BBB", aaaFirst ? second : first}, {"CCC", kNever}};
        m_move = "a1";
        break;
      }
      case kSplitLotMovedToAnotherAccount:
        Add(CorpEventTypeSplit, "AAA", "AAA", first, "2", "1");
        m_move = "a1";
        break;
      case kSplitThenReverseSplit:
        Add(CorpEventTypeSplit, "AAA", "AAA", first, "3", "2");
        Add(CorpEventTypeRevSplit, "AAA", "AAA", second, "1", "3").fractions = FractMgmtSellFractions;
        m_move = "a2";
        break;
      case kSplitThenReturnBeyondBasis:
        Add(CorpEventTypeSplit, "AAA", "AAA", first, "2", "1");
        Add(CorpEventTypeReturnCapital, "AAA", "AAA", second, "0", "0").price = "15";
        break;
      case kMergerWithCashThenReturnWithinBasis: {
        // (A symbol with a return of capital takes no later action.)
        corpdiff::ActionSpec& merger = Add(CorpEventTypeMerge, "AAA", "BBB", first, "2", "3");
        merger.fractions = FractMgmtCloseAtPrice;
        merger.price = "20";
        Add(CorpEventTypeReturnCapital, "BBB", "BBB", second, "0", "0").price = "1.5";
        m_end = {{"AAA", first}, {"BBB", kNever}};
        break;
      }
      case kSymbolChangeThenLiquidation:
        Add(CorpEventTypeMerge, "AAA", "CCC", first, "1", "1");
        Add(CorpEventTypeLiquidation, "CCC", "CCC", second, "0", "0").price = "30";
        m_end = {{"AAA", first}, {"CCC", second}};
        break;
      case kWashAroundASplit:
        Add(CorpEventTypeSplit, "AAA", "AAA", first, "2", "1");
        m_move = "a1";
        break;
      case kWashAroundAReverseSplit:
        Add(CorpEventTypeRevSplit, "AAA", "AAA", first, "1", "3").fractions = FractMgmtSellFractions;
        m_move = "a1";
        break;
      case kWashAroundAMerger:
        SellsFractionsAt(Add(CorpEventTypeMerge, "AAA", "BBB", first, "3", "2"), "5");
        m_end = {{"AAA", first}, {"BBB", kNever}};
        m_move = "a1";
        break;
      case kWashAroundASymbolChange:
        Add(CorpEventTypeMerge, "AAA", "CCC", first, "1", "1");
        m_end = {{"AAA", first}, {"CCC", kNever}};
        m_move = "a1";
        break;
      case kWashAroundFractionsSoldBelowCost:
        SellsFractionsAt(Add(CorpEventTypeSplit, "AAA", "AAA", first, "3", "2"), "5");
        m_move = "a1";
        break;
    }
  }

  corpdiff::TradeSpec Trade(const std::string& symbol, int action, int account, const std::string& date, double qty) {
    const std::string key = "t" + std::to_string(++m_trades);
    corpdiff::TradeSpec t = corpdiff::MakeTrade(key, symbol, action, account, date, qty, Price());
    if (Chance(40)) t.commission = Between(495, 1995) / 100.0;
    return t;
  }

  void MakeHistory() {
    const int start = Number(2011, 1, 1);
    const int firstAction = corpdiff::DayOrder(m_s.steps.actions.front().date);
    for (const auto& [symbol, end] : m_end) {
      for (int account = 1; account <= 2; ++account) {
        std::vector<double> lots;
        // The first buy of AAA in account 1 is the origin of the made lot the
        // user moves: before every action.
        const int buys = account == 1 ? Between(1, 3) : Between(0, 2);
        for (int i = 0; i < buys; ++i) {
          const bool origin = symbol == "AAA" && account == 1 && i == 0;
          const std::string date = TradeDay(start, origin ? std::min(end, firstAction) : end);
          if (date.empty()) continue;
          const double qty = Between(2, 12) * 10 + (Chance(15) ? 5 : 0) +
                             (m_s.plan == kWashAroundFractionsSoldBelowCost || Chance(10) ? Between(1, 9) : 0);
          const corpdiff::TradeSpec buy = Trade(symbol, TransActionBuy, account, date, qty);
          if (origin) m_origin = buy.key;
          m_s.steps.history.push_back(buy);
          lots.push_back(qty);
        }
        double held = 0;
        for (double lot : lots) held += lot;
        // Sales before and after the actions: a part, a whole lot, more than
        // is held (what is left unmatched stays unmatched).
        const int sales = Between(account == 2 ? 1 : 0, 3);
        for (int i = 0; i < sales; ++i) {
          // Before the first action on some: the target's and the other
          // account's own sales before lots come in.
          const int before = Chance(40) ? std::min(end, firstAction) : end;
          const std::string date = TradeDay(start, before);
          if (date.empty()) continue;
          double qty = 0;
          switch (Between(0, 2)) {
            case 0: qty = std::max(5.0, std::floor(held / 4)); break;
            case 1: qty = lots.empty() ? 20 : lots[static_cast<std::size_t>(Between(0, static_cast<int>(lots.size()) - 1))]; break;
            default: qty = held + 10; break;
          }
          m_s.steps.history.push_back(Trade(symbol, TransActionSale, account, date, qty));
        }
      }
    }
  }

  // Around a split of a wash plan: a lot bought, sold shortly before the
  // split (at a loss on some seeds) and shares bought again shortly after.
  void MakeAroundTheSplit() {
    if (m_s.plan != kWashAroundASplit && m_s.plan != kWashAroundAReverseSplit &&
        m_s.plan != kWashAroundFractionsSoldBelowCost)
      return;
    const long first = DaysOf(m_actionDays.front());
    const std::string bought = TradeDay(DateOf(first - 60), DateOf(first - 40));
    const std::string sold = TradeDay(DateOf(first - 20), DateOf(first));
    const std::string again = TradeDay(DateOf(first + 1), DateOf(first + 21));
    if (bought.empty() || sold.empty() || again.empty()) return;
    const double qty = Between(2, 6) * 10;
    m_s.steps.history.push_back(Trade("AAA", TransActionBuy, 1, bought, qty));
    m_s.steps.history.push_back(Trade("AAA", TransActionSale, 1, sold, qty));
    m_s.steps.history.push_back(Trade("AAA", TransActionBuy, 1, again, Between(1, 6) * 10));
  }

  // The symbol and quantity a position of the symbol held from before the
  // first action is in on the date, after the actions up to then.
  std::pair<std::string, double> HeldAs(std::string symbol, double qty, int date) const {
    for (const corpdiff::ActionSpec& a : m_s.steps.actions) {
      if (corpdiff::DayOrder(a.date) > date || a.symbol != symbol) continue;
      if (a.type == CorpEventTypeSplit || a.type == CorpEventTypeRevSplit || a.type == CorpEventTypeMerge) {
        qty = Round6(qty * StrToDouble(a.newQty) / StrToDouble(a.oldQty));
        symbol = a.target;
      }
    }
    return {symbol, qty};
  }

  // A short sale of AAA in one account before the first action, covered
  // after it (before a spin-off or liquidation, which it never meets): all
  // of it, part, or more than is short. Its quantity gives whole shares
  // under every ratio of the plans.
  void MakeShort() {
    if (!Chance(60)) return;
    const int first = m_actionDays.front();
    const int second = m_actionDays.size() > 1 ? m_actionDays[1] : kNever;
    const bool spinOff = m_s.plan == kSpinOffIntoSymbolWithItsOwnSplit;
    const int spinDay = spinOff ? corpdiff::DayOrder(m_s.steps.actions.front().date) : kNever;
    const int account = Between(1, 2);
    const std::string shortDay = TradeDay(Number(2011, 1, 1), std::min(first, spinDay));
    if (shortDay.empty()) return;
    const double qty = 60.0 * Between(1, 3);
    m_s.steps.history.push_back(Trade("AAA", TransActionShortSale, account, shortDay, qty));
    int coverFrom = first, coverTo = second;
    if (spinOff) {
      coverFrom = corpdiff::DayOrder(shortDay);
      coverTo = spinDay;
    } else if (m_s.plan == kSplitThenReturnBeyondBasis || m_s.plan == kMergerWithCashThenReturnWithinBasis) {
      coverTo = kNever;
    }
    const std::string coverDay = TradeDay(coverFrom, coverTo);
    if (coverDay.empty()) return;
    const auto [symbol, held] = HeldAs("AAA", qty, corpdiff::DayOrder(coverDay));
    const double covered = Chance(60) ? held : Chance(50) ? std::floor(held / 2) : held + 10;
    m_s.steps.history.push_back(Trade(symbol, TransActionBuyToCover, account, coverDay, covered));
  }

  // Changes after the history: a buy re-dated to the other side of the
  // first action (within its symbol's days), a sale deleted, a buy's
  // quantity and price changed. Never the origin of the moved lot.
  void MakeEdits() {
    const int first = m_actionDays.front();
    auto pick = [&](int action) -> const corpdiff::TradeSpec* {
      std::vector<const corpdiff::TradeSpec*> trades;
      for (const corpdiff::TradeSpec& t : m_s.steps.history)
        if (t.action == action && t.key != m_origin && !m_edited.count(t.key)) trades.push_back(&t);
      if (trades.empty()) return nullptr;
      return trades[static_cast<std::size_t>(Between(0, static_cast<int>(trades.size()) - 1))];
    };
    auto edit = [&](corpdiff::StepKind kind, const corpdiff::TradeSpec& t) {
      corpdiff::Step s;
      s.kind = kind;
      s.trade = t;
      m_s.steps.edits.push_back(s);
      m_edited.insert(t.key);
    };
    if (Chance(45))
      if (const corpdiff::TradeSpec* buy = pick(TransActionBuy)) {
        const int day = corpdiff::DayOrder(buy->date);
        const int end = m_end.count(buy->symbol) ? m_end.at(buy->symbol) : kNever;
        const std::string moved =
            day < first ? TradeDay(first, end) : TradeDay(Number(2011, 1, 1), std::min(first, end));
        if (!moved.empty()) {
          corpdiff::TradeSpec changed = *buy;
          changed.date = moved;
          edit(corpdiff::StepKind::ChangeTrade, changed);
        }
      }
    if (Chance(35))
      if (const corpdiff::TradeSpec* sale = pick(TransActionSale)) edit(corpdiff::StepKind::DeleteTrade, *sale);
    if (Chance(25))
      if (const corpdiff::TradeSpec* buy = pick(TransActionBuy)) {
        corpdiff::TradeSpec changed = *buy;
        changed.qty += 10;
        changed.price = Price();
        edit(corpdiff::StepKind::ChangeTrade, changed);
      }
    // The last action (the only one a user may delete) deleted, or entered
    // again with another ratio; not a liquidation, whose pairs are locked.
    const corpdiff::ActionSpec* last = nullptr;
    for (const corpdiff::ActionSpec& a : m_s.steps.actions)
      if (!last || corpdiff::DayOrder(a.date) > corpdiff::DayOrder(last->date)) last = &a;
    if (Chance(35) && last->type != CorpEventTypeLiquidation) {
      corpdiff::Step s;
      s.action = *last;
      const bool ratio = last->type == CorpEventTypeSplit || last->type == CorpEventTypeRevSplit ||
                         last->type == CorpEventTypeMerge;
      if (ratio && Chance(60)) {
        s.kind = corpdiff::StepKind::ChangeAction;
        if (last->type == CorpEventTypeRevSplit)
          s.action.oldQty = std::to_string(StrToInt(last->oldQty) + 1);
        else
          s.action.newQty = std::to_string(StrToInt(last->newQty) + 1);
      } else {
        s.kind = corpdiff::StepKind::DeleteAction;
      }
      m_s.steps.edits.push_back(s);
    }
  }

  void MakeMoves() {
    // The lot an action made from the origin, moved to account 2 with a
    // note, once everything is entered.
    if (m_move.empty() || m_origin.empty()) return;
    if (m_s.plan != kSplitLotMovedToAnotherAccount && !Chance(35)) return;
    corpdiff::Step s;
    s.kind = corpdiff::StepKind::MadeLot;
    s.op.kind = corpdiff::OpKind::MoveAndNote;
    s.op.action = m_move;
    s.op.origin = m_origin;
    m_s.steps.edits.push_back(s);
  }

  static constexpr int kNever = 20131231;
  std::mt19937 m_random;
  ModelScenario m_s;
  // The day each symbol stops trading (merged away or liquidated).
  std::map<std::string, int> m_end;
  std::string m_origin;
  // The action whose made lot a move takes: the last one that makes the
  // origin's lot (no later action adjusts the lot it made).
  std::string m_move;
  std::set<int> m_days;
  std::vector<int> m_actionDays;
  std::set<std::string> m_edited;
  int m_trades = 0;
};

}  // namespace corpmodel
