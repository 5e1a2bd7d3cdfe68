/*
 * Subtracts what the tax groups closed of one trade from that trade's whole quantity.
 */
#include "screens/edit/LotSharesOpen.h"

#include "core/TextConv.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"

double LotSharesOpenAfter(const std::string& transId, double whole, PackedTime through) {
  HGroupManager* manager = GetGroupManager();
  if (!manager) return whole;
  const HTaxGroup* groups = manager->GetGroups();
  if (!groups) return whole;
  const double open = whole - groups->GetQuantityClosedBy(transId, HDateTime(through));
  // Closing 120 of 100 leaves -20, which becomes 0.
  return open > 0.0 ? RoundTo(open, 6) : 0.0;
}
