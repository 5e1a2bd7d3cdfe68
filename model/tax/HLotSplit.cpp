#include "model/tax/HLotSplit.h"

#include <algorithm>

#include "core/TextConv.h"

HLotSplit::HLotSplit(double units, int decimals) : m_decimals(decimals), m_units(units) {}

double HLotSplit::Round(double value) const { return RoundTo(value, m_decimals); }

HLotSplit::Part HLotSplit::Washed(double units, double sales, double cost, double disallowed) {
  return Take(units, sales, cost, true, disallowed);
}

HLotSplit::Part HLotSplit::Plain(double units, double sales, double cost) {
  return Take(units, sales, cost, false, 0.0);
}

HLotSplit::Part HLotSplit::Take(double units, double sales, double cost, bool washed, double disallowed) {
  m_unitsTaken += units;
  if (washed) m_unitsWashed += units;
  m_exactSales += sales;
  m_exactCost += cost;
  const bool last = RoundTo(m_unitsTaken, 6) >= RoundTo(m_units, 6);
  Part part;
  part.sales = Round(Round(m_exactSales) - m_salesGiven);
  if (washed && !last) {
    m_exactWashedLoss += cost - sales;
    const double loss = Round(Round(m_exactWashedLoss) - m_washedLossGiven);
    part.cost = Round(part.sales + loss);
  } else {
    part.cost = Round(Round(m_exactCost) - m_costGiven);
  }
  part.gain = Round(part.sales - part.cost);
  m_salesGiven = Round(m_salesGiven + part.sales);
  m_costGiven = Round(m_costGiven + part.cost);
  if (washed) {
    m_washedLossGiven = Round(m_washedLossGiven - part.gain);
    const double loss = part.gain < 0.0 ? -part.gain : 0.0;
    const bool allWashed = last && RoundTo(m_unitsWashed, 6) >= RoundTo(m_units, 6);
    if (loss > 0.0 && disallowed > 0.0) part.wash = allWashed ? loss : std::min(loss, Round(disallowed));
  }
  return part;
}
