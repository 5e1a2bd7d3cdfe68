/*
 * Recalculates the stored total of transactions whose symbol a security-master reply describes,
 * and writes back those that differ. Run takes the amount rows from the DAO, finds each row's
 * master record by symbol, and feeds the multiplier from GetMultiplier into CalcTransAmount. A
 * changed total goes on to UpdateTotal as decimal text in a copy of the row. The two methods share
 * m_writeFailed: Run clears it at the start and UpdateTotal sets it.
 */
#include "services/SymbolTotalsRecalc.h"

#include <string>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/transactions/TransActionRules.h"
#include "services/SecurityMasterReply.h"

namespace {

// The columns of an amount row.
enum AmountColumn {
  kId = 0,
  kTrade = 1,
  kSymbol = 2,
  kAction = 3,
  kQty = 4,
  kPrice = 5,
  kCommission = 6,
  kSecFee = 7,
  kMiscFee = 8,
  kFedTax = 9,
  kExAssAdj = 10,
  kBaseAdj = 11,
  kFx = 12,
  kTotal = 13,
  kLock = 14,
  // One past the last index; Run and UpdateTotal accept no row shorter than this, as both index up
  // to kLock.
  kAmountColumns = 15,
};

double NumberOf(const SymbolFields& fields, int column) {
  auto it = fields.find(column);
  return it == fields.end() ? 0.0 : StrToDouble(it->second);
}

double AtLeastOne(double value) { return value <= 0.0 ? 1.0 : value; }

}  // namespace

double SymbolTotalsRecalc::GetMultiplier(const SymbolFields& master) {
  auto type = master.find(SymColumnType);
  const int securityType = type == master.end() ? 0 : StrToInt(type->second);
  const double contractSize = AtLeastOne(NumberOf(master, SymColumnContSize));
  const double lotSize = AtLeastOne(NumberOf(master, SymColumnLotSize));
  const double multiplier = AtLeastOne(NumberOf(master, SymColumnMultiplier));
  if (securityType >= 1 && securityType <= 4) return contractSize;
  if (securityType >= 8 && securityType <= 10) return lotSize * multiplier;
  return 1.0;
}

int SymbolTotalsRecalc::Run(const SecurityMasterReply& reply) {
  m_writeFailed = false;
  DBQueryResult rows;
  m_trans.GetAmountRows(rows);
  const auto& masters = reply.MasterMap();
  int result = 0;
  for (const HRow& stored : rows) {
    if (stored.size() < kAmountColumns) continue;
    auto master = masters.find(stored[kSymbol]);
    if (master == masters.end()) continue;
    // The exchange rate is folded into the multiplier: a contract size of 100 at a rate of 1.5
    // gives 150.
    const double m = GetMultiplier(master->second) * StrToDouble(stored[kFx]);
    const double costs =
        StrToDouble(stored[kSecFee]) + (StrToDouble(stored[kMiscFee]) + StrToDouble(stored[kFedTax])) +
        StrToDouble(stored[kCommission]);
    const double adjustments = StrToDouble(stored[kExAssAdj]) + StrToDouble(stored[kBaseAdj]);
    const double t = CalcTransAmount(StrToInt(stored[kAction]), StrToDouble(stored[kQty]), StrToDouble(stored[kPrice]),
                                     costs, adjustments, m);
    // Both sides are rounded to six decimals, so noise below a millionth causes no write.
    if (RoundTo(t, 6) == RoundTo(StrToDouble(stored[kTotal]), 6)) continue;
    HRow row = stored;
    row[kTotal] = FormatNumber(t, false, 6, true);
    if (UpdateTotal(row) != 0) result = 2;
  }
  return result;
}

int SymbolTotalsRecalc::UpdateTotal(const std::vector<std::string>& row) {
  if (row.size() < kAmountColumns) return 2;
  // Any text in the lock column locks the row, even "0"; m_writeFailed stays as it was.
  if (!row[kLock].empty()) return 1;
  const std::string id = Trim(row[kId]);
  // A total of 12.5 is written as 12500000.
  std::string millionths = FormatNumber(StrToDouble(row[kTotal]) * 1000000.0, false, 6, true);
  if (!millionths.empty() && millionths.back() == '.') millionths.pop_back();
  if (!IsSqlInteger(id) || !IsSqlNumber(millionths)) {
    m_writeFailed = true;
    return 2;
  }
  if (!Database::Instance()->Execute("update trans_table set trans_total = " + millionths +
                                     " where trans_id = " + id)) {
    m_writeFailed = true;
    return 2;
  }
  return 0;
}
