#pragma once
// A small model of a trader's lots, written from the rules alone and sharing
// no code with the engine, the matching or the wash-sale pass: lots per
// account and symbol, sales matched first in, first out among the lots that
// exist on the sale's date, what each kind of corporate action does to the
// quantity, the cost and the realized gain of the lots held on its date, all
// in date order, and then the wash sales of the realized lots.
//
// The rules it follows:
// - A buy is a lot from its trade date, costing its quantity times its price
//   plus its commission. A sale takes, in its account and symbol, the lots
//   acquired on or before its date that exist by then, the earliest acquired
//   first; its proceeds are its quantity times its price less its
//   commission, shared by the lots it takes in proportion to their shares;
//   what it cannot take stays unmatched. A short sale opens a short lot
//   (its proceeds less the commission); a cover closes short lots first in,
//   first out, at its quantity times its price plus its commission. A
//   short's gain or loss is short term.
// - A lot an action makes keeps the acquisition date of the lot it came from
//   (for its holding period and its place among the lots) but exists only
//   from the action's date: no sale dated before the action takes it, in
//   whatever account it is held.
// - An action applies to every lot of its symbol held on its date, in every
//   account, whenever the lot was entered. A split, reverse split or merger
//   turns q shares into q x new / old (rounded once to six places) under the
//   target at the lot's own price per share (without the commission) over
//   the ratio, rounded once to six places, the cost (commission included)
//   unchanged and carried whole, shared by quantity between the whole shares
//   and a fraction it sells (each share to six places); such a fraction
//   leaves the lot with the whole shares and realizes, in the action's year,
//   the fraction's price (the new price for "sell fractions"; the action's
//   price for "sell at price") less its share of the lot's cost; a lot
//   the ratio would leave no share stays as it was. A short is turned into
//   the new shares the same way, its proceeds unchanged, its fraction
//   bought back at the fraction's price. A spin-off keeps q
//   shares at the old share of the cost and makes q x new / old shares of
//   the target at the rest. A return of capital lowers the cost by the
//   distribution; what exceeds the cost is a gain of the action's year; it
//   leaves a short as it is. A liquidation sells the lot at its price in the
//   action's year.
// - A gain is long term when the sale is on or after the day one year after
//   the day after the acquisition (29 February counting as 1 March).
// - A made lot the user moved to another account is held there from the
//   action's date on.
// - Wash sales. Every realized part of a lot (a sale's, a cover's, a
//   fraction's or a liquidation's share of one lot) is a pair; what is held
//   at the end is a pair without a sale. A lot an action made stands for the
//   purchase it came from: the same purchase, bought on that purchase's
//   date, under each symbol it was held under, in the shares of that date
//   (its shares divided by the shares per share bought the actions gave
//   it). The losses are taken in the order sold; for each, the purchases of
//   the same symbol bought within 30 days before or after the sale, in the
//   order bought (a purchase's shares in the order they were sold), are its
//   replacements, except the same purchase, a part sold on the day of the
//   loss or before, a part of the same sale, and a part already used up as a replacement or
//   already processed as a loss. Each replacement takes as many of the loss's
//   shares (as sold) as it has shares not yet carrying a loss, counted as it
//   holds them (its shares as held over its shares per share bought, rounded
//   once over what the part took of one purchase's lots); the disallowed
//   loss is that share of the loss, rounded to the cent and never more than
//   the loss the part's row shows (the lot's own shares, or the shares that
//   carry one disallowed loss, are each a part, judged share by share): its
//   whole loss rounded once, or, for the sale's last part when every part
//   before it was washed, the rest of the loss its line shows (its proceeds
//   and its cost, with what it carries, each rounded to the cent), all of
//   which is disallowed when every share of the part is replaced. A step
//   that disallows nothing carries nothing (its shares still count as
//   replaced). The disallowed loss
//   stays in the term of the shares sold, and
//   goes with the tacked date (the replacement's purchase less the days the
//   sold shares were held) onto every share the replacement became, in
//   proportion. A replacement later sold at a loss
//   passes the part of its loss that comes from what it carries on first,
//   with its tacked date, then its own part.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A figure's place: account, symbol, year of the sale, term (1 short,
// 2 long).
using GainKey = std::tuple<int, std::string, int, int>;
// An account's symbol.
using HoldingKey = std::pair<int, std::string>;

