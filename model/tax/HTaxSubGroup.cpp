#include "model/tax/HTaxSubGroup.h"

#include "model/tax/DumpLines.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

void HTaxSubGroup::dump(std::ostream& out, int depth, bool /*deep*/) const {
  taxdump::StartTag(out, depth, "HTaxSubGroup");
  taxdump::Member(out, depth + 1, "m_nSubGroupId", "int", m_nSubGroupId);
  taxdump::EndTag(out, depth, "HTaxSubGroup");
}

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
  static const std::string kNone;
  return m_OtherPair && m_OtherPair->m_Open ? m_OtherPair->m_Open->m_Account : kNone;
}
