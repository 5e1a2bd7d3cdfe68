#include "model/tax/MatchTrade.h"

#include "core/TextConv.h"

bool MatchTrade::Read(const HRow& r) {
  if (r.size() < kColumns) return false;
  id = r[kTransId];
  acctName = r[kAcctName];
  acctId = r[kAcctId];
  date = StrToInt64(r[kDtTrade]);
  journal = StrToInt64(r[kDtJrnl]);
  action = StrToInt(r[kAction]);
  position = StrToInt(r[kPos]);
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
  fx = rate > 0.0 ? rate : 1.0;
  markToMarket = Trim(r[kAcctMtom]) == "1";
  return true;
}
