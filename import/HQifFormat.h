#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/HTextFormat.h"

// The reader of QIF files: text lines, each starting with a one-letter field
// code, records ended by a line "^", sections opened by "!type:" header
// lines (any letter case). Only the investment section ("!type:invst") gives
// rows: one row of ten cells per record, in the slots below. A QIF file never
// fails to read: other sections, other letters and lower-case letters give
// nothing, and missing values are left to the row checks of the import.
class HQifFormat : public HTextFormat {
 public:
  // The slots of a row and the columns they stand for.
  enum Slot {
    SlotDtTrade = 0,     // D
    SlotDtSettle = 1,    // D (the same date)
    SlotAction = 2,      // N
    SlotQty = 3,         // Q
    SlotPrice = 4,       // I
    SlotCommission = 5,  // O
    SlotTotal = 6,       // T or U
    SlotSymbol = 7,      // Y
    SlotDesc = 8,        // (none)
    SlotNote = 9,        // M
    SlotCount = 10,
  };

  HQifFormat() = default;
  ~HQifFormat() override = default;

  // QIF has no tree form: always null.
  HTag* Parse(HTextSource& source) override;
  // Always 0.
  int GetFirstCounter() const override { return m_FirstCounter; }
  // The index of the line being read: after a read, the lines passed.
  int GetSecondCounter() const override { return m_LineIndex; }

  // Fills columns with the ten column names and their slots, replaces the rows
  // by one ten-cell row per investment record. Always true.
  bool Read(HTextSource& source, HTable& rows, std::map<std::string, int>& columns);
  // Splits the source into lines at line feeds outside double quotes; each
  // line loses its trailing blanks, carriage returns, tabs and line feeds
  // (down to one character).
  void ReadLines(HTextSource& source);
  // Reads one record from the line index up to its "^" line (not passed) into
  // the row (ten cells). True when the record held a field line of the
  // investment section; otherwise the row is emptied and false returned.
  bool ParseRecord(int& lineIndex, HRow& row);

  const std::vector<std::string>& GetLines() const { return m_Lines; }

 private:
  enum Mode { ModeInvestment = 0, ModeSecurity = 1, ModeOther = 2 };

  std::string m_SchemaName = "trans_schema";
  int m_FirstCounter = 0;
  int m_LineIndex = 0;
  char m_Delimiter = '\n';
  std::vector<std::string> m_Lines;
  int m_Mode = ModeOther;
};
