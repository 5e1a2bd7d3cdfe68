#pragma once
// The figures of the lot model (CorpLotModel.h) as the program's grouping
// holds them, and their comparison.
#include <cmath>
#include <cstdio>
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
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "tests/model/events/CorpDiffScenario.h"
#include "tests/model/events/CorpLotModel.h"

namespace corpmodel {

// The program's figures as its grouping holds them: the gains of the pairs
// the tax forms report (the automatic and manual ones; an action's own
// pairs of type 7 carry a lot across it and are on no form), by the year of
// the sale and the term the pair books them in, and the lots still open.
inline Figures ProgramFigures() {
  Figures figures;
  HGroupManager* manager = GetGroupManager();
  if (!manager || !manager->GetGroups()) return figures;
  for (const auto& [symbol, pair] : *manager->GetGroups()) {
    if (!pair || !pair->m_Open) continue;
    if (pair->m_GroupType == GroupTypeOpenOnly) {
      auto& open = figures.open[{StrToInt(pair->m_Open->m_strAcctId), symbol}];
      open.first += pair->m_Quantity;
      open.second += CalcTranItemAmount(pair->m_Open, false);
      continue;
    }
    if (!pair->m_Close || (pair->m_GroupType != GroupTypeAuto && pair->m_GroupType != GroupTypeManual)) continue;
    const int year = HDateTime(pair->m_Close->m_TradeDate).GetYear();
    figures.gains[{year, 1}] += pair->m_Gains.m_dShort;
    figures.gains[{year, 2}] += pair->m_Gains.m_dLong + pair->m_Gains.m_dVeryLong;
  }
  return figures;
}

inline std::string Money(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// "" when the two agree to the cent (and quantities to six places), else
// the figures that differ.
inline std::string Compare(const Figures& program, const Figures& model) {
  std::ostringstream out;
  std::map<std::pair<int, int>, std::pair<double, double>> gains;
  for (const auto& [key, value] : program.gains) gains[key].first = value;
  for (const auto& [key, value] : model.gains) gains[key].second = value;
  for (const auto& [key, both] : gains)
    if (std::fabs(both.first - both.second) >= 0.01)
      out << "    " << key.first << (key.second == 1 ? " short" : " long") << "-term gain: program "
          << Money(both.first) << ", model " << Money(both.second) << "\n";
  std::map<std::pair<int, std::string>, std::pair<std::pair<double, double>, std::pair<double, double>>> open;
  for (const auto& [key, value] : program.open) open[key].first = value;
  for (const auto& [key, value] : model.open) open[key].second = value;
  for (const auto& [key, both] : open)
    if (std::fabs(both.first.first - both.second.first) > 1e-6 ||
        std::fabs(both.first.second - both.second.second) >= 0.01)
      out << "    open " << key.second << " in account " << key.first << ": program "
          << corpdiff::Num(RoundTo(both.first.first, 6)) << " costing " << Money(both.first.second) << ", model "
          << corpdiff::Num(RoundTo(both.second.first, 6)) << " costing " << Money(both.second.second) << "\n";
  return out.str();
}

}  // namespace corpmodel
