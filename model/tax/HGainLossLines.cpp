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
  bool texts = true;        // false: the figures only, without descriptions or dates
  // The pair's wash and basis sub-groups, read once.
  std::vector<HTaxSubGroupClose> washes;
  std::vector<HTaxSubGroupOpen> bases;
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
// Without texts, only what the figures need.
bool Prepare(HReportTotals& totals, const HTaxGroupPair& pair, PairView& v, bool texts = true) {
  if (pair.m_Quantity == 0.0) return false;
  const HTranItem* a = pair.GetBuyItem();
  const HTranItem* d = pair.GetSellItem();
  if (!a || !d || !pair.m_Open || !pair.m_Close) return false;
  v.pair = &pair;
  v.totals = &totals;
  v.texts = texts;
  v.isShort = pair.IsShort();
  if (texts) {
    v.id = std::to_string(pair.m_Id);
    v.symbol = pair.m_Equity;
    HSymbolCache* cache = HSymbolCache::Instance();
    const int type = cache ? cache->GetSymbolType(pair.m_Equity) : -1;
    v.suffix = SuffixFor(type, v.isShort);
  }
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
  if (texts) {
    v.dateA = DateToText(a->m_TradeDate);
    v.dateD = DateToText(d->m_TradeDate);
    const auto dateOf = [&](PackedTime date) {
      if (date == a->m_TradeDate) return v.dateA;
      if (date == d->m_TradeDate) return v.dateD;
      return DateToText(date);
    };
    v.dateO = dateOf(pair.m_Open->m_TradeDate);
    v.dateC = dateOf(pair.m_Close->m_TradeDate);
  }
  v.costPerShare = HGainLossLines::BuyCostPerShare(pair);
  v.salePerShare = HGainLossLines::SaleProceedsPerShare(pair);
  v.washes.assign(pair.m_WashSubGroups.begin(), pair.m_WashSubGroups.end());
  v.bases.assign(pair.m_BasisSubGroups.begin(), pair.m_BasisSubGroups.end());
  for (const HTaxSubGroupClose& wash : v.washes) {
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

// One row of a pair cut into parts: the part's shares and figures at full
// precision, its row, and the loss disallowed for its shares (0 for a part
// not washed); its "Wash Adj." row, when it gets one, has the wash dates.
struct PartRow {
  HLotSplit::Piece piece;
  int heldClass = 1;
  std::string description;
  Dates dates;
  Dates washDates;
  double washQuantity = 0.0;
  double disallowed = 0.0;
  std::optional<HTaxSubGroupOpen> basis;   // the portion's basis part
  std::optional<HTaxSubGroupClose> wash;   // the wash of a washed part of the pair's own shares
};

// The loss disallowed for the shares of the portion that carries the basis
// adjustment of the event: the washes whose loss that portion carried.
double DisallowedOfPortion(const PairView& v, int basisEvent) {
  double dollars = 0.0;
  for (const HTaxSubGroupClose& wash : v.washes)
    if (wash.m_nSourceBasisEventNum != 0 && wash.m_nSourceBasisEventNum == basisEvent) dollars += wash.m_fWashDollars;
  return dollars;
}

// True when the wash took its loss from a portion of the pair that carries
// an earlier adjustment (that portion's row reports it).
bool WashOfAPortion(const PairView& v, const HTaxSubGroupClose& wash) {
  if (wash.m_nSourceBasisEventNum == 0) return false;
  for (const HTaxSubGroupOpen& basis : v.bases)
    if (basis.m_nBasisEventNum == wash.m_nSourceBasisEventNum) return true;
  return false;
}

// The loss disallowed for the pair's own shares (not those of a portion that
// carries an earlier adjustment).
double OwnDisallowed(const PairView& v) {
  double dollars = 0.0;
  for (const HTaxSubGroupClose& wash : v.washes)
    if (!WashOfAPortion(v, wash)) dollars += wash.m_fWashDollars;
  return dollars;
}

// The basis-adjusted portions of the pair, each a washed part of a run of its
// own when its loss was washed again; gives the shares left.
double BasisPortionParts(const PairView& v, std::vector<PartRow>& rows) {
  double remaining = Shares(v.pair->m_Quantity);
  for (const HTaxSubGroupOpen& basis : v.bases) {
    // A portion is never more shares than the sale has left to report.
    const double n = std::min(Shares(basis.m_fBasisAdjShares), remaining);
    PartRow row;
    row.piece.units = n;
    row.piece.sales = v.salePerShare * n;
    row.piece.cost = v.costPerShare * n + basis.m_fBasisAdjDollars;
    row.disallowed = DisallowedOfPortion(v, basis.m_nBasisEventNum);
    row.piece.washed = row.disallowed > 0 && row.piece.cost > row.piece.sales;
    row.piece.newRun = true;
    row.heldClass = ClassFrom(v, basis.m_AcquiredDate);
    if (v.texts) {
      const std::string s = DateToText(basis.m_AcquiredDate);
      row.description = Description(v, n);
      row.dates = BasisPortionDates(v, s);
      row.washDates = BasisWashAdjDates(v, s);
    }
    row.washQuantity = v.pair->m_Quantity;
    row.basis = basis;
    rows.push_back(row);
    remaining = Shares(remaining - n);
  }
  return remaining;
}

// The part of the shares left that no wash reports apart.
PartRow RemainingPart(const PairView& v, double remaining) {
  PartRow row;
  row.piece.units = remaining;
  row.piece.sales = v.salePerShare * remaining;
  row.piece.cost = v.costPerShare * remaining;
  row.heldClass = ClassFrom(v, v.openDate);
  if (v.texts) {
    row.description = Description(v, remaining);
    row.dates = RemainingDates(v);
  }
  return row;
}

// The figures of the parts, which share the pair's rounded figures, and
// their adjustments. A washed part is adjusted by the loss disallowed for
// the shares of its run, at most its loss; what the pair disallows beyond
// that (a run's last part may show a cent less than the run's loss rounded
// once) goes to the washed parts whose loss is left. The adjustments thus
// add up to the pair's disallowed loss wherever the washed parts show that
// much loss. Reserved: the disallowed loss a later row adjusts (the
// summary's closing "Wash Adj." row).
void ShareParts(const PairView& v, const std::vector<PartRow>& rows, double reserved,
                std::vector<HLotSplit::Part>& parts, std::vector<double>& adjustment) {
  const HReportTotals& t = *v.totals;
  const int decimals = t.LineDecimals();
  std::vector<HLotSplit::Piece> pieces;
  pieces.reserve(rows.size());
  for (const PartRow& row : rows) pieces.push_back(row.piece);
  parts = HLotSplit::Share(pieces, decimals);
  adjustment.assign(rows.size(), 0.0);
  // The pair's disallowed loss these rows have not yet adjusted.
  double left = std::max(0.0, RoundTo(t.RoundAmount(v.washDollars) - reserved, decimals));
  double runLeft = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].piece.newRun) runLeft = rows[i].disallowed;
    if (!rows[i].piece.washed) continue;
    adjustment[i] = t.WashAdjustment(parts[i].gain, std::min(t.RoundAmount(runLeft), left));
    runLeft = t.RoundAmount(runLeft) - adjustment[i];
    left = RoundTo(left - adjustment[i], decimals);
  }
  for (std::size_t i = 0; i < rows.size() && left > 0; ++i) {
    if (!rows[i].piece.washed) continue;
    const double more = t.WashAdjustment(RoundTo(parts[i].gain + adjustment[i], decimals), left);
    adjustment[i] = RoundTo(adjustment[i] + more, decimals);
    left = RoundTo(left - more, decimals);
  }
}

