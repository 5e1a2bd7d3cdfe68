// The Reports screen's two wash-sale reports: the Gain/Loss Group Details
// (every pair cut into plain, "Basis Adj." and "Wash Adj." lines, with the
// trades behind the chosen line) and the Wash Sale Event Summary (the basis
// adjustments and washed slices of the period, with the losses carried into
// and out of it).
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HLotSplit.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HTermGroups.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "platform/PrintDevice.h"
#include "screens/HViewDataModel.h"
#include "screens/HWashSummaryPrinter.h"
#include "screens/printouts/HGroupsReportPrinter.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"

namespace {

std::string Amount(double value) { return FormatAmount(value, g_nScreensPrecision, false); }
// Quantities keep the places they are stored with, up to the rounding
// precision: 66.01722 shares are not 66.02.
std::string Quantity(double value, bool grouping) { return QuantityText(value, grouping); }
// A line's quantity as its hidden cell keeps it for the details: at full
// precision, so the trades' parts are computed from the true share count.
std::string FullQuantity(double value) { return FormatNumber(value, false, 10, true); }
std::string Date(PackedTime value) { return DateToText(value); }

double Fees(const HTranItem& item) { return item.m_FedTax + item.m_SecFee + item.m_MiscFee + item.m_Commission; }
double Adjustments(const HTranItem& item) { return item.m_BasisAdj + item.m_ExAdjust; }

bool IsExerciseOrAssignment(int action) {
  return action >= TransActionExerciseCall && action <= TransActionAssignPut;
}

// Pairs that neither wash report lists: journal-outs, corporate-action
// groups, automatic pairs closed by a journal-out reminder and option groups
// closed by exercise or assignment (the premium went into the stock trade).
bool IsLeftOut(const HTaxGroupPair& pair) {
  const int type = pair.m_GroupType;
  if (type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) return true;
  const HTranItem* close = pair.m_Close;
  if (type == GroupTypeAuto && close && close->m_ActionType == TransActionJournalOutRemind) return true;
  if (type == GroupTypeQMManagedOption && close && IsExerciseOrAssignment(close->m_ActionType)) return true;
  return false;
}

// The security type of each symbol, looked up once per build.
class SymbolTypes {
 public:
  SymbolTypes() : m_cache(HSymbolCache::Instance(false)) {}
  int Of(const std::string& symbol) {
    auto it = m_types.find(symbol);
    if (it != m_types.end()) return it->second;
    const int type = m_cache ? m_cache->GetSymbolType(symbol) : -1;
    m_types.emplace(symbol, type);
    return type;
  }

 private:
  HSymbolCache* m_cache;
  std::unordered_map<std::string, int> m_types;
};

// The description's suffix by security type and side.
const char* DescriptionSuffix(int securityType, bool shortSale) {
  switch (securityType) {
    case SecurityTypeStock: return shortSale ? " sh. SS." : " sh.";
    case SecurityTypeStockFuture:
    case SecurityTypeNonStockFuture:
    case SecurityTypeForCurContract: return shortSale ? " SS." : "";
    default: return "";
  }
}

// The texts of the holding-period classes ("ST", "LT", "VLT").
class TermTexts {
 public:
  TermTexts() {
    static const char* const kFallback[4] = {"", "ST", "LT", "VLT"};
    const HEnum* held = HEnum::GetEnum("HeldType");
    for (int c = 0; c < 4; ++c) {
      m_texts[c] = held ? held->GetFriendlyString(c) : std::string();
      if (c > 0 && m_texts[c].empty()) m_texts[c] = kFallback[c];
    }
  }
  // The class the tax files give a lot held from the one date to the other:
  // a short sale is short term whatever the dates.
  const std::string& Of(const HDateTime& from, const HDateTime& to, bool shortSale) const {
    const int c = LotHoldingClass(from, to, shortSale);
    return m_texts[c >= 0 && c < 4 ? c : 0];
  }

