#pragma once
#include <optional>
#include <vector>

#include "model/tax/HTaxSubGroup.h"

class HReportTotals;
class HTaxGroupPair;

// Turns gain/loss pairs into report rows of 12 text cells:
//   0 pair id, 1 description or "Wash Adj.", 2 date acquired, 3 date adjusted,
//   4 date sold, 5 sales price, 6 cost, 7 gain/loss, 8 the gain/loss when the
//   pair closed between 2003-05-06 and 2003-12-31 (else 0), 9 "1" for long
//   and very long term rows (else "0"), 10 quantity, 11 symbol.
// Each builder appends one pair's rows to the tables of the totals object and
// updates its totals. Every row's figures follow the line rule of
// HReportTotals (sales price and cost in cents, gain from those, a wash
// adjustment never above the loss of the row it adjusts), and every gain
// total equals its sales total minus its cost total. A pair of quantity 0, or without its
// purchase or sale item, adds nothing.
class HGainLossLines {
 public:
  // Cost per unit of the purchase: its allocated commission, fees and
  // adjustments over the pair's quantity plus multiplier times effective
  // unit price.
  static double BuyCostPerShare(const HTaxGroupPair& pair);
  // Proceeds per unit of the sale: multiplier times effective unit price,
  // less its allocated commission and fees over the quantity, plus its
  // allocated adjustments over the quantity.
  static double SaleProceedsPerShare(const HTaxGroupPair& pair);

  // Rows split by wash event: each basis-adjusted portion, each washed part
  // of the pair's own shares with its "Wash Adj." row, then the rest. The
  // parts share the pair's rounded sales price and cost (HLotSplit::Share),
  // so the rows add up to the sale: each washed part's loss is the exact
  // loss of its shares rounded once, the rest of the pair's figures going to
  // the last part not washed. A portion is adjusted by the loss disallowed
  // for the shares it carried, the pair's own washed parts by the loss
  // disallowed for its own shares, each at most the loss shown, and the
  // adjustments add up to the sale's disallowed loss. Shares are counted as
  // held, to the millionth. Adds nothing while the group manager has no
  // current grouping.
  static void BuildByWashEvent(HReportTotals& totals, const HTaxGroupPair& pair);
  // Each basis-adjusted portion (adjusted as above), one row for the rest,
  // the parts sharing the pair's rounded figures, and one "Wash Adj." row
  // for the remaining disallowed loss (at most that row's loss).
  static void BuildSummary(HReportTotals& totals, const HTaxGroupPair& pair);
  // One row for the whole pair (basis adjustments in its cost) and one
  // "Wash Adj." row for the sale's disallowed loss: the sum of the
  // adjustments of its parts as BuildByWashEvent shows them, each at most
  // its own part's loss. Where a part at a gain and a washed part share the
  // sale, the adjustment may exceed the row's own loss; the row's adjusted
  // gain is then the sum of its parts' adjusted gains, as in every view.
  static void BuildDetail(HReportTotals& totals, const HTaxGroupPair& pair);

  // One part of a pair as BuildByWashEvent reports it, in its order: a
  // basis-adjusted portion (basis set), a washed part of the pair's own
  // shares (wash set) or the rest (neither). Its sales price, cost and gain
  // are its rounded share of the pair's; adjustment is its "Wash Adj." (0
  // where it has none). The views that cut a pair into lines apart from the
  // report (the Gain/Loss Group Details, the Wash Sale Event Summary) take
  // these parts, so they give each part the report's cents.
  struct SplitPart {
    double units = 0.0;
    std::optional<HTaxSubGroupOpen> basis;
    std::optional<HTaxSubGroupClose> wash;
    double basisDollars = 0.0;  // the basis dollars of a portion, at full precision
    double sales = 0.0;
    double cost = 0.0;
    double gain = 0.0;
    double adjustment = 0.0;
  };
  // The parts of the pair at the decimals and rounding precision of the
  // totals (which gain no rows); empty where the pair adds nothing.
  static std::vector<SplitPart> SplitByWashEvent(HReportTotals& totals, const HTaxGroupPair& pair);
  // One short-term row without wash data, for Form 4797.
  static void BuildOrdinary(HReportTotals& totals, const HTaxGroupPair& pair);
};
