#pragma once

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
  // "Wash Adj." row for the disallowed loss (at most the row's loss).
  static void BuildDetail(HReportTotals& totals, const HTaxGroupPair& pair);
  // One short-term row without wash data, for Form 4797.
  static void BuildOrdinary(HReportTotals& totals, const HTaxGroupPair& pair);
};