 private:
  std::string m_texts[4];
};

// The date the part of a replacement lot that carries a washed loss is held
// from for tax: its tacked acquisition date (its own date when none is set).
HDateTime TackedDate(const HTaxSubGroupOpen& basis) {
  return basis.m_AcquiredDate.GetValue() != 0 ? basis.m_AcquiredDate : basis.m_EventDate;
}

// The text of -value from the text of value, without formatting again.
std::string Negated(const std::string& text, double value) {
  if (!text.empty() && text[0] == '-') return text.substr(1);
  if (text.find_first_of("123456789") == std::string::npos) return Amount(-value);
  return "-" + text;
}

// A line of the groups list, its texts moved in.
HRow Line(std::string c0, std::string c1, std::string c2, std::string c3, std::string c4, std::string c5,
          std::string c6, std::string c7, std::string c8, std::string c9, std::string c10, std::string c11,
          std::string c12, std::string c13) {
  HRow row;
  row.reserve(14);
  for (std::string* cell : {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11, &c12, &c13})
    row.emplace_back(std::move(*cell));
  return row;
}

// The amounts of a slice of q units of a pair at full precision: both items'
// allocated fees and adjustments prorated to the slice at the corporate-event
// unit prices, and the basis dollars of the slice added to the acquisition
// side. The sales price is the disposal side (nothing for an open lot), the
// cost the acquisition side with the basis dollars, of which the basis is the
// part those dollars add.
struct SliceAmounts {
  double sales = 0.0;
  double cost = 0.0;
  double basis = 0.0;
};

SliceAmounts ExactSlice(const HTaxGroupPair& pair, double q, double basisDollars) {
  const double n = pair.m_Quantity;
  const double share = n > 0.0 ? q / n : 0.0;
  const bool shortSale = pair.IsShort();
  const bool openOnly = pair.m_GroupType == GroupTypeOpenOnly;
  auto amount = [&](const HTranItem& item, double extra) {
    return CalcTransAmount(item.m_ActionType, q, item.m_CEUnitPrice, Fees(item) * share + extra,
                           Adjustments(item) * share, item.m_dMulitplyFactor);
  };
  double openAmount = 0.0, openWithBasis = 0.0, closeAmount = 0.0, closeWithBasis = 0.0;
  if (const HTranItem* open = pair.m_Open) {
    openAmount = amount(*open, 0.0);
    openWithBasis = shortSale ? openAmount : amount(*open, basisDollars);
  }
  const HTranItem* close = pair.m_Close;
  if (close && !openOnly) {
    closeAmount = amount(*close, 0.0);
    closeWithBasis = shortSale ? amount(*close, basisDollars) : closeAmount;
  }
  SliceAmounts a;
  if (shortSale) {
    a.sales = openAmount;
    a.cost = closeWithBasis;
    a.basis = closeWithBasis - closeAmount;
  } else {
    a.sales = closeAmount;
    a.cost = openWithBasis;
    a.basis = openWithBasis - openAmount;
  }
  return a;
}

// The lines of a pair that the report does not cut (an open lot) share its
// figures (HLotSplit): each slice's sales price and cost are its share of
// the pair's rounded figures, a washed slice's loss is the exact loss of its
// shares rounded once and its wash adjustment that loss (or the disallowed
// loss left, where less), so the lines add up to the pair.
class PairSlices {
 public:
  explicit PairSlices(const HTaxGroupPair& pair)
      : m_pair(pair), m_split(pair.m_Quantity, HReportTotals::LineDecimalsFor(g_nScreensPrecision)) {
    for (const HTaxSubGroupClose& wash : pair.m_WashSubGroups) m_disallowed += wash.m_fWashDollars;
  }
  // The next slice of q units with its basis dollars; washed or not.
  HReportsScreen::LineFigures Take(double q, double basisDollars, bool washed) {
    const SliceAmounts a = ExactSlice(m_pair, q, basisDollars);
    const int decimals = HReportTotals::LineDecimalsFor(g_nScreensPrecision);
    const HLotSplit::Part part =
        washed ? m_split.Washed(q, a.sales, a.cost, m_disallowed) : m_split.Plain(q, a.sales, a.cost);
    m_disallowed = RoundTo(std::max(0.0, RoundTo(m_disallowed, decimals) - part.wash), decimals);
    // The basis dollars of the slices so far, rounded once, less what the
    // slices before took.
    m_exactBasis += a.basis;
    const double basis = RoundTo(RoundTo(m_exactBasis, decimals) - m_basisGiven, decimals);
    m_basisGiven = RoundTo(m_basisGiven + basis, decimals);
    HReportsScreen::LineFigures f;
    const double plainCost = RoundTo(part.cost - basis, decimals);
    if (m_pair.IsShort()) {
      f.opening = part.sales;
      f.closing = -plainCost;
    } else {
      f.opening = -plainCost;
      f.closing = part.sales;
    }
    f.basis = -basis;
    f.gain = part.gain;
    f.wash = part.wash;
    return f;
  }

