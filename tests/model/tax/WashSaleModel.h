#pragma once
// A small model of a wash sale's figures, written apart from the report's
// rules: four trades of one symbol (a lot bought and sold, some of it bought
// back ten days after the sale and sold later), with the sales' rounded
// figures and the loss the sale disallows, and a seeded table of such
// scenarios (fractional lots, half-cent figures, lots bought back whole or
// with more shares than were sold, gains).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qmtest::washmodel {

// ---------------------------------------------------------------------------
// The model: four trades of one symbol, a lot bought and sold, some of it
// bought back ten days after the sale and sold later. Amounts are rounded
// here on their own, half away from zero.

inline double RoundAt(long double amount, int decimals) {
  const long double scale = std::pow(10.0L, decimals);
  const long double whole = std::floor(std::fabs(amount) * scale + 0.5L + 1e-6L);
  return static_cast<double>((amount < 0 ? -whole : whole) / scale);
}

// How near a cent's half the amount lies, in cents (0.5 far, 0 on it).
inline double FromHalfCent(long double amount) {
  const long double c = std::fabs(amount) * 100.0L;
  return static_cast<double>(std::fabs(c - std::floor(c) - 0.5L));
}

struct Scenario {
  std::string symbol;
  int index = 0;  // its days in the year
  double bought = 0.0, buyPrice = 0.0, sellPrice = 0.0;
  double rebought = 0.0, rebuyPrice = 0.0, resellPrice = 0.0;  // rebought 0: none
  // Shares bought back again after the second sale, and sold (0: none).
  double rebought2 = 0.0, rebuy2Price = 0.0, resell2Price = 0.0;
  double commission = 0.0;
};

struct ModelSale {
  std::string symbol;
  std::string sold;  // MM/DD/YYYY
  std::string bought;  // the lot's own purchase date, MM/DD/YYYY
  double shares = 0.0;
  long double exactProceeds = 0.0, exactCost = 0.0;
  double disallowed = 0.0;  // in cents
  // The exact figures of the part whose loss is washed where that is not
  // the whole sale (a portion that carries an earlier loss); else negative.
  long double portionProceeds = -1.0L, portionCost = -1.0L;
  double Proceeds(int decimals) const { return RoundAt(exactProceeds, decimals); }
  double Cost(int decimals) const { return RoundAt(exactCost, decimals); }
  // The loss of the line that shows the washed loss, at the decimals.
  double WashedLineLoss(int decimals) const {
    if (portionCost < 0.0L) return Cost(decimals) - Proceeds(decimals);
    return RoundAt(portionCost, decimals) - RoundAt(portionProceeds, decimals);
  }
  // The adjustment in a file of the decimals: the disallowed loss so
  // rounded, never above the loss of its line.
  double Adjustment(int decimals) const {
    return std::min(RoundAt(disallowed, decimals), std::max(0.0, WashedLineLoss(decimals)));
  }
};

// Day n of 2004 (1 = January 1st) as stored and as the files write it.
inline std::string Day(int n, bool written) {
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (n > kMonthDays[month]) n -= kMonthDays[month++];
  char text[32];
  if (written)
    std::snprintf(text, sizeof text, "%02d/%02d/2004", month + 1, n);
  else
    std::snprintf(text, sizeof text, "2004-%02d-%02d", month + 1, n);
  return text;
}

inline int BuyDay(const Scenario& s) { return 5 + s.index; }
inline int SaleDay(const Scenario& s) { return 100 + s.index; }
inline int RebuyDay(const Scenario& s) { return 110 + s.index; }
inline int ResaleDay(const Scenario& s) { return 200 + s.index; }
inline int Rebuy2Day(const Scenario& s) { return 210 + s.index; }
inline int Resale2Day(const Scenario& s) { return 300 + s.index; }

