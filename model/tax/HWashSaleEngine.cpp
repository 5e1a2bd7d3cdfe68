#include "model/tax/HWashSaleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HWashLedger.h"
#include "model/tax/HWashOrigins.h"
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

// The whole part of a number that is not negative: the same as std::floor,
// without its branches below 2^63.
inline double FloorOfPositive(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (value < kLimit) return static_cast<double>(static_cast<std::int64_t>(value));
  return std::floor(value);
}

// RoundTo of the core to 6 and to 2 decimals, the very same arithmetic
// written out here: the search rounds several times per wash step.
inline double RoundToMillionths(double value) {
  const double scaled = (std::fabs(value) + 0.5 * 1e-6) * 1e6;
  const double rounded = FloorOfPositive(scaled + RoundingMargin(scaled, 1e-12)) / 1e6;
  return value < 0 ? -rounded : rounded;
}

// The same, giving the whole millionths too: the result is that many
// millionths (the very same division).
inline double RoundToMillionths(double value, std::int64_t& millionths) {
  const double scaled = (std::fabs(value) + 0.5 * 1e-6) * 1e6;
  const double whole = FloorOfPositive(scaled + RoundingMargin(scaled, 1e-12));
  const double rounded = whole / 1e6;
  if (value < 0) {
    millionths = -static_cast<std::int64_t>(whole);
    return -rounded;
  }
  millionths = static_cast<std::int64_t>(whole);
  return rounded;
}

// The whole cents of the amount's size, as RoundTo to 2 decimals counts them.
inline double WholeCentsOfMagnitude(double amount) {
  const double scaled = (std::fabs(amount) + 0.5 * 1e-2) * 1e2;
  return FloorOfPositive(scaled + RoundingMargin(scaled, 1e-8));
}

// A difference of two amounts that are whole cents, itself to the cent.
inline double Cents(double amount) {
  const double rounded = WholeCentsOfMagnitude(amount) / 1e2;
  return amount < 0 ? -rounded : rounded;
}

// Whether Cents(amount) is below 0, and whether it is 0 or above (neither
// for a value that is no number), without the division.
inline bool CentsBelowZero(double amount) {
  return amount < 0 && WholeCentsOfMagnitude(amount) != 0.0;
}
inline bool CentsNotBelowZero(double amount) {
  if (amount >= 0) return true;
  return amount < 0 && WholeCentsOfMagnitude(amount) == 0.0;
}

// The whole cents Cents rounds the amount to, with its sign: Cents gives
// that many hundredths. For amounts below kWholeCentsLimit only.
inline std::int64_t WholeCents(double amount) {
  const auto whole = static_cast<std::int64_t>(WholeCentsOfMagnitude(amount));
  return amount < 0 ? -whole : whole;
}

// Amounts of whole cents below 2^40 cents are added and subtracted as
// integers: Cents of the sum or difference of two such amounts (each the
// quotient of its cents by 100) is the quotient of the integer sum or
// difference by 100, as the rounding errors stay far below half a cent.
constexpr double kWholeCentsLimit = 1099511627776.0 / 100.0;  // 2^40 cents

// Quantities below 2^46 millionths (some 70 million units) are counted as
// whole millionths: RoundToMillionths of the difference of two quantities
// of whole millionths below it (each the quotient of its millionths by a
// million) is the quotient of the integer difference, as the rounding
// errors stay far below half a millionth.
constexpr std::int64_t kCountedMillionths = std::int64_t{1} << 46;

// A replacement's quantity of whole millionths less the sum of the
// quantities of whole millionths washed into it, each added as an amount,
// is rounded to the millionths of the integer difference while the steps
// (one more) times the quantity stay below this many units: the rounding
// errors of the sum stay below a quarter of a millionth.
constexpr double kCountedStepUnits = 1e9;

// The amount of whole cents as Cents gives it.
inline double OfCents(std::int64_t cents) { return static_cast<double>(cents) / 1e2; }

// A trade id as a number when it is written as one plainly (digits without
// a leading zero, at most 18 of them); -1 otherwise.
std::int64_t IdKey(const std::string& id) {
  if (id.empty() || id.size() > 18 || (id[0] == '0' && id.size() > 1)) return -1;
  std::int64_t key = 0;
  for (char c : id) {
    if (c < '0' || c > '9') return -1;
    key = key * 10 + (c - '0');
  }
  return key;
}

}  // namespace

HWashSaleEngine::HWashSaleEngine() = default;

HWashSaleEngine::~HWashSaleEngine() = default;

