// The Performance screen's risk monitors (views 0 and 1: the open and the
// watched positions with their stops, entries and goals) and the options'
// return on investment (view 2).
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerfRealized.h"

namespace {

// The columns of the position query.
enum PositionColumn {
  // Cell positions in a row of the query; the gaps (1, 7 and 11) are not read here. kPosColumns is
  // one past the highest index, so a row at least that wide can be indexed by each name above it.
  kPosId = 0,
  kPosSymbol = 2,
  kPosType = 3,
  kPosSize = 4,
  kPosEntry = 5,
  kPosGoal = 6,
  kPosPrice = 8,
  kPosStop = 9,
  kPosAccount = 10,
  kPosTransId = 12,
  kPosColumns = 13,
};

// The columns of the return query.
enum RoiColumn {
  // kRoiColumns asks for ten cells although the highest one read is 8, so a nine-cell row is
  // skipped too.
  kRoiOption = 0,
  kRoiOptionPrice = 1,
  kRoiUnderlying = 2,
  kRoiUnderlyingPrice = 3,
  kRoiStrike = 4,
  kRoiExpired = 5,
  kRoiAssignedCall = 6,
  kRoiAssignedPut = 7,
  kRoiOptionDesc = 8,
  kRoiColumns = 10,
};

}  // namespace

// Builds the rows in a local result while adding up gain and stop risk, then writes the totals and
// hands the rows to the list. A null cache, an account without risk limits or a missing control
// falls back to a default or is skipped, so one gap does not stop the refresh.
void HPerformanceScreen::refreshRiskMonitor(HReportCriteria& criteria) {
  const int p = PerfScreenDecimals();
  // Open positions for the open-risk view, watched ones for the watch list.
  const int state = criteria.m_View == PerfViewTypeOpenRisk ? PosStateOpen : PosStateMonitor;
  HSymbolCache* cache = HSymbolCache::Instance();
  // With one symbol chosen, its contract units are read once here and the loop does not look them
  // up again.
  const bool oneSymbol = criteria.m_Mode == ModeTypeBySymbol && !criteria.m_Symbol.empty();
  std::string unitsSymbol;
  double units = 1.0;
  if (oneSymbol) {
    unitsSymbol = criteria.m_Symbol;
    units = cache ? cache->GetContractUnits(unitsSymbol) : 1.0;
  }

  HPositionDAO positions;
  DBQueryResult rows;
  // A failed query leaves the list and its totals as they are.
  if (!positions.GetOpenPositions(rows, criteria, state)) return;

  std::map<int, std::pair<double, double>> risks;
  positions.GetMaxPositionRisk(risks, criteria.m_AccountId);
  HEnum* transTypes = HEnum::GetEnum("TransType");

  DBQueryResult result;
  double sumGain = 0.0, sumRisk = 0.0;
  for (const HRow& r : rows) {
    if (r.size() < kPosColumns) continue;
    const std::string& symbol = r[kPosSymbol];
    const double size = StrToDouble(r[kPosSize]);
    const double entry = StrToDouble(r[kPosEntry]);
    const double goal = StrToDouble(r[kPosGoal]);
    const double stop = StrToDouble(r[kPosStop]);
    const double price = StrToDouble(r[kPosPrice]);
    // Without the enum table the type cell is read as a number instead of a friendly name.
    const int side = transTypes ? transTypes->GetByFriendlyString(r[kPosType]) : StrToInt(r[kPosType]);
    // Units are looked up again only when the symbol differs from the previous row's, so
    // consecutive rows of one symbol share a lookup.
    if (!oneSymbol && symbol != unitsSymbol) {
      unitsSymbol = symbol;
      units = cache ? cache->GetContractUnits(symbol) : 1.0;
    }
    // An account without limits gets 0 for both, which makes the two quotients below infinite or
    // NaN; each is turned into 0 before it is shown.
    auto risk = risks.find(StrToInt(r[kPosAccount]));
    const double maxRisk = risk == risks.end() ? 0.0 : risk->second.first;
    const double riskPerPosition = risk == risks.end() ? 0.0 : risk->second.second;

    const double moved = PositionGainDelta(price, entry, side);
    const double stopRisk = PositionPriceDelta(entry, stop, side);
    // For example, 100 units, a move of 2 and a size of 3 give a gain of 600.
    const double gain = units * moved * size;
    const double riskUsed = std::fabs(moved / riskPerPosition);
    sumGain += gain;
    sumRisk += units * stopRisk * size;

    HRow row;
    row.reserve(16);
    row.push_back(r[kPosId]);
    row.push_back(symbol);
    row.push_back(cache ? cache->GetDescription(symbol) : std::string());
    // The minus sign for a short is for display only; the sums above use the size as queried.
    row.push_back(FormatNumber(side == TransTypeShort ? -size : size, false, p, true));
    row.push_back(PerfAmountText(stop, p));
    row.push_back(PerfAmountText(entry, p));
    row.push_back(PerfAmountText(price, p));
    row.push_back(PerfAmountText(goal, p));
    row.push_back(PerfAmountText(moved, p));
    row.push_back(PerfAmountText(gain, p));
    row.push_back(PerfRatioText(gain / maxRisk, p));
    row.push_back(PerfPercentText(std::isfinite(riskUsed) ? riskUsed : 0.0, p));
    // Three blank cells hold their places so that the transaction id stays at index 15, the last
    // of the sixteen.
    row.push_back(std::string());
    row.push_back(std::string());
    row.push_back(std::string());
    row.push_back(r[kPosTransId]);
    result.addData(std::move(row));
  }

  auto PutText = [this](int id, const std::string& text) {
    if (ITextControl* control = TextControl(id)) control->SetText(text);
  };
  double cash = 0.0;
  AccountsTable accountsTable;
  accountsTable.GetStartingCash(criteria.m_AccountId, cash);
  // Starting cash of 0 gives a share of 0 instead of a division by zero. A stop risk of 1500 on
  // cash of 50000 gives 3, shown as "(3% of Portfolio)".
  const double share = cash == 0.0 ? 0.0 : sumRisk / cash * 100.0;
  PutText(ctl::kPerfRiskGainTotal, PerfAmountText(sumGain, p));
  PutText(ctl::kPerfRiskTotal, PerfAmountText(sumRisk, p));
  PutText(ctl::kPerfRiskShare,
                "(" + FormatNumber(std::isfinite(share) ? share : 0.0, false, p, true) + "% of Portfolio)");
  if (m_RiskList) m_RiskList->SetData(result.getData());
}