// The sales of the scenario: the loss sale, whose loss the shares bought
// back take in proportion (never more than the loss its line shows; all of
// that loss when every share is bought back), and
// the sale of the shares bought back, their cost carrying that loss.
inline std::vector<ModelSale> ModelSales(const Scenario& s) {
  const long double q = s.bought, c = s.commission;
  ModelSale first;
  first.symbol = s.symbol;
  first.sold = Day(SaleDay(s), true);
  first.bought = Day(BuyDay(s), true);
  first.shares = s.bought;
  first.exactProceeds = q * static_cast<long double>(s.sellPrice) - c;
  first.exactCost = q * static_cast<long double>(s.buyPrice) + c;
  const double shownLoss = first.Cost(2) - first.Proceeds(2);
  if (shownLoss > 0.0 && s.rebought > 0.0) {
    const long double washed = std::min<long double>(s.rebought, q);
    const long double loss = (first.exactCost - first.exactProceeds) * washed / q;
    // Every share bought back: the whole loss as its line shows it.
    first.disallowed = washed == q ? RoundAt(shownLoss, 2) : std::min(RoundAt(loss, 2), RoundAt(shownLoss, 2));
  }
  std::vector<ModelSale> sales{first};
  if (s.rebought > 0.0) {
    const long double r = s.rebought;
    ModelSale second;
    second.symbol = s.symbol;
    second.sold = Day(ResaleDay(s), true);
    second.bought = Day(RebuyDay(s), true);
    second.shares = s.rebought;
    second.exactProceeds = r * static_cast<long double>(s.resellPrice) - c;
    second.exactCost = r * static_cast<long double>(s.rebuyPrice) + c + first.disallowed;
    if (s.rebought2 > 0.0) {
      // The shares bought back first carry the first loss and are sold at a
      // loss; the shares bought back beyond them at a gain. Fewer shares
      // than carry the loss are bought back again: they take that portion's
      // loss in proportion.
      const long double p = std::min<long double>(s.rebought, q);
      const long double portionLoss = second.exactCost * p / r - first.disallowed * p / r + first.disallowed -
                                      second.exactProceeds * p / r;
      second.disallowed = portionLoss > 0 ? RoundAt(portionLoss * std::min<long double>(s.rebought2, p) / p, 2) : 0.0;
      second.portionProceeds = second.exactProceeds * p / r;
      second.portionCost = second.portionProceeds + portionLoss;
    }
    sales.push_back(second);
  }
  if (s.rebought2 > 0.0) {
    const long double r2 = s.rebought2;
    ModelSale third;
    third.symbol = s.symbol;
    third.sold = Day(Resale2Day(s), true);
    third.bought = Day(Rebuy2Day(s), true);
    third.shares = s.rebought2;
    third.exactProceeds = r2 * static_cast<long double>(s.resell2Price) - c;
    third.exactCost = r2 * static_cast<long double>(s.rebuy2Price) + c + sales.back().disallowed;
    sales.push_back(third);
  }
  return sales;
}

// True when some figure of the model lies so near a cent's half that the
// model's rounding and the program's could honestly differ, where the table
// does not mean to put one there.
inline bool NearATie(const Scenario& s) {
  for (const ModelSale& sale : ModelSales(s)) {
    for (long double amount : {sale.exactProceeds, sale.exactCost})
      if (FromHalfCent(amount) < 1e-3 && FromHalfCent(amount) > 1e-9) return true;
  }
  const long double q = s.bought, c = s.commission;
  if (s.rebought > 0.0 && s.rebought < s.bought) {
    const long double loss = (q * s.buyPrice + c - (q * s.sellPrice - c)) * s.rebought / q;
    if (FromHalfCent(loss) < 1e-3) return true;
  }
  if (s.rebought2 > 0.0) {
    // The second sale's portion, its own shares and the part washed again.
    const std::vector<ModelSale> sales = ModelSales(s);
    const long double r = s.rebought, p = std::min<long double>(s.rebought, q), d = sales[0].disallowed;
    const long double portionSales = sales[1].exactProceeds * p / r;
    const long double portionCost = (sales[1].exactCost - d) * p / r + d;
    for (long double amount : {portionSales, portionCost, sales[1].exactProceeds - portionSales,
                               sales[1].exactCost - portionCost, (portionCost - portionSales) * s.rebought2 / p})
      if (FromHalfCent(amount) < 1e-3) return true;
  }
  return false;
}

inline double Price(std::mt19937& random, double from, double to, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(std::uniform_real_distribution<double>(from, to)(random) * scale) / scale;
}

