#include "performance/HTradeResult.h"

#include "core/TextConv.h"

HTradeResult::HTradeResult(const std::string& saleId, const std::string& symbol, const std::string& dateClosed,
                           double cost, double sales, double commission, double quantity)
    : m_SaleId(saleId),
      m_Symbol(symbol),
      m_DateClosed(dateClosed),
      m_Cost(RoundTo(cost, 6)),
      m_Sales(RoundTo(sales, 6)),
      m_Commission(RoundTo(commission, 6)),
      m_Quantity(RoundTo(quantity, 6)),
      m_GainLoss(RoundTo(m_Sales - m_Cost, 6)) {}

void HTradeResult::Add(const HTradeResult& other) {
  m_Cost = RoundTo(m_Cost + other.m_Cost, 6);
  m_Sales = RoundTo(m_Sales + other.m_Sales, 6);
  m_Commission = RoundTo(m_Commission + other.m_Commission, 6);
  m_Quantity = RoundTo(m_Quantity + other.m_Quantity, 6);
  m_GainLoss = RoundTo(m_GainLoss + other.m_GainLoss, 6);
}

bool GreaterGainLoss(const HTradeResult* a, const HTradeResult* b) { return a->m_GainLoss > b->m_GainLoss; }

bool LessGainLoss(const HTradeResult* a, const HTradeResult* b) { return a->m_GainLoss < b->m_GainLoss; }

std::string PercentText(double a, double b) {
  // Every percentage of the summary with the same two decimals, so that a
  // column (on the screen and on paper) reads alike from row to row.
  const double percent = b == 0.0 ? 0.0 : a / b * 100.0;
  if (percent == 0.0) return "0.00%";
  return FormatNumber(percent, false, 2, false) + "%";
}
