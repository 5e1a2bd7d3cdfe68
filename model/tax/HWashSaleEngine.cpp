#include "model/tax/HWashSaleEngine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HWashLedger.h"
#include "model/transactions/HTranItem.h"

namespace {

// The window reaches this many calendar days before and after the sale day.
constexpr std::int64_t kWindowDays = 30;

std::int64_t DayNumber(const HDateTime& date) { return HWashLedger::DayNumber(date); }

int SecondsOfDay(const HDateTime& date) { return date.GetHour() * 3600 + date.GetMinute() * 60 + date.GetSecond(); }

// Trade ids are decimal texts: compared as numbers when both are, otherwise
// as texts. Negative below, 0 equal, positive above.
int CompareIds(const std::string& a, const std::string& b) {
  auto digits = [](const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (digits(a) && digits(b)) {
    const std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size() - 1));
    const std::string y = b.substr(std::min(b.find_first_not_of('0'), b.size() - 1));
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
  }
  return a.compare(b);
}

// The pair's gain and its wash adjustment computed anew. Recompute adds the
// wash sub-groups to the wash adjustment without clearing it, so it is
// cleared first: a pair recomputed twice shows each wash once.
void RecomputeWhole(HTaxGroupPair* pair) {
  pair->m_WashAdj.Reset();
  pair->Recompute();
}

// A difference of two amounts that are whole cents, itself to the cent.
double Cents(double amount) { return RoundTo(amount, 2); }

}  // namespace

HWashSaleEngine::HWashSaleEngine() = default;

HWashSaleEngine::~HWashSaleEngine() = default;

bool HWashSaleEngine::SaleOrder(const Entry& a, const Entry& b) {
  if (a.day != b.day) return a.day < b.day;
  if (a.first != b.first) return a.first < b.first;
  if (int c = CompareIds(a.openId, b.openId)) return c < 0;
  if (int c = CompareIds(a.closeId, b.closeId)) return c < 0;
  return std::tie(a.pairId, a.added) < std::tie(b.pairId, b.added);
}

bool HWashSaleEngine::PurchaseOrder(const Entry& a, const Entry& b) {
  if (a.day != b.day) return a.day < b.day;
  if (a.first != b.first) return a.first < b.first;
  if (int c = CompareIds(a.openId, b.openId)) return c < 0;
  if (a.closeRank != b.closeRank) return a.closeRank < b.closeRank;
  if (a.closeDate != b.closeDate) return a.closeDate < b.closeDate;
  if (int c = CompareIds(a.closeId, b.closeId)) return c < 0;
  return std::tie(a.pairId, a.added) < std::tie(b.pairId, b.added);
}

void HWashSaleEngine::Clear() {
  m_SaleIndex.clear();
  m_PurchaseIndex.clear();
  m_NextLive.clear();
  m_Added.clear();
  m_Sorted = true;
  m_LossPair = nullptr;
  m_CarriedSubGroup = nullptr;
  m_Candidate = nullptr;
  m_CarriedParts.clear();
  m_Ledger.reset();
}

namespace {

// Pairs that record a sale and may take part in wash sales: not the lots a
// corporate action closed and reopened, not mark-to-market pairs.
bool TakesPart(const HTaxGroupPair& pair) {
  return !pair.IsMarkToMarket() && pair.m_GroupType != GroupTypeQMManagedCA &&
         pair.m_GroupType != GroupTypeQMManagedM2M;
}

}  // namespace

