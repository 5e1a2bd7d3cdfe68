#pragma once
// A small model of a trader's lots, written from the rules alone and sharing
// no code with the engine or the matching: lots per account and symbol, sales
// matched first in, first out among the lots that exist on the sale's date,
// and what each kind of corporate action does to the quantity, the cost and
// the realized gain of the lots held on its date, all in date order.
//
// The rules it follows:
// - A buy is a lot from its trade date. A sale takes, in its account and
//   symbol, the lots acquired on or before its date that exist by then, the
//   earliest acquired first; what it cannot take stays unmatched.
// - A lot an action makes keeps the acquisition date of the lot it came from
//   (for its holding period and its place among the lots) but exists only
//   from the action's date: no sale dated before the action takes it, in
//   whatever account it is held.
// - An action applies to every lot of its symbol held on its date, in every
//   account, whenever the lot was entered. A split, reverse split or merger
//   turns q shares into q x new / old (rounded once to six places) under the
//   target, the cost unchanged; a fraction it sells leaves the lot with the
//   whole shares and realizes, in the action's year, the fraction's price
//   (the lot's own price for "sell fractions", the action's price for "sell
//   at price") less its share of the cost; a lot the ratio would leave no
//   share stays as it was. A spin-off keeps q shares at the old share of the
//   cost and makes q x new / old shares of the target at the rest. A return
//   of capital lowers the cost by the distribution; what exceeds the cost is
//   a gain of the action's year. A liquidation sells the lot at its price in
//   the action's year.
// - A gain is long term when the sale is on or after the day one year after
//   the day after the acquisition (29 February counting as 1 March).
// - A made lot the user moved to another account is held there from the
//   action's date on.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "tests/model/events/CorpDiffScenario.h"