int HWashSaleEngine::CompareIdsOf(std::int64_t keyA, const std::string* a, std::int64_t keyB, const std::string* b) {
  // Plain numbers (digits without a leading zero) compare as CompareIds
  // compares them: by length, then digit by digit.
  if (keyA >= 0 && keyB >= 0) return keyA < keyB ? -1 : keyA > keyB ? 1 : 0;
  return CompareIds(*a, *b);
}

bool HWashSaleEngine::SaleOrder(const Entry& a, const Entry& b) {
  if (a.day != b.day) return a.day < b.day;
  if (a.first != b.first) return a.first < b.first;
  if (int c = CompareIdsOf(a.openKey, a.openId, b.openKey, b.openId)) return c < 0;
  if (int c = CompareIdsOf(a.closeKey, a.closeId, b.closeKey, b.closeId)) return c < 0;
  return std::tie(a.pairId, a.added) < std::tie(b.pairId, b.added);
}

bool HWashSaleEngine::PurchaseOrder(const Entry& a, const Entry& b) {
  if (a.day != b.day) return a.day < b.day;
  if (a.first != b.first) return a.first < b.first;
  // By purchase; one purchase's lots: its own, then those the actions opened
  // in the order they opened them (the lot an action kept before the
  // fraction it sold), whatever ids the entries and re-applies gave them.
  const std::int64_t boughtA = a.purchaseKey != -2 ? a.purchaseKey : a.openKey;
  const std::int64_t boughtB = b.purchaseKey != -2 ? b.purchaseKey : b.openKey;
  if (int c = CompareIdsOf(boughtA, a.openId, boughtB, b.openId)) return c < 0;
  if (std::tie(a.madeOn, a.madeBy, a.second) != std::tie(b.madeOn, b.madeBy, b.second))
    return std::tie(a.madeOn, a.madeBy, a.second) < std::tie(b.madeOn, b.madeBy, b.second);
  if (int c = CompareIdsOf(a.openKey, a.openId, b.openKey, b.openId)) return c < 0;
  if (a.closeRank != b.closeRank) return a.closeRank < b.closeRank;
  if (a.closeDate != b.closeDate) return a.closeDate < b.closeDate;
  if (int c = CompareIdsOf(a.closeKey, a.closeId, b.closeKey, b.closeId)) return c < 0;
  return std::tie(a.pairId, a.added) < std::tie(b.pairId, b.added);
}

void HWashSaleEngine::Clear() {
  m_SaleIndex.clear();
  m_PurchaseIndex.clear();
  m_NextLive.clear();
  if (m_AddedCount > 0) std::fill(m_AddedSlots.begin(), m_AddedSlots.end(), nullptr);
  m_AddedCount = 0;
  m_Sorted = true;
  m_PurchaseOf.clear();
  m_LossPair = nullptr;
  m_LossEntry = nullptr;
  m_CarriedPart = nullptr;
  m_Candidate = nullptr;
  m_Parts.clear();
  m_CarriedParts.clear();
  m_Symbols.clear();
  m_HeldAs.clear();
  m_Ledger.reset();
}

int HWashSaleEngine::SymbolNumber(const std::string& symbol) {
  const auto number = static_cast<int>(std::find(m_Symbols.begin(), m_Symbols.end(), symbol) - m_Symbols.begin());
  if (number == static_cast<int>(m_Symbols.size())) m_Symbols.push_back(symbol);
  return number;
}

bool HWashSaleEngine::HeldAs(const Entry& entry, int symbol) const {
  if (entry.symbol == symbol) return true;
  for (std::uint32_t i = 0; i < entry.heldCount; ++i)
    if (m_HeldAs[entry.heldFrom + i] == symbol) return true;
  return false;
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
  if (AddedBefore(pair)) return;

  Entry entry;
  entry.pair = pair;
  entry.added = m_SaleIndex.size();
  entry.pairId = pair->m_Id;
  static const std::string kNoId;
  entry.openId = pair->m_Open ? &pair->m_Open->m_Id : &kNoId;
  entry.closeId = pair->m_Close ? &pair->m_Close->m_Id : &kNoId;
  entry.quantity = pair->m_Quantity;
  entry.openKey = pair->m_Open ? IdKey(*entry.openId) : -2;
  entry.closeKey = pair->m_Close ? IdKey(*entry.closeId) : -2;
  entry.symbol = SymbolNumber(pair->m_Equity);
  // A made lot is the purchase it came from, in that purchase's shares.
  bool distribution = false;
  if (const HWashOrigins::Origin* origin = pair->m_Open && m_Origins ? m_Origins->Find(pair->m_Open->m_Id) : nullptr) {
    distribution = origin->distribution;
    entry.purchaseKey = origin->purchase;
    entry.madeOn = origin->madeOn;
    entry.madeBy = origin->madeBy;
    entry.second = origin->second;
    if (origin->scale > 0.0) entry.scale = origin->scale;
    entry.quantity = pair->m_Quantity / entry.scale;
    entry.heldFrom = static_cast<std::uint32_t>(m_HeldAs.size());
    entry.heldCount = static_cast<std::uint32_t>(origin->heldAs.size());
    for (const std::string& symbol : origin->heldAs) m_HeldAs.push_back(SymbolNumber(symbol));
  }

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
    // A return of capital's gain beyond the basis is no shares bought: the
    // lot it came from stays held in the lot the action reopened.
    purchase.replaces = TakesPart(*pair) && !distribution;
    m_PurchaseIndex.push_back(std::move(purchase));
  }
  m_Sorted = false;
}

