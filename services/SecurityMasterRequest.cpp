/*
 * Builds the JSON request from rows of the local symbol list. AddSymbol picks a column set by the
 * row's source, and AddRecord copies those columns into an object and appends it to the matching
 * array only if every field passes. ToJson writes both arrays and empties them, so Count has to be
 * asked before it.
 */
#include "services/SecurityMasterRequest.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "services/ServiceFields.h"

namespace {

// The transaction count that follows sym_table's columns in the symbol list.
const int kCountColumn = SymColumnCount;

// None of these columns has a rule of its own in IsValidRequestField, so a global record is not
// held to the name, type or trade-count rules.
const int kGlobalColumns[] = {SymColumnQmSym, SymColumnSmRecordId, SymColumnLastUpdate};
const int kBrokerColumns[] = {SymColumnName,     SymColumnType,     SymColumnSource,     SymColumnLeap,
                              SymColumnResearch, SymColumnCusid,    SymColumnExpDate,    SymColumnStrike,
                              SymColumnContSize, SymColumnUnder,    SymColumnDesc,       SymColumnLotSize,
                              SymColumnMultiplier, SymColumnVerified, SymColumnCurName,  SymColumnCurConvRate,
                              SymColumnCurName2, SymColumnQmSym,    SymColumnSmRecordId, kCountColumn,
                              SymColumnLastUpdate};

const char* const kSecurityMaster = "Security Master";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// The length of two keeps a lone "!" or "$" from matching as both ends of a pair. "EUR/USD" and
// "USD/CAD" match with seven characters; a longer name holding "/USD" does not.
bool IsPlaceholderSymbol(const std::string& name) {
  const size_t n = name.size();
  if (n >= 2 && name.front() == '!' && name.back() == '!') return true;
  if (n >= 2 && name.front() == '$' && name.back() == '$') return true;
  return (Contains(name, "USD/") || Contains(name, "/USD")) && n == 7;
}

// Starting as arrays rather than null makes an empty list appear as [] in the request.
SecurityMasterRequest::SecurityMasterRequest() : m_broker(Json::arrayValue), m_global(Json::arrayValue) {}

bool SecurityMasterRequest::IsValidRequestField(int column, const std::string& text) {
  switch (column) {
    case SymColumnName:
      return !text.empty() && !IsPlaceholderSymbol(text);
    case SymColumnType: {
      static HEnum* const types = HEnum::GetEnum("SecurityType");
      if (!types) return false;
      const int value = types->GetByFriendlyString(text);
      return value >= 0 && value <= 10;
    }
    case SymColumnSource:
      return !text.empty();
    case kCountColumn:
      // A symbol with no transactions is left out of the broker records.
      return !text.empty() && text != "0";
    default:
      return true;
  }
}

void SecurityMasterRequest::AddSymbol(const DBQueryResult& symbols, const HRow& row) {
  const bool global = row.size() > SymColumnSource && row[SymColumnSource] == kSecurityMaster;
  if (global)
    AddRecord(symbols, row, kGlobalColumns, static_cast<int>(std::size(kGlobalColumns)), m_global);
  else
    AddRecord(symbols, row, kBrokerColumns, static_cast<int>(std::size(kBrokerColumns)), m_broker);
}

void SecurityMasterRequest::AddRecord(const DBQueryResult& symbols, const HRow& row, const int* columns, int count,
                                      Json::Value& array) {
  const std::vector<std::string>& names = symbols.getFields();
  Json::Value record(Json::objectValue);
  for (int i = 0; i < count; ++i) {
    const int column = columns[i];
    const size_t at = static_cast<size_t>(column);
    std::string text = at < row.size() ? row[at] : std::string();
    // Has to precede the field check, which refuses an empty source and would drop the row.
    if (column == SymColumnSource && text.empty()) text = "RIZAzuror";
    // The reverse of the reply's leap conversion: "0" goes out as "N" and comes back as "0", "1"
    // goes out as "Y" and comes back as "1".
    if (column == SymColumnLeap) text = text == "0" ? "N" : "Y";
    // One refused field drops the whole row. The record is still local here, so no partial record
    // reaches the array.
    if (!IsValidRequestField(column, text)) return;
    if (at >= names.size()) return;
    // The query's own field names become the JSON member names, so the names and the row must
    // share one column order.
    record[names[at]] = Json::Value(text);
  }
  array.append(record);
}

unsigned int SecurityMasterRequest::Count() const { return m_broker.size() + m_global.size(); }

void SecurityMasterRequest::ToJson(std::string& text) {
  Json::Value root(Json::objectValue);
  root["broker_security_details"] = m_broker;
  root["global_security_records"] = m_global;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  text = Json::writeString(builder, root) + "\n";
  m_broker = Json::Value(Json::arrayValue);
  m_global = Json::Value(Json::arrayValue);
}
