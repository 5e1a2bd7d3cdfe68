#include "model/tax/HTaxGroupPair.h"

#include "model/tax/DumpLines.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HWashLedger.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"

HTaxGroupPair::HTaxGroupPair() = default;

HTaxGroupPair::HTaxGroupPair(const std::string& symbol) : m_Equity(symbol) {}

HTaxGroupPair::HTaxGroupPair(const std::string& symbol, double quantity, HTranItem* closeItem)
    : m_Equity(symbol), m_Quantity(quantity), m_Close(closeItem) {}

HTaxGroupPair::~HTaxGroupPair() {
  ResetWash();
  delete m_Close;
  delete m_Open;
}

HTaxGroupPair* HTaxGroupPair::Clone() const {
  auto* copy = new HTaxGroupPair(m_Equity);
  copy->m_Quantity = m_Quantity;
  copy->m_Commission = m_Commission;
  copy->m_Fees = m_Fees;
  copy->m_Gains = m_Gains;
  copy->m_WashAdj = m_WashAdj;
  copy->m_Included = m_Included;
  copy->m_GroupType = m_GroupType;
  copy->m_Id = m_Id;
  copy->m_Locked = m_Locked;
  copy->m_LockedId = m_LockedId;
  copy->m_MarkToMarket = m_MarkToMarket;
  copy->m_Close = m_Close ? m_Close->Clone() : nullptr;
  copy->m_Open = m_Open ? m_Open->Clone() : nullptr;
  if (copy->m_Open) copy->Recompute();
  return copy;
}

void HTaxGroupPair::SetOpen(HTranItem* item) {
  if (item != m_Open) delete m_Open;
  m_Open = item;
  Recompute();
}

void HTaxGroupPair::SetClose(HTranItem* item) {
  if (item != m_Close) delete m_Close;
  m_Close = item;
}

void HTaxGroupPair::ClearOpen() {
  delete m_Open;
  m_Open = nullptr;
  m_Gains.Reset();
  m_Commission = 0.0;
  m_Included = true;
}

bool HTaxGroupPair::IsShort() const {
  if (m_Close && m_Close->m_Type != TransTypeBoth) return m_Close->m_Type == TransTypeShort;
  return m_Open && m_Open->m_Type == TransTypeShort;
}

HTranItem* HTaxGroupPair::GetBuyItem() const { return IsShort() ? m_Close : m_Open; }

HTranItem* HTaxGroupPair::GetSellItem() const { return IsShort() ? m_Open : m_Close; }

HDateTime HTaxGroupPair::GetDate() const {
  if (m_Close) return HDateTime(m_Close->m_TradeDate);
  if (m_Open) return HDateTime(m_Open->m_TradeDate);
  return HDateTime();
}

double HTaxGroupPair::GetTotalGain() const { return m_Gains.Total(); }

namespace {

// The amount of the pair's quantity of one item at its effective unit price.
double AdjustedAmount(const HTranItem& item, double quantity) {
  const double fees = item.m_Commission + item.m_MiscFee + item.m_SecFee + item.m_FedTax;
  const double adjustments = item.m_BasisAdj + item.m_ExAdjust;
  return CalcTransAmount(item.m_ActionType, quantity, item.m_CEUnitPrice, fees, adjustments,
                         item.m_dMulitplyFactor);
}

double OtherFees(const HTranItem& item) {
  return item.m_ExAdjust + item.m_BasisAdj + item.m_FedTax + item.m_SecFee + item.m_MiscFee;
}

}  // namespace

double HTaxGroupPair::GetAdjustedPriceGain() const {
  const HTranItem* buy = GetBuyItem();
  const HTranItem* sell = GetSellItem();
  if (!buy || !sell) return 0.0;
  return AdjustedAmount(*sell, m_Quantity) - AdjustedAmount(*buy, m_Quantity);
}

void HTaxGroupPair::UpdateLossPerShare() {
  if (m_Quantity == 0.0) {
    m_LossPerShare = 0.0;
  } else if (m_LossPerShare == 0.0) {
    m_LossPerShare = -GetTotalGain() / m_Quantity;
  }
}

