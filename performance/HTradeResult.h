#pragma once
#include <string>

// One realized pair of the realized gain/loss summary: the sale side's
// transaction id, the symbol, the closing date ("MM/DD/YYYY"), the buy side's
// and the sale side's totals, the commission of its two trades, the pair's
// quantity, and the gain/loss (sales minus cost). Amounts are kept rounded
// to 6 decimals.
class HTradeResult {
 public:
  HTradeResult() = default;
  // Each amount is stored rounded to 6 decimals; the gain/loss is the rounded
  // sales minus the rounded cost, rounded again.
  HTradeResult(const std::string& saleId, const std::string& symbol, const std::string& dateClosed, double cost,
               double sales, double commission, double quantity);

  // Adds the other record's five amounts to this one's, each sum rounded to
  // 6 decimals; the texts stay.
  void Add(const HTradeResult& other);

  std::string m_SaleId;
  std::string m_Symbol;
  std::string m_DateClosed;
  double m_Cost = 0.0;
  double m_Sales = 0.0;
  double m_Commission = 0.0;
  double m_Quantity = 0.0;
  double m_GainLoss = 0.0;
};

// Sort predicates over record pointers: gain/loss descending and ascending.
bool GreaterGainLoss(const HTradeResult* a, const HTradeResult* b);
bool LessGainLoss(const HTradeResult* a, const HTradeResult* b);

// a / b * 100 with exactly 2 decimals, without grouping, followed by "%";
// "0.00%" when b is 0.
std::string PercentText(double a, double b);
