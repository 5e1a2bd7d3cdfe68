#pragma once
#include <map>
#include <memory>
#include <string>

class HLineReader;

// Maps the rows of a currency-rate reply onto cur_table records: the reply's
// "from", "to" and "rate" fields fill cur_sym, cur_name and cur_per_dollar.
// The web currency-rate update makes one over the reply's line reader.
class HCurrencyRateHandler {
 public:
  // Takes ownership of the reader (which may be null).
  explicit HCurrencyRateHandler(HLineReader* reader);
  virtual ~HCurrencyRateHandler();
  HCurrencyRateHandler(const HCurrencyRateHandler&) = delete;
  HCurrencyRateHandler& operator=(const HCurrencyRateHandler&) = delete;

  // Reply field name -> cur_table column.
  const std::map<std::string, std::string>& GetFieldMap() const { return m_FieldMap; }
  // "cur_schema".
  const std::string& GetSchemaName() const { return m_SchemaName; }
  // Every column of the schema -> its position in the schema, from 0.
  const std::map<std::string, int>& GetColumnIndex() const { return m_ColumnIndex; }
  HLineReader* GetReader() const { return m_Reader.get(); }

 private:
  std::unique_ptr<HLineReader> m_Reader;
  std::map<std::string, std::string> m_FieldMap;
  std::string m_SchemaName;
  std::map<std::string, int> m_ColumnIndex;
};
