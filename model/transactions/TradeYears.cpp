/*
 * Finds the first and last trade years of the current client, either in one query over the
 * client's trades or symbol by symbol in a kept map. TradeYearSpans must be filled by ReadAll
 * before ReadSymbols can refresh parts of it, and Years then combines the kept spans without a
 * query. The kept spans belong to one client, and a change of client or a failed read empties
 * them.
 */
#include "model/transactions/TradeYears.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransStoreSql.h"

namespace {

// The trades of the current client that count for the years.
std::string ClientTrades() {
  return " from trans_table t, accts_table a where a.acct_id = t.acct_id and a.client_id = " +
         transsql::ClientIdOrNone() + " and t.trans_dttrade >= '1900-01-01'";
}

// A symbol as the server compares it: letter case and trailing blanks make
// no difference. Named as read or as stored alike.
std::string SpanKey(const std::string& symbol) {
  std::string key = ReadStoredText(symbol);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  // The unsigned char parameter matters: toupper is undefined for negative char values, which
  // bytes beyond ASCII can be.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

// Each symbol's years of the trades the condition keeps, by key.
bool ReadSpans(const std::string& condition, std::map<std::string, std::pair<int, int>>& spans) {
  Database* db = Database::Instance();
  DBQueryResult out;
  if (!db || !db->Select("select t.sym_name, year(min(t.trans_dttrade)), year(max(t.trans_dttrade))" + ClientTrades() +
                             condition + " group by t.sym_name",
                         out, false, false, false))
    return false;
  for (const HRow& row : out) {
    if (row.size() < 3) return false;
    // Rows whose names differ only by case or trailing blanks share a key, so their spans are
    // merged: 2001 to 2003 and 1999 to 2002 give 1999 to 2003. A first year of 0 means not set yet
    // and must not win the minimum.
    auto& span = spans[SpanKey(row[0])];
    const int first = StrToInt(row[1]), last = StrToInt(row[2]);
    span.first = span.first == 0 ? first : std::min(span.first, first);
    span.second = std::max(span.second, last);
  }
  return true;
}

}  // namespace

bool ReadTradeYears(int& first, int& last) {
  first = last = 0;
  Database* db = Database::Instance();
  DBQueryResult out;
  if (!db || !db->Select("select year(min(t.trans_dttrade)), year(max(t.trans_dttrade))" + ClientTrades(), out, false,
                         false, false))
    return false;
  if (out.size() > 0 && out[0].size() > 1) {
    first = StrToInt(out[0][0]);
    last = StrToInt(out[0][1]);
  }
  return true;
}

bool TradeYearSpans::ReadAll() {
  Forget();
  // Filled locally because ReadSpans can fail after adding some rows; the member changes only on
  // success.
  std::map<std::string, std::pair<int, int>> spans;
  if (!ReadSpans("", spans)) return false;
  m_spans.swap(spans);
  m_client = transsql::ClientIdOrNone();
  m_read = true;
  return true;
}

bool TradeYearSpans::ReadSymbols(const std::set<std::string>& symbols) {
  // Fresh years of one client must not be mixed into spans kept for another.
  if (!m_read || m_client != transsql::ClientIdOrNone()) {
    Forget();
    return false;
  }
  // A few hundred names a statement.
  constexpr std::size_t kPerStatement = 500;
  std::vector<std::string> names;
  std::map<std::string, std::pair<int, int>> read;
  std::set<std::string> asked;
  // Reads the names gathered so far and empties the list for the next batch; 1,200 symbols go out
  // as 500, 500 and 200.
  auto readPart = [&]() {
    if (names.empty()) return true;
    const bool ok = ReadSpans(" and t.sym_name IN (" + SqlTextList(names) + ")", read);
    names.clear();
    return ok;
  };
  for (const std::string& symbol : symbols) {
    asked.insert(SpanKey(symbol));
    names.push_back(symbol);
    if (names.size() == kPerStatement && !readPart()) {
      Forget();
      return false;
    }
  }
  if (!readPart()) {
    Forget();
    return false;
  }
  // Erasing each asked key first drops symbols that have no trades left, since the query returns
  // no row for them.
  for (const std::string& key : asked) m_spans.erase(key);
  for (const auto& [key, span] : read) m_spans[key] = span;
  return true;
}

void TradeYearSpans::Forget() {
  m_spans.clear();
  m_client.clear();
  m_read = false;
}

void TradeYearSpans::Years(int& first, int& last) const {
  first = last = 0;
  for (const auto& [key, span] : m_spans) {
    // A span without a first year is skipped, or its 0 would become the earliest year.
    if (span.first > 0) first = first == 0 ? span.first : std::min(first, span.first);
    last = std::max(last, span.second);
  }
}
