#include "model/transactions/HRecalcEngine.h"

#include <cmath>
#include <string>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kWorkingText = "QM is working...";

// The column each field writes, and the scan cell it replaces.
struct FieldColumn {
  const char* column;
  int cell;
};
const FieldColumn kFieldColumns[] = {
    {"trans_total", HRecalcEngine::CellTotal},
    {"trans_qty", HRecalcEngine::CellQty},
    {"trans_unitprice", HRecalcEngine::CellPrice},
    {"trans_commission", HRecalcEngine::CellCommission},
    {"trans_misc_fee", HRecalcEngine::CellMiscFee},
};

bool IsField(int field) { return field >= HRecalcEngine::FieldAmount && field <= HRecalcEngine::FieldMiscFee; }

// A lot a corporate action made keeps its fees as the user sets them (the
// sheet stores them, a re-apply keeps them); its quantity, price and amount
// are the action's.
bool KeptByMadeLot(int field) {
  return field == HRecalcEngine::FieldCommission || field == HRecalcEngine::FieldMiscFee;
}

// The values of one scan row as numbers.
struct ScanValues {
  int action = 0;
  double qty = 0, price = 0, commission = 0, secFee = 0, miscFee = 0, fedTax = 0;
  double exAssAdj = 0, baseAdj = 0, fx = 0, total = 0;
  double multiplier = 1;

  double Fees() const { return commission + secFee + miscFee + fedTax; }
  double Adjustments() const { return exAssAdj + baseAdj; }
};

ScanValues ValuesOf(const HRow& row, const HSymbolCache* cache) {
  ScanValues v;
  auto number = [&row](int cell) { return static_cast<size_t>(cell) < row.size() ? StrToDouble(row[cell]) : 0.0; };
  v.action = static_cast<size_t>(HRecalcEngine::CellAction) < row.size() ? StrToInt(row[HRecalcEngine::CellAction]) : 0;
  v.qty = number(HRecalcEngine::CellQty);
  v.price = number(HRecalcEngine::CellPrice);
  v.commission = number(HRecalcEngine::CellCommission);
  v.secFee = number(HRecalcEngine::CellSecFee);
  v.miscFee = number(HRecalcEngine::CellMiscFee);
  v.fedTax = number(HRecalcEngine::CellFedTax);
  v.exAssAdj = number(HRecalcEngine::CellExAssAdj);
  v.baseAdj = number(HRecalcEngine::CellBaseAdj);
  // The rate as the amounts use it: a trade without one (empty or 0) is in
  // the account's own currency.
  v.fx = TransAmountRate(static_cast<size_t>(HRecalcEngine::CellFx) < row.size() ? row[HRecalcEngine::CellFx]
                                                                                  : std::string());
  v.total = number(HRecalcEngine::CellTotal);
  const double symbolMultiplier =
      cache && static_cast<size_t>(HRecalcEngine::CellSymbol) < row.size()
          ? cache->GetMultiplier(row[HRecalcEngine::CellSymbol])
          : 1.0;
  v.multiplier = symbolMultiplier * v.fx;
  return v;
}

double Recompute(const ScanValues& v, int field) {
  switch (field) {
    case HRecalcEngine::FieldAmount:
      return CalcTransAmount(v.action, v.qty, v.price, v.Fees(), v.Adjustments(), v.multiplier);
    case HRecalcEngine::FieldQuantity:
      return CalcTransQuantity(v.action, v.Fees(), v.price, v.total, v.Adjustments(), v.multiplier);
    case HRecalcEngine::FieldPrice:
      return CalcTransPrice(v.action, v.qty, v.total, v.Fees(), v.Adjustments(), v.multiplier);
    case HRecalcEngine::FieldCommission:
      return CalcTransCommission(v.action, v.qty, v.price, v.total, v.secFee + v.miscFee + v.fedTax,
                                 v.Adjustments(), v.multiplier);
    case HRecalcEngine::FieldMiscFee:
      return CalcTransMiscFee(v.action, v.qty, v.price, v.total, v.commission, v.secFee + v.fedTax,
                              v.Adjustments(), v.multiplier);
    default:
      return 0.0;
  }
}

std::string PlainNumber(double value) { return FormatNumber(value, false, 6, true); }

// The scan values with the field taking the value as it is stored (six
// decimals).
ScanValues WithField(ScanValues v, int field, double value) {
  const double stored = RoundTo(value, 6);
  switch (field) {
    case HRecalcEngine::FieldAmount:
      v.total = stored;
      break;
    case HRecalcEngine::FieldQuantity:
      v.qty = stored;
      break;
    case HRecalcEngine::FieldPrice:
      v.price = stored;
      break;
    case HRecalcEngine::FieldCommission:
      v.commission = stored;
      break;
    case HRecalcEngine::FieldMiscFee:
      v.miscFee = stored;
      break;
    default:
      break;
  }
  return v;
}