// The seeded table: fractional lots partly bought back, half-cent lots
// bought back whole, lots bought back with more shares than were sold (a
// portion carrying the loss and the rest), sales at a gain, and losses
// bought back in whole shares.
inline std::vector<Scenario> SeededTable(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<Scenario> table;
  const double commissions[] = {0.0, 4.95, 7.99, 1.25};
  for (int k = 0; k < count; ++k) {
    Scenario s;
    s.index = k;
    s.symbol = "RU" + std::to_string(k);
    do {
      const int kind = k % 5;
      s.commission = commissions[std::uniform_int_distribution<int>(0, 3)(random)];
      s.buyPrice = Price(random, 5, 150, 4);
      s.sellPrice = Price(random, s.buyPrice * 0.4, s.buyPrice * 0.95, 4);
      s.rebuyPrice = Price(random, 5, 150, 4);
      s.resellPrice = Price(random, 5, 150, 4);
      const double millionths = std::uniform_int_distribution<int>(1, 999999)(random) / 1e6;
      switch (kind) {
        case 0:  // fractional, partly bought back
          s.bought = std::uniform_int_distribution<int>(2, 60)(random) + millionths;
          s.rebought = std::round(s.bought * std::uniform_real_distribution<double>(0.1, 0.9)(random) * 1e6) / 1e6;
          break;
        case 1: {  // half-cent figures, bought back whole
          s.bought = std::uniform_int_distribution<int>(1, 40)(random) + 0.5;
          const auto oddCents = [&](double from, double to) {
            const int cents = std::uniform_int_distribution<int>(static_cast<int>(from * 50), static_cast<int>(to * 50))(random);
            return (cents * 2 + 1) / 100.0;
          };
          s.buyPrice = oddCents(20, 150);
          s.sellPrice = oddCents(5, s.buyPrice * 0.9);
          s.rebought = s.bought;
          s.rebuyPrice = oddCents(5, 150);
          break;
        }
        case 2:  // bought back with more shares than were sold
          s.bought = std::uniform_int_distribution<int>(1, 30)(random) + std::round(millionths * 1e3) / 1e3;
          s.rebought = std::round((s.bought + std::uniform_int_distribution<int>(1, 20)(random) + millionths) * 1e6) / 1e6;
          break;
        case 3:  // a gain: nothing disallowed
          s.bought = std::uniform_int_distribution<int>(1, 60)(random) + millionths;
          s.sellPrice = Price(random, s.buyPrice * 1.05, s.buyPrice * 1.6, 4);
          s.rebought = std::round(s.bought * 0.5 * 1e6) / 1e6;
          break;
        default:  // whole shares, partly bought back
          s.bought = std::uniform_int_distribution<int>(3, 60)(random);
          s.rebought = std::uniform_int_distribution<int>(1, static_cast<int>(s.bought) - 1)(random);
          break;
      }
    } while (NearATie(s));
    table.push_back(s);
  }
  return table;
}

// A seeded table of sales that mix a part at a gain with a washed loss:
// a lot bought and sold at a loss, bought back with more shares than were
// sold (a portion carrying the loss and shares of their own), those sold at
// a price that loses on the portion and gains on the rest, and fewer shares
// than the portion bought back again and sold later. Indexes from the first
// given.
inline std::vector<Scenario> SeededMixedTable(unsigned seed, int count, int firstIndex) {
  std::mt19937 random(seed);
  std::vector<Scenario> table;
  const double commissions[] = {0.0, 4.95, 7.99, 1.25};
  for (int k = 0; k < count; ++k) {
    Scenario s;
    s.index = firstIndex + k;
    s.symbol = "MX" + std::to_string(k);
    for (;;) {
      s.commission = commissions[std::uniform_int_distribution<int>(0, 3)(random)];
      const double millionths = std::uniform_int_distribution<int>(1, 999999)(random) / 1e6;
      s.bought = std::uniform_int_distribution<int>(2, 40)(random) + (k % 2 ? millionths : 0.0);
      s.buyPrice = Price(random, 20, 150, 4);
      s.sellPrice = Price(random, s.buyPrice * 0.5, s.buyPrice * 0.9, 4);
      s.rebought = std::round((s.bought + std::uniform_int_distribution<int>(1, 30)(random) + millionths) * 1e6) / 1e6;
      s.rebuyPrice = Price(random, 5, 150, 4);
      // Per share above the purchase by part of the loss each carried share
      // holds: the portion loses, the shares of their own gain.
      const double carried = (s.bought * (s.buyPrice - s.sellPrice) + 2 * s.commission) / s.bought;
      const double fees = 2 * s.commission / s.rebought;
      s.resellPrice = Price(random, s.rebuyPrice + fees + 0.05 * carried, s.rebuyPrice + fees + 0.8 * carried, 4);
      s.rebought2 = std::round(s.bought * std::uniform_real_distribution<double>(0.2, 0.8)(random) * 1e6) / 1e6;
      s.rebuy2Price = Price(random, 5, 150, 4);
      s.resell2Price = Price(random, 5, 150, 4);
      const double ownGain = (s.rebought - s.bought) * (s.resellPrice - s.rebuyPrice - fees);
      if (ownGain > 0.05 && ModelSales(s)[1].disallowed > 0.0 && !NearATie(s)) break;
    }
    table.push_back(s);
  }
  return table;
}

inline std::string Show(const Scenario& s) {
  std::ostringstream out;
  out.precision(10);
  out << s.symbol << ": " << s.bought << " at " << s.buyPrice << " sold at " << s.sellPrice << ", " << s.rebought
      << " bought back at " << s.rebuyPrice << " sold at " << s.resellPrice;
  if (s.rebought2 > 0.0) out << ", " << s.rebought2 << " bought back at " << s.rebuy2Price << " sold at " << s.resell2Price;
  out << ", commission " << s.commission;
  return out.str();
}

}  // namespace qmtest::washmodel
