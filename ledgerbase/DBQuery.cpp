#include "ledgerbase/DBQuery.h"

#include "ledgerbase/StatementThread.h"

#include <errmsg.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
std::atomic<DBQuery::StatementHook> g_statementHook{nullptr};
std::atomic<DBQuery::StatementHook> g_answerHook{nullptr};

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Inserts the point before the last six characters of a stored number of
// millionths; a text of six characters or fewer is first padded to "0." and
// six digits, a leading "-" staying in front.
std::string InsertPoint(const std::string& stored) {
  if (stored.size() <= 6) {
    bool negative = !stored.empty() && stored[0] == '-';
    std::string digits = negative ? stored.substr(1) : stored;
    return (negative ? "-0." : "0.") + std::string(6 - digits.size(), '0') + digits;
  }
  return stored.substr(0, stored.size() - 6) + "." + stored.substr(stored.size() - 6);
}

// A whole number as the server sent it, read in 64 bits (ids, trade numbers
// and other widened columns exceed the range of int); the leading number of
// the text, 0 when none leads.
std::string WholeNumberText(const char* value) {
  const char* p = value;
  while (*p == ' ') ++p;
  if (*p == '-') return std::to_string(std::strtoll(p, nullptr, 10));
  return std::to_string(std::strtoull(p, nullptr, 10));
}
}  // namespace

namespace {
// The millionths a stored number is written as, when it is written plainly:
// an optional "-" and at most 15 digits (so that the number of millionths
// and its quotient by a million are exact as a double), not the six-digit
// negative number that the point would be put right after the sign of.
bool PlainMillionths(const char* value, long long& whole, bool& negative) {
  const char* p = value;
  negative = *p == '-';
  if (negative) ++p;
  const char* digits = p;
  long long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (p - digits >= 15) return false;
    n = n * 10 + (*p - '0');
  }
  const auto count = p - digits;
  if (*p != '\0' || count == 0 || (negative && count == 6)) return false;
  whole = n;
  return true;
}

// A date and time as ParseSqlDateTime reads it, read in place when it is in
// the server's own layout "YYYY-MM-DD hh:mm:ss".
PackedTime ServerDateTime(const char* value) {
  int fields[6] = {0, 0, 0, 0, 0, 0};
  static const int kStart[6] = {0, 5, 8, 11, 14, 17};
  static const int kLength[6] = {4, 2, 2, 2, 2, 2};
  static const char kSeparator[6] = {'-', '-', ' ', ':', ':', '\0'};
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < kLength[f]; ++i) {
      const char c = value[kStart[f] + i];
      if (c < '0' || c > '9') return ParseSqlDateTime(value);
      fields[f] = fields[f] * 10 + (c - '0');
    }
    if (value[kStart[f] + kLength[f]] != kSeparator[f]) return ParseSqlDateTime(value);
  }
  HDateTime t;
  t.Set(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  return t.GetValue();
}
}  // namespace

double DBQuery::ConvertNumber(const char* value, const DBSchemaNode* column) {
  if (!value) return 0.0;
  if (!column) return StrToDouble(value);
  long long whole = 0;
  bool negative = false;
  switch (column->m_type) {
    case eDecimal:
    case eDecimal2:
      // The text is the number with its point put in: the nearest double to
      // the same decimal is the quotient, which is rounded exactly so.
      if (PlainMillionths(value, whole, negative)) {
        const double number = static_cast<double>(whole) / 1e6;
        return negative ? -number : number;
      }
      break;
    case eAmount:
      // The same number written with six decimals at most reads back as
      // itself; a zero is written "0", without its sign.
      if (PlainMillionths(value, whole, negative)) {
        if (whole == 0) return 0.0;
        const double number = static_cast<double>(whole) / 1e6;
        return negative ? -number : number;
      }
      break;
    default:
      break;
  }
  return StrToDouble(ConvertValue(value, column, false, false, false));
}

bool DBQuery::ConvertsBlank(const char* value, const DBSchemaNode* column) {
  if (!value) return true;
  if (column) switch (column->m_type) {
      // Numbers, dates and enumeration numbers always give digits.
      case eInteger:
      case eFlag:
      case eEnumeration:
      case eDecimal:
      case eDecimal2:
      case eAmount:
      case eDateTime:
        return false;
      default:
        break;
    }
  return Trim(ConvertValue(value, column, false, false, false)).empty();
}