 private:
  const HTaxGroupPair& m_pair;
  HLotSplit m_split;
  double m_disallowed = 0.0;
  double m_exactBasis = 0.0;
  double m_basisGiven = 0.0;
};

// The basis dollars of q units of a basis part.
double BasisDollarsOf(const HTaxSubGroupOpen* basis, double q) {
  return basis && basis->m_fBasisAdjShares != 0.0 ? basis->m_fBasisAdjDollars / basis->m_fBasisAdjShares * q : 0.0;
}

// One line of a pair in the Gain/Loss Group Details: its units, the basis
// part it reports (none for the pair's own shares), its figures and the
// washes whose "Wash Adj." lines follow it, each with its amount.
struct GroupSlice {
  double q = 0.0;
  std::optional<HTaxSubGroupOpen> basis;
  HReportsScreen::LineFigures figures;
  std::vector<std::pair<HTaxSubGroupClose, double>> washes;
};

// The line figures of a part with the sales price, cost and gain it shows
// and the basis dollars its cost holds, rounded already.
HReportsScreen::LineFigures FiguresOf(const HTaxGroupPair& pair, double sales, double cost, double gain,
                                      double basis, double wash, int decimals) {
  HReportsScreen::LineFigures f;
  const double plainCost = RoundTo(cost - basis, decimals);
  if (pair.IsShort()) {
    f.opening = sales;
    f.closing = -plainCost;
  } else {
    f.opening = -plainCost;
    f.closing = sales;
  }
  f.basis = -basis;
  f.gain = gain;
  f.wash = wash;
  return f;
}

// A part's adjustment shared among the washes that make it: each its own
// disallowed loss, rounded, the last the rest.
std::vector<std::pair<HTaxSubGroupClose, double>> ShareAdjustment(const std::vector<HTaxSubGroupClose>& washes,
                                                                 double adjustment, int decimals) {
  std::vector<std::pair<HTaxSubGroupClose, double>> shared;
  double left = adjustment;
  for (std::size_t i = 0; i < washes.size() && left > 0.0; ++i) {
    const double amount =
        i + 1 == washes.size() ? left : std::min(left, RoundTo(washes[i].m_fWashDollars, decimals));
    if (!(amount > 0.0)) continue;
    shared.emplace_back(washes[i], amount);
    left = RoundTo(left - amount, decimals);
  }
  return shared;
}

// The washes of the pair that took their loss from the portion of the basis
// event.
std::vector<HTaxSubGroupClose> WashesOfPortion(const std::vector<HTaxSubGroupClose>& all, int basisEvent) {
  std::vector<HTaxSubGroupClose> washes;
  for (const HTaxSubGroupClose& wash : all)
    if (wash.m_nSourceBasisEventNum != 0 && wash.m_nSourceBasisEventNum == basisEvent) washes.push_back(wash);
  return washes;
}

// True when the wash took its loss from a portion of the pair that carries
// an earlier adjustment.
bool OfAPortion(const std::vector<HTaxSubGroupOpen>& bases, const HTaxSubGroupClose& wash) {
  if (wash.m_nSourceBasisEventNum == 0) return false;
  for (const HTaxSubGroupOpen& basis : bases)
    if (basis.m_nBasisEventNum == wash.m_nSourceBasisEventNum) return true;
  return false;
}

// The gain of q units of the pair with their basis dollars, rounded as a
// line of its own.
double RoundedGain(const HTaxGroupPair& pair, double q, double basisDollars, int decimals) {
  const SliceAmounts a = ExactSlice(pair, q, basisDollars);
  return HReportTotals::RoundLine(a.sales, a.cost, decimals).gain;
}

// The gains of the slices of a portion of s units carrying d basis dollars
// (its first washed ones washed, the last the rest), sharing the portion's
// gain as the report shows it: a washed slice loses the exact loss of its
// shares, counted with the washed slices before it, rounded once; the last
// slice takes the rest of the portion's gain. Without the report's part,
// the portion's gain is its own line's.
std::vector<double> PortionSliceGains(const HTaxGroupPair& pair, const HGainLossLines::SplitPart* portion,
                                      const std::vector<double>& units, std::size_t washed, double s, double d,
                                      int decimals) {
  std::vector<double> gains(units.size(), 0.0);
  if (units.empty()) return gains;
  const double whole = portion ? portion->gain : RoundedGain(pair, s, d, decimals);
  double exactLoss = 0.0, lossGiven = 0.0, gainGiven = 0.0;
  for (std::size_t i = 0; i + 1 < units.size() && i < washed; ++i) {
    const SliceAmounts a = ExactSlice(pair, units[i], units[i] * d / s);
    exactLoss += a.cost - a.sales;
    const double loss = RoundTo(RoundTo(exactLoss, decimals) - lossGiven, decimals);
    lossGiven = RoundTo(lossGiven + loss, decimals);
    gains[i] = -loss;
    gainGiven = RoundTo(gainGiven + gains[i], decimals);
  }
  gains.back() = RoundTo(whole - gainGiven, decimals);
  return gains;
}

// The report's totals object for the screens' figures, without rows.
struct ScreenSplit {
  HReportTotals totals{nullptr};
  ScreenSplit() {
    totals.m_nDecimals = g_nScreensPrecision;
    totals.m_nRoundPrecision = g_nDefaultPrecision;
  }
  std::vector<HGainLossLines::SplitPart> Of(const HTaxGroupPair& pair) {
    return HGainLossLines::SplitByWashEvent(totals, pair);
  }
};

// The lines of the pair's basis parts and washes as held (an open lot, or a
// pair the report cannot cut): the parts cut where a wash or a basis part
// ends, sharing the pair's figures (PairSlices).
std::vector<GroupSlice> SlicesAsHeld(const HTaxGroupPair& pair) {
  std::vector<GroupSlice> slices;
  const double total = pair.m_Quantity;
  auto washPart = pair.m_WashSubGroups.begin();
  auto basisPart = pair.m_BasisSubGroups.begin();
  PairSlices shares(pair);
  double left = total, washLeft = 0.0, basisLeft = 0.0;
  std::optional<HTaxSubGroupClose> washNow;
  std::optional<HTaxSubGroupOpen> basisNow;
  while (left > 0.0) {
    if (washPart != pair.m_WashSubGroups.end()) washNow = *washPart; else washNow.reset();
    if (basisPart != pair.m_BasisSubGroups.end()) basisNow = *basisPart; else basisNow.reset();
    const HTaxSubGroupClose* wash = washNow ? &*washNow : nullptr;
    const HTaxSubGroupOpen* basis = basisNow ? &*basisNow : nullptr;
    if (wash && washLeft <= 0.0) washLeft = wash->m_fWashShares;
    if (basis && basisLeft <= 0.0) basisLeft = basis->m_fBasisAdjShares;
    double q;
    if (wash && basis) {
      if (washLeft <= basisLeft) {
        q = washLeft;
        washLeft = 0.0;
        basisLeft -= q;
      } else {
        q = basisLeft;
        basisLeft = 0.0;
        washLeft -= q;
      }
    } else if (wash) {
      q = washLeft;
      washLeft = 0.0;
    } else if (basis) {
      q = basisLeft;
      basisLeft = 0.0;
    } else {
      q = left;
    }
    // Parts beyond the pair's quantity are not listed.
    if (q > left) q = left;
    left = wash || basis ? left - q : 0.0;
    GroupSlice slice;
    slice.q = q;
    slice.basis = basisNow;
    slice.figures = shares.Take(q, BasisDollarsOf(basis, q), wash != nullptr);
    if (wash) slice.washes.emplace_back(*wash, slice.figures.wash);
    if (basis && basisLeft <= 0.0) ++basisPart;
    if (wash && washLeft <= 0.0) ++washPart;
    slices.push_back(std::move(slice));
  }
  return slices;
}

// The lines of a pair: a sale is cut into the parts the report by wash event
// and the tax files show (HGainLossLines::SplitByWashEvent), with their
// figures, so each part shows the same cents everywhere; a washed part's
// adjustment is shared among the washes that make it.
std::vector<GroupSlice> GroupSlices(ScreenSplit& split, const HTaxGroupPair& pair) {
  if (pair.m_GroupType == GroupTypeOpenOnly) return SlicesAsHeld(pair);
  const std::vector<HGainLossLines::SplitPart> parts = split.Of(pair);
  if (parts.empty()) return SlicesAsHeld(pair);
  const int decimals = split.totals.LineDecimals();
  std::vector<GroupSlice> slices;
  std::vector<HTaxSubGroupClose> washes;  // the pair's, read when a portion needs them
  bool washesRead = false;
  double exactBasis = 0.0, basisGiven = 0.0;
  for (const HGainLossLines::SplitPart& part : parts) {
    GroupSlice slice;
    slice.q = part.units;
    slice.basis = part.basis;
    // The basis dollars of the parts so far, rounded once, less what the
    // parts before took.
    exactBasis += part.basisDollars;
    const double basis = RoundTo(RoundTo(exactBasis, decimals) - basisGiven, decimals);
    basisGiven = RoundTo(basisGiven + basis, decimals);
    slice.figures = FiguresOf(pair, part.sales, part.cost, part.gain, basis, part.adjustment, decimals);
    if (part.adjustment > 0.0) {
      if (part.wash)
        slice.washes.emplace_back(*part.wash, part.adjustment);
      else if (part.basis) {
        if (!washesRead) washes.assign(pair.m_WashSubGroups.begin(), pair.m_WashSubGroups.end());
        washesRead = true;
        slice.washes = ShareAdjustment(WashesOfPortion(washes, part.basis->m_nBasisEventNum), part.adjustment, decimals);
      }
    }
    slices.push_back(std::move(slice));
  }
  return slices;
}

}  // namespace

