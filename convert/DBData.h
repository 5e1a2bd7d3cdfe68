#pragma once
#include <map>
#include <string>

#include "core/HClassFactory.h"

namespace qmconvert {

class DBSchemaDef;

// One loose record of an old database: its values as texts by column name.
//
// Archive form: string schema name; 32-bit count, then per value string
// column name and string value. The schema of that name registered in the
// global database (when there is one) becomes the record's schema; nothing
// is registered while reading.
class DBData : public ISerializable {
 public:
  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  const DBSchemaDef* GetSchema() const { return m_schema; }
  const std::string& GetSchemaName() const { return m_schemaName; }
  const std::map<std::string, std::string>& GetValues() const { return m_values; }

 private:
  const DBSchemaDef* m_schema = nullptr;
  std::string m_schemaName;
  std::map<std::string, std::string> m_values;
};

}  // namespace qmconvert