void HWashSaleEngine::AddPair(HTaxGroupPair* pair) {
  if (pair == nullptr || pair->IsMarkToMarket()) return;
  if (!m_Added.insert(pair).second) return;

  Entry entry;
  entry.pair = pair;
  entry.added = m_SaleIndex.size();
  entry.pairId = pair->m_Id;
  entry.openId = pair->m_Open ? pair->m_Open->m_Id : std::string();
  entry.closeId = pair->m_Close ? pair->m_Close->m_Id : std::string();

  // Sales by their day, then by when their shares were bought.
  Entry sale = entry;
  sale.day = DayNumber(pair->GetDate());
  sale.first = pair->m_Open ? pair->m_Open->m_TradeDate : 0;
  m_SaleIndex.push_back(sale);

  if (pair->m_Open) {
    Entry purchase = std::move(entry);
    const HDateTime bought(pair->m_Open->m_TradeDate);
    purchase.day = DayNumber(bought);
    purchase.first = bought.GetValue();
    purchase.closeRank = pair->m_Close ? 0 : 1;
    purchase.closeDate = pair->m_Close ? pair->m_Close->m_TradeDate : 0;
    purchase.closeDay = pair->m_Close ? DayNumber(pair->GetDate()) : std::numeric_limits<std::int64_t>::max();
    purchase.openDay = purchase.day;
    purchase.openSeconds = SecondsOfDay(bought);
    purchase.replaces = TakesPart(*pair);
    m_PurchaseIndex.push_back(std::move(purchase));
  }
  m_Sorted = false;
}

void HWashSaleEngine::SetWashLotInterval(const HDateTime& interval) {
  m_WashLotInterval = HDateTime(0, 0, 0, interval.GetHour(), interval.GetMinute(), interval.GetSecond());
}

void HWashSaleEngine::Run(bool reset) {
  if (!m_Sorted) {
    std::sort(m_SaleIndex.begin(), m_SaleIndex.end(), SaleOrder);
    std::sort(m_PurchaseIndex.begin(), m_PurchaseIndex.end(), PurchaseOrder);
    m_Sorted = true;
  }

  bool lossSeen = false;
  for (const Entry& entry : m_SaleIndex) {
    HTaxGroupPair* pair = entry.pair;
    if (!lossSeen && pair->m_Close && pair->m_Open && TakesPart(*pair) && RoundTo(pair->m_Quantity, 6) > 0.0 &&
        Cents(pair->GetAdjustedPriceGain()) < 0.0) {
      lossSeen = true;
    }
    if (reset) {
      // A pair that carried wash data has gains that counted it: they are
      // computed again without it.
      const bool washed = !pair->m_BasisSubGroups.empty() || !pair->m_WashSubGroups.empty();
      pair->ResetWash();
      pair->m_LossPerShare = 0.0;
      if (washed) RecomputeWhole(pair);
    } else if (lossSeen) {
      break;
    }
  }
  if (reset) m_Ledger.reset();
  if (lossSeen) ProcessLosses();
}

std::size_t HWashSaleEngine::NextLive(std::size_t index) {
  // Path halving: every entry passed on the way points further on.
  while (index < m_PurchaseIndex.size() && m_NextLive[index] != index) {
    const std::size_t next = m_NextLive[index];
    if (next < m_PurchaseIndex.size()) m_NextLive[index] = m_NextLive[next];
    index = m_NextLive[index];
  }
  return index;
}

void HWashSaleEngine::ProcessLosses() {
  m_WindowDay = std::numeric_limits<std::int64_t>::min();
  m_WindowFirst = 0;
  m_nBasisEventNum = 1;
  m_nWashEventNum = 1;
  // A run with reset starts a ledger of its own; one without adds to the
  // steps of the runs before it.
  if (!m_Ledger) m_Ledger = std::make_shared<HWashLedger>();
  m_Ledger->StartRun();
  m_NextLive.resize(m_PurchaseIndex.size());
  for (std::size_t i = 0; i < m_PurchaseIndex.size(); ++i) {
    m_NextLive[i] = i;
    Entry& entry = m_PurchaseIndex[i];
    entry.basisShares = entry.pair->GetBasisAdjShares();
    if (!entry.replaces || RoundTo(entry.pair->m_Quantity, 6) <= 0.0) Retire(i);
  }
  for (const Entry& entry : m_SaleIndex) ProcessLoss(entry.pair);
  m_LossPair = nullptr;
  m_CarriedSubGroup = nullptr;
  m_Candidate = nullptr;
}