// ---------------------------------------------------------------------------
// Gain/Loss Group Details

void HReportsScreen::BuildOrMarkGrouping() {
  const int kind = m_viewList ? m_viewList->GetCurSel() : -1;
  if (kind == ReportsViewTypeGroups)
    refreshGrouping();
  else
    m_groupingStale = true;
}

void HReportsScreen::refreshGrouping() {
  SetOp(kOpRefreshGrouping);
  SymbolTypes types;
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  m_groupingStale = false;
  ++m_groupingBuildCount;
  m_groupsListFilling = true;
  if (m_groupsList) m_groupsList->Clear();
  const BuildScope scope = ReadScope();
  const TermTexts terms;
  HTable rows;
  // Per row: whether its pair is included (the row's check).
  std::vector<char> included;
  std::map<int, WashLine> washLines;
  std::map<int, LineFigures> lineFigures;
  ScreenSplit split;
  RunBuild(*groups, [&] {
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || IsLeftOut(*pair)) continue;
      const bool openOnly = pair->m_GroupType == GroupTypeOpenOnly;
      const HTranItem* tested = openOnly ? pair->m_Open : pair->m_Close;
      if (!tested || !m_periodFilter.Accepts(tested, true)) continue;
      if (!scope.accounts.Has(tested->m_strAcctId)) continue;
      if (scope.mode == ModeTypeBySymbol && pair->m_Equity != scope.symbol) continue;
      if (IsExcludedByMode(pair)) continue;

      const double total = pair->m_Quantity;
      if (total <= 0.0) continue;
      const HTranItem* open = pair->m_Open;
      const HTranItem* close = openOnly ? nullptr : pair->m_Close;
      const bool shortSale = pair->IsShort();
      const std::string key = std::to_string(pair->m_Id);
      const std::string suffix = std::string(" ") + pair->m_Equity + DescriptionSuffix(types.Of(pair->m_Equity), shortSale);
      const std::string openDate = open ? Date(open->m_TradeDate) : std::string();
      const std::string closeDate = close ? Date(close->m_TradeDate) : std::string();
      const std::string account = open ? open->m_Account : std::string();
      const HDateTime openedOn = open ? HDateTime(open->m_TradeDate) : HDateTime();
      const HDateTime closedOn = close ? HDateTime(close->m_TradeDate) : HDateTime();
      const std::string plainTerm = close ? terms.Of(openedOn, closedOn, shortSale) : std::string();

      for (const GroupSlice& slice : GroupSlices(split, *pair)) {
        const double q = slice.q;
        const HTaxSubGroupOpen* basis = slice.basis ? &*slice.basis : nullptr;
        const LineFigures& figures = slice.figures;
        const double g = figures.gain;
        std::string gain = Amount(g);
        std::string minusGain = Negated(gain, g);
        const std::string plainQ = Quantity(q, false);
        const std::string fullQ = FullQuantity(q);
        // Below a thousand the grouped text is the plain one.
        const std::string groupedQ = q < 1000.0 && q > -1000.0 ? plainQ : Quantity(q, true);
        const std::string washEvent = slice.washes.empty() ? std::string("-1")
                                                            : std::to_string(slice.washes.front().first.m_nWashEventNum);
        if (basis || !openOnly) lineFigures[static_cast<int>(rows.size())] = figures;
        if (basis) {
          rows.push_back(Line(key, groupedQ + suffix, "Basis Adj.", Date(basis->m_EventDate.GetValue()),
                              Date(TackedDate(*basis).GetValue()), closeDate, gain,
                              openOnly ? std::string() : terms.Of(TackedDate(*basis), closedOn, shortSale), account,
                              std::to_string(basis->m_nBasisEventNum), pair->m_Equity, fullQ, washEvent,
                              std::move(minusGain)));
        } else if (!openOnly) {
          rows.push_back(Line(key, plainQ + suffix, std::string(), openDate, std::string(), closeDate, gain,
                              plainTerm, account, "-1", pair->m_Equity, fullQ, washEvent, std::move(minusGain)));
        }
        // Each wash of the line with its share of the line's adjustment.
        for (const auto& [wash, amount] : slice.washes) {
          const double w = slice.basis ? wash.m_fWashShares : q;
          const std::string washQ = w < 1000.0 && w > -1000.0 ? Quantity(w, false) : Quantity(w, true);
          washLines[static_cast<int>(rows.size())] = WashLine{pair->m_Id, pair->m_Equity, wash.m_nWashEventNum};
          rows.push_back(Line("-1", washQ + suffix, "Wash Adj.", std::string(), Date(wash.m_ReplacementDate.GetValue()),
                              std::string(), Amount(amount), std::string(), wash.ReplacementAccount(), "-1",
                              pair->m_Equity, FullQuantity(w), "-1", std::string()));
        }
      }
      included.resize(rows.size(), pair->m_Included ? 1 : 0);
    }
  });
  m_washLines = std::move(washLines);
  m_lineFigures = std::move(lineFigures);
  if (m_groupsList) {
    m_groupsList->SetData(rows);
    // The checks show every build's inclusions.
    HRow row;
    for (int item = 0; item < m_groupsList->GetCount(); ++item) {
      const int stored = m_groupsList->GetRow(item, row);
      if (stored >= 0 && static_cast<std::size_t>(stored) < included.size())
        m_groupsList->SetCheck(item, included[static_cast<std::size_t>(stored)] != 0);
    }
  }
  m_groupsListFilling = false;
}