// The rows of the parts (ShareParts), each washed part followed by its
// "Wash Adj." row.
void AddParts(PairView& v, const std::vector<PartRow>& rows, double reserved) {
  HReportTotals& t = *v.totals;
  std::vector<HLotSplit::Part> parts;
  std::vector<double> adjustment;
  ShareParts(v, rows, reserved, parts, adjustment);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PartRow& row = rows[i];
    AddPart(v, row.heldClass, row.description, row.dates, parts[i], v.pair->m_Quantity);
    if (adjustment[i] > 0) {
      AddWashAdj(v, row.heldClass, row.washDates, adjustment[i], row.washQuantity);
      v.washDollars = t.RoundAmount(v.washDollars) - adjustment[i];
    }
  }
}

// The parts the report by wash event cuts the pair into: its portions, the
// washed parts of its own shares and the rest.
std::vector<PartRow> ByWashEventParts(const PairView& v) {
  std::vector<PartRow> rows;
  double remaining = BasisPortionParts(v, rows);
  const double ownDisallowed = OwnDisallowed(v);
  bool firstWashed = true;
  for (const HTaxSubGroupClose& wash : v.washes) {
    if (!(remaining > 0) || !(v.totals->RoundAmount(ownDisallowed) > 0)) break;
    if (WashOfAPortion(v, wash)) continue;
    const double n = std::min(wash.m_fWashShares, remaining);
    if (!(n > 0)) continue;
    PartRow row;
    row.piece.units = n;
    row.piece.sales = v.salePerShare * n;
    row.piece.cost = v.costPerShare * n;
    row.piece.washed = true;
    row.piece.newRun = firstWashed;
    row.disallowed = firstWashed ? ownDisallowed : 0.0;
    row.heldClass = ClassFrom(v, v.openDate);
    if (v.texts) {
      row.description = Description(v, n);
      row.dates = EventDates(v);
      row.washDates = row.dates;
    }
    row.washQuantity = n;
    row.wash = wash;
    rows.push_back(row);
    firstWashed = false;
    remaining = Shares(remaining - n);
  }
  if (remaining > 0) rows.push_back(RemainingPart(v, remaining));
  return rows;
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
  // The pair is reported in its portions, the washed parts of its own shares
  // and the rest: they share its rounded figures, each washed part with its
  // own loss rounded once, so the rows add up to the sale.
  AddParts(v, ByWashEventParts(v), 0.0);
  CloseTotals(totals, 3);
}

