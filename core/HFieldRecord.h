#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// One row of text values addressed by small integer field ids. Each kind of
// row derives from it and declares its ids in its constructor.
class HFieldRecord {
 public:
  HFieldRecord() = default;
  virtual ~HFieldRecord() = default;
  HFieldRecord(const HFieldRecord&) = default;
  HFieldRecord& operator=(const HFieldRecord&) = default;

  // Appends a field holding the initial text; returns its slot.
  int AddField(int id, const std::string& initial = "");
  // The field's value; the empty text for an unknown id.
  const std::string& Get(int id) const;
  // Replaces the field's value; an unknown id changes nothing.
  void Set(int id, const std::string& text);
  void SetInt(int id, std::int32_t value);
  void SetUInt(int id, std::uint32_t value);
  void SetULong(int id, std::uint32_t value);
  // Forgets every field.
  void ClearValues();
  // Writes the values as one line separated by the separator, each through
  // the shared CSV field writer (WriteCsvField, core/TextConv.h), and ends it
  // with the line end. A record without fields writes nothing.
  void WriteCsv(std::ostream& out, char separator, const char* lineEnd = "\n") const;
  // The same for a file written for the user's spreadsheet: each value
  // through WriteCsvExportField, so no text is taken as a formula.
  void WriteCsvExport(std::ostream& out, char separator, const char* lineEnd = "\n") const;

  bool HasField(int id) const { return m_ids.count(id) != 0; }
  std::size_t FieldCount() const { return m_values.size(); }

 protected:
  std::vector<std::string> m_values;
  std::map<int, int> m_ids;
};

// One line of the price-update and option return-on-investment dialogs.
class HPriceRow : public HFieldRecord {
 public:
  HPriceRow();
};

// The transaction being entered in the Add Transactions sheet.
class TransEntryRecord : public HFieldRecord {
 public:
  TransEntryRecord();
};

// One row of tax_family_table.
class TaxFamilyRow : public HFieldRecord {
 public:
  enum { kTaxFamilyId = 0, kEntryNum = 1, kCorpActionDate = 2, kSymName = 3 };
  TaxFamilyRow();
  TaxFamilyRow* Clone() const;
};
