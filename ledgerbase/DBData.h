#pragma once
#include <map>
#include <string>

class DBSchemaDef;
class HTag;

// One record of one table: column values as display text, bound to the
// table's schema; only columns of the schema are stored.
class DBData {
 public:
  using Fields = std::map<std::string, std::string>;

  explicit DBData(const std::string& schemaName);
  explicit DBData(const DBSchemaDef* schema);
  DBData(const DBData&) = default;
  DBData& operator=(const DBData&) = default;
  virtual ~DBData();

  bool GetField(const std::string& column, std::string& value) const;
  const std::string& GetField(const std::string& column) const;

  bool SetField(const std::string& column, const std::string& value);
  bool SetField(const std::string& column, const char* value) { return SetField(column, std::string(value ? value : "")); }
  bool SetField(const std::string& column, const int& value);
  bool SetField(const std::string& column, const unsigned int& value);
  bool SetField(const std::string& column, const long& value);
  bool SetField(const std::string& column, const unsigned long& value);
  bool SetField(const std::string& column, const long long& value);
  bool SetField(const std::string& column, const double& value);

  Fields::const_iterator begin() const { return m_fields.begin(); }
  Fields::const_iterator end() const { return m_fields.end(); }
  const DBSchemaDef* GetSchema() const { return m_schema; }

 protected:
  DBData() = default;
  const DBSchemaDef* m_schema = nullptr;
  Fields m_fields;
};

// A record filled from the attributes of a tag element.
class DBTagData : public DBData {
 public:
  explicit DBTagData(const std::string& schemaName) : DBData(schemaName) {}
  DBTagData(const DBTagData&) = default;
  DBTagData& operator=(const DBTagData&) = default;
  ~DBTagData() override = default;

  // Every attribute that names a column of the schema.
  void Set(const HTag* tag);
  // Records that a tag attribute fills a column; the first column recorded wins.
  void AddField(const std::string& column, const std::string& attribute);
  // Every attribute with a recorded column.
  void Translate(const HTag* tag);

 private:
  std::map<std::string, std::string> m_attributes;
};