// The figures the model and the program are compared by.
struct Figures {
  // The gain as filed (the loss less what is disallowed) by account,
  // symbol, year and term.
  std::map<GainKey, double> gains;
  // The disallowed loss by account, symbol and year of the loss sale.
  std::map<std::tuple<int, std::string, int>, double> disallowed;
  // Open quantity and cost (with the disallowed losses it carries) by
  // account and symbol; a short's cost is what its sale brought.
  std::map<HoldingKey, std::pair<double, double>> open;
  std::map<HoldingKey, std::pair<double, double>> openShort;
  // Each sale of the user's (by its key): the shares it sold, its proceeds
  // and its cost with the disallowed losses those shares carry.
  std::map<std::string, std::array<double, 3>> sales;

  // The gains as filed by year and term, over every account and symbol.
  std::map<std::pair<int, int>, double> ByYearAndTerm() const {
    std::map<std::pair<int, int>, double> sums;
    for (const auto& [key, value] : gains) sums[{std::get<2>(key), std::get<3>(key)}] += value;
    return sums;
  }
  double YearGain(int year) const {
    double sum = 0;
    for (const auto& [key, value] : gains)
      if (std::get<2>(key) == year) sum += value;
    return sum;
  }
  double YearDisallowed(int year) const {
    double sum = 0;
    for (const auto& [key, value] : disallowed)
      if (std::get<2>(key) == year) sum += value;
    return sum;
  }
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
inline long DaysOf(int yyyymmdd) { return CivilDays(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100); }

// The yyyymmdd of a day counted as by CivilDays.
inline int DateOf(long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return y * 10000 + m * 100 + d;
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
  return DaysOf(sold) >= CivilDays(y, m, d) ? 2 : 1;
}

// To the millionth, a half away from zero (2.5000005, which binary
// fractions hold a hair below its half, is still a half).
inline double Round6(double value) {
  return std::round(value * 1e6 + (value >= 0 ? 1e-6 : -1e-6)) / 1e6;
}
// To the cent, a half cent away from zero (a figure such as 188.715 that
// binary fractions hold a hair below its half is still a half).
inline double Round2(double value) {
  return std::round(value * 100.0 + (value >= 0 ? 1e-6 : -1e-6)) / 100.0;
}

class LotModel {
 public:
  // The figures of the history, actions and moves of the description, with
  // or without wash sales.
  static Figures Run(const corpdiff::Description& d, bool washSales = true) {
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
    for (std::size_t i = 0; i < d.actions.size(); ++i) {
      items.push_back({DateNumber(d.actions[i].date), 1, i});
      model.m_actionDays.push_back(DateNumber(d.actions[i].date));
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return std::tie(a.date, a.kind) < std::tie(b.date, b.kind);
    });
    for (const Item& item : items) {
      if (item.kind == 0)
        model.Trade(d.trades[item.index]);
      else
        model.Action(d.actions[item.index]);
    }
    for (const Lot& lot : model.m_lots)
      if (lot.qty > 5e-7) model.m_pairs.push_back(model.PairOf(lot, lot.qty, lot.cost));
    if (washSales) model.Wash();
    model.Book();
    return model.m_figures;
  }

  // The shapes of wash sale the last runs met (a loss or its replacement
  // across an action, and so on), for the generator's coverage.
  static std::set<std::string>& Shapes() {
    static std::set<std::string> shapes;
    return shapes;
  }