int HReportsScreen::processSelChangeGrouped() {
  SetOp(kOpSelChangeGrouped);
  m_selectedQuantity = 0.0;
  m_selectedPair = nullptr;
  m_selectedWashEvent = -1;
  m_selectedWashLine = false;
  m_selectedAmountText.clear();
  m_hasSelectedFigures = false;
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  const int item = m_groupsList ? m_groupsList->GetCurSel() : -1;
  HRow row;
  const int stored = groups && item >= 0 ? m_groupsList->GetRow(item, row) : -1;
  if (stored >= 0 && row.size() >= 14) {
    const std::int64_t id = StrToInt64(row[0]);
    if (id >= 0) {
      auto it = groups->FindBySymbolAndId(row[10], id);
      m_selectedPair = it != groups->end() ? it->second : nullptr;
      m_selectedBasisEvent = StrToInt(row[9]);
      m_selectedQuantity = StrToDouble(row[11]);
      m_selectedWashEvent = StrToInt(row[12]);
      m_selectedAmountText = row[13];
      if (auto figures = m_lineFigures.find(stored); figures != m_lineFigures.end()) {
        m_selectedFigures = figures->second;
        m_hasSelectedFigures = true;
      }
    } else if (auto wash = m_washLines.find(stored); wash != m_washLines.end() && wash->second.symbol == row[10]) {
      // A "Wash Adj." line: its details are the wash part that makes it.
      auto it = groups->FindBySymbolAndId(wash->second.symbol, wash->second.pairId);
      m_selectedPair = it != groups->end() ? it->second : nullptr;
      m_selectedWashLine = m_selectedPair != nullptr;
      m_selectedWashEvent = wash->second.washEvent;
      m_selectedQuantity = StrToDouble(row[11]);
      m_selectedAmountText = row[6];
    }
  }
  refreshGroupDetails();
  return 0;
}

