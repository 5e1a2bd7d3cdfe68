#pragma once
#include <json/value.h>

#include <string>

#include "core/HTable.h"

class DBQueryResult;

// True for the names that stand for no security: "!...!" and "$...$"
// pseudo-symbols and seven-character currency pairs holding "USD/" or "/USD".
bool IsPlaceholderSymbol(const std::string& name);

// The request of a security-master update: the local symbols the service may
// know about, as broker records (symbols of other sources that have trades)
// and global records (symbols whose details came from the service).
class SecurityMasterRequest {
 public:
  SecurityMasterRequest();
  virtual ~SecurityMasterRequest() = default;

  // Adds one row of the local symbol list (sym_table's columns in their
  // order and the transaction count) as a global or a broker record; a row
  // that fails a field rule adds nothing.
  void AddSymbol(const DBQueryResult& symbols, const HRow& row);
  // The number of records held.
  unsigned int Count() const;
  // The request as compact JSON (members sorted, all values strings) with a
  // line feed at its end; the records are emptied afterwards.
  void ToJson(std::string& text);

  // Whether a column's text may be sent.
  static bool IsValidRequestField(int column, const std::string& text);

 private:
  void AddRecord(const DBQueryResult& symbols, const HRow& row, const int* columns, int count, Json::Value& array);

  Json::Value m_broker;
  Json::Value m_global;
};