// Whether the row, with the field taking the value as it is stored, passes
// the scan's test: its amount computed from the other fields agrees with the
// stored amount at six decimals. A quantity or price of six decimals times
// the other may miss the amount by millionths (60.00 at 11 has no such
// quantity), which would leave the trade as inconsistent as it was.
bool Agrees(const ScanValues& v, int field, double value) {
  if (field == HRecalcEngine::FieldAmount) return true;
  const ScanValues after = WithField(v, field, value);
  return RoundTo(Recompute(after, HRecalcEngine::FieldAmount), 6) == RoundTo(after.total, 6);
}
std::string GroupedNumber(double value) { return FormatNumber(value, true, 6, true); }
std::string Money(double value) { return FormatAmount(value, 6, false); }

std::string ActionText(int action) {
  std::string text;
  GetEnumFriendlyString(text, "TransAction", action);
  return text;
}

// The cells from the id on that the display row and the result line share.
void AppendDisplayCells(const HRow& row, const ScanValues& v, HRow& out) {
  out.push_back(row[HRecalcEngine::CellId]);
  out.push_back(DateToText(StrToInt64(row[HRecalcEngine::CellDtTrade])));
  out.push_back(row[HRecalcEngine::CellSymbol]);
  out.push_back(ActionText(v.action));
  out.push_back(GroupedNumber(v.qty));
  out.push_back(Money(v.price));
  out.push_back(Money(v.commission));
  out.push_back(PlainNumber(v.fx));
  out.push_back(Money(v.secFee + v.miscFee + v.fedTax));
  out.push_back(Money(v.exAssAdj));
  out.push_back(Money(v.baseAdj));
  out.push_back(Money(v.total));
}

}  // namespace

HRecalcEngine::HRecalcEngine() = default;

HRecalcEngine::~HRecalcEngine() = default;

const HRow* HRecalcEngine::Find(int transId) const {
  auto it = m_rows.find(transId);
  return it == m_rows.end() ? nullptr : &it->second;
}

bool HRecalcEngine::Run(HTable* dataTable, std::string accountId) {
  if (!dataTable) return false;
  dataTable->clear();
  m_rows.clear();
  return platform::RunWithProgress(kWorkingText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kWorkingText);
    const bool ok = Scan(dataTable, accountId);
    report.SetPercent(100);
    return ok;
  });
}

bool HRecalcEngine::Scan(HTable* dataTable, std::string accountId) {
  if (!dataTable) return false;
  DBQueryResult rows;
  HTransDAO dao;
  if (!dao.GetRecalcRows(accountId, rows)) return false;
  const HSymbolCache* cache = HSymbolCache::Instance();
  for (const HRow& row : rows) {
    if (row.size() < ScanCellCount) continue;
    const ScanValues v = ValuesOf(row, cache);
    const double computed = Recompute(v, FieldAmount);
    // The stored amount is compared as the magnitude it is.
    if (RoundTo(computed, 6) == RoundTo(v.total, 6)) continue;
    const int id = StrToInt(row[CellId]);
    if (id <= 0) continue;
    HRow display;
    display.reserve(ScanCellCount);
    display.push_back("");
    display.push_back("");
    AppendDisplayCells(row, v, display);
    dataTable->push_back(std::move(display));
    m_rows[id] = row;
  }
  return true;
}

bool HRecalcEngine::ComputeValue(int transId, int field, double& value) const {
  const HRow* row = Find(transId);
  if (!row || !IsField(field)) return false;
  const ScanValues v = ValuesOf(*row, HSymbolCache::Instance());
  value = Recompute(v, field);
  // The formula's value at six decimals may miss the amount where its
  // neighbour a millionth away meets it: that one is taken.
  if (IsField(field) && !Agrees(v, field, value))
    for (double step : {-0.000001, 0.000001})
      if (Agrees(v, field, RoundTo(value, 6) + step)) {
        value = RoundTo(value, 6) + step;
        break;
      }
  return true;
}

std::string HRecalcEngine::UnreachedText(int transId, int field) const {
  const HRow* row = Find(transId);
  double value = 0;
  if (!row || !ComputeValue(transId, field, value)) return std::string();
  const ScanValues v = ValuesOf(*row, HSymbolCache::Instance());
  if (Agrees(v, field, value)) return std::string();
  const char* what = field == FieldQuantity ? "quantity" : field == FieldPrice ? "price" : "value";
  const double reached = Recompute(WithField(v, field, value), FieldAmount);
  return "Trans. ID " + std::to_string(transId) + " was not changed: no " + what +
         " of six decimals gives its amount of " + Money(v.total) + " (" + PlainNumber(value) + " gives " +
         Money(RoundTo(reached, 6)) + "). Recalculate another field of it instead.";
}