namespace corpmodel {

// The figures the model and the program are compared by.
struct Figures {
  // Realized gain by (year, term: 1 short, 2 long).
  std::map<std::pair<int, int>, double> gains;
  // Open quantity and cost by (account, symbol).
  std::map<std::pair<int, std::string>, std::pair<double, double>> open;
};

// "MM/DD/YYYY" as yyyymmdd.
inline int DateNumber(const std::string& date) { return corpdiff::DayOrder(date); }

// Days since 1970-01-01 of a civil date.
inline long CivilDays(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 1 short, 2 long term.
inline int Term(int acquired, int sold) {
  int y = acquired / 10000, m = acquired / 100 % 100, d = acquired % 100;
  // The holding period starts the day after the acquisition.
  if (++d > DaysIn(y, m)) {
    d = 1;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  // One year on; 29 February falls on 1 March in a year without it.
  ++y;
  if (m == 2 && d == 29 && !IsLeap(y)) {
    m = 3;
    d = 1;
  }
  const long start = CivilDays(y, m, d);
  const long close = CivilDays(sold / 10000, sold / 100 % 100, sold % 100);
  return close >= start ? 2 : 1;
}

inline double Round6(double value) { return std::round(value * 1e6) / 1e6; }

class LotModel {
 public:
  // The figures of the history, actions and moves of the description.
  static Figures Run(const corpdiff::Description& d) {
    LotModel model;
    for (const corpdiff::MadeLotOp& op : d.ops)
      if (op.kind == corpdiff::OpKind::MoveAndNote) model.m_moved.insert({op.action, op.origin});
    // Trades before actions on one day (none share a day in the histories),
    // each kind in the order entered.
    struct Item {
      int date;
      int kind;  // 0 trade, 1 action
      std::size_t index;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < d.trades.size(); ++i) items.push_back({DateNumber(d.trades[i].date), 0, i});
    for (std::size_t i = 0; i < d.actions.size(); ++i) items.push_back({DateNumber(d.actions[i].date), 1, i});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return std::tie(a.date, a.kind) < std::tie(b.date, b.kind);
    });
    for (const Item& item : items) {
      if (item.kind == 0)
        model.Trade(d.trades[item.index]);
      else
        model.Action(d.actions[item.index]);
    }
    for (const Lot& lot : model.m_lots) {
      if (lot.qty <= 5e-7) continue;
      auto& open = model.m_figures.open[{lot.account, lot.symbol}];
      open.first += lot.qty;
      open.second += lot.cost;
    }
    return model.m_figures;
  }

 private:
  struct Lot {
    std::string root;  // the user's buy it descends from
    int account = 1;
    std::string symbol;
    double qty = 0;
    double cost = 0;
    int acquired = 0;  // its holding period and its place among lots
    int exists = 0;    // the date it came to be (a buy's trade date, an action's date)
  };

  void Gain(int date, int acquired, double amount) { m_figures.gains[{date / 10000, Term(acquired, date)}] += amount; }

  void Trade(const corpdiff::TradeSpec& t) {
    const int date = DateNumber(t.date);
    if (t.action == TransActionBuy) {
      Lot lot;
      lot.root = t.key;
      lot.account = t.account;
      lot.symbol = t.symbol;
      lot.qty = t.qty;
      lot.cost = t.qty * t.price;
      lot.acquired = lot.exists = date;
      m_lots.push_back(lot);
      return;
    }
    if (t.action != TransActionSale) return;
    // First in, first out among the lots that exist on the sale's date.
    std::vector<Lot*> candidates;
    for (Lot& lot : m_lots)
      if (lot.account == t.account && lot.symbol == t.symbol && lot.qty > 5e-7 && lot.acquired <= date &&
          lot.exists <= date)
        candidates.push_back(&lot);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Lot* a, const Lot* b) { return a->acquired < b->acquired; });
    double left = t.qty;
    for (Lot* lot : candidates) {
      if (left <= 5e-7) break;
      const double taken = std::min(left, lot->qty);
      const double cost = lot->cost * taken / lot->qty;
      Gain(date, lot->acquired, taken * t.price - cost);
      lot->cost -= cost;
      lot->qty = Round6(lot->qty - taken);
      left = Round6(left - taken);
    }
  }

  // The lots of the symbol held on the date, in every account.
  std::vector<std::size_t> Held(const std::string& symbol, int date) const {
    std::vector<std::size_t> held;
    for (std::size_t i = 0; i < m_lots.size(); ++i)
      if (m_lots[i].symbol == symbol && m_lots[i].qty > 5e-7 && m_lots[i].acquired <= date &&
          m_lots[i].exists <= date)
        held.push_back(i);
    return held;
  }

  // A lot the action makes from another: acquired as it was, from the
  // action's date, in account 2 when the user moved the action's lot of
  // that root there.
  Lot Made(const Lot& from, const corpdiff::ActionSpec& a, const std::string& symbol, double qty, double cost,
           bool main) const {
    Lot lot = from;
    lot.symbol = symbol;
    lot.qty = qty;
    lot.cost = cost;
    lot.exists = DateNumber(a.date);
    if (main && m_moved.count({a.key, from.root})) lot.account = 2;
    return lot;
  }

  void Action(const corpdiff::ActionSpec& a) {
    const int date = DateNumber(a.date);
    const double newQty = StrToDouble(a.newQty), oldQty = StrToDouble(a.oldQty);
    std::vector<Lot> made;
    for (std::size_t i : Held(a.symbol, date)) {
      Lot& lot = m_lots[i];
      switch (a.type) {
        case CorpEventTypeSplit:
        case CorpEventTypeRevSplit:
        case CorpEventTypeMerge: {
          const double q = Round6(lot.qty * newQty / oldQty);
          if (q <= 0.0) break;  // no share: left as it was
          const double fraction = Round6(q - std::floor(q));
          double kept = q;
          if (fraction > 0.0 && a.fractions != FractMgmtRetainFractions) {
            kept = Round6(q - fraction);
            const double fractionCost = lot.cost * fraction / q;
            const double proceeds =
                a.fractions == FractMgmtCloseAtPrice ? fraction * StrToDouble(a.price) : fractionCost;
            Gain(date, lot.acquired, proceeds - fractionCost);
          }
          if (kept > 0.0) made.push_back(Made(lot, a, a.target, kept, lot.cost * kept / q, true));
          lot.qty = 0;
          break;
        }
        case CorpEventTypeSpinOff: {
          const double oldBasis = StrToDouble(a.oldBasis), newBasis = StrToDouble(a.newBasis);
          const double keptCost = lot.cost * oldBasis / (oldBasis + newBasis);
          made.push_back(Made(lot, a, a.symbol, lot.qty, keptCost, true));
          made.push_back(Made(lot, a, a.target, Round6(lot.qty * newQty / oldQty), lot.cost - keptCost, false));
          lot.qty = 0;
          break;
        }
        case CorpEventTypeReturnCapital: {
          const double distribution = StrToDouble(a.price) * lot.qty;
          double cost = lot.cost - distribution;
          if (cost < 0.0) {
            Gain(date, lot.acquired, -cost);
            cost = 0.0;
          }
          made.push_back(Made(lot, a, a.symbol, lot.qty, cost, true));
          lot.qty = 0;
          break;
        }
        case CorpEventTypeLiquidation:
          Gain(date, lot.acquired, lot.qty * StrToDouble(a.price) - lot.cost);
          lot.qty = 0;
          break;
        default:
          break;
      }
    }
    m_lots.insert(m_lots.end(), made.begin(), made.end());
  }

  std::vector<Lot> m_lots;
  std::set<std::pair<std::string, std::string>> m_moved;  // (action key, root key)
  Figures m_figures;
};

}  // namespace corpmodel
