#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>

// The years of the current client's earliest and latest trades (dates
// before 1900, the unset ones, left out): 0 each when it has none; false
// when the query failed (both then 0).
bool ReadTradeYears(int& first, int& last);

// The same years kept symbol by symbol, so that a change reads again only
// the trades of the symbols it touched: each symbol's earliest and latest
// trade years of the current client, read whole once (ReadAll) and then for
// the symbols a change touched (ReadSymbols). Years gives what ReadTradeYears
// gives for the same trades.
class TradeYearSpans {
 public:
  // Every symbol's years read anew for the current client; false (and
  // nothing kept) when the read failed.
  bool ReadAll();
  // The years of these symbols read anew (a symbol without trades now is
  // dropped); false (and nothing kept) when the read failed or nothing was
  // read whole before.
  bool ReadSymbols(const std::set<std::string>& symbols);
  // Nothing kept: the next read is ReadAll's.
  void Forget();
  bool IsRead() const { return m_read; }
  // The client whose years are kept (the id text ReadAll read them for).
  const std::string& Client() const { return m_client; }
  // The earliest and latest years over every symbol; 0 each without trades.
  void Years(int& first, int& last) const;

 private:
  // By the symbol as the server compares it (letter case and trailing
  // blanks aside).
  std::map<std::string, std::pair<int, int>> m_spans;
  std::string m_client;
  bool m_read = false;
};