namespace {

// Calls f(step, shares, dollars, date, days, millionths) for each basis
// sub-group of the pair in order, the date being the packed value of its
// tacked acquisition date and the step its ledger step (kNone for one given
// by hand); of a ledger step, the days its shares were held and the whole
// millionths its quantity is the quotient of (-1: not kept so).
template <class F>
void EachBasis(const HTaxGroupPair& pair, F f) {
  for (const HTaxSubGroupOpen& basis : pair.m_BasisSubGroups.Loose())
    f(HWashBinding::kNone, basis.m_fBasisAdjShares, basis.m_fBasisAdjDollars, basis.m_AcquiredDate.GetValue(),
      std::int64_t{0}, std::int64_t{-1});
  const HWashBinding& b = pair.m_WashBinding;
  if (!b.ledger) return;
  std::uint32_t step = b.basisCount > 0 ? b.firstBasis : HWashBinding::kNone;
  if (step == HWashBinding::kNone) return;
  // The steps of a lot mostly carry the same days held: the tacked date is
  // made once for each run of them.
  const PackedTime bought = HWashLedger::PurchaseValue(pair);
  // A lot a corporate action made of the purchase holds each step's shares
  // as the shares they became.
  const bool scaled = b.ledger->ScaleOf(b.index) != 1.0;
  bool known = false;
  std::int64_t knownDays = 0;
  PackedTime tacked = 0;
  for (; step != HWashBinding::kNone; step = b.ledger->NextBasis(step)) {
    double shares = 0.0, dollars = 0.0;
    std::int64_t days = 0, millionths = -1;
    b.ledger->StepValues(step, shares, dollars, days, millionths);
    if (scaled) {
      shares = b.ledger->ReplacementShares(step, shares, b.index);
      millionths = -1;
    }
    if (!known || days != knownDays) {
      tacked = HWashLedger::TackedValue(bought, days);
      knownDays = days;
      known = true;
    }
    f(step, shares, dollars, tacked, days, millionths);
  }
}

// Calls f(shares, dollars, date) for each wash sub-group of the pair in
// order, the date being the one the washed shares were held from.
template <class F>
void EachWash(const HTaxGroupPair& pair, F f) {
  for (const HTaxSubGroupClose& wash : pair.m_WashSubGroups.Loose())
    f(wash.m_fWashShares, wash.m_fWashDollars, wash.m_AcquiredDate);
  const HWashBinding& b = pair.m_WashBinding;
  if (!b.ledger) return;
  for (std::uint32_t i = 0; i < b.washCount; ++i) {
    const std::uint32_t step = b.firstWash + i;
    f(b.ledger->SharesOf(step), b.ledger->DollarsOf(step), b.ledger->LossAcquiredOf(step, pair));
  }
}

// Books each wash sub-group's disallowed amount into the wash adjustment by
// the term from the date its shares were held from to the sale, and its
// quantity into the closing item's washed quantity.
void AddWashes(HTaxGroupPair& pair) {
  const HDateTime closed(pair.m_Close->m_TradeDate);
  const bool shortSale = pair.IsShort();
  EachWash(pair, [&](double shares, double dollars, const HDateTime& acquired) {
    if (shares == 0.0) return;
    pair.m_WashAdj.Add(acquired, closed, dollars, shortSale);
    pair.m_Close->m_QuantityWashed += shares;
  });
}

}  // namespace

double HTaxGroupPair::GetBasisAdjShares() const {
  double shares = 0.0;
  EachBasis(*this, [&shares](std::uint32_t, double n, double, PackedTime, std::int64_t, std::int64_t) { shares += n; });
  return shares;
}

void HTaxGroupPair::Recompute() { Recompute(nullptr, nullptr); }

