#pragma once
// A seeded history of an active trader who builds positions: a number of
// accounts and symbols traded over two years of business days (from Monday
// 2 January 2023), the trades spread evenly over the days and, within a day,
// over the session from 09:30 to 16:00 in the order they were made. Each
// symbol's daily close walks at random (2 % a day) from 50; a fill lies within
// 1 % of the day's close. Each trade picks an account and a symbol at random
// and is, with probability 0.45 when shares are held, a sale of a random part
// of the holding (the whole holding one time in five), otherwise a buy of 1 to
// 500 shares. Holdings grow to thousands of shares in hundreds of open lots.
//
// The same seed and size give the same trades. The wash-sale benchmark runs
// it at 100,000 trades; the tests at a few thousand.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qmtest {

struct BuiltTrade {
  bool buy = true;
  double quantity = 0.0;
  double price = 0.0;      // to the cent
  std::string when;        // "YYYY-MM-DD hh:mm:ss"
  int account = 0;         // 0 .. accounts - 1
  int symbol = 0;          // 0 .. symbols - 1
};

// The date and time text "YYYY-MM-DD hh:mm:ss" of the calendar day counted
// from 1 January 2023 (day 0) at the seconds of the day.
inline std::string HistoryDateTime(int day, int seconds) {
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2023, month = 0, d = day;
  while (d >= kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0)) {
    d -= kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
    if (++month == 12) {
      month = 0;
      ++year;
    }
  }
  char when[64];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", year, month + 1, d + 1, seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return when;
}

// Business days (Monday to Friday) of 2023 and 2024.
constexpr int kBuildingDays = 522;

inline std::vector<BuiltTrade> PositionBuildingHistory(int count, unsigned seed, int accounts = 2, int symbols = 5) {
  std::mt19937 random(seed);
  std::normal_distribution<double> walk(0.0, 0.02);
  std::uniform_real_distribution<double> spread(-0.01, 0.01);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<double> close(symbols, 50.0);
  std::vector<long long> held(static_cast<std::size_t>(accounts * symbols), 0);
  std::vector<BuiltTrade> trades;
  trades.reserve(static_cast<std::size_t>(count));

  int day = -1;
  int calendar = 0;  // calendar days from 2023-01-02 of the business day
  int firstOfDay = 0;
  int lastOfDay = 0;
  for (int i = 0; i < count; ++i) {
    const int business = static_cast<int>(static_cast<long long>(i) * kBuildingDays / count);
    while (day < business) {
      ++day;
      calendar = day / 5 * 7 + day % 5;
      for (double& c : close) c = std::max(1.0, c * std::exp(walk(random)));
      firstOfDay = i;
      lastOfDay = static_cast<int>((static_cast<long long>(day + 1) * count + kBuildingDays - 1) / kBuildingDays);
    }
    const int account = static_cast<int>(random() % static_cast<unsigned>(accounts));
    const int symbol = static_cast<int>(random() % static_cast<unsigned>(symbols));
    long long& holding = held[static_cast<std::size_t>(account * symbols + symbol)];
    BuiltTrade trade;
    trade.account = account;
    trade.symbol = symbol;
    trade.price = std::round(close[symbol] * (1.0 + spread(random)) * 100.0) / 100.0;
    if (holding > 0 && chance(random) < 0.45) {
      trade.buy = false;
      const long long sold = random() % 5 == 0 ? holding : 1 + static_cast<long long>(random() % holding);
      trade.quantity = static_cast<double>(sold);
      holding -= sold;
    } else {
      const long long bought = 1 + static_cast<long long>(random() % 500);
      trade.quantity = static_cast<double>(bought);
      holding += bought;
    }

    // The day's trades spread over the session in the order made.
    const int inDay = std::max(1, lastOfDay - firstOfDay);
    const int seconds = 9 * 3600 + 30 * 60 + (i - firstOfDay) * (6 * 3600 + 30 * 60 - 1) / inDay;
    trade.when = HistoryDateTime(calendar + 1, seconds);  // 2023-01-02 is day 1
    trades.push_back(std::move(trade));
  }
  return trades;
}

}  // namespace qmtest
