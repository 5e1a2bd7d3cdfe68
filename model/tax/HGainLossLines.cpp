#include "model/tax/HGainLossLines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HLotSplit.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HTermGroups.h"
#include "model/transactions/HTranItem.h"

namespace {

const char* const kWashAdj = "Wash Adj.";

// Which of the three date layouts a pair's rows use: P1 for a short pair
// under the "Open/Close" acquired-date mode, P2 for another short pair while
// the acquired date is not shown, P0 otherwise.
enum class DateLayout { P0, P1, P2 };

// What every builder works from, gathered once per pair.
struct PairView {
  const HTaxGroupPair* pair = nullptr;
  HReportTotals* totals = nullptr;
  std::string id;
  std::string symbol;
  std::string suffix;  // description suffix by security type
  bool isShort = false;
  bool inWindow = false;  // closed in the 2003 post-May-5 window
  DateLayout layout = DateLayout::P0;
  std::string dateA, dateD, dateO, dateC;  // MM/DD/YYYY of A, D, O, C
  HDateTime closeDate;
  HDateTime openDate;
  double costPerShare = 0.0;
  double salePerShare = 0.0;
  double washDollars = 0.0;  // W
  double washShares = 0.0;
  int lastClass = 1;  // class of the last row added
  double lastLoss = 0.0;    // the loss of the last sale row added less its adjustments
};

// Share counts are held to the millionth and never rounded as money: a
// count keeps its six decimals in every sum and in every description.
constexpr int kShareDecimals = 6;
double Shares(double count) { return RoundTo(count, kShareDecimals); }

// The shares as held, trailing zeros trimmed, whatever decimals the amounts
// are written with.
std::string Description(const PairView& v, double shares) {
  return FormatNumber(shares, false, kShareDecimals, true) + " " + v.symbol + v.suffix;
}

std::string SuffixFor(int securityType, bool isShort) {
  switch (securityType) {
    case SecurityTypeStock: return isShort ? " sh. SS." : " sh.";
    case SecurityTypeETF:
    case SecurityTypeMutualFund:
    case SecurityTypeBond:
    case SecurityTypeCash: return "";
    default: return isShort ? " SS." : "";
  }
}

// Gathers the pair's view; false when the pair adds nothing.
bool Prepare(HReportTotals& totals, const HTaxGroupPair& pair, PairView& v) {
  if (pair.m_Quantity == 0.0) return false;
  const HTranItem* a = pair.GetBuyItem();
  const HTranItem* d = pair.GetSellItem();
  if (!a || !d || !pair.m_Open || !pair.m_Close) return false;
  v.pair = &pair;
  v.totals = &totals;
  v.id = std::to_string(pair.m_Id);
  v.symbol = pair.m_Equity;
  HSymbolCache* cache = HSymbolCache::Instance();
  const int type = cache ? cache->GetSymbolType(pair.m_Equity) : -1;
  v.isShort = pair.IsShort();
  v.suffix = SuffixFor(type, v.isShort);
  const HDateTime windowFrom(2003, 5, 6, 0, 0, 0);
  const HDateTime windowTo(2003, 12, 31, 23, 59, 59);
  v.closeDate = HDateTime(pair.m_Close->m_TradeDate);
  v.openDate = HDateTime(pair.m_Open->m_TradeDate);
  v.inWindow = v.closeDate >= windowFrom && v.closeDate <= windowTo;
  if (totals.m_nAcquiredDateMode == 1 && v.isShort)
    v.layout = DateLayout::P1;
  else if (!totals.m_bShowDateAcquired && v.isShort)
    v.layout = DateLayout::P2;
  // The purchase is mostly the opening trade and the sale the closing one:
  // their dates are written once.
  v.dateA = DateToText(a->m_TradeDate);
  v.dateD = DateToText(d->m_TradeDate);
  const auto dateOf = [&](PackedTime date) {
    if (date == a->m_TradeDate) return v.dateA;
    if (date == d->m_TradeDate) return v.dateD;
    return DateToText(date);
  };
  v.dateO = dateOf(pair.m_Open->m_TradeDate);
  v.dateC = dateOf(pair.m_Close->m_TradeDate);
  v.costPerShare = HGainLossLines::BuyCostPerShare(pair);
  v.salePerShare = HGainLossLines::SaleProceedsPerShare(pair);
  for (const HTaxSubGroupClose& wash : pair.m_WashSubGroups) {
    v.washDollars = totals.RoundAmount(v.washDollars + wash.m_fWashDollars);
    v.washShares = Shares(v.washShares + wash.m_fWashShares);
  }
  return true;
}

struct Dates {
  std::string acquired, adjusted, sold;
};

// The class of a row held from the date to the pair's close; a short pair is
// always short term.
int ClassFrom(const PairView& v, const HDateTime& from) {
  return v.isShort ? 1 : HoldingPeriodClass(from, v.closeDate);
}

// Appends one row of class c and adds its amounts; the row's index in its
// table, or -1 when the class has no table.
int AddRow(PairView& v, int c, const std::string& description, const Dates& dates, const std::string& sales,
           double cost, double gain, double quantity, bool washAdj, double salesValue) {
  HReportTotals& t = *v.totals;
  HTable* table = t.GetTable(c);
  v.lastClass = c;
  t.m_Gain[c] += gain;
  t.m_Cost[c] += cost;
  t.m_Sales[c] += salesValue;
  if (v.inWindow) {
    t.m_PostMay5Gain[c] += gain;
    t.m_PostMay5Cost[c] += cost;
    t.m_PostMay5Sales[c] += salesValue;
  }
  if (!table) return -1;
  HRow row;
  row.reserve(12);
  row.push_back(v.id);
  row.push_back(description);
  row.push_back(dates.acquired);
  row.push_back(dates.adjusted);
  row.push_back(dates.sold);
  row.push_back(sales);
  row.push_back(t.FormatCell(cost));
  row.push_back(t.FormatCell(gain));
  row.push_back(t.FormatCell(v.inWindow ? gain : 0.0));
  row.push_back(c == 2 || c == 3 ? "1" : "0");
  row.push_back(t.FormatCell(quantity));
  row.push_back(v.symbol);
  table->push_back(std::move(row));
  const int index = static_cast<int>(table->size()) - 1;
  if (washAdj) t.m_Links[c].emplace_back(index, index - 1);
  return index;
}

// A sale row of the shares, its figures rounded by the line rule.
HReportTotals::LineFigures AddSale(PairView& v, int c, const std::string& description, const Dates& dates,
                                   double sales, double cost, double quantity) {
  const HReportTotals::LineFigures line = v.totals->RoundLine(sales, cost);
  AddRow(v, c, description, dates, v.totals->FormatCell(line.sales), line.cost, line.gain, quantity, false,
         line.sales);
  v.lastLoss = line.gain < 0.0 ? -line.gain : 0.0;
  return line;
}

// A sale row of a part of a lot, with the figures the lot's split gave it.
void AddPart(PairView& v, int c, const std::string& description, const Dates& dates, const HLotSplit::Part& part,
             double quantity) {
  AddRow(v, c, description, dates, v.totals->FormatCell(part.sales), part.cost, part.gain, quantity, false,
         part.sales);
  v.lastLoss = part.gain < 0.0 ? -part.gain : 0.0;
}

// A "Wash Adj." row adjusting the sale row before it by a (cost -a, gain a).
void AddWashAdj(PairView& v, int c, const Dates& dates, double a, double quantity) {
  AddRow(v, c, kWashAdj, dates, std::string(), -a, a, quantity, true, 0.0);
  v.lastLoss = std::max(0.0, v.lastLoss - a);
}

// Date layouts of the row kinds.
Dates BasisPortionDates(const PairView& v, const std::string& s) {
  switch (v.layout) {
    case DateLayout::P1: return {v.dateD, s, v.dateA};
    case DateLayout::P2: return {v.dateD, v.dateA, s};
    default: return {v.dateA, s, v.dateD};
  }
}

Dates BasisWashAdjDates(const PairView& v, const std::string& s) {
  switch (v.layout) {
    case DateLayout::P1: return {v.dateC, s, v.dateO};
    case DateLayout::P2: return {v.dateC, v.dateO, s};
    default: return {v.dateO, s, v.dateC};
  }
}

// Wash-event rows, their "Wash Adj." rows and the whole-pair row.
Dates EventDates(const PairView& v) {
  switch (v.layout) {
    case DateLayout::P1: return {v.dateD, v.dateD, v.dateA};
    case DateLayout::P2: return {v.dateD, v.dateA, v.dateD};
    default: return {v.dateA, v.dateA, v.dateD};
  }
}

Dates RemainingDates(const PairView& v) {
  if (v.layout == DateLayout::P1) return {v.dateD, v.dateD, v.dateA};
  return {v.dateA, v.dateA, v.dateD};
}

// Every total closed as its sales price minus its cost, both sums of the
// rounded line figures.
void CloseTotals(HReportTotals& t, int lastClass) {
  for (int c = 1; c <= lastClass; ++c) {
    t.m_PostMay5Gain[c] = t.RoundLine(t.m_PostMay5Sales[c], t.m_PostMay5Cost[c]).gain;
    t.m_Gain[c] = t.RoundLine(t.m_Sales[c], t.m_Cost[c]).gain;
  }
}

// The basis-adjusted portions of the pair, each with a "Wash Adj." row when
// it is a loss and disallowed loss remains, as parts of the pair's split;
// gives the shares left.
double AddBasisPortions(PairView& v, HLotSplit& split) {
  HReportTotals& t = *v.totals;
  double remaining = v.pair->m_Quantity;
  for (const HTaxSubGroupOpen& basis : v.pair->m_BasisSubGroups) {
    const double n = basis.m_fBasisAdjShares;
    const std::string s = DateToText(basis.m_AcquiredDate);
    const int c = ClassFrom(v, basis.m_AcquiredDate);
    const double sales = v.salePerShare * n;
    const double cost = v.costPerShare * n + basis.m_fBasisAdjDollars;
    // Each portion is washed on its own, its loss rounded once.
    split.NextWashedRun();
    const HLotSplit::Part part =
        v.washDollars > 0 && cost > sales ? split.Washed(n, sales, cost, v.washDollars) : split.Plain(n, sales, cost);
    AddPart(v, c, Description(v, n), BasisPortionDates(v, s), part, v.pair->m_Quantity);
    remaining = Shares(remaining - n);
    if (part.wash > 0) {
      AddWashAdj(v, c, BasisWashAdjDates(v, s), part.wash, v.pair->m_Quantity);
      v.washDollars = t.RoundAmount(v.washDollars) - part.wash;
    }
  }
  return remaining;
}

// The shares left after the portions, the last part of the split.
void AddRemaining(PairView& v, HLotSplit& split, double remaining) {
  AddPart(v, ClassFrom(v, v.openDate), Description(v, remaining), RemainingDates(v),
          split.Plain(remaining, v.salePerShare * remaining, v.costPerShare * remaining), v.pair->m_Quantity);
}

// The closing "Wash Adj." row of the summary and detail builders, without
// dates: the remaining disallowed loss, at most the loss left on the row
// before it.
void AddFinalWashAdj(PairView& v) {
  HReportTotals& t = *v.totals;
  if (!(t.RoundAmount(v.washDollars) > 0)) return;
  const double a = t.WashAdjustment(-v.lastLoss, v.washDollars);
  if (a > 0) AddWashAdj(v, v.lastClass, Dates{}, a, v.washShares);
}

}  // namespace

