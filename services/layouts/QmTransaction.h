#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/CsvParser.h"

// The program's own transaction export, one transaction per line, read back
// into one account. The action is the display text of a TransAction value;
// the other columns go straight into their transaction columns. Further
// columns after the known ones are allowed, short rows are padded and no row
// is rejected.
class QmTransaction : public CsvParser {
 public:
  explicit QmTransaction(std::string acctId);
  ~QmTransaction() override = default;

  bool IsHeader(const std::string& line) override;
  bool Parse(const std::string& line) override;
  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  // The TransAction value whose display text is the Action column of the
  // current row (exactly, else ignoring case); -1 for none.
  int ActionOfRow() const;

  static const char* const kFormatName;
  static const char* const kHeader;

 private:
  void AddSymbol(std::map<std::string, SymbolFields>& symbols);
  void AddTransaction(std::map<std::string, TransFields>& transactions);

  std::string m_AcctId;
  unsigned m_Row = 0;
  std::vector<std::string> m_Columns;
};
