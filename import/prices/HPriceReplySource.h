#pragma once
#include <map>
#include <set>
#include <string>

#include "core/HDataSource.h"
#include "core/HTable.h"

// The data sources of the web data service's replies: a comma-separated table
// whose first line names the columns. A heading counts for a known name when,
// letter case ignored, it begins with that name; every later line becomes a
// row of the schema's width, each column holding the field of the heading
// mapped to it, or an empty text. Blank lines are skipped.
//
// Parse reports errors instead of throwing them: a first line of a single
// field or a heading that matches no name is kind 1, a row with fewer fields
// than there are headings kind 2, a row whose key field is empty kind 3. The
// kind and the line's number in the text (from 1, blank lines counted) stay
// readable afterwards.
class HReplySource : public HDataSource {
 public:
  enum ErrorKind { kNoError = 0, kWrongHeading = 1, kShortRow = 2, kEmptyField = 3 };

  ~HReplySource() override;

  // Reads the whole text into the table (which may be null); false with the
  // error kind and line set when the text does not have the reply's shape.
  bool Parse(HTextSource& source, HTable* target);
  int GetErrorKind() const { return m_ErrorKind; }
  int GetErrorLine() const { return m_ErrorLine; }

 protected:
  // Takes ownership of the reader. captions: heading name -> schema column;
  // keyColumns: columns that must not be empty in a row whose heading line
  // names them.
  HReplySource(HLineReader* reader, const std::map<std::string, std::string>& captions,
               const std::string& schemaName, const std::set<std::string>& keyColumns);

  void OnRow(HRow& row) override;

 private:
  std::set<std::string> m_KeyColumns;
  std::set<int> m_KeyPositions;
  size_t m_HeadingCount = 0;
  int m_ErrorKind = kNoError;
  int m_ErrorLine = 0;
};

// A price reply (end-of-day prices, price history): "symbol", "date", "price"
// and "description" into the sym_schema columns sym_name, sym_exp_date,
// sym_cur_price and sym_desc. Key fields: the symbol and the price.
class HPriceReplySource : public HReplySource {
 public:
  explicit HPriceReplySource(HLineReader* reader);
  ~HPriceReplySource() override;
};

// A currency-rate reply: "from", "to" and "rate" into the cur_schema columns
// cur_sym, cur_name and cur_per_dollar (the names of HCurrencyRateHandler).
// Key fields: both currencies; an empty rate is left to the reader of the rows.
class HCurrencyReplySource : public HReplySource {
 public:
  explicit HCurrencyReplySource(HLineReader* reader);
  ~HCurrencyReplySource() override;
};

// Shows the message of a reply source's error with the exclamation icon:
// 61273 for kind 1, 61274 and 61287 with the line for kinds 2 and 3, 61294
// for any other kind. Called from a worker, the message reaches the user
// through the installed message presenter.
void ShowReplyParseError(int kind, int line);
