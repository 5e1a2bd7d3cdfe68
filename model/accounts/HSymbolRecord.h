#pragma once
#include <string>

#include "core/HFieldRecord.h"

// One sym_table row as 28 text fields, ids in the table's column order; every
// field is empty when made. Values are the caller's texts (numbers as decimal
// text, the security type as its number); the database library encodes them.
class HSymbolRecord : public HFieldRecord {
 public:
  enum {
    kSymName = 0,
    kSymResearch = 1,
    kSymCusid = 2,
    kSymType = 3,
    kSymExpDate = 4,
    kSymStrike = 5,
    kSymContSize = 6,
    kSymUnder = 7,
    kSymCurPrice = 8,
    kSymHigh52 = 9,
    kSymLow52 = 10,
    kSymFee = 11,
    kSymDesc = 12,
    kSymLeap = 13,
    kSymToken = 14,
    kSymLotSize = 15,
    kSymMultiplier = 16,
    kSymContract = 17,
    kSymVerified = 18,
    kCurName = 19,
    kExchName = 20,
    kSymCurConvRate = 21,
    kSymSource = 22,
    kSymShowRoi = 23,
    kCurName2 = 24,
    kSymQmSym = 25,
    kSmRecordId = 26,
    kSymLastUpdate = 27,
    kFieldCount = 28,
  };
  HSymbolRecord();
};

// One cur_table row: code, full name, rate per dollar, sign, and the
// positive and negative display formats.
class HCurrencyRecord : public HFieldRecord {
 public:
  enum {
    kCurName = 0,
    kCurFullName = 1,
    kCurPerDollar = 2,
    kCurSym = 3,
    kCurPosFormat = 4,
    kCurNegFormat = 5,
    kFieldCount = 6,
  };
  HCurrencyRecord();
};

// The symbol under which quote services and the research page know a
// security: the symbol without ",", "/" and "."; equity options (types 1 and
// 2) get ".X" appended, index options (types 3 and 4) "^" in front.
std::string MakeResearchSymbol(const std::string& symbol, int securityType);
// The same; the form the import, synchronisation and security editing call.
std::string GetResearchSymbol(const std::string& symbol, int securityType);