void HWashSaleEngine::ProcessLoss(HTaxGroupPair* pair) {
  m_LossPair = pair;
  m_CarriedSubGroup = nullptr;
  m_Candidate = nullptr;
  RecomputeWhole(pair);
  if (pair->m_GroupType == GroupTypeOpenOnly || !pair->m_Close || !pair->m_Open || !TakesPart(*pair)) return;
  const double quantity = RoundTo(pair->m_Quantity, 6);
  if (quantity <= 0.0) return;
  m_RemainingLossQuantity = quantity;

  // Each part is judged on its own result: the parts that carry an
  // adjustment from an earlier wash go first, each held from its own tacked
  // date against its adjusted basis; then the rest of the lot. The loss pair
  // gains no basis sub-group while it is washed: its parts are read once.
  const double priceGain = pair->GetAdjustedPriceGain();
  m_CarriedParts.assign(pair->m_BasisSubGroups.begin(), pair->m_BasisSubGroups.end());
  for (std::size_t i = 0; i < m_CarriedParts.size() && !pair->m_FullyWashed; ++i) {
    const HTaxSubGroupOpen* basis = &m_CarriedParts[i];
    const double shares = RoundTo(basis->m_fBasisAdjShares, 6);
    if (shares <= 0.0) continue;
    const double result = priceGain * shares / quantity - basis->m_fBasisAdjDollars;
    if (Cents(result) >= 0.0) continue;
    m_CarriedSubGroup = basis;
    m_Candidate = nullptr;
    Search(shares, -result);
  }
  m_CarriedSubGroup = nullptr;
  m_Candidate = nullptr;

  if (!pair->m_FullyWashed) {
    const double own = RoundTo(quantity - pair->GetBasisAdjShares(), 6);
    if (own > 0.0) {
      const double result = priceGain * own / quantity;
      if (Cents(result) < 0.0) Search(own, -result);
    }
  }

  // A loss once processed never serves as a replacement afterwards. Only
  // its wash sub-groups changed since it was recomputed above.
  pair->m_UsedAsReplacement = true;
  pair->RecomputeWashAdjustment();
}

void HWashSaleEngine::Search(double shares, double loss) {
  HTaxGroupPair* pair = m_LossPair;
  const std::int64_t saleDay = DayNumber(pair->GetDate());
  m_QuantityToWash = shares;
  m_PartLoss = Cents(loss);
  m_WashedLoss = 0.0;
  m_DisallowedTotal = 0.0;

  // Every part of one loss pair searches the same window: its first entry is
  // found once per sale day.
  if (saleDay != m_WindowDay) {
    const auto first = std::partition_point(m_PurchaseIndex.begin(), m_PurchaseIndex.end(),
                                            [&](const Entry& e) { return e.day < saleDay - kWindowDays; });
    m_WindowDay = saleDay;
    m_WindowFirst = static_cast<std::size_t>(first - m_PurchaseIndex.begin());
  }
  for (std::size_t i = NextLive(m_WindowFirst);
       i < m_PurchaseIndex.size() && m_PurchaseIndex[i].day <= saleDay + kWindowDays; i = NextLive(i + 1)) {
    if (!IsCandidate(i, saleDay)) continue;
    Entry& entry = m_PurchaseIndex[i];
    HTaxGroupPair* candidate = entry.pair;
    const double available = RoundTo(candidate->m_Quantity - entry.basisShares, 6);
    if (available <= 0.0) {
      candidate->m_UsedAsReplacement = true;
      Retire(i);
      continue;
    }
    m_Candidate = candidate;
    pair->UpdateLossPerShare();
    if (!WashStep(entry, available, shares, loss)) break;
    if (candidate->m_UsedAsReplacement) Retire(i);
    m_QuantityToWash = RoundTo(m_QuantityToWash - m_WashedQuantity, 6);
    ++m_nBasisEventNum;
    ++m_nWashEventNum;
    m_RemainingLossQuantity = RoundTo(m_RemainingLossQuantity - m_WashedQuantity, 6);
    if (m_QuantityToWash <= 0.0) break;
  }
  m_Candidate = nullptr;
  if (m_RemainingLossQuantity <= 0.0) pair->m_FullyWashed = true;
}

