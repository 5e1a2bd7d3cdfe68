#pragma once
// The realized gain/loss pairs as the Performance screen's realized lists
// show them: which pairs of the grouping pass, the values of a pair, and the
// number texts of the lists.
#include <map>
#include <string>
#include <utility>

#include "core/HDateTime.h"
#include "performance/PerfFilters.h"

class HTaxGroupPair;
class HTranItem;

// The filters of one build of a realized list.
struct PerfRealizedFilter {
  int mode = -1;                 // ModeType of the criteria
  std::string chosenSymbol;      // the securities list's key ("" when none)
  PerfAccountMatcher accounts;   // the account chooser's selection
  PerfDateWindow window;         // the criteria's range
};

// Whether the pair is a realized gain or loss that the lists show, step by
// step: it has an opening item (and a closing one); it is not an open
// remainder (2), a journal-out (4) or a corporate-action group (7); an
// automatic group (1) is not closed by the journal-out reminder (48); a
// managed option group (3) is not closed by an exercise or assignment (13 to
// 16), while expiries (17 to 20) pass; the opening item's security type and
// the pair's symbol pass the display mode; the opening item's account passes
// the account filter; the closing item's trade date lies in the window.
bool PerfRealizedPairPasses(const HTaxGroupPair* pair, const PerfRealizedFilter& filter);

// The values of one realized pair, each amount rounded as the lists show it
// (the screen precision) and the gain/loss the difference of the two shown
// totals; every total of the realized lists, charts and printouts adds these
// shown figures. For a long pair the sale side is the
// closing item and the cost side the opening item; for a short pair the
// sale side is the opening item (the short sale) and the cost side the buy to
// cover.
struct PerfPairValues {
  double quantity = 0.0;
  double openTotal = 0.0;
  double closeTotal = 0.0;
  bool isShort = false;
  double gainLoss = 0.0;       // long: close - open; short: open - close
  double change = 0.0;         // gain/loss / open total; 0 for an open total of 0
  double commissions = 0.0;    // the commission of both items, each rounded as shown
  const HTranItem* sale = nullptr;
  const HTranItem* cost = nullptr;
  double SaleTotal() const { return isShort ? openTotal : closeTotal; }
  double CostTotal() const { return isShort ? closeTotal : openTotal; }
  // gain/loss in units of the maximum position risk; not finite for a risk
  // of 0 (its text is then "0").
  double RiskMultiple(double maxPositionRisk) const { return gainLoss / maxPositionRisk; }
};

// The values of a pair that has both items.
PerfPairValues ComputePairValues(const HTaxGroupPair& pair);

// The positions' risk limits by account id (HPositionDAO::GetMaxPositionRisk):
// the maximum position risk, then the risk per position.
using PerfRiskMap = std::map<int, std::pair<double, double>>;
// The maximum position risk of an account; 0 for an account without one.
double PerfMaxPositionRisk(const PerfRiskMap& risks, const std::string& accountId);

// The screen precision: the client preference screens_precision, 0 to 6
// (6 when unset or out of range).
int PerfScreenDecimals();
// An amount rounded as the screen shows it.
double PerfShownAmount(double value);
// A realized pair's gain/loss as the lists show it: the difference of its
// two shown totals (long: close - open; short: open - close).
double PerfPairGainLoss(const HTaxGroupPair& pair);

// The number texts of the Performance screen's lists at p decimals.
// A quantity: grouped, trailing zeros trimmed, with the decimals of the
// rounding precision (QuantityDecimals), never fewer than the given ones.
std::string PerfQuantityText(double value, int decimals);
// An amount: grouped, every decimal shown.
std::string PerfAmountText(double value, int decimals);
// A percentage of a ratio (x 100): not grouped, every decimal shown (so the
// figures of a column line up: "-21.60%" beside "27.47%"), followed by "%".
std::string PerfPercentText(double ratio, int decimals);
// A ratio: grouped, trimmed; "0" when it is no finite number.
std::string PerfRatioText(double value, int decimals);
// The unrealized totals' note of the lots without a market price that they
// leave out: "excludes N unpriced"; empty for none.
std::string UnpricedNote(int unpriced);
// Commissions: an amount at the screen's precision, as the sales and costs
// beside them (an allocated share of a commission is rounded to it).
std::string PerfCommissionText(double value, int decimals);
// The display text of a TransAction value; "" for a value without one.
std::string PerfActionText(int action);
