#pragma once
#include <string>

#include "core/HDataSource.h"
#include "core/HTable.h"

// The data source of price files (the layout of the market-price export): the
// heading line must name all four columns "Display Symbol", "Research
// Symbol", "Security Type" and "Price or Rate" (a heading counts for a column
// when it begins with the column's heading, any letter case; other headings
// are ignored). Every data line is read by position in that order, whatever
// order the headings stand in, and is completed with empty fields to four.
//
// A heading line of a single field, or one that misses a column, throws
// kInvalidHeading out of Load.
class HPriceListSource : public HDataSource {
 public:
  static constexpr int kDisplaySymbol = 0;
  static constexpr int kResearchSymbol = 1;
  static constexpr int kSecurityType = 2;
  static constexpr int kPrice = 3;
  static constexpr int kFieldCount = 4;

  // Takes ownership of the reader.
  explicit HPriceListSource(HLineReader* reader);
  ~HPriceListSource() override;

  // True once a usable heading line was read.
  bool HasHeading() const { return m_HasHeading; }
  HTable& GetRows() { return m_Rows; }
  const HTable& GetRows() const { return m_Rows; }

 protected:
  void OnRow(HRow& row) override;

 private:
  bool m_HasHeading = false;
  HTable m_Rows;
};