// The details of a line add up to it in the Group Amount column, signs
// included: the opening and closing parts are the slice's rounded amounts, the
// basis adjustment is what it adds to the acquisition side (so it counts
// against the gain), and the wash adjustment that cancels a washed loss is
// the detail of the "Wash Adj." line that shows it.
void HReportsScreen::refreshGroupDetails() {
  SetOp(kOpRefreshGroupDetails);
  if (m_groupDetailsList) m_groupDetailsList->Clear();
  const HTaxGroupPair* pair = m_selectedPair;
  if (!pair || !m_groupDetailsList) return;
  const double q = m_selectedQuantity;
  const std::string groupQuantity = Quantity(q, false);
  if (m_selectedWashLine) {
    for (const HTaxSubGroupClose& wash : pair->m_WashSubGroups) {
      if (wash.m_nWashEventNum != m_selectedWashEvent) continue;
      m_groupDetailsList->AddRow({"-1", "WA-" + std::to_string(wash.m_nWashEventNum), "Wash Adj.",
                                  Date(wash.m_ReplacementDate.GetValue()), groupQuantity, m_selectedAmountText,
                                  groupQuantity, m_selectedAmountText});
      break;
    }
    return;
  }
  const HTaxSubGroupOpen* basis = nullptr;
  for (const HTaxSubGroupOpen& part : pair->m_BasisSubGroups)
    if (part.m_nBasisEventNum == m_selectedBasisEvent) {
      basis = &part;
      break;
    }
  // The line's own figures; a line without them (none is listed) as a
  // slice of its own.
  const LineFigures slice =
      m_hasSelectedFigures ? m_selectedFigures : PairSlices(*pair).Take(q, BasisDollarsOf(basis, q), false);
  if (const HTranItem* open = pair->m_Open) {
    double whole = CalcTranItemAmount(open, true);
    ApplyActionSign(whole, open->m_ActionType, 1);
    m_groupDetailsList->AddRow({open->m_Id, open->m_Id, "Opening", Date(open->m_TradeDate),
                                Quantity(open->m_Quantity, true), Amount(whole), groupQuantity,
                                Amount(slice.opening)});
    if (basis) {
      const HTaxGroupPair* loss = basis->m_OtherPair;
      double shares = 0.0, dollars = 0.0;
      if (loss)
        for (const HTaxSubGroupClose& wash : loss->m_WashSubGroups) {
          shares += wash.m_fWashShares;
          dollars += wash.m_fWashDollars;
        }
      const std::string lossDate = loss && loss->m_Close ? Date(loss->m_Close->m_TradeDate) : std::string();
      m_groupDetailsList->AddRow({"0", "BA-" + std::to_string(basis->m_nBasisEventNum), "Basis Adj.", lossDate,
                                  Quantity(shares, true), Amount(dollars), groupQuantity, Amount(slice.basis)});
    }
  }
  const HTranItem* close = pair->m_GroupType == GroupTypeOpenOnly ? nullptr : pair->m_Close;
  if (close) {
    double whole = CalcTranItemAmount(close, true);
    ApplyActionSign(whole, close->m_ActionType, 1);
    m_groupDetailsList->AddRow({close->m_Id, close->m_Id, "Closing", Date(close->m_TradeDate),
                                Quantity(close->m_Quantity, true), Amount(whole), groupQuantity,
                                Amount(slice.closing)});
  }
}

int HReportsScreen::preparePrintGroupsReport(platform::PrintDevice* device) {
  SetOp(kOpPreparePrintGroupsReport);
  auto* model = device ? dynamic_cast<HViewDataModel*>(device->GetPrintModel()) : nullptr;
  if (!model) return 1;
  if (IsRefreshAllPending() || IsRefreshPending() || m_groupingStale) refreshGrouping();
  SetOp(kOpPreparePrintGroupsReport);
  if (m_groupsList) m_groupsList->CopyRows(model->rows);
  HGroupsReportPrinter printer;
  return printer.PreparePrint(device);
}

// ---------------------------------------------------------------------------
// Wash Sale Event Summary

bool HReportsScreen::IsOutsideWashReport(const HTaxGroupPair* pair) const {
  if (!pair) return true;
  const int type = pair->m_GroupType;
  if (type == GroupTypeOpenOnly || type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) return true;
  const HTranItem* close = pair->m_Close;
  if (type == GroupTypeAuto && close && close->m_ActionType == TransActionJournalOutRemind) return true;
  if (type == GroupTypeQMManagedOption && close && IsExerciseOrAssignment(close->m_ActionType)) return true;
  return !m_periodFilter.Accepts(close, true);
}

void HReportsScreen::BuildOrMarkWashSales() {
  const int kind = m_viewList ? m_viewList->GetCurSel() : -1;
  if (kind == ReportsViewTypeWashSales)
    refreshWashSales();
  else
    m_washStale = true;
}