std::vector<HGainLossLines::SplitPart> HGainLossLines::SplitByWashEvent(HReportTotals& totals,
                                                                         const HTaxGroupPair& pair) {
  std::vector<SplitPart> split;
  PairView v;
  if (!Prepare(totals, pair, v, false)) return split;
  const std::vector<PartRow> rows = ByWashEventParts(v);
  std::vector<HLotSplit::Part> parts;
  std::vector<double> adjustment;
  ShareParts(v, rows, 0.0, parts, adjustment);
  split.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SplitPart part;
    part.units = rows[i].piece.units;
    part.basis = rows[i].basis;
    part.wash = rows[i].wash;
    part.basisDollars = rows[i].basis ? rows[i].basis->m_fBasisAdjDollars : 0.0;
    part.sales = parts[i].sales;
    part.cost = parts[i].cost;
    part.gain = parts[i].gain;
    part.adjustment = adjustment[i];
    split.push_back(part);
  }
  return split;
}

void HGainLossLines::BuildSummary(HReportTotals& totals, const HTaxGroupPair& pair) {
  PairView v;
  if (!Prepare(totals, pair, v)) return;
  std::vector<PartRow> rows;
  const double remaining = BasisPortionParts(v, rows);
  // The loss disallowed for the pair's own shares is adjusted on the closing
  // row, after the row of the shares left.
  if (remaining > 0) rows.push_back(RemainingPart(v, remaining));
  AddParts(v, rows, remaining > 0 ? OwnDisallowed(v) : 0.0);
  AddFinalWashAdj(v);
  CloseTotals(totals, 3);
}

void HGainLossLines::BuildDetail(HReportTotals& totals, const HTaxGroupPair& pair) {
  PairView v;
  if (!Prepare(totals, pair, v)) return;
  const double n = pair.m_Quantity;
  double basisDollars = 0.0;
  for (const HTaxSubGroupOpen& basis : v.bases)
    basisDollars = totals.RoundAmount(basisDollars + basis.m_fBasisAdjDollars);
  // A lot whose basis parts carry all of it is held from its (earliest)
  // tacked date, which its row reports as the adjusted date acquired.
  Dates dates = EventDates(v);
  int c = ClassFrom(v, v.openDate);
  double basisShares = 0.0;
  std::optional<HDateTime> earliest;
  for (const HTaxSubGroupOpen& basis : v.bases) {
    basisShares += basis.m_fBasisAdjShares;
    if (!earliest || basis.m_AcquiredDate < *earliest) earliest = basis.m_AcquiredDate;
  }
  if (earliest && RoundTo(basisShares, 6) >= RoundTo(n, 6)) {
    dates = BasisPortionDates(v, DateToText(*earliest));
    c = ClassFrom(v, *earliest);
  }
  // The row stands for the whole sale: its adjustment is the sum of its
  // parts' adjustments, each at most its own part's loss, as the report by
  // wash event gives them, whatever a part at a gain takes off the row's
  // own loss.
  double wash = 0.0;
  if (!pair.m_WashSubGroups.empty()) {
    std::vector<HLotSplit::Part> parts;
    std::vector<double> adjustment;
    v.texts = false;
    ShareParts(v, ByWashEventParts(v), 0.0, parts, adjustment);
    v.texts = true;
    for (double a : adjustment) wash = RoundTo(wash + a, totals.LineDecimals());
  }
  AddSale(v, c, Description(v, n), dates, v.salePerShare * n, v.costPerShare * n + basisDollars, n);
  if (wash > 0) AddWashAdj(v, v.lastClass, Dates{}, wash, v.washShares);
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