namespace {
// The slot of a pair's address in a table of 2^bits slots (bits > 0).
std::size_t SlotOf(const HTaxGroupPair* pair, std::size_t mask) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pair)) *
                                   0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void HWashSaleEngine::RoomForAdded(std::size_t pairs) {
  std::size_t slots = 16;
  while (slots < 2 * pairs) slots *= 2;
  if (slots <= m_AddedSlots.size()) return;
  std::vector<const HTaxGroupPair*> old(slots, nullptr);
  old.swap(m_AddedSlots);
  const std::size_t mask = m_AddedSlots.size() - 1;
  for (const HTaxGroupPair* pair : old) {
    if (!pair) continue;
    std::size_t i = SlotOf(pair, mask);
    while (m_AddedSlots[i]) i = (i + 1) & mask;
    m_AddedSlots[i] = pair;
  }
}

bool HWashSaleEngine::AddedBefore(const HTaxGroupPair* pair) {
  RoomForAdded(m_AddedCount + 1);
  const std::size_t mask = m_AddedSlots.size() - 1;
  std::size_t i = SlotOf(pair, mask);
  while (m_AddedSlots[i]) {
    if (m_AddedSlots[i] == pair) return true;
    i = (i + 1) & mask;
  }
  m_AddedSlots[i] = pair;
  ++m_AddedCount;
  return false;
}