 private:
  struct Lot {
    std::string root;  // the user's purchase (or short sale) it stands for
    int account = 1;
    std::string symbol;
    std::set<std::string> symbols;  // every symbol it was held under
    double qty = 0;
    double cost = 0;  // a short's: what its sale brought
    double price = 0;  // its price per share, without the commission
    double scale = 1;  // its shares per share bought
    int acquired = 0;  // its holding period, its place among lots, its purchase's date
    int exists = 0;    // the date it came to be (a buy's trade date, an action's date)
    bool isShort = false;
    bool made = false;
    int opened = 0;  // the order its opening trade was made in
  };

  // A disallowed loss a replacement carries: its shares (the replacement's
  // own), the dollars, the tacked date and the shares as bought it stands
  // for.
  struct Basis {
    double shares = 0;
    double dollars = 0;
    int acquired = 0;
    double bought = 0;
  };
  struct Washed {
    double dollars = 0;
    int acquired = 0;
  };
  struct Pair {
    Lot lot;          // the part of the lot: its quantity and its cost
    bool closed = false;
    int closed_on = 0;
    std::string sale;  // the sale (or the action) that closed it
    double proceeds = 0;  // a short's: what its cover cost
    bool byAction = false;
    std::size_t order = 0;
    std::vector<Basis> basis;
    std::vector<Washed> washes;
    bool used = false;
    bool fully = false;

    double Gain() const { return lot.isShort ? lot.cost - proceeds : proceeds - lot.cost; }
    double BasisShares() const {
      double sum = 0;
      for (const Basis& b : basis) sum += b.shares;
      return sum;
    }
    double heldTaken = 0;  // its shares as held that replaced shares sold
    // Its shares as held that replaced none yet.
    double FreeHeld() const { return Round6(lot.qty - heldTaken); }
    int TermFrom(int acquired) const { return lot.isShort ? 1 : Term(acquired, closed_on); }
    // The gain by term, the carried losses booked from their tacked dates.
    std::array<double, 3> Gains() const {
      std::array<double, 3> gains{0, 0, 0};
      if (!closed) return gains;
      const double g = Gain(), q = lot.qty;
      for (const Basis& b : basis) gains[TermFrom(b.acquired)] += g * b.shares / q - b.dollars;
      gains[TermFrom(lot.acquired)] += g * (q - BasisShares()) / q;
      return gains;
    }
  };

  Pair PairOf(const Lot& lot, double qty, double cost) {
    Pair pair;
    pair.lot = lot;
    pair.lot.qty = qty;
    pair.lot.cost = cost;
    pair.order = m_pairs.size();
    return pair;
  }

  // A part of the lot realized on the date by the sale or the action.
  void Realize(const Lot& lot, double qty, double cost, int date, const std::string& sale, double proceeds,
               bool byAction) {
    Pair pair = PairOf(lot, qty, cost);
    pair.closed = true;
    pair.closed_on = date;
    pair.sale = sale;
    pair.proceeds = proceeds;
    pair.byAction = byAction;
    m_pairs.push_back(pair);
  }

