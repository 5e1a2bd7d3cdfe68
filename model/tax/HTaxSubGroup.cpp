/*
 * Writes sub-groups as dump elements and supplies the ledger half of the sub-group lists. A list's
 * iterator passes the sub-groups given by hand first, then uses FirstStep and NextStep to follow
 * the pair's steps in its wash ledger, while At turns a position into a value. Basis steps are
 * followed through the ledger's links, wash steps by counting up one run. Where both begin is read
 * from the pair's m_WashBinding.
 */
#include "model/tax/HTaxSubGroup.h"

#include "model/tax/DumpLines.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HWashLedger.h"
#include "model/transactions/HTranItem.h"

void HTaxSubGroup::dump(std::ostream& out, int depth, bool /*deep*/) const {
  taxdump::StartTag(out, depth, "HTaxSubGroup");
  taxdump::Member(out, depth + 1, "m_nSubGroupId", "int", m_nSubGroupId);
  taxdump::EndTag(out, depth, "HTaxSubGroup");
}

// The base dump is not called, so m_nSubGroupId does not appear in this element.
void HTaxSubGroupOpen::dump(std::ostream& out, int depth, bool /*deep*/) const {
  taxdump::StartTag(out, depth, "HTaxSubGroupOpen");
  taxdump::Member(out, depth + 1, "m_nBasisEventNum", "int", m_nBasisEventNum);
  taxdump::Member(out, depth + 1, "m_fBasisAdjShares", "double", m_fBasisAdjShares);
  taxdump::Member(out, depth + 1, "m_fBasisAdjDollars", "double", m_fBasisAdjDollars);
  taxdump::Member(out, depth + 1, "m_fBasisAdjCost", "double", m_fBasisAdjCost);
  taxdump::EndTag(out, depth, "HTaxSubGroupOpen");
}

void HTaxSubGroupClose::dump(std::ostream& out, int depth, bool /*deep*/) const {
  taxdump::StartTag(out, depth, "HTaxSubGroupClose");
  taxdump::Member(out, depth + 1, "m_nWashEventNum", "int", m_nWashEventNum);
  taxdump::Member(out, depth + 1, "m_fWashShares", "double", m_fWashShares);
  taxdump::Member(out, depth + 1, "m_fWashDollars", "double", m_fWashDollars);
  taxdump::EndTag(out, depth, "HTaxSubGroupClose");
}

const std::string& HTaxSubGroupClose::ReplacementAccount() const {
  // Static, so that the empty name can be returned by reference.
  static const std::string kNone;
  return m_OtherPair && m_OtherPair->m_Open ? m_OtherPair->m_Open->m_Account : kNone;
}

// ---------------------------------------------------------------- basis sub-groups: a list of steps

template <>
HTaxSubGroupOpen HBasisSubGroups::At(std::size_t loose, std::uint32_t step) const {
  // Past the sub-groups given by hand only the step counts; it must then be a recorded one, not
  // kNone.
  if (loose < m_Loose.size()) return m_Loose[loose];
  return m_Pair->m_WashBinding.ledger->BasisOf(step);
}

template <>
std::uint32_t HBasisSubGroups::FirstStep() const {
  const HWashBinding& b = m_Pair->m_WashBinding;
  // kNone makes begin() equal end() when the pair has neither kind of sub-group.
  return b.ledger && b.basisCount > 0 ? b.firstBasis : HWashBinding::kNone;
}

template <>
std::uint32_t HBasisSubGroups::NextStep(std::uint32_t step) const {
  return m_Pair->m_WashBinding.ledger->NextBasis(step);
}

template <>
std::size_t HBasisSubGroups::LedgerCount() const {
  // size() adds this to the count given by hand, so it must match the steps the iterator visits.
  const HWashBinding& b = m_Pair->m_WashBinding;
  return b.ledger ? b.basisCount : 0;
}

// ---------------------------------------------------------------- wash sub-groups: one run of steps

template <>
HTaxSubGroupClose HWashSubGroups::At(std::size_t loose, std::uint32_t step) const {
  if (loose < m_Loose.size()) return m_Loose[loose];
  return m_Pair->m_WashBinding.ledger->WashOf(step);
}

template <>
std::uint32_t HWashSubGroups::FirstStep() const {
  const HWashBinding& b = m_Pair->m_WashBinding;
  return b.ledger && b.washCount > 0 ? b.firstWash : HWashBinding::kNone;
}

template <>
std::uint32_t HWashSubGroups::NextStep(std::uint32_t step) const {
  const HWashBinding& b = m_Pair->m_WashBinding;
  // With firstWash 4 and washCount 3 the steps are 4, 5 and 6, then kNone.
  return step + 1 < b.firstWash + b.washCount ? step + 1 : HWashBinding::kNone;
}

template <>
std::size_t HWashSubGroups::LedgerCount() const {
  const HWashBinding& b = m_Pair->m_WashBinding;
  return b.ledger ? b.washCount : 0;
}