void HWashSaleEngine::Reserve(std::size_t pairs) {
  m_SaleIndex.reserve(m_SaleIndex.size() + pairs);
  m_PurchaseIndex.reserve(m_PurchaseIndex.size() + pairs);
  RoomForAdded(m_AddedCount + pairs);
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
    if (!lossSeen && pair->m_Close && pair->m_Open && TakesPart(*pair) && RoundToMillionths(pair->m_Quantity) > 0.0 &&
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
  m_IntervalSeconds = SecondsOfDay(m_WashLotInterval);
  m_nBasisEventNum = 1;
  m_nWashEventNum = 1;
  // A run with reset starts a ledger of its own; one without adds to the
  // steps of the runs before it.
  if (!m_Ledger) m_Ledger = std::make_shared<HWashLedger>();
  m_Ledger->StartRun();
  m_NextLive.resize(m_PurchaseIndex.size());
  m_PurchaseOf.assign(m_SaleIndex.size(), m_PurchaseIndex.size());
  for (std::size_t i = 0; i < m_PurchaseIndex.size(); ++i) {
    m_NextLive[i] = i;
    Entry& entry = m_PurchaseIndex[i];
    m_PurchaseOf[entry.added] = i;
    entry.heldBasis = entry.pair->GetBasisAdjShares();
    entry.basisShares = entry.heldBasis / entry.scale;
    // A quantity of whole millionths that carries nothing yet is counted in
    // millionths as steps wash into it.
    entry.basisMillionths = 0;
    entry.basisSteps = 0;
    entry.quantityMillionths = -1;
    if (entry.basisShares == 0.0 && entry.scale == 1.0) {
      std::int64_t millionths = 0;
      const double whole = RoundToMillionths(entry.quantity, millionths);
      if (whole == entry.quantity && millionths >= 0 && millionths < kCountedMillionths)
        entry.quantityMillionths = millionths;
    }
    // A pair used up as a replacement is out of the search from the start;
    // every pair flagged so during the run is taken out when flagged.
    if (!entry.replaces || RoundToMillionths(entry.quantity) <= 0.0 || entry.pair->m_UsedAsReplacement) Retire(i);
  }
  for (const Entry& entry : m_SaleIndex) ProcessLoss(entry);
  m_LossPair = nullptr;
  m_LossEntry = nullptr;
  m_CarriedPart = nullptr;
  m_Candidate = nullptr;
}

bool HWashSaleEngine::SameTrade(std::int64_t keyA, const HTranItem* a, std::int64_t keyB, const HTranItem* b) {
  if (keyA >= 0 || keyB >= 0) return keyA == keyB;
  return a->m_Id == b->m_Id;
}

void HWashSaleEngine::AddStepPart(void* context, const HTaxGroupPair::BasisPart& step) {
  auto* engine = static_cast<HWashSaleEngine*>(context);
  Part part;
  part.shares = step.shares;
  part.dollars = step.dollars;
  // Its tacked date: the purchase less the days held.
  part.acquiredDay = engine->m_PartsBought - step.daysHeld;
  part.step = step.step;
  part.term = step.term;
  part.millionths = step.millionths;
  engine->m_PartsSum += step.shares;
  engine->m_Parts.push_back(part);
}

double HWashSaleEngine::RecomputeAndReadParts(HTaxGroupPair* pair) {
  m_Parts.clear();
  m_CarriedParts.clear();
  m_PartsFromSteps = false;
  m_PartsSum = 0.0;
  const HWashBinding& b = pair->m_WashBinding;
  // The usual case: every carried part is a step of this run's ledger and
  // the pair has not been washed yet. The parts are read from the steps
  // while the pair's gains are computed.
  if (pair->m_BasisSubGroups.Loose().empty() && pair->m_WashSubGroups.Loose().empty() && b.washCount == 0 &&
      (!b.ledger || b.ledger == m_Ledger)) {
    m_PartsFromSteps = true;
    m_PartsBought = pair->m_Open ? DayNumber(HDateTime(pair->m_Open->m_TradeDate)) : 0;
    pair->m_WashAdj.Reset();
    pair->Recompute(&HWashSaleEngine::AddStepPart, this);
    return m_PartsSum;
  }
  RecomputeWhole(pair);
  // Otherwise the parts are read as the sub-groups they show, and washed
  // as such (see HWashLedger::Add).
  double sum = 0.0;
  m_CarriedParts.assign(pair->m_BasisSubGroups.begin(), pair->m_BasisSubGroups.end());
  for (const HTaxSubGroupOpen& basis : m_CarriedParts) {
    Part part;
    part.shares = basis.m_fBasisAdjShares;
    part.dollars = basis.m_fBasisAdjDollars;
    part.acquiredDay = DayNumber(basis.m_AcquiredDate);
    part.step = HWashBinding::kNone;
    part.subGroup = &basis;
    sum += part.shares;
    m_Parts.push_back(part);
  }
  return sum;
}

void HWashSaleEngine::ProcessLoss(const Entry& entry) {
  HTaxGroupPair* pair = entry.pair;
  m_LossPair = pair;
  m_LossEntry = &entry;
  m_CarriedPart = nullptr;
  m_Candidate = nullptr;
  m_SearchFromSet = false;
  // The pair's gains computed anew; its carried parts are read on the way
  // when they are steps of this run's ledger.
  const double carriedShares = RecomputeAndReadParts(pair);
  if (pair->m_GroupType == GroupTypeOpenOnly || !pair->m_Close || !pair->m_Open || !TakesPart(*pair)) return;
  std::int64_t quantityMillionths = 0;
  const double quantity = RoundToMillionths(pair->m_Quantity, quantityMillionths);
  if (quantity <= 0.0) return;
  m_RemainingLossQuantity = quantity;
  m_RemainingMillionths = quantityMillionths;
  m_RemainingCounted = quantityMillionths < kCountedMillionths;
  const HDateTime lossBought(pair->m_Open->m_TradeDate);
  m_LossBoughtDay = DayNumber(lossBought);
  m_LossBoughtSeconds = SecondsOfDay(lossBought);

  // Each part is judged on its own result: the parts that carry an
  // adjustment from an earlier wash go first, each held from its own tacked
  // date against its adjusted basis; then the rest of the lot. The loss pair
  // gains no basis sub-group while it is washed: its parts are read once.
  const double priceGain = pair->GetAdjustedPriceGain();
  // The line of a part shows its shares at the pair's sales price and cost
  // per share, which no wash step changes.
  const double salePerShare = HGainLossLines::SaleProceedsPerShare(*pair);
  const double costPerShare = HGainLossLines::BuyCostPerShare(*pair);
  // The report shows the sale's parts with its rounded sales price and cost
  // shared among them: a washed part shows its own loss rounded once, and
  // the rest of the sale's loss goes to its last part not washed or, when
  // every part is washed, to the last part. A part disallows no more than
  // the loss its row shows; the last part of a sale washed whole, all of
  // its row's loss when all of its shares are replaced.
  std::int64_t ownMillionths = 0;
  const double own = RoundToMillionths(quantity - carriedShares, ownMillionths);
  std::size_t lastCarried = m_Parts.size();
  double carriedDollars = 0.0;
  for (std::size_t i = 0; i < m_Parts.size(); ++i) {
    carriedDollars += m_Parts[i].dollars;
    if (m_Parts[i].shares > 0.0) lastCarried = i;
  }
  const double lotSales = salePerShare * quantity;
  const double lotCost = costPerShare * quantity + carriedDollars;
  bool allWashed = std::fabs(lotSales) < kWholeCentsLimit && std::fabs(lotCost) < kWholeCentsLimit;
  const std::int64_t lotLossCents = allWashed ? WholeCents(lotCost) - WholeCents(lotSales) : 0;
  std::int64_t shownCents = 0;  // the losses the washed parts so far show
  auto searchPart = [&](double shares, std::int64_t millionths, double result, double carried, bool last) {
    const double shownLoss = costPerShare * shares + carried - salePerShare * shares;
    const bool rest = last && allWashed;
    Search(shares, millionths, -result, rest ? std::max<std::int64_t>(0, lotLossCents - shownCents) : -1, rest);
    if (m_WholeCents && m_DisallowedCents > 0 && (m_CarriedPart || !m_PartEmptyStep) &&
        std::fabs(shownLoss) < kWholeCentsLimit)
      shownCents += WholeCents(shownLoss);
    else
      allWashed = false;
  };
  for (std::size_t i = 0; i < m_Parts.size() && !pair->m_FullyWashed; ++i) {
    const Part& part = m_Parts[i];
    // A quantity of whole millionths is already rounded to them.
    std::int64_t millionths = part.millionths;
    const double shares = millionths >= 0 && millionths < kCountedMillionths
                              ? part.shares
                              : RoundToMillionths(part.shares, millionths);
    if (shares <= 0.0) {
      // Reported as a row of its own that is not washed.
      allWashed = false;
      continue;
    }
    const double result = priceGain * shares / quantity - part.dollars;
    if (CentsNotBelowZero(result)) {
      allWashed = false;
      continue;
    }
    m_CarriedPart = &part;
    m_Candidate = nullptr;
    searchPart(shares, millionths, result, part.dollars, !(own > 0.0) && i == lastCarried);
  }
  m_CarriedPart = nullptr;
  m_Candidate = nullptr;

  if (!pair->m_FullyWashed && own > 0.0) {
    const double result = priceGain * own / quantity;
    if (CentsBelowZero(result)) searchPart(own, ownMillionths, result, 0.0, true);
  }

  // A loss once processed never serves as a replacement afterwards. Only
  // its wash sub-groups changed since it was recomputed above: their
  // adjustment was booked step by step when the parts were read from the
  // steps, else it is booked now.
  pair->m_UsedAsReplacement = true;
  if (m_PurchaseOf[entry.added] < m_PurchaseIndex.size()) Retire(m_PurchaseOf[entry.added]);
  if (!m_PartsFromSteps) pair->RecomputeWashAdjustment();
}

void HWashSaleEngine::Search(double shares, std::int64_t sharesMillionths, double loss, std::int64_t rowLossCents,
                             bool giveRest) {
  HTaxGroupPair* pair = m_LossPair;
  const std::int64_t saleDay = m_LossEntry->day;
  m_QuantityToWash = shares;
  // The shares are that many millionths (RoundToMillionths gave both).
  const bool counted = sharesMillionths < kCountedMillionths;
  m_QuantityToWashMillionths =
      counted ? sharesMillionths : static_cast<std::int64_t>(std::round(shares * 1e6));
  // What is left of the loss pair is counted in millionths while every
  // quantity washed from it is small enough to be; from a larger part on,
  // as an amount (the same figure).
  if (m_RemainingCounted && !counted) {
    m_RemainingLossQuantity = static_cast<double>(m_RemainingMillionths) / 1e6;
    m_RemainingCounted = false;
  }
  m_WashedLoss = 0.0;
  m_DisallowedTotal = 0.0;
  // The loss the part's row shows: its whole loss rounded once, or the rest
  // of the sale's loss; in whole cents when the amounts are small enough,
  // else as an amount.
  m_WholeCents = std::fabs(loss) < kWholeCentsLimit;
  if (m_WholeCents) {
    m_PartLossCents = rowLossCents >= 0 ? rowLossCents : WholeCents(loss);
  } else {
    m_PartLossCents = 0;
    m_PartLoss = rowLossCents >= 0 ? OfCents(rowLossCents) : Cents(loss);
  }
  m_DisallowedCents = 0;
  m_GiveRest = giveRest && m_WholeCents;
  m_PartEmptyStep = false;
  m_MadeTaken.clear();
  // The part's shares are held from its tacked date, or from the loss lot's
  // purchase; every step of the part keeps that many days.
  const std::int64_t acquiredDay = m_CarriedPart ? m_CarriedPart->acquiredDay : m_LossBoughtDay;
  m_PartDaysHeld = std::max<std::int64_t>(0, saleDay - acquiredDay);
  m_PartTerm = 0;

  // Every part of one loss pair searches the same window: its first entry is
  // found once per sale day.
  if (saleDay != m_WindowDay) {
    const auto first = std::partition_point(m_PurchaseIndex.begin(), m_PurchaseIndex.end(),
                                            [&](const Entry& e) { return e.day < saleDay - kWindowDays; });
    m_WindowDay = saleDay;
    m_WindowFirst = static_cast<std::size_t>(first - m_PurchaseIndex.begin());
  }
  std::size_t i = NextLive(m_SearchFromSet ? m_SearchFrom : m_WindowFirst);
  for (; i < m_PurchaseIndex.size() && m_PurchaseIndex[i].day <= saleDay + kWindowDays; i = NextLive(i + 1)) {
    if (!IsCandidate(i, saleDay)) continue;
    Entry& entry = m_PurchaseIndex[i];
    HTaxGroupPair* candidate = entry.pair;
    // What the replacement has left: its millionths less those washed into
    // it, while they are counted; the amount is needed only when the step
    // takes all of it.
    std::int64_t availableMillionths = 0;
    double available = 0.0;
    bool usesAll = false;
    bool none = false;
    if (entry.scale != 1.0) {
      // A made lot: counted in the shares it holds.
      const double heldLeft = RoundToMillionths(candidate->m_Quantity - entry.heldBasis);
      none = heldLeft <= 0.0;
      const double heldNeeded = RoundToMillionths(m_QuantityToWash * entry.scale);
      usesAll = heldLeft <= heldNeeded;
      m_HeldWashed = usesAll ? heldLeft : heldNeeded;
      if (!none && usesAll) available = MadeLotSoldShares(entry, heldLeft, availableMillionths);
    } else if (counted && entry.quantityMillionths >= 0 &&
               (static_cast<double>(entry.basisSteps) + 1.0) * entry.quantity < kCountedStepUnits) {
      availableMillionths = entry.quantityMillionths - entry.basisMillionths;
      none = availableMillionths <= 0;
      usesAll = availableMillionths <= m_QuantityToWashMillionths;
      if (!none && usesAll) available = static_cast<double>(availableMillionths) / 1e6;
    } else {
      available = RoundToMillionths(entry.quantity - entry.basisShares, availableMillionths);
      none = available <= 0.0;
      usesAll = available <= m_QuantityToWash;
    }
    if (none) {
      candidate->m_UsedAsReplacement = true;
      Retire(i);
      continue;
    }
    m_Candidate = candidate;
    // Only the first call of a loss pair with a quantity sets it (the
    // pair's gains stay as they are while it is washed).
    if (pair->m_LossPerShare == 0.0 || pair->m_Quantity == 0.0) pair->UpdateLossPerShare();
    if (!WashStep(entry, available, availableMillionths, usesAll, shares, loss)) break;
    if (candidate->m_UsedAsReplacement) Retire(i);
    // A step that washed all that was left of the part leaves none of it.
    if (m_WashedQuantity == m_QuantityToWash && std::isfinite(m_QuantityToWash)) {
      m_QuantityToWash = 0.0;
      m_QuantityToWashMillionths = 0;
    } else {
      m_QuantityToWash = RoundToMillionths(m_QuantityToWash - m_WashedQuantity, m_QuantityToWashMillionths);
    }
    ++m_nBasisEventNum;
    ++m_nWashEventNum;
    if (m_RemainingCounted)
      m_RemainingMillionths -= m_WashedMillionths;
    else
      m_RemainingLossQuantity = RoundToMillionths(m_RemainingLossQuantity - m_WashedQuantity);
    if (m_QuantityToWash <= 0.0) break;
  }
  // Every entry before this one was taken out of the search or is no
  // replacement of this loss pair.
  m_SearchFrom = i;
  m_SearchFromSet = true;
  m_Candidate = nullptr;
  if (m_RemainingCounted ? m_RemainingMillionths <= 0 : m_RemainingLossQuantity <= 0.0) pair->m_FullyWashed = true;
}

inline bool HWashSaleEngine::IsCandidate(std::size_t index, std::int64_t saleDay) {
  const Entry& entry = m_PurchaseIndex[index];
  // Sold on or before the day of this loss sale (and so of every later
  // one): never a replacement again in this run. (A pair used up is taken
  // out of the search when it is flagged.)
  if (entry.closeDay <= saleDay) {
    Retire(index);
    return false;
  }
  const HTaxGroupPair* candidate = entry.pair;
  const HTaxGroupPair* pair = m_LossPair;
  const Entry& loss = *m_LossEntry;
  if (candidate == pair || !HeldAs(entry, loss.symbol)) return false;
  // Not the same sale, nor the rest of the loss lot's own purchase (whatever
  // lots an action made of it).
  if (entry.closeKey != -2 && SameTrade(entry.closeKey, candidate->m_Close, loss.closeKey, pair->m_Close))
    return false;
  if (entry.purchaseKey != -2 || loss.purchaseKey != -2) {
    const std::int64_t bought = entry.purchaseKey != -2 ? entry.purchaseKey : entry.openKey;
    const std::int64_t lossBought = loss.purchaseKey != -2 ? loss.purchaseKey : loss.openKey;
    if (bought >= 0 && bought == lossBought) return false;
  } else if (SameTrade(entry.openKey, candidate->m_Open, loss.openKey, pair->m_Open))
    return false;
  // A purchase of the loss lot's own day within the interval is the same lot.
  if (m_IntervalSeconds > 0 && entry.openDay == m_LossBoughtDay &&
      std::abs(entry.openSeconds - m_LossBoughtSeconds) < m_IntervalSeconds)
    return false;
  return true;
}

double HWashSaleEngine::MadeLotSoldShares(const Entry& entry, double heldLeft, std::int64_t& millionths) {
  // The sold shares all the held shares the part's steps took of the
  // purchase's lots of this scale stand for, less those taken before:
  // rounded once over the purchase, so its lots wash no more than it bought.
  const MadeTaken* taken = TakenOf(entry);
  const double heldBefore = taken ? taken->held : 0.0;
  const double soldBefore = taken ? taken->sold : 0.0;
  double sold = RoundToMillionths(RoundToMillionths((heldBefore + heldLeft) / entry.scale) - soldBefore, millionths);
  if (sold < 0.0) sold = RoundToMillionths(0.0, millionths);
  if (sold >= m_QuantityToWash) {
    millionths = m_QuantityToWashMillionths;
    return m_QuantityToWash;
  }
  return sold;
}

HWashSaleEngine::MadeTaken* HWashSaleEngine::TakenOf(const Entry& entry) {
  const std::int64_t purchase = MadeLotPurchase(entry);
  for (MadeTaken& t : m_MadeTaken)
    if (t.purchase == purchase && t.scale == entry.scale) return &t;
  return nullptr;
}

std::int64_t HWashSaleEngine::MadeLotPurchase(const Entry& entry) {
  if (entry.purchaseKey >= 0) return entry.purchaseKey;
  if (entry.openKey >= 0) return entry.openKey;
  // An id that is no plain number: the lot stands for itself.
  return -3 - static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(entry.pair) >> 3);
}