  void Trade(const corpdiff::TradeSpec& t) {
    const int date = DateNumber(t.date);
    if (t.action == TransActionBuy || t.action == TransActionShortSale) {
      Lot lot;
      lot.root = t.key;
      lot.account = t.account;
      lot.symbol = t.symbol;
      lot.symbols = {t.symbol};
      lot.qty = t.qty;
      lot.isShort = t.action == TransActionShortSale;
      lot.cost = lot.isShort ? t.qty * t.price - t.commission : t.qty * t.price + t.commission;
      lot.price = t.price;
      lot.acquired = lot.exists = date;
      lot.opened = ++m_opened;
      m_lots.push_back(lot);
      return;
    }
    if (t.action != TransActionSale && t.action != TransActionBuyToCover) return;
    const bool cover = t.action == TransActionBuyToCover;
    // First in, first out among the lots that exist on the sale's date.
    std::vector<Lot*> candidates;
    for (Lot& lot : m_lots)
      if (lot.account == t.account && lot.symbol == t.symbol && lot.isShort == cover && lot.qty > 5e-7 &&
          lot.acquired <= date && lot.exists <= date)
        candidates.push_back(&lot);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Lot* a, const Lot* b) { return a->acquired < b->acquired; });
    const double amount = cover ? t.qty * t.price + t.commission : t.qty * t.price - t.commission;
    double left = t.qty;
    for (Lot* lot : candidates) {
      if (left <= 5e-7) break;
      const double taken = std::min(left, lot->qty);
      const double cost = lot->cost * taken / lot->qty;
      Realize(*lot, taken, cost, date, t.key, amount * taken / t.qty, false);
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
  // that root there; perShare shares for each of the lot's.
  Lot Made(const Lot& from, const corpdiff::ActionSpec& a, const std::string& symbol, double qty, double cost,
           double perShare, bool main) {
    Lot lot = from;
    lot.symbol = symbol;
    // A merger's target is the source's shares under another name; a
    // spin-off's target is a holding of its own.
    if (a.type == CorpEventTypeSpinOff && symbol != a.symbol)
      lot.symbols = {symbol};
    else
      lot.symbols.insert(symbol);
    lot.qty = qty;
    lot.cost = cost;
    lot.scale = from.scale * perShare;
    lot.exists = DateNumber(a.date);
    lot.made = true;
    lot.opened = ++m_opened;
    if (main && m_moved.count({a.key, from.root})) lot.account = 2;
    return lot;
  }

  void Action(const corpdiff::ActionSpec& a) {
    const int date = DateNumber(a.date);
    const double newQty = StrToDouble(a.newQty), oldQty = StrToDouble(a.oldQty);
    std::vector<Lot> made;
    int part = 0;
    for (std::size_t i : Held(a.symbol, date)) {
      Lot& lot = m_lots[i];
      const std::string sale = a.key + "#" + std::to_string(++part);
      switch (a.type) {
        case CorpEventTypeSplit:
        case CorpEventTypeRevSplit:
        case CorpEventTypeMerge: {
          const double ratio = newQty / oldQty;
          const double q = Round6(lot.qty * ratio);
          if (q <= 0.0) break;  // no share: left as it was
          const double fraction = Round6(q - std::floor(q));
          double kept = q;
          const bool sellsFraction = fraction > 0.0 && a.fractions != FractMgmtRetainFractions;
          if (sellsFraction) kept = Round6(q - fraction);
          // The made lots carry the lot's cost whole, shared by quantity
          // between the kept shares and the fraction (each share of them at
          // the new price, to six places).
          const double price = Round6(lot.price * oldQty / newQty);
          const double keptCost = lot.cost * kept / q;
          // The kept shares are opened first, then the fraction sold.
          if (kept > 0.0) {
            made.push_back(Made(lot, a, a.target, kept, keptCost, ratio, true));
            made.back().price = price;
          }
          if (sellsFraction) {
            const double fractionCost = lot.cost - keptCost;
            const double proceeds =
                fraction * (a.fractions == FractMgmtCloseAtPrice ? StrToDouble(a.price) : price);
            // The fraction is the part of the lot it was before the action.
            Lot before = lot;
            before.symbol = a.target;
            before.symbols.insert(a.target);
            before.scale = lot.scale * ratio;
            before.opened = ++m_opened;
            Realize(before, fraction, fractionCost, date, sale, proceeds, true);
          }
          lot.qty = 0;
          break;
        }
        case CorpEventTypeSpinOff: {
          const double oldBasis = StrToDouble(a.oldBasis), newBasis = StrToDouble(a.newBasis);
          const double keptCost = lot.cost * oldBasis / (oldBasis + newBasis);
          made.push_back(Made(lot, a, a.symbol, lot.qty, keptCost, 1.0, true));
          made.push_back(Made(lot, a, a.target, Round6(lot.qty * newQty / oldQty), lot.cost - keptCost,
                              newQty / oldQty, false));
          lot.qty = 0;
          break;
        }
        case CorpEventTypeReturnCapital: {
          if (lot.isShort) break;
          const double distribution = StrToDouble(a.price) * lot.qty;
          double cost = lot.cost - distribution;
          if (cost < 0.0) {
            // A distribution beyond the basis is a gain, no sale of shares.
            m_extra[{lot.account, lot.symbol, date / 10000, Term(lot.acquired, date)}] += -cost;
            cost = 0.0;
          }
          made.push_back(Made(lot, a, a.symbol, lot.qty, cost, 1.0, true));
          lot.qty = 0;
          break;
        }
        case CorpEventTypeLiquidation:
          Realize(lot, lot.qty, lot.cost, date, sale, lot.qty * StrToDouble(a.price), true);
          lot.qty = 0;
          break;
        default:
          break;
      }
    }
    m_lots.insert(m_lots.end(), made.begin(), made.end());
  }

  static bool Within30Days(int purchase, int sale) { return std::labs(DaysOf(purchase) - DaysOf(sale)) <= 30; }

  // The losses in the order sold, each washed against its replacements.
  void Wash() {
    std::vector<std::size_t> sales;
    for (std::size_t i = 0; i < m_pairs.size(); ++i)
      if (m_pairs[i].closed) sales.push_back(i);
    // A day's sales by when their shares were bought.
    std::stable_sort(sales.begin(), sales.end(), [&](std::size_t a, std::size_t b) {
      const Pair &x = m_pairs[a], &y = m_pairs[b];
      return std::tie(x.closed_on, x.lot.acquired, x.lot.opened) < std::tie(y.closed_on, y.lot.acquired, y.lot.opened);
    });
    // The purchases in the order bought; one purchase's parts in the order
    // their lots were opened (the buy, then what each action made of it),
    // each lot's parts in the order sold (what is still held last).
    m_bought.clear();
    for (std::size_t i = 0; i < m_pairs.size(); ++i) m_bought.push_back(i);
    std::stable_sort(m_bought.begin(), m_bought.end(), [&](std::size_t a, std::size_t b) {
      const Pair &x = m_pairs[a], &y = m_pairs[b];
      const int xs = x.closed ? x.closed_on : 99999999, ys = y.closed ? y.closed_on : 99999999;
      return std::tie(x.lot.acquired, x.lot.opened, xs) < std::tie(y.lot.acquired, y.lot.opened, ys);
    });
    for (std::size_t index : sales) {
      Pair& loss = m_pairs[index];
      // Share by share: the part of a carried loss, or the lot's own
      // shares, sold at a loss.
      bool anyLoss = loss.Gain() < 0;
      for (const Basis& carried : loss.basis)
        if (loss.Gain() * carried.shares / loss.lot.qty - carried.dollars < 0) anyLoss = true;
      if (!anyLoss) continue;
      m_remaining = loss.lot.qty;
      // The loss the sale's line shows, and what the washed parts before
      // the last show of it.
      const double sold = loss.lot.isShort ? loss.lot.cost : loss.proceeds;
      double paid = loss.lot.isShort ? loss.proceeds : loss.lot.cost;
      for (const Basis& carried : loss.basis) paid += carried.dollars;
      const double lineLoss = Round2(Round2(paid) - Round2(sold));
      double shown = 0;
      bool allWashed = true;
      const double own = Round6(loss.lot.qty - loss.BasisShares());
      for (std::size_t b = 0; b < loss.basis.size() && !m_pairs[index].fully; ++b) {
        const Basis carried = loss.basis[b];
        const double result = loss.Gain() * carried.shares / loss.lot.qty - carried.dollars;
        if (!(result < 0) || Round2(result) == 0 || Round6(carried.shares) <= 0) {
          allWashed = false;
          continue;
        }
        const bool last = own <= 0 && b + 1 == loss.basis.size();
        if (Search(index, &carried, last && allWashed ? std::max(0.0, Round2(lineLoss - shown)) : -1) > 0)
          shown = Round2(shown + Round2(-result));
        else
          allWashed = false;
      }
      // The lot's own shares only when they were sold at a loss.
      const double ownResult = loss.Gain() * own / loss.lot.qty;
      if (!m_pairs[index].fully && own > 0 && ownResult < 0 && Round2(ownResult) != 0)
        Search(index, nullptr, allWashed ? std::max(0.0, Round2(lineLoss - shown)) : -1);
      m_pairs[index].used = true;
    }
  }

  // Washes the part (the carried loss, or the lot's own shares); rest is
  // the loss its row shows when it takes the rest of the sale's loss, else
  // -1. What it disallowed.
  double Search(std::size_t lossIndex, const Basis* carried, double rest) {
    const Pair loss = m_pairs[lossIndex];
    double toWash = carried ? carried->shares : Round6(loss.lot.qty - loss.BasisShares());
    double washedSoFar = 0, dollarsSoFar = 0;
    bool nothingOnce = false;
    // Per purchase and shares per share bought: the shares held and sold
    // this part's steps took of its lots.
    std::map<std::pair<std::string, double>, std::pair<double, double>> taken;
    const double partShares = carried ? carried->shares : loss.lot.qty - loss.BasisShares();
    const double partLoss =
        rest >= 0 ? rest : Round2(-(loss.Gain() * partShares / loss.lot.qty) + (carried ? carried->dollars : 0.0));
    for (std::size_t index : m_bought) {
      if (index == lossIndex) continue;
      Pair& c = m_pairs[index];
      if (!Within30Days(c.lot.acquired, loss.closed_on)) continue;
      // A part sold on the day of the loss or before is not held as its
      // replacement (the lots a liquidation sells never replace each other).
      if (c.closed && c.closed_on <= loss.closed_on) continue;
      if (c.used) continue;
      if (c.closed && c.sale == loss.sale) continue;
      if (c.lot.root == loss.lot.root) continue;
      if (!c.lot.symbols.count(loss.lot.symbol)) continue;
      if (dollarsSoFar >= partLoss) break;
      // Shares as held against shares as sold.
      const double held = c.FreeHeld();
      if (held <= 0) {
        c.used = true;
        continue;
      }
      const double needed = Round6(toWash * c.lot.scale);
      double washed = toWash, heldWashed = needed;
      auto& [heldBefore, soldBefore] = taken[{c.lot.root, c.lot.scale}];
      if (held <= needed) {
        heldWashed = held;
        washed = std::min(toWash, std::max(0.0, Round6(Round6((heldBefore + held) / c.lot.scale) - soldBefore)));
        c.used = true;
      }
      heldBefore += heldWashed;
      soldBefore += washed;
      // The part's loss for the shares washed so far, rounded once: the
      // steps add up to the part's whole loss to the cent.
      const double upTo = washedSoFar + washed;
      double exact = -(loss.Gain() * upTo / loss.lot.qty);
      if (carried) exact += carried->dollars / carried->shares * upTo;
      double dollars = std::min(Round2(exact), partLoss) - dollarsSoFar;
      // Every share of a part that takes the rest replaced: all of it.
      if (rest >= 0 && !nothingOnce && Round6(toWash - washed) <= 0) dollars = partLoss - dollarsSoFar;
      dollars = Round2(dollars);
      if (dollars > 0) {
        washedSoFar = upTo;
        dollarsSoFar = Round2(dollarsSoFar + dollars);
        // The replacement is held from its purchase less the days the sold
        // shares were held; the disallowed amount stays in the term of the
        // shares sold.
        const int from = carried ? carried->acquired : loss.lot.acquired;
        const int tacked = DateOf(DaysOf(c.lot.acquired) - (DaysOf(loss.closed_on) - DaysOf(from)));
        c.basis.push_back({heldWashed, dollars, tacked, washed});
        m_pairs[lossIndex].washes.push_back({dollars, from});
        NoteShape(loss, c);
        if (std::getenv("QM_CORP_MODEL_TRACE"))
          std::fprintf(stderr, "model: %s %s of %s sold %d washes %.6f for %.2f onto %s %s of %s (%.6f shares)\n",
                       loss.lot.symbol.c_str(), corpdiff::Num(loss.lot.qty).c_str(), loss.lot.root.c_str(),
                       loss.closed_on, washed, dollars, c.lot.symbol.c_str(), corpdiff::Num(c.lot.qty).c_str(),
                       c.lot.root.c_str(), c.basis.back().shares);
      } else if (washed > 0) {
        nothingOnce = true;
      }
      c.heldTaken = Round6(c.heldTaken + heldWashed);
      toWash = Round6(toWash - washed);
      m_remaining = Round6(m_remaining - washed);
      if (toWash <= 0) break;
    }
    if (m_remaining <= 0) m_pairs[lossIndex].fully = true;
    return dollarsSoFar;
  }

  void NoteShape(const Pair& loss, const Pair& c) const {
    std::set<std::string>& shapes = Shapes();
    if (loss.lot.isShort) shapes.insert("a short's loss washed");
    if (c.lot.isShort) shapes.insert("a short sale as a replacement");
    if (loss.byAction && loss.lot.qty < 1.0) shapes.insert("a fraction an action sold below its cost washed");
    if (!loss.basis.empty()) shapes.insert("a carried loss passed on");
    if (c.lot.made) {
      if (c.lot.symbols.size() > 1)
        shapes.insert("a replacement a merger or symbol change moved to another symbol");
      else if (c.lot.scale > 1.0)
        shapes.insert("a replacement a split made more shares of");
      else if (c.lot.scale < 1.0)
        shapes.insert("a replacement a reverse split made fewer shares of");
      shapes.insert(c.lot.exists > loss.closed_on ? "loss, then an action over the replacement bought before it"
                                                   : "an action over the replacement, then the loss");
    }
    if (loss.lot.made) shapes.insert("a loss of shares an action made");
    for (int day : m_actionDays) {
      if (loss.closed_on < day && day <= c.lot.acquired) shapes.insert("loss, an action, then the replacement bought");
    }
  }

  // The figures of the pairs.
  void Book() {
    for (const auto& [key, value] : m_extra) m_figures.gains[key] += value;
    for (const Pair& p : m_pairs) {
      const HoldingKey holding{p.lot.account, p.lot.symbol};
      if (!p.closed) {
        auto& open = p.lot.isShort ? m_figures.openShort[holding] : m_figures.open[holding];
        open.first += p.lot.qty;
        open.second += p.lot.cost;
        for (const Basis& b : p.basis) open.second += b.dollars;
        continue;
      }
      if (!p.byAction) {
        std::array<double, 3>& sale = m_figures.sales[p.sale];
        sale[0] += p.lot.qty;
        sale[1] += p.lot.isShort ? p.lot.cost : p.proceeds;
        sale[2] += p.lot.isShort ? p.proceeds : p.lot.cost;
        for (const Basis& b : p.basis) sale[2] += b.dollars;
      }
      const int year = p.closed_on / 10000;
      const std::array<double, 3> gains = p.Gains();
      for (int term = 1; term <= 2; ++term)
        if (gains[term] != 0.0) m_figures.gains[{p.lot.account, p.lot.symbol, year, term}] += gains[term];
      for (const Washed& w : p.washes) {
        m_figures.gains[{p.lot.account, p.lot.symbol, year, p.TermFrom(w.acquired)}] += w.dollars;
        m_figures.disallowed[{p.lot.account, p.lot.symbol, year}] += w.dollars;
      }
    }
  }

  std::vector<Lot> m_lots;
  std::vector<Pair> m_pairs;
  std::vector<std::size_t> m_bought;
  double m_remaining = 0;
  int m_opened = 0;
  std::vector<int> m_actionDays;
  std::map<GainKey, double> m_extra;  // returns of capital beyond the basis
  std::set<std::pair<std::string, std::string>> m_moved;  // (action key, root key)
  Figures m_figures;
};

}  // namespace corpmodel
