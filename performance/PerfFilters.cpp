/*
 * Decides which items pass by display mode, trade date and account. PerfDateWindow and
 * PerfAccountMatcher copy what they need from the criteria and the chooser when constructed, so
 * their later checks do not touch either source again. A selection or range changed afterwards
 * takes effect only in a newly built object.
 */
#include "performance/PerfFilters.h"

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "screens/framework/ControlInterfaces.h"

bool PerfModePasses(int mode, int securityType, const std::string& symbol, const std::string& chosenSymbol) {
  switch (mode) {
    case ModeTypeAllSymbol:
      return true;
    case ModeTypeAllStocks:
      return securityType == SecurityTypeStock;
    case ModeTypeAllOptions:
      return securityType == SecurityTypeCall || securityType == SecurityTypePut;
    case ModeTypeAllIndex:
      return securityType == SecurityTypeCallIndexOption || securityType == SecurityTypePutIndexOption;
    case ModeTypeAllETF:
      return securityType == SecurityTypeETF;
    case ModeTypeAllMutualFund:
      return securityType == SecurityTypeMutualFund;
    case ModeTypeAllBond:
      return securityType == SecurityTypeBond;
    case ModeTypeAllStocksFutures:
      return securityType == SecurityTypeStockFuture;
    case ModeTypeAllNonStockFuture:
      return securityType == SecurityTypeNonStockFuture;
    case ModeTypeAllFOREX:
      return securityType == SecurityTypeForCurContract;
    case ModeTypeAllCash:
      return false;
    case ModeTypeBySymbol:
      return !chosenSymbol.empty() && symbol == chosenSymbol;
    default:
      return true;
  }
}

PerfDateWindow::PerfDateWindow(const HReportCriteria& criteria) : PerfDateWindow(criteria.m_From, criteria.m_To) {}

PerfDateWindow::PerfDateWindow(const COleDateTime& start, const COleDateTime& end) {
  if (start.IsValid()) {
    m_hasStart = true;
    m_start = OleDateToHDateTime(start);
  }
  if (end.IsValid()) {
    m_hasEnd = true;
    m_end = OleDateToHDateTime(end);
  }
}

bool PerfDateWindow::Contains(const COleDateTime& date) const {
  // An item without a valid date passes even when both ends are set, so the window does not drop
  // it.
  if (!date.IsValid()) return true;
  return Contains(OleDateToHDateTime(date));
}

PerfAccountMatcher::PerfAccountMatcher(const HDataControl* accountChooser, bool allAccounts) {
  const int item = accountChooser ? accountChooser->GetCurSel() : -1;
  std::string key;
  // item is 0 or more only when the chooser is not null, so this call needs no check of its own.
  if (item >= 0) accountChooser->GetItemText(item, key);
  if (item < 0 || key == "-1") {
    m_kind = allAccounts ? Kind::All : Kind::None;
    return;
  }
  if (key == "-2" || key == "-3") {
    m_kind = Kind::Set;
    const int wanted = key == "-2" ? 1 : 0;
    const int count = accountChooser->GetCount();
    std::unordered_set<std::string> seen;
    for (int i = 0; i < count; ++i) {
      HRow row;
      if (accountChooser->GetRow(i, row) < 0 || row.empty()) continue;
      // The first row of a key decides, as a walk from the first row would.
      if (!seen.insert(row[0]).second) continue;
      // For "-2" a row whose third cell reads 1 is kept, and for "-3" one that reads 0. A shorter
      // row joins neither set, yet its key is already marked as seen, so a later row cannot add
      // it.
      if (row.size() >= 3 && StrToInt(row[2]) == wanted) m_ids.insert(row[0]);
    }
    return;
  }
  m_kind = Kind::One;
  m_key = key;
}

bool PerfAccountMatcher::Matches(const std::string& accountId) const {
  switch (m_kind) {
    case Kind::All:
      return true;
    case Kind::None:
      return false;
    case Kind::Set:
      return m_ids.count(accountId) != 0;
    case Kind::One:
      return accountId == m_key;
  }
  // Reached only if m_kind holds none of the four kinds; the account is then refused.
  return false;
}