void HReportsScreen::refreshWashSales() {
  SetOp(kOpRefreshWashSales);
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  m_washStale = false;
  ++m_washBuildCount;
  if (m_washSaleList) m_washSaleList->Clear();
  const BuildScope scope = ReadScope();
  const int precision = g_nDefaultPrecision;
  const HPeriodFilter& period = m_periodFilter;
  auto inPeriod = [&period](const HTranItem* item) { return item && period.Accepts(item, true); };
  auto beforeStart = [&period](const HTranItem* item) { return item && period.CompareWithStart(*item) == -1; };
  auto afterEnd = [&period](const HTranItem* item) { return item && period.CompareWithEnd(*item) == 1; };

  HTable rows;
  std::set<int> marked;
  double basisInPeriod = 0.0, washedInPeriod = 0.0, deferredInPeriod = 0.0, carriedIn = 0.0, basisCarriedIn = 0.0;
  auto add = [precision](double& total, double value) { total += RoundTo(value, precision); };
  auto quantityText = [](double n, double whole) {
    std::string text = Quantity(n, true);
    if (n != whole) text += " of " + Quantity(whole, true);
    return text;
  };
  auto flag = [](bool outside) { return std::string(outside ? "Y" : "N"); };

  ScreenSplit split;
  RunBuild(*groups, [&] {
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || pair->IsMarkToMarket()) continue;
      if (scope.mode == ModeTypeBySymbol && pair->m_Equity != scope.symbol) continue;
      const HTranItem* open = pair->m_Open;
      const HTranItem* close = pair->m_Close;
      const double whole = pair->m_Quantity;
      if (whole <= 0.0 || !open) continue;
      const std::string key = std::to_string(pair->m_Id);
      const std::string opened = Date(open->m_TradeDate);

      if (pair->m_GroupType == GroupTypeOpenOnly) {
        const bool outside0 = !inPeriod(open);
        bool outside = outside0;
        if (!scope.accounts.Has(open->m_strAcctId)) continue;
        for (const HTaxSubGroupOpen& part : pair->m_BasisSubGroups) {
          const HTaxSubGroupOpen* basis = &part;
          if (basis->m_fBasisAdjShares <= 0.0) continue;
          const double d = basis->m_fBasisAdjDollars;
          const HTaxGroupPair* loss = basis->m_OtherPair;
          double carried = 0.0;
          if (beforeStart(open) || (!outside && loss && beforeStart(loss->m_Close))) {
            carried = d;
            outside = false;
          }
          rows.push_back({key, pair->m_Equity, quantityText(basis->m_fBasisAdjShares, whole), opened, Amount(d),
                          open->m_Account, "", "", "", "", "", "", flag(outside)});
          if (outside) marked.insert(static_cast<int>(rows.size() - 1));
          if (!outside0) add(basisInPeriod, d);
          add(carriedIn, carried);
        }
        continue;
      }

      if (!close || IsLeftOut(*pair)) continue;
      const bool outside0 = !inPeriod(close);
      bool outside = outside0;
      if (!scope.accounts.Has(close->m_strAcctId)) continue;
      const std::string closed = Date(close->m_TradeDate);
      // The slices' gains are those of the pair's parts in the report by
      // wash event, the groups list and the tax files: a portion's slices
      // share its gain, a washed part of the pair's own shares is its part.
      const bool cut = !pair->m_BasisSubGroups.empty() || !pair->m_WashSubGroups.empty();
      const std::vector<HGainLossLines::SplitPart> parts =
          cut ? split.Of(*pair) : std::vector<HGainLossLines::SplitPart>();
      const int decimals = split.totals.LineDecimals();
      const std::vector<HTaxSubGroupClose> pairWashes(pair->m_WashSubGroups.begin(), pair->m_WashSubGroups.end());
      const std::vector<HTaxSubGroupOpen> pairBases(pair->m_BasisSubGroups.begin(), pair->m_BasisSubGroups.end());
      // The line of a washed slice: its basis share b (0 for a sale line)
      // and gain g; the totals follow inPeriodTotals.
      auto washedLine = [&](const HTaxSubGroupClose& wash, double n, double b, double g, bool inPeriodTotals) {
        const HTaxGroupPair* trigger = wash.m_OtherPair;
        const double dl = IsOutsideWashReport(trigger) ? wash.m_fWashDollars : 0.0;
        const HTranItem* replacement = trigger ? trigger->m_Open : nullptr;
        const std::string triggerDate =
            replacement ? Date(replacement->m_TradeDate) : Date(wash.m_ReplacementDate.GetValue());
        const std::string triggerAccount = replacement ? replacement->m_Account : wash.ReplacementAccount();
        rows.push_back({key, pair->m_Equity, quantityText(n, whole), opened, Amount(b), open->m_Account, closed,
                        Amount(g), triggerDate, triggerAccount, Amount(wash.m_fWashDollars), Amount(dl),
                        flag(outside)});
        if (outside) marked.insert(static_cast<int>(rows.size() - 1));
        if (inPeriodTotals) {
          add(washedInPeriod, wash.m_fWashDollars);
          add(basisInPeriod, b);
          add(deferredInPeriod, dl);
        }
      };

      for (const HTaxSubGroupOpen& part : pairBases) {
        const HTaxSubGroupOpen* basis = &part;
        const double s = basis->m_fBasisAdjShares;
        const double d = basis->m_fBasisAdjDollars;
        if (s <= 0.0) continue;
        const HTaxGroupPair* loss = basis->m_OtherPair;
        const double c2 = !outside && beforeStart(open) ? d : 0.0;
        double carried = 0.0;
        if (beforeStart(open)) {
          if (!beforeStart(close)) {
            carried = d;
            outside = false;
          }
        } else if (inPeriod(open) && afterEnd(close) && loss && beforeStart(loss->m_Close)) {
          carried = d;
          outside = false;
        }
        const HGainLossLines::SplitPart* portion = nullptr;
        for (const HGainLossLines::SplitPart& p : parts)
          if (p.basis && p.basis->m_nBasisEventNum == basis->m_nBasisEventNum) portion = &p;
        // The washes of the portion, then the rest of its shares.
        std::vector<HTaxSubGroupClose> washes;
        double rest = s;
        for (const HTaxSubGroupClose& wash : WashesOfPortion(pairWashes, basis->m_nBasisEventNum)) {
          if (wash.m_fWashShares <= 0.0 || rest <= 0.0) continue;
          washes.push_back(wash);
          rest = RoundTo(rest - wash.m_fWashShares, 6);
        }
        std::vector<double> units;
        for (const HTaxSubGroupClose& wash : washes) units.push_back(wash.m_fWashShares);
        if (rest > 0.0) units.push_back(rest);
        const std::vector<double> gains = PortionSliceGains(*pair, portion, units, washes.size(), s, d, decimals);
        for (std::size_t i = 0; i < washes.size(); ++i)
          washedLine(washes[i], units[i], units[i] * d / s, gains[i], !outside0);
        if (rest > 0.0) {
          const double b = rest * d / s;
          rows.push_back({key, pair->m_Equity, quantityText(rest, whole), opened, Amount(b), open->m_Account, closed,
                          Amount(gains.back()), "", "", "", "", flag(outside)});
          if (outside) marked.insert(static_cast<int>(rows.size() - 1));
          if (!outside0) add(basisInPeriod, b);
        }
        add(carriedIn, carried);
        add(basisCarriedIn, c2);
      }

      // The washed parts of the pair's own shares, as the report lists them.
      for (const HTaxSubGroupClose& wash : pairWashes) {
        if (wash.m_fWashShares == 0.0 || OfAPortion(pairBases, wash)) continue;
        const HGainLossLines::SplitPart* own = nullptr;
        for (const HGainLossLines::SplitPart& p : parts)
          if (p.wash && p.wash->m_nWashEventNum == wash.m_nWashEventNum) own = &p;
        const double w = own ? own->units : wash.m_fWashShares;
        const double g = own ? own->gain : RoundedGain(*pair, w, 0.0, decimals);
        // A sale line carries no basis share; its totals follow the current flag.
        washedLine(wash, w, 0.0, g, !outside);
      }
    }
  });

  if (m_washSaleList) {
    m_washSaleList->SetData(rows);
    if (!marked.empty()) {
      // The grey lines by the position they are shown at.
      std::set<int> shown;
      HRow row;
      const int count = m_washSaleList->GetCount();
      for (int item = 0; item < count; ++item)
        if (marked.count(m_washSaleList->GetRow(item, row))) shown.insert(item);
      m_washSaleList->SetDisabledRows(shown);
    }
  }
  SetText(ctl::kWashCarriedIn, Amount(carriedIn));
  SetText(ctl::kWashCarriedOut, Amount(carriedIn - basisCarriedIn + deferredInPeriod));
  SetText(ctl::kWashBasisCarriedIn, Amount(basisCarriedIn));
  SetText(ctl::kWashBasisAdjInPeriod, Amount(basisInPeriod));
  SetText(ctl::kWashWashedInPeriod, Amount(washedInPeriod));
  SetText(ctl::kWashDeferredInPeriod, Amount(deferredInPeriod));
}

int HReportsScreen::preparePrintWashSales(platform::PrintDevice* device) {
  SetOp(kOpPreparePrintWashSales);
  auto* model = device ? dynamic_cast<HWashSaleViewModel*>(device->GetPrintModel()) : nullptr;
  if (!model) return 1;
  if (IsRefreshAllPending() || IsRefreshPending() || m_washStale) refreshWashSales();
  SetOp(kOpPreparePrintWashSales);
  if (m_washSaleList) m_washSaleList->CopyRows(model->rows);
  for (int id : {ctl::kWashBasisAdjInPeriod, ctl::kWashWashedInPeriod, ctl::kWashDeferredInPeriod,
                 ctl::kWashCarriedIn, ctl::kWashCarriedOut, ctl::kWashBasisCarriedIn})
    model->totalsTexts.push_back(GetText(id));
  HWashSummaryPrinter printer;
  return printer.PreparePrint(device);
}