void HPerformanceScreen::refreshOptionsRoi(HReportCriteria& criteria) {
  const int p = PerfScreenDecimals();
  const std::string symbol = criteria.m_Mode == ModeTypeBySymbol ? m_SecurityKey : std::string();
  HSymboDAO symbols;
  DBQueryResult rows;
  symbols.GetOptionRoi(rows, symbol, true);
  HSymbolCache* cache = HSymbolCache::Instance();

  DBQueryResult result;
  for (const HRow& r : rows) {
    if (r.size() < kRoiColumns) continue;
    // An option whose underlying is unknown has no return to show.
    if (!cache || !cache->HasSymbol(r[kRoiUnderlying])) continue;
    const bool call = cache->GetSymbolType(r[kRoiOption]) == SecurityTypeCall;
    const double assigned = StrToDouble(r[call ? kRoiAssignedCall : kRoiAssignedPut]);
    HRow row;
    row.reserve(9);
    row.push_back(std::string());
    row.push_back(r[kRoiOption]);
    row.push_back(r[kRoiOptionDesc]);
    row.push_back(PerfAmountText(StrToDouble(r[kRoiOptionPrice]), p));
    row.push_back(r[kRoiUnderlying]);
    row.push_back(PerfAmountText(StrToDouble(r[kRoiUnderlyingPrice]), p));
    row.push_back(PerfAmountText(StrToDouble(r[kRoiStrike]), p));
    // PerfPercentText multiplies by 100, so the query's figure is divided first: 12.5 becomes
    // 0.125 and shows as "12.50%" at two decimals.
    row.push_back(PerfPercentText(StrToDouble(r[kRoiExpired]) / 100.0, p));
    row.push_back(PerfPercentText(assigned / 100.0, p));
    result.addData(std::move(row));
  }
  if (m_RoiList) m_RoiList->SetData(result.getData());
}