bool HRecalcEngine::ComputeAlternative(int transId, int field, std::vector<std::string>& out) const {
  double value = 0;
  if (!ComputeValue(transId, field, value)) return false;
  out = *Find(transId);
  out[kFieldColumns[field].cell] = PlainNumber(value);
  return true;
}

bool HRecalcEngine::IsAcceptable(int transId, int field) const {
  const HRow* row = Find(transId);
  double value = 0;
  if (!row || !ComputeValue(transId, field, value)) return false;
  const ScanValues v = ValuesOf(*row, nullptr);
  switch (field) {
    case FieldAmount:
      return true;
    case FieldQuantity:
      // Without a price there is nothing to divide by: the formula gives the
      // undivided amount, which is no quantity.
      return v.price > 0.0 && RoundTo(value, 6) > 0.0;
    case FieldPrice:
      return v.qty > 0.0 && RoundTo(value, 6) >= 0.0;
    default:
      return RoundTo(value, 6) >= 0.0;
  }
}

bool HRecalcEngine::GetAlternativeRow(int transId, int field, HRow& row) const {
  std::vector<std::string> recomputed;
  if (!ComputeAlternative(transId, field, recomputed)) return false;
  row.clear();
  AppendDisplayCells(recomputed, ValuesOf(recomputed, nullptr), row);
  return true;
}

int HRecalcEngine::Apply(const std::set<int>& transIds, int field, std::set<int>& failed) {
  int status = StatusDone;
  auto fail = [&](int id, int code) {
    failed.insert(id);
    if (code == StatusNotAcceptable && status == StatusProtected) return;
    status = code;
  };
  HTransDAO dao;
  m_refusals.clear();
  for (int id : transIds) {
    const HRow* row = Find(id);
    if (!row || !IsField(field)) {
      fail(id, StatusNotFound);
      continue;
    }
    const std::string idText = std::to_string(id);
    const int code = TransEditGuard::GetRestriction(idText);
    if (code != 0 && !(code == kTransEditMadeByAction && KeptByMadeLot(field))) {
      // Named with what holds it unless the status's own sentence says it
      // (a lock, a manual pair): a generated pair, or the event (a corporate
      // action by its kind, symbol and date).
      if (code != 1 && code != 2) Refused(idText, TransEditRefusalText(idText, TransEditChangeMessage(code)));
      fail(id, StatusProtected);
      continue;
    }
    double value = 0;
    if (!IsAcceptable(id, field) || !ComputeValue(id, field, value)) {
      fail(id, StatusNotAcceptable);
      continue;
    }
    // A value that leaves the trade inconsistent is not written.
    if (const std::string unreached = UnreachedText(id, field); !unreached.empty()) {
      m_refusals += (m_refusals.empty() ? "" : "\n\n") + unreached;
      fail(id, StatusNotAcceptable);
      continue;
    }
    // The column takes millionths: the value rounded to 6 decimals, scaled,
    // as a whole number.
    const long long scaled = std::llround(RoundTo(value, 6) * 1000000.0);
    std::string checkedId;
    if (!transsql::WholeNumber(idText, checkedId) ||
        !dao.UpdateWhere(std::string(kFieldColumns[field].column) + " = " + std::to_string(scaled),
                         "trans_id = " + checkedId)) {
      // Each transaction lands with the re-apply of its symbol's corporate
      // actions or not at all: a refused one is named with the refusal.
      if (!dao.ReapplyRefusal().empty()) Refused(idText, dao.ReapplyRefusal());
      fail(id, StatusUpdateFailed);
      continue;
    }
    const std::string symbol = (*row)[CellSymbol];
    m_rows.erase(id);
    NotifyRecordChanged(symbol);
  }
  return status;
}

void HRecalcEngine::Refused(const std::string& transId, const std::string& why) {
  if (why.empty()) return;
  m_refusals += (m_refusals.empty() ? "" : "\n\n") + std::string("Trans. ID ") + transId + " was not changed: " + why;
}

std::string HRecalcEngine::StatusMessage(int status) {
  switch (status) {
    case StatusProtected:
      return "Some of the transactions were not modified as they were either Locked or were Manually Grouped. "
             "Please review the results and take appropriate actions.";
    case StatusUpdateFailed:
    case StatusNotFound:
      return "Some of the transactions were not modified";
    case StatusNotAcceptable:
      return "Some of the transactions are not modifiable using selected Recalculate Alternative. Please choose "
             "some other option and try again.";
    default:
      return "";
  }
}
