#pragma once
// The figures of the lot model (CorpLotModel.h) as the program's grouping
// holds them, and their comparison.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "tests/model/events/CorpDiffScenario.h"
#include "tests/model/events/CorpLotModel.h"

namespace corpmodel {

// The program's figures as its grouping holds them: the gains of the pairs
// the tax forms report (the automatic and manual ones; an action's own
// pairs of type 7 carry a lot across it and are on no form) as filed, with
// what the wash sales disallowed added back, by account, symbol, year of
// the sale and the term the pair books them in; the disallowed losses; and
// the lots still open with the disallowed losses they carry.
inline Figures ProgramFigures() {
  Figures figures;
  HGroupManager* manager = GetGroupManager();
  if (!manager || !manager->GetGroups()) return figures;
  for (const auto& [symbol, pair] : *manager->GetGroups()) {
    if (!pair || !pair->m_Open) continue;
    const int account = StrToInt(pair->m_Open->m_strAcctId);
    if (pair->m_GroupType == GroupTypeOpenOnly) {
      auto& open = pair->IsShort() ? figures.openShort[{account, symbol}] : figures.open[{account, symbol}];
      open.first += pair->m_Quantity;
      open.second += std::fabs(CalcTranItemAmount(pair->m_Open, false));
      for (const HTaxSubGroupOpen& basis : pair->m_BasisSubGroups) open.second += basis.m_fBasisAdjDollars;
      continue;
    }
    if (!pair->m_Close || (pair->m_GroupType != GroupTypeAuto && pair->m_GroupType != GroupTypeManual)) continue;
    const int year = HDateTime(pair->m_Close->m_TradeDate).GetYear();
    const HTermGroups& gains = pair->m_Gains;
    const HTermGroups& wash = pair->m_WashAdj;
    figures.gains[{account, symbol, year, 1}] += gains.m_dShort + wash.m_dShort;
    figures.gains[{account, symbol, year, 2}] += gains.m_dLong + gains.m_dVeryLong + wash.m_dLong + wash.m_dVeryLong;
    figures.disallowed[{account, symbol, year}] += wash.m_dShort + wash.m_dLong + wash.m_dVeryLong;
  }
  return figures;
}

inline std::string Money(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The program's pairs with their wash steps, told for a disagreement.
inline std::string ProgramPairs() {
  std::ostringstream out;
  HGroupManager* manager = GetGroupManager();
  if (!manager || !manager->GetGroups()) return "";
  auto day = [](const HDateTime& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.GetMonth(), date.GetDay(), date.GetYear());
    return std::string(text);
  };
  for (const auto& [symbol, pair] : *manager->GetGroups()) {
    if (!pair || !pair->m_Open) continue;
    out << "    " << symbol << " type " << pair->m_GroupType << " account " << pair->m_Open->m_strAcctId << " "
        << corpdiff::Num(RoundTo(pair->m_Quantity, 6)) << " bought " << day(HDateTime(pair->m_Open->m_TradeDate))
        << " @ " << corpdiff::Num(RoundTo(pair->m_Open->m_UnitPrice, 6));
    if (pair->m_Close)
      out << ", sold " << day(HDateTime(pair->m_Close->m_TradeDate)) << " @ "
          << corpdiff::Num(RoundTo(pair->m_Close->m_UnitPrice, 6)) << " gain " << Money(pair->GetTotalGain());
    for (const HTaxSubGroupOpen& b : pair->m_BasisSubGroups)
      out << "; carries " << corpdiff::Num(RoundTo(b.m_fBasisAdjShares, 6)) << " with " << Money(b.m_fBasisAdjDollars)
          << " from " << day(b.m_AcquiredDate);
    for (const HTaxSubGroupClose& w : pair->m_WashSubGroups)
      out << "; washes " << corpdiff::Num(RoundTo(w.m_fWashShares, 6)) << " for " << Money(w.m_fWashDollars);
    out << "\n";
  }
  return out.str();
}

template <typename Key>
void CompareAmounts(const char* what, const std::map<Key, double>& program, const std::map<Key, double>& model,
                    const std::function<std::string(const Key&)>& name, std::ostringstream& out) {
  std::map<Key, std::pair<double, double>> both;
  for (const auto& [key, value] : program) both[key].first = value;
  for (const auto& [key, value] : model) both[key].second = value;
  for (const auto& [key, values] : both)
    if (std::fabs(values.first - values.second) >= 0.01)
      out << "    " << name(key) << " " << what << ": program " << Money(values.first) << ", model "
          << Money(values.second) << "\n";
}

inline void CompareHoldings(const char* what, const std::map<HoldingKey, std::pair<double, double>>& program,
                            const std::map<HoldingKey, std::pair<double, double>>& model, std::ostringstream& out) {
  std::map<HoldingKey, std::pair<std::pair<double, double>, std::pair<double, double>>> open;
  for (const auto& [key, value] : program) open[key].first = value;
  for (const auto& [key, value] : model) open[key].second = value;
  for (const auto& [key, both] : open)
    if (std::fabs(both.first.first - both.second.first) > 1e-6 ||
        std::fabs(both.first.second - both.second.second) >= 0.01)
      out << "    " << what << " " << key.second << " in account " << key.first << ": program "
          << corpdiff::Num(RoundTo(both.first.first, 6)) << " costing " << Money(both.first.second) << ", model "
          << corpdiff::Num(RoundTo(both.second.first, 6)) << " costing " << Money(both.second.second) << "\n";
}

// "" when the two agree to the cent (and quantities to six places), else
// the figures that differ.
inline std::string Compare(const Figures& program, const Figures& model) {
  std::ostringstream out;
  CompareAmounts<GainKey>("gain as filed", program.gains, model.gains, [](const GainKey& k) {
    return std::to_string(std::get<0>(k)) + " " + std::get<1>(k) + " " + std::to_string(std::get<2>(k)) +
           (std::get<3>(k) == 1 ? " short-term" : " long-term");
  }, out);
  using YearKey = std::tuple<int, std::string, int>;
  CompareAmounts<YearKey>("disallowed", program.disallowed, model.disallowed, [](const YearKey& k) {
    return std::to_string(std::get<0>(k)) + " " + std::get<1>(k) + " " + std::to_string(std::get<2>(k));
  }, out);
  CompareHoldings("open", program.open, model.open, out);
  CompareHoldings("short", program.openShort, model.openShort, out);
  return out.str();
}

}  // namespace corpmodel