double HGainLossLines::BuyCostPerShare(const HTaxGroupPair& pair) {
  const HTranItem* a = pair.GetBuyItem();
  if (!a || pair.m_Quantity == 0.0) return 0.0;
  return (a->m_Commission + a->m_MiscFee + a->m_SecFee + a->m_FedTax + a->m_BasisAdj + a->m_ExAdjust) /
             pair.m_Quantity +
         a->m_dMulitplyFactor * a->m_CEUnitPrice;
}

double HGainLossLines::SaleProceedsPerShare(const HTaxGroupPair& pair) {
  const HTranItem* d = pair.GetSellItem();
  if (!d || pair.m_Quantity == 0.0) return 0.0;
  const double q = pair.m_Quantity;
  return d->m_dMulitplyFactor * d->m_CEUnitPrice - (d->m_Commission + d->m_MiscFee + d->m_SecFee + d->m_FedTax) / q +
         (d->m_BasisAdj + d->m_ExAdjust) / q;
}

void HGainLossLines::BuildByWashEvent(HReportTotals& totals, const HTaxGroupPair& pair) {
  HGroupManager* manager = GetGroupManager();
  if (!manager || !manager->GetGroups()) return;
  PairView v;
  if (!Prepare(totals, pair, v)) return;
  // The pair is reported in its portions, its washed parts and the rest:
  // they share its rounded figures, each washed part with its own loss
  // rounded once, so the rows add up to the sale.
  HLotSplit split(pair.m_Quantity, totals.LineDecimals());
  double remaining = AddBasisPortions(v, split);
  if (remaining > 0) {
    split.NextWashedRun();
    for (const HTaxSubGroupClose& wash : pair.m_WashSubGroups) {
      if (!(v.washDollars > 0)) break;
      // The washes of a portion that carried an earlier adjustment: that
      // portion's row reported them.
      if (wash.m_nSourceBasisEventNum != 0) continue;
      const double n = std::min(wash.m_fWashShares, remaining);
      if (!(n > 0)) continue;
      const int c = ClassFrom(v, v.openDate);
      const Dates dates = EventDates(v);
      const HLotSplit::Part part = split.Washed(n, v.salePerShare * n, v.costPerShare * n, v.washDollars);
      AddPart(v, c, Description(v, n), dates, part, pair.m_Quantity);
      if (part.wash > 0) {
        AddWashAdj(v, c, dates, part.wash, n);
        v.washDollars = totals.RoundAmount(v.washDollars) - part.wash;
      }
      remaining = Shares(remaining - n);
    }
    if (remaining > 0) AddRemaining(v, split, remaining);
  }
  CloseTotals(totals, 3);
}