long long DBQuery::ConvertWhole(const char* value, const DBSchemaNode* column) {
  if (!value) return 0;
  if (column && column->m_type == eDateTime) {
    HDateTime date(ServerDateTime(value));
    if (date.GetYear() != 0 && date.GetMonth() != 0 && date.GetDay() != 0) date.UtcToLocal();
    const auto packed = static_cast<unsigned long long>(date.GetValue());
    if (packed <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return static_cast<long long>(packed);
  }
  return StrToInt64(ConvertValue(value, column, false, false, false));
}

namespace {
std::atomic<std::size_t> g_liveQueries{0};
}  // namespace

DBQuery::DBQuery() { ++g_liveQueries; }

DBQuery::~DBQuery() {
  if (m_result) mysql_free_result(m_result);
  m_result = nullptr;
  --g_liveQueries;
}

std::size_t DBQuery::Live() { return g_liveQueries.load(); }

bool DBQuery::Execute(DBConnection& connection, const std::string& sql, int& errorNumber) {
  std::string prefix = LowerAscii(sql.substr(0, 6));
  const bool keepsRows = prefix.rfind("select", 0) == 0 || prefix.rfind("show", 0) == 0;
  if (keepsRows) ParseTableAliases(sql);
  bool ok = false;
  statementthread::Run([&] {
    try {
      if (StatementHook hook = g_statementHook.load()) hook(sql);
      std::string error;
      if (!connection.Query(sql.data(), static_cast<unsigned long>(sql.size()), error)) {
        errorNumber = connection.GetErrorNumber();
        return;
      }
      if (StatementHook hook = g_answerHook.load()) hook(sql);
      if (keepsRows) {
        ok = connection.StoreResult(m_result, error);
        return;
      }
      if (connection.Handle() && mysql_field_count(connection.Handle()) > 0) {
        // Rows the statement keeps no result for are still read off the
        // connection, or the next statement would be refused as out of sync.
        if (MYSQL_RES* unwanted = mysql_store_result(connection.Handle())) mysql_free_result(unwanted);
      }
      ok = true;
    } catch (const std::bad_alloc&) {
      // An allocation failure is the statement's failure, as the client
      // library reports its own: the caller refuses its edit or job and
      // rolls back, never ends the program.
      if (m_result) {
        mysql_free_result(m_result);
        m_result = nullptr;
      }
      if (MYSQL* handle = connection.Handle()) {
        // What the server sent is read off the connection, so that the next
        // statement is not refused as out of sync.
        if (mysql_field_count(handle) > 0)
          if (MYSQL_RES* unwanted = mysql_store_result(handle)) mysql_free_result(unwanted);
      }
      errorNumber = CR_OUT_OF_MEMORY;
      ok = false;
    }
  });
  return ok;
}

void DBQuery::SetStatementHook(StatementHook hook) { g_statementHook.store(hook); }

void DBQuery::SetAnswerHook(StatementHook hook) { g_answerHook.store(hook); }

void DBQuery::ParseTableAliases(const std::string& sql) {
  std::string lowered = LowerAscii(sql);
  if (lowered.rfind("select", 0) != 0) return;
  size_t from = lowered.find("from");
  if (from == std::string::npos) return;
  size_t start = from + 4;
  size_t stop = lowered.find("where");
  if (stop == std::string::npos) stop = lowered.find("order by");
  if (stop == std::string::npos || stop < start) stop = lowered.size();
  std::string list = lowered.substr(start, stop - start);

  std::string filtered;
  bool inWord = false;
  for (char c : list) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      filtered += c;
      inWord = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      if (inWord) filtered += c;
    } else if (c == ' ') {
      if (inWord) filtered += c;
      inWord = false;
    } else if (c == ',') {
      filtered += c;
      inWord = false;
    }
  }
  std::stringstream items(filtered);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item.size() > 255) item.resize(255);
    std::istringstream words(item);
    std::string table, alias;
    words >> table >> alias;
    if (!alias.empty()) m_aliases.emplace(alias, table);
  }
}

std::string DBQuery::ResolveTable(const std::string& name) const {
  auto it = m_aliases.find(name);
  return it == m_aliases.end() ? name : it->second;
}

std::string DBQuery::ConvertValue(const char* value, const DBSchemaNode* column, bool fmtDate,
                                  bool enumText, bool fmtAmount) {
  if (!value) return "";
  if (!column) return value;
  switch (column->m_type) {
    case eInteger:
    case eFlag:
      return WholeNumberText(value);
    case eEnumeration: {
      if (!enumText) return WholeNumberText(value);
      HEnum* e = HEnum::GetEnum(column->m_enumName);
      if (!e) return WholeNumberText(value);
      return e->GetFriendlyString(std::atoi(value));
    }
    case eDecimal:
    case eDecimal2:
      return InsertPoint(value);
    case eText:
      return ReadStoredText(value);
    case eAmount: {
      double number = StrToDouble(InsertPoint(value).c_str());
      return fmtAmount ? FormatAmount(number, 6, false) : FormatNumber(number, false, 6, true);
    }
    case eDateTime: {
      HDateTime date(ParseSqlDateTime(value));
      if (date.GetYear() != 0 && date.GetMonth() != 0 && date.GetDay() != 0) date.UtcToLocal();
      if (fmtDate) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", date.GetMonth(), date.GetDay(),
                      date.GetYear(), date.GetHour(), date.GetMinute(), date.GetSecond());
        return buf;
      }
      return UIntToStr(static_cast<unsigned long long>(date.GetValue()));
    }
    case eNone:
      return "";
  }
  return value;
}