void HTaxGroupPair::Recompute(BasisVisitor visit, void* context) {
  m_Gains.Reset();
  m_Commission = 0.0;
  if (!m_Open) return;
  m_Open->m_QuantityWashed = 0.0;
  m_Commission = m_Open->m_Commission;
  if (!m_Close) return;
  m_Close->m_QuantityWashed = 0.0;

  const HTranItem* buy = GetBuyItem();
  const HTranItem* sell = GetSellItem();
  m_Commission = sell->m_Commission + buy->m_Commission;
  m_Fees = OtherFees(*sell) + OtherFees(*buy);
  const double gain = CalcTranItemAmount(sell, false) - CalcTranItemAmount(buy, false);
  const HDateTime closed(m_Close->m_TradeDate);
  const bool shortSale = IsShort();

  // A pair without quantity has no share to split off: its whole gain is
  // measured from the opening item.
  auto shareOf = [this](double quantity) { return m_Quantity != 0.0 ? quantity / m_Quantity : 0.0; };

  // Parts held from the same date one after another share their class.
  bool classed = false;
  PackedTime classedFrom = 0;
  int classedTerm = HeldTypeShortTerm;
  EachBasis(*this, [&](std::uint32_t step, double shares, double dollars, PackedTime acquired, std::int64_t days,
                       std::int64_t millionths) {
    if (!classed || acquired != classedFrom) {
      classedTerm = shortSale ? HeldTypeShortTerm : HoldingPeriodClass(acquired, closed.GetValue());
      classedFrom = acquired;
      classed = true;
    }
    const int term = classedTerm;
    if (visit) {
      BasisPart part;
      part.step = step;
      part.shares = shares;
      part.dollars = dollars;
      part.acquired = acquired;
      part.term = term;
      part.daysHeld = days;
      part.millionths = millionths;
      visit(context, part);
    }
    // A carried loss whose shares came to less than the places a quantity
    // keeps (a replacement made fewer shares by an action) is still part of
    // the lot's cost.
    if (shares == 0.0 && dollars == 0.0) return;
    m_Gains.AddToClass(term, gain * shareOf(shares));
    m_Gains.AddToClass(term, -dollars);
    m_Open->m_QuantityWashed += shares;
  });
  AddWashes(*this);
  const double rest = m_Quantity != 0.0 ? shareOf(m_Quantity - m_Open->m_QuantityWashed) : 1.0;
  m_Gains.Add(HDateTime(m_Open->m_TradeDate), closed, gain * rest, shortSale);
}

void HTaxGroupPair::RecomputeWashAdjustment() {
  m_WashAdj.Reset();
  if (!m_Open || !m_Close) return;
  m_Close->m_QuantityWashed = 0.0;
  AddWashes(*this);
}

void HTaxGroupPair::ResetWash() {
  m_WashAdj.Reset();
  m_BasisSubGroups.ClearLoose();
  m_WashSubGroups.ClearLoose();
  m_WashBinding = HWashBinding();
  m_UsedAsReplacement = false;
  m_FullyWashed = false;
}

void HTaxGroupPair::DetachWash() {
  if (!m_WashBinding.ledger) return;
  std::vector<HTaxSubGroupOpen> basis(m_BasisSubGroups.begin(), m_BasisSubGroups.end());
  std::vector<HTaxSubGroupClose> wash(m_WashSubGroups.begin(), m_WashSubGroups.end());
  m_WashBinding = HWashBinding();
  m_BasisSubGroups.ClearLoose();
  m_WashSubGroups.ClearLoose();
  for (HTaxSubGroupOpen& part : basis) {
    part.m_nLedgerStep = HTaxSubGroupOpen::kNoStep;
    m_BasisSubGroups.push_back(part);
  }
  for (const HTaxSubGroupClose& part : wash) m_WashSubGroups.push_back(part);
}

void HTaxGroupPair::dump(std::ostream& out, int depth, bool deep) const {
  taxdump::StartTag(out, depth, "HTaxGroupPair");
  taxdump::Member(out, depth + 1, "m_Equity", "string", m_Equity);
  taxdump::Member(out, depth + 1, "m_Quantity", "double", m_Quantity);
  taxdump::Member(out, depth + 1, "m_Commission", "double", m_Commission);
  taxdump::Member(out, depth + 1, "m_Id", "int", m_Id);
  taxdump::Member(out, depth + 1, "m_Included", "bool", m_Included ? 1 : 0);
  if (deep) {
    if (m_Close) m_Close->dump(out, depth + 1);
    if (m_Open) m_Open->dump(out, depth + 1);
    m_Gains.dump(out, depth + 1);
    m_WashAdj.dump(out, depth + 1);
  } else {
    taxdump::Member(out, depth + 1, "m_Close", "HTranItem*", static_cast<const void*>(m_Close));
    taxdump::Member(out, depth + 1, "m_Open", "HTranItem*", static_cast<const void*>(m_Open));
    taxdump::Member(out, depth + 1, "m_Gains", "HTermGroups", static_cast<const void*>(&m_Gains));
    taxdump::Member(out, depth + 1, "m_WashAdj", "HTermGroups", static_cast<const void*>(&m_WashAdj));
  }
  for (const HTaxSubGroupOpen& basis : m_BasisSubGroups) basis.dump(out, depth + 1, deep);
  for (const HTaxSubGroupClose& wash : m_WashSubGroups) wash.dump(out, depth + 1, deep);
  taxdump::EndTag(out, depth, "HTaxGroupPair");
}
