#pragma once
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"

struct DBSchemaNode;

// One trade as the first-in-first-out matching reads it: a row of the group
// store's symbol trade list (HGroupDAO::GetSymbolTrades, its first 22
// columns) read once into numbers.
struct MatchTrade {
  // The row's columns.
  enum Column {
    kQty = 2,
    kUnitPrice = 3,
    kDtTrade = 4,
    kTransId = 5,
    kAcctName = 6,
    kCommission = 7,
    kTotal = 8,
    kAction = 9,
    kPos = 10,
    kSecFee = 11,
    kMiscFee = 12,
    kFedTax = 13,
    kBasisAdj = 14,
    kExAdjust = 15,
    kAcctId = 16,
    kAcctMtom = 17,
    kFx = 19,
    kDtJrnl = 20,
    kMade = 21,  // 1 for a lot a corporate action made (an opening trade of its link rows)
    kColumns = 22
  };

  // False, with the trade left as it was, when the row has fewer columns.
  bool Read(const HRow& r);
  // The same from the row's values as the server sent them and their schema
  // columns (Database::SelectCellsInParts): the same trade as Read gives
  // for the row converted without date, enumeration or amount formatting.
  bool Read(const char* const* cells, const std::vector<const DBSchemaNode*>& columns);

  std::string id;
  std::string acctName;
  std::string acctId;
  PackedTime date = 0;
  PackedTime journal = 0;
  // A lot a corporate action made exists from the action's date, which its
  // journal date holds: it serves only closing trades dated after that (its
  // trade date, the origin's, still orders it among the lots). A made lot
  // the user moved to another account is held there from the same date: the
  // shares came to be then, and a move between the trader's own accounts
  // records where they are, not when. 0 for any other trade.
  PackedTime madeOn = 0;
  int action = 0;
  int position = 0;      // the row's transaction position as a number
  bool closing = false;  // the position reads "2" (closing)
  double quantity = 0.0;
  double price = 0.0;
  double commission = 0.0;
  double secFee = 0.0;
  double miscFee = 0.0;
  double fedTax = 0.0;
  double basisAdj = 0.0;
  double exAdjust = 0.0;
  double total = 0.0;  // the stored total (trans_total) as booked
  double fx = 1.0;  // a rate of 0 or less counts as 1
  bool markToMarket = false;
};
