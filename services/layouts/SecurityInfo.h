#pragma once
#include <string>

#include "services/ServiceFields.h"

// The two vocabularies the Etrade layouts describe securities with.
enum class SecurityWords {
  History,  // the Transactions page: " Call"/" Put" in symbols, blank-bounded words in descriptions
  TaxYear,  // the Accounts page: "Call", "Put", "CALL", "PUT" anywhere
};

// The security type a description names: a description that does not begin
// with a whole number is a stock (0); else its first put word gives a put
// (2), else its first call word a call (1); with neither the description is
// logged as an unknown option type and the type is Undefined (14).
int ParseSecurityType(const std::string& description, SecurityWords words);

// The traded security of one row of an Etrade layout, read from the row's
// symbol text and description.
class SecurityInfo {
 public:
  SecurityInfo(const std::string& symbolText, const std::string& description);

  // Reads the security: a symbol text that names an option ("IBM Jan 19 '08
  // $100 Call") gives the option and its symbol (IBM080119C00100000);
  // otherwise the description decides the type, and an option's details come
  // from the description while the symbol stays as given. record is the
  // row's index, for the warnings. Throws ValueReadError when a year or day
  // word holds no number.
  void Read(SecurityWords words, unsigned record);

  // The security's symbol record: the defaults of its type, name, research
  // name and description, and for an option its underlying, expiration and
  // strike (where known).
  void FillSymbolRecord(SymbolFields& record) const;

  int m_Type = 0;
  std::string m_Description;
  std::string m_Symbol;
  std::string m_Underlying;
  std::string m_Expiration;
  std::string m_Strike;

 private:
  // underlying, month, day, year ('yy), strike ($n) and kind: sets type,
  // underlying, expiration and strike.
  void ReadSymbolText(const std::string& text, SecurityWords words, unsigned record);
  // first word, underlying, date word (Mmm'yy) and strike.
  void ReadDescription(SecurityWords words, unsigned record);
  void CheckExpiration(const std::string& text, unsigned record) const;
};
