/*
 * Splits a lot's sales price and cost into rounded parts by running totals: each part gets the
 * rounded sum so far less what was already handed out, so rounding errors do not pile up. Share
 * does this for a complete list and chooses which part absorbs the remainder. Washed and Plain
 * feed Take one part at a time, so their order matters and the members carry the sums between
 * calls.
 */
#include "model/tax/HLotSplit.h"

#include <algorithm>

#include "core/TextConv.h"

namespace {
// Units are held to the millionth.
constexpr int kUnitDecimals = 6;
}  // namespace

std::vector<HLotSplit::Part> HLotSplit::Share(const std::vector<Piece>& pieces, int decimals) {
  const auto round = [decimals](double value) { return RoundTo(value, decimals); };
  std::vector<Part> parts(pieces.size());
  // Must come before the next line: for no pieces, size() - 1 would wrap round.
  if (pieces.empty()) return parts;
  std::size_t rest = pieces.size() - 1;
  for (std::size_t i = pieces.size(); i-- > 0;)
    if (!pieces[i].washed) {
      rest = i;
      break;
    }
  double lotSales = 0.0, lotCost = 0.0;
  double exactSales = 0.0, exactCost = 0.0, salesGiven = 0.0, costGiven = 0.0;
  double runExactLoss = 0.0, runLossGiven = 0.0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    lotSales += piece.sales;
    lotCost += piece.cost;
    if (piece.newRun) runExactLoss = runLossGiven = 0.0;
    // Kept out of the running sums as well; its figures are set after the loop, whatever its place
    // in the list.
    if (i == rest) continue;
    Part& part = parts[i];
    exactSales += piece.sales;
    exactCost += piece.cost;
    // Three shares of 10.004 at two decimals: 10.00, then 20.01 - 10.00 = 10.01, and the rest is
    // 30.01 - 20.01 = 10.00.
    part.sales = round(round(exactSales) - salesGiven);
    if (piece.washed) {
      runExactLoss += piece.cost - piece.sales;
      const double loss = round(round(runExactLoss) - runLossGiven);
      part.cost = round(part.sales + loss);
      runLossGiven = round(runLossGiven + loss);
    } else {
      part.cost = round(round(exactCost) - costGiven);
    }
    part.gain = round(part.sales - part.cost);
    salesGiven = round(salesGiven + part.sales);
    costGiven = round(costGiven + part.cost);
  }
  Part& last = parts[rest];
  last.sales = round(round(lotSales) - salesGiven);
  last.cost = round(round(lotCost) - costGiven);
  last.gain = round(last.sales - last.cost);
  return parts;
}

HLotSplit::HLotSplit(double units, int decimals) : m_decimals(decimals), m_units(units) {}

double HLotSplit::Round(double value) const { return RoundTo(value, m_decimals); }

HLotSplit::Part HLotSplit::Washed(double units, double sales, double cost, double disallowed) {
  return Take(units, sales, cost, true, disallowed);
}

HLotSplit::Part HLotSplit::Plain(double units, double sales, double cost) {
  return Take(units, sales, cost, false, 0.0);
}

void HLotSplit::NextWashedRun() {
  m_exactWashedLoss = 0.0;
  m_washedLossGiven = 0.0;
}

HLotSplit::Part HLotSplit::Take(double units, double sales, double cost, bool washed, double disallowed) {
  // Without rounding, 0.7 + 0.1 falls just short of 0.8 in binary and the last part would go
  // unrecognised.
  m_unitsTaken = RoundTo(m_unitsTaken + units, kUnitDecimals);
  m_exactSales += sales;
  m_exactCost += cost;
  const bool last = m_unitsTaken >= RoundTo(m_units, kUnitDecimals);
  Part part;
  part.sales = Round(Round(m_exactSales) - m_salesGiven);
  if (washed && !last) {
    m_exactWashedLoss += cost - sales;
    const double loss = Round(Round(m_exactWashedLoss) - m_washedLossGiven);
    part.cost = Round(part.sales + loss);
  } else {
    // Costs given to washed parts count here: after one with exact sales 10.004 and cost 11.008
    // took 10.00 and 11.00, a plain cost of 5.00 gets 16.01 - 11.00 = 5.01.
    part.cost = Round(Round(m_exactCost) - m_costGiven);
  }
  part.gain = Round(part.sales - part.cost);
  m_salesGiven = Round(m_salesGiven + part.sales);
  m_costGiven = Round(m_costGiven + part.cost);
  if (washed) {
    if (last) m_exactWashedLoss += cost - sales;
    m_washedLossGiven = Round(m_washedLossGiven - part.gain);
    const double loss = part.gain < 0.0 ? -part.gain : 0.0;
    if (loss > 0.0 && disallowed > 0.0) part.wash = std::min(loss, Round(disallowed));
  }
  return part;
}