bool HWashSaleEngine::WashStep(Entry& entry, double available, std::int64_t availableMillionths, bool usesAll,
                               double shares, double loss) {
  HTaxGroupPair* pair = m_LossPair;
  HTaxGroupPair* candidate = m_Candidate;
  // Rounded once per step, from the part's loss washed so far: when every
  // share of the part is replaced the steps add up to its whole loss to the
  // cent (to all its row shows where it takes the rest of the sale's loss).
  // The part's amounts are whole cents, counted as integers when they are
  // small enough (the same figures, without a division per sum).
  double amount = 0.0;
  std::int64_t amountCents = -1;
  double washedLoss = 0.0;
  if (m_WholeCents) {
    const std::int64_t left = m_PartLossCents - m_DisallowedCents;
    if (left <= 0) return false;
    m_WashedQuantity = usesAll ? available : m_QuantityToWash;
    washedLoss = m_WashedLoss + loss * m_WashedQuantity / shares;
    std::int64_t cents = WholeCents(washedLoss) - m_DisallowedCents;
    if (m_GiveRest && !m_PartEmptyStep && m_WashedQuantity == m_QuantityToWash) cents = left;
    if (cents > left) cents = left;
    if (cents < 0) cents = 0;
    amountCents = cents;
    amount = OfCents(cents);
  } else {
    const double limitLeft = Cents(m_PartLoss - m_DisallowedTotal);
    if (limitLeft <= 0.0) return false;
    m_WashedQuantity = usesAll ? available : m_QuantityToWash;
    washedLoss = m_WashedLoss + loss * m_WashedQuantity / shares;
    amount = Cents(Cents(washedLoss) - m_DisallowedTotal);
    if (amount > limitLeft) amount = limitLeft;
    if (amount < 0.0) amount = 0.0;
  }
  m_DisallowedAmount = amount;
  const std::int64_t washedMillionths = usesAll ? availableMillionths : m_QuantityToWashMillionths;
  m_WashedMillionths = washedMillionths;
  if (usesAll) candidate->m_UsedAsReplacement = true;
  entry.basisShares += m_WashedQuantity;
  entry.basisMillionths += washedMillionths;
  ++entry.basisSteps;
  if (entry.scale != 1.0) {
    entry.heldBasis += m_HeldWashed;
    MadeTaken* taken = TakenOf(entry);
    if (!taken) taken = &m_MadeTaken.emplace_back(MadeTaken{MadeLotPurchase(entry), entry.scale, 0.0, 0.0});
    taken->held += m_HeldWashed;
    taken->sold += m_WashedQuantity;
  }
  // A step that disallows nothing makes no sub-group: its shares stay the
  // loss pair's own and the replacement's plain shares in every view (no
  // tacked date, no row of a wash of 0.00). They still count as washed in
  // the search.
  if (amount <= 0.0) {
    if (m_WashedQuantity > 0.0) m_PartEmptyStep = true;
    return true;
  }
  m_WashedLoss = washedLoss;
  if (m_WholeCents)
    m_DisallowedCents += amountCents;
  else
    m_DisallowedTotal = Cents(m_DisallowedTotal + amount);
  ++m_StepCount;

  // One record for both sides: the replacement shows it as a basis
  // sub-group held from its purchase less the days the sold shares were
  // held (the tacked date), the loss pair as a wash held from the part's
  // date; both with this step's event number. The disallowed amount stays
  // in the term of the shares sold. Only the loss pair's gains are read
  // during the run (and recomputed whole when it is processed), so the
  // replacement is not recomputed here.
  std::uint32_t step = HWashBinding::kNone;
  if (m_CarriedPart && m_CarriedPart->subGroup)
    step = m_Ledger->Add(pair, candidate, m_WashedQuantity, amount, m_PartDaysHeld, m_CarriedPart->subGroup);
  else if (m_PartsFromSteps) {
    const std::uint32_t source = m_CarriedPart ? m_CarriedPart->step : HWashBinding::kNone;
    if (amountCents >= 0)
      step = m_Ledger->AddOwnStep(pair, candidate, m_WashedQuantity, washedMillionths, amount, amountCents,
                                  m_PartDaysHeld, source);
    else
      step = m_Ledger->AddOwnStep(pair, candidate, m_WashedQuantity, amount, m_PartDaysHeld, source);
    // Booked as the pair's RecomputeWashAdjustment books its wash steps, in
    // the same order: in the term from the date the part's shares are held
    // from (the carried part's tacked date, or the lot's purchase) to the
    // sale.
    if (m_WashedQuantity != 0.0) {
      // A carried part's class was found when the pair's gains were.
      if (m_PartTerm == 0)
        m_PartTerm = m_CarriedPart ? m_CarriedPart->term
                     : pair->IsShort() ? HeldTypeShortTerm
                                       : HoldingPeriodClass(pair->m_Open->m_TradeDate, pair->m_Close->m_TradeDate);
      pair->m_WashAdj.AddToClass(m_PartTerm, amount);
      pair->m_Close->m_QuantityWashed += m_WashedQuantity;
    }
  } else
    step = m_Ledger->Add(pair, candidate, m_WashedQuantity, amount, m_PartDaysHeld, nullptr);
  // A made lot carries the step in the shares it holds.
  if (entry.scale != 1.0) {
    m_Ledger->SetScale(candidate, entry.scale);
    m_Ledger->SetReplacementShares(step, m_HeldWashed);
  }
  return true;
}