bool HWashSaleEngine::IsCandidate(std::size_t index, std::int64_t saleDay) {
  const Entry& entry = m_PurchaseIndex[index];
  const HTaxGroupPair* candidate = entry.pair;
  // Used up, or sold on or before the day of this loss sale (and so of every
  // later one): never a replacement again in this run.
  if (candidate->m_UsedAsReplacement || entry.closeDay <= saleDay) {
    Retire(index);
    return false;
  }
  const HTaxGroupPair* pair = m_LossPair;
  if (candidate == pair || candidate->m_Equity != pair->m_Equity) return false;
  // Not the same sale, nor the rest of the loss lot's own purchase.
  if (candidate->m_Close && candidate->m_Close->m_Id == pair->m_Close->m_Id) return false;
  if (candidate->m_Open->m_Id == pair->m_Open->m_Id) return false;
  // A purchase of the loss lot's own day within the interval is the same lot.
  const int interval = SecondsOfDay(m_WashLotInterval);
  if (interval > 0) {
    const HDateTime lossBought(pair->m_Open->m_TradeDate);
    if (entry.openDay == DayNumber(lossBought) && std::abs(entry.openSeconds - SecondsOfDay(lossBought)) < interval)
      return false;
  }
  return true;
}

HDateTime HWashSaleEngine::LossAcquiredDate() const {
  if (m_CarriedSubGroup) return m_CarriedSubGroup->m_AcquiredDate;
  return HDateTime(m_LossPair->m_Open->m_TradeDate);
}

bool HWashSaleEngine::WashStep(Entry& entry, double available, double shares, double loss) {
  HTaxGroupPair* pair = m_LossPair;
  HTaxGroupPair* candidate = m_Candidate;
  const double limitLeft = Cents(m_PartLoss - m_DisallowedTotal);
  if (limitLeft <= 0.0) return false;

  const bool usesAll = available <= m_QuantityToWash;
  m_WashedQuantity = usesAll ? available : m_QuantityToWash;

  // Rounded once per step, from the part's loss washed so far: when every
  // share of the part is replaced the steps add up to its whole loss to the
  // cent.
  const double washedLoss = m_WashedLoss + loss * m_WashedQuantity / shares;
  double amount = Cents(Cents(washedLoss) - m_DisallowedTotal);
  if (amount > limitLeft) amount = limitLeft;
  if (amount < 0.0) amount = 0.0;
  m_DisallowedAmount = amount;
  m_WashedLoss = washedLoss;
  m_DisallowedTotal = Cents(m_DisallowedTotal + amount);
  if (usesAll) candidate->m_UsedAsReplacement = true;
  entry.basisShares += m_WashedQuantity;
  ++m_StepCount;

  // The replacement is held from its purchase less the days the sold shares
  // were held; the disallowed amount stays in the term of the shares sold.
  // Only the loss pair's gains are read during the run (and recomputed whole
  // when it is processed), so the replacement is not recomputed here.
  const HDateTime acquired = LossAcquiredDate();
  const HDateTime sold = pair->GetDate();
  const std::int64_t daysHeld = std::max<std::int64_t>(0, DayNumber(sold) - DayNumber(acquired));

  // One record for both sides: the replacement shows it as a basis
  // sub-group held from its purchase less daysHeld days (the tacked date),
  // the loss pair as a wash held from `acquired`; both with this step's
  // event number.
  m_Ledger->Add(pair, candidate, m_WashedQuantity, amount, daysHeld, m_CarriedSubGroup);
  return true;
}