void HGainLossLines::BuildSummary(HReportTotals& totals, const HTaxGroupPair& pair) {
  PairView v;
  if (!Prepare(totals, pair, v)) return;
  HLotSplit split(pair.m_Quantity, totals.LineDecimals());
  const double remaining = AddBasisPortions(v, split);
  if (remaining > 0) AddRemaining(v, split, remaining);
  AddFinalWashAdj(v);
  CloseTotals(totals, 3);
}

void HGainLossLines::BuildDetail(HReportTotals& totals, const HTaxGroupPair& pair) {
  PairView v;
  if (!Prepare(totals, pair, v)) return;
  const double n = pair.m_Quantity;
  double basisDollars = 0.0;
  for (const HTaxSubGroupOpen& basis : pair.m_BasisSubGroups)
    basisDollars = totals.RoundAmount(basisDollars + basis.m_fBasisAdjDollars);
  // A lot whose basis parts carry all of it is held from its (earliest)
  // tacked date, which its row reports as the adjusted date acquired.
  Dates dates = EventDates(v);
  int c = ClassFrom(v, v.openDate);
  double basisShares = 0.0;
  std::optional<HDateTime> earliest;
  for (const HTaxSubGroupOpen& basis : pair.m_BasisSubGroups) {
    basisShares += basis.m_fBasisAdjShares;
    if (!earliest || basis.m_AcquiredDate < *earliest) earliest = basis.m_AcquiredDate;
  }
  if (earliest && RoundTo(basisShares, 6) >= RoundTo(n, 6)) {
    dates = BasisPortionDates(v, DateToText(*earliest));
    c = ClassFrom(v, *earliest);
  }
  AddSale(v, c, Description(v, n), dates, v.salePerShare * n, v.costPerShare * n + basisDollars, n);
  AddFinalWashAdj(v);
  CloseTotals(totals, 3);
}

void HGainLossLines::BuildOrdinary(HReportTotals& totals, const HTaxGroupPair& pair) {
  PairView v;
  if (!Prepare(totals, pair, v)) return;
  const double n = pair.m_Quantity;
  Dates dates = v.layout == DateLayout::P1 ? Dates{v.dateD, std::string(), v.dateA}
                                           : Dates{v.dateA, std::string(), v.dateD};
  AddSale(v, 1, Description(v, n), dates, v.salePerShare * n, v.costPerShare * n, n);
  CloseTotals(totals, 1);
}
