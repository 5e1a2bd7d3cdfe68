#pragma once
#include <vector>

// Shares one lot's figures out between the parts it is reported in (its
// washed parts and the rest, the portions of a replacement that carry an
// adjustment), so that every screen, printout and file that shows the parts
// gives them the same cents and the parts add up to the lot.
//
// The parts are taken in order, each with its units and its own sales price
// and cost at full precision; the lot's figures are the sums of those, each
// rounded once at the given decimals.
//   - A washed part's loss is the exact loss of its shares rounded once
//     (counted with the washed parts of its run taken before it, so that
//     several washed parts add up to the loss of all their shares, as the
//     wash-sale engine disallows it step by step). Its sales price is its
//     share of the lot's rounded sales price, its cost that sales price plus
//     the loss. Its wash adjustment is its loss, or the disallowed amount
//     where less: never more than the sale's disallowed loss, which is also
//     the basis adjustment of the replacement.
//   - A part not washed takes its share of the lot's rounded sales price and
//     cost: the rounded sums of the parts so far, less what the parts before
//     it took.
//   - The part that takes the lot's last units takes the rest of the lot's
//     rounded figures.
// The gain of every part is its sales price less its cost. Units are counted
// as held, to the millionth; they are never rounded as money.
class HLotSplit {
 public:
  struct Part {
    double sales = 0.0;
    double cost = 0.0;
    double gain = 0.0;
    double wash = 0.0;  // the wash adjustment of a washed part, else 0
  };

  // One part of a lot as it is taken: its units, its sales price and cost
  // at full precision, whether it is washed and whether it starts another
  // run of washed parts (see NextWashedRun).
  struct Piece {
    double units = 0.0;
    double sales = 0.0;
    double cost = 0.0;
    bool washed = false;
    bool newRun = false;
  };

  // The figures of all the parts of a lot at once, by the rules above, with
  // one difference: the rest of the lot's rounded figures goes to the last
  // part not washed, so that every washed part shows its own loss rounded
  // once; only a lot washed whole gives the rest to its last part. The
  // parts' wash adjustments are left at 0 (the caller sets them against
  // the loss disallowed).
  static std::vector<Part> Share(const std::vector<Piece>& pieces, int decimals);

  // A lot of the units, its figures rounded at the decimals.
  HLotSplit(double units, int decimals);

  // The next part: its units and its sales price and cost at full precision;
  // a washed part with the loss disallowed for its shares.
  Part Washed(double units, double sales, double cost, double disallowed);
  Part Plain(double units, double sales, double cost);
  // The washed parts taken next are another run: the shares of another part
  // of the lot that the wash-sale engine washes on its own (a portion that
  // carries an earlier adjustment, or the lot's own shares), their loss
  // rounded once anew.
  void NextWashedRun();

 private:
  Part Take(double units, double sales, double cost, bool washed, double disallowed);
  double Round(double value) const;

  int m_decimals;
  double m_units;
  double m_unitsTaken = 0.0;
  double m_exactSales = 0.0;       // the exact sales price of the parts taken
  double m_exactCost = 0.0;        // the exact cost of the parts taken
  double m_exactWashedLoss = 0.0;  // the exact loss of the washed parts of this run
  double m_salesGiven = 0.0;       // the rounded figures given out so far
  double m_costGiven = 0.0;
  double m_washedLossGiven = 0.0;  // the losses given to the washed parts of this run
};
