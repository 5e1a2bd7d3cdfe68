#pragma once
// The services library's form of a sym_table or trans_table row: an ordered
// map from the column's index to its value as text. Only the columns present
// in the map are written.
#include <map>
#include <string>

#include "model/transactions/TransRecord.h"

// The columns of sym_table in their schema order (the ids of HSymbolRecord).
enum SymColumn {
  SymColumnName = 0,
  SymColumnResearch = 1,
  SymColumnCusid = 2,
  SymColumnType = 3,
  SymColumnExpDate = 4,
  SymColumnStrike = 5,
  SymColumnContSize = 6,
  SymColumnUnder = 7,
  SymColumnCurPrice = 8,
  SymColumnHigh52 = 9,
  SymColumnLow52 = 10,
  SymColumnFee = 11,
  SymColumnDesc = 12,
  SymColumnLeap = 13,
  SymColumnToken = 14,
  SymColumnLotSize = 15,
  SymColumnMultiplier = 16,
  SymColumnContract = 17,
  SymColumnVerified = 18,
  SymColumnCurName = 19,
  SymColumnExchName = 20,
  SymColumnCurConvRate = 21,
  SymColumnSource = 22,
  SymColumnShowRoi = 23,
  SymColumnCurName2 = 24,
  SymColumnQmSym = 25,
  SymColumnSmRecordId = 26,
  SymColumnLastUpdate = 27,
  SymColumnCount = 28,
};

// SymColumn -> text.
using SymbolFields = std::map<int, std::string>;
// TransColumn (model/transactions/TransRecord.h) -> text.
using TransFields = std::map<int, std::string>;
