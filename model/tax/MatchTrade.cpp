/*
 * Turns one row of the symbol trade list into a numeric trade. Both readers fill the same fields
 * by the same rules; one starts from converted text, the other from raw cells plus their schema
 * columns. Each checks the width before it assigns anything, so a short row leaves the trade
 * unchanged.
 */
#include "model/tax/MatchTrade.h"

#include "core/TextConv.h"
#include "ledgerbase/DBQuery.h"

bool MatchTrade::Read(const HRow& r) {
  if (r.size() < kColumns) return false;
  id = r[kTransId];
  acctName = r[kAcctName];
  acctId = r[kAcctId];
  date = StrToInt64(r[kDtTrade]);
  journal = StrToInt64(r[kDtJrnl]);
  // Only a row flagged as made carries a date here, taken from the journal date read just above,
  // so that line has to come first.
  madeOn = StrToInt(r[kMade]) != 0 ? journal : 0;
  action = StrToInt(r[kAction]);
  position = StrToInt(r[kPos]);
  // The text itself is compared, so a value such as "2.0" does not count as closing.
  closing = Trim(r[kPos]) == "2";
  quantity = StrToDouble(r[kQty]);
  price = StrToDouble(r[kUnitPrice]);
  commission = StrToDouble(r[kCommission]);
  secFee = StrToDouble(r[kSecFee]);
  miscFee = StrToDouble(r[kMiscFee]);
  fedTax = StrToDouble(r[kFedTax]);
  basisAdj = StrToDouble(r[kBasisAdj]);
  exAdjust = StrToDouble(r[kExAdjust]);
  total = StrToDouble(r[kTotal]);
  const double rate = Trim(r[kFx]).empty() ? 0.0 : StrToDouble(r[kFx]);
  // A blank, zero or negative rate becomes 1, so amounts can be multiplied by it unchanged: ""
  // gives 0 and then 1, "1.35" stays 1.35.
  fx = rate > 0.0 ? rate : 1.0;
  markToMarket = Trim(r[kAcctMtom]) == "1";
  return true;
}

bool MatchTrade::Read(const char* const* cells, const std::vector<const DBSchemaNode*>& columns) {
  if (columns.size() < kColumns) return false;
  auto text = [&](int column) { return DBQuery::ConvertValue(cells[column], columns[column], false, false, false); };
  auto number = [&](int column) { return DBQuery::ConvertNumber(cells[column], columns[column]); };
  auto whole = [&](int column) { return DBQuery::ConvertWhole(cells[column], columns[column]); };
  id = text(kTransId);
  acctName = text(kAcctName);
  acctId = text(kAcctId);
  date = whole(kDtTrade);
  journal = whole(kDtJrnl);
  madeOn = whole(kMade) != 0 ? journal : 0;
  action = StrToInt(text(kAction));
  const std::string pos = text(kPos);
  position = StrToInt(pos);
  closing = Trim(pos) == "2";
  quantity = number(kQty);
  price = number(kUnitPrice);
  commission = number(kCommission);
  secFee = number(kSecFee);
  miscFee = number(kMiscFee);
  fedTax = number(kFedTax);
  basisAdj = number(kBasisAdj);
  exAdjust = number(kExAdjust);
  total = number(kTotal);
  // Blankness is asked of the raw cell, as no converted text exists here to trim.
  const double rate = DBQuery::ConvertsBlank(cells[kFx], columns[kFx]) ? 0.0 : number(kFx);
  fx = rate > 0.0 ? rate : 1.0;
  markToMarket = Trim(text(kAcctMtom)) == "1";
  return true;
}
