/*
 * Records wash steps compactly and rebuilds both sides' sub-groups from them on reading. Add and
 * AddOwnStep bind the two pairs to the ledger and hand over to Record, which packs the values, has
 * Store write the cell and extends the runs that tell which pairs a step belongs to. Reading goes
 * the other way: At decodes the cell, binary searches over the runs find the loss and the
 * replacement, and dates follow from the pairs' opening items. Steps are only appended, so the run
 * lists stay sorted by step, which those searches need.
 */
#include "model/tax/HWashLedger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

namespace {

constexpr int kDayBits = 20;
constexpr std::uint64_t kDayMask = (1ull << kDayBits) - 1;
// The days take 20 of the 64 bits, which leaves 44 for the millionths: quantities below about
// 17.59 million shares.
constexpr std::uint64_t kShareLimit = 1ull << (64 - kDayBits);

// Compares bit patterns, so 0.0 and -0.0 differ; with == a -0.0 would pass as equal and be read
// back as 0.0.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The date the given number of calendar days before the given one, at the
// same time of day.
HDateTime CalendarDaysBefore(const HDateTime& date, std::int64_t days) {
  // Counts days from 1 March of year 0, so that a leap day comes last in its year. For one day
  // before 1 March 2024 (day 19783), z is 739250, era 5, doe 8765, yoe 23, doy 365 and mp 11,
  // which gives 29 February 2024.
  const std::int64_t z = HWashLedger::DayNumber(date) - days + 719468;
  // Rounds down for a negative z too, where plain division would round toward zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February end the March-based year, so their calendar year is one higher.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return HDateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), date.GetHour(),
                   date.GetMinute(), date.GetSecond());
}

// The same, remembering the last answer: the parts of a lot often carry the
// same tacked date one after another.
HDateTime DaysBefore(const HDateTime& date, std::int64_t days) {
  // Kept per thread, so calls on different threads do not share or disturb the remembered answer.
  thread_local PackedTime lastDate = kInvalidPackedTime;
  thread_local std::int64_t lastDays = 0;
  thread_local HDateTime lastResult;
  if (date.GetValue() == lastDate && days == lastDays) return lastResult;
  lastResult = CalendarDaysBefore(date, days);
  lastDate = date.GetValue();
  lastDays = days;
  return lastResult;
}

// The packed value of CalendarDaysBefore(date, days), made without the
// date object: the same fields packed the same way.
PackedTime PackedDaysBefore(PackedTime date, std::int64_t days) {
  const std::int64_t z = HWashLedger::DayNumber(HDateTime(date)) - days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Year, month and day fill the upper half. Bits 8 to 31 are taken over from the given date and
  // the lowest byte is cleared. This layout must stay the one HDateTime packs, or packed and
  // unpacked tacked dates stop comparing equal.
  const std::uint64_t v = (static_cast<std::uint64_t>(static_cast<int>(year)) & 0xFFFF) << 48 |
                          (static_cast<std::uint64_t>(static_cast<int>(month)) & 0xFF) << 40 |
                          (static_cast<std::uint64_t>(static_cast<int>(day)) & 0xFF) << 32 |
                          (static_cast<std::uint64_t>(date) & 0xFFFFFF00u);
  return static_cast<PackedTime>(v);
}

HDateTime OpenDate(const HTaxGroupPair* pair) {
  return pair && pair->m_Open ? HDateTime(pair->m_Open->m_TradeDate) : HDateTime();
}

}  // namespace

HWashLedger::~HWashLedger() {
  // The blocks come from malloc and hold plain integers, so free is enough; the pairs are not
  // owned.
  for (Cell* block : m_Blocks) std::free(block);
}

void HWashLedger::Grow() {
  const std::size_t steps = std::size_t{1} << kBlockBits;
  const std::size_t bytes = steps * sizeof(Cell);
  void* block = std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  // The steps are written whole when made: the block is not cleared. Once
  // the ledger is large, the block's fresh pages are made present in one
  // call: a fault per page costs far more.
#ifdef MADV_POPULATE_WRITE
  if (m_Blocks.size() >= kHeapBlocks) {
    const std::uintptr_t page = 4096;
    // The start is rounded up and the end down, so that only pages wholly inside the block are
    // asked for. The result of madvise is not needed: a page it did not make present is faulted in
    // at its first write.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#endif
  m_Blocks.push_back(static_cast<Cell*>(block));
  m_Capacity += steps;
}

void HWashLedger::StartRun() {
  // A second call with no step in between adds nothing, so the starts stay strictly increasing for
  // EventNumber's search.
  if (m_RunStarts.empty() || m_RunStarts.back() != m_Size) m_RunStarts.push_back(static_cast<std::uint32_t>(m_Size));
}

inline std::uint32_t HWashLedger::Bind(HTaxGroupPair* pair) {
  const HWashBinding& binding = pair->m_WashBinding;
  // A pair already bound here keeps its number, so that its steps go on under one number.
  if (binding.ledger.get() == this) return binding.index;
  return BindNew(pair);
}

std::uint32_t HWashLedger::BindNew(HTaxGroupPair* pair) {
  HWashBinding& binding = pair->m_WashBinding;
  // Sub-groups of another ledger stay as they were, as if given by hand.
  pair->DetachWash();
  // shared_from_this needs the ledger to be owned by a std::shared_ptr already; the binding then
  // keeps the ledger alive.
  binding.ledger = shared_from_this();
  // The number is the slot the next line fills, so it is taken before the push.
  binding.index = static_cast<std::uint32_t>(m_Pairs.size());
  m_Pairs.push_back(pair);
  return binding.index;
}

std::uint32_t HWashLedger::Add(HTaxGroupPair* loss, HTaxGroupPair* replacement, double shares, double dollars,
                               std::int64_t daysHeld, const HTaxSubGroupOpen* carried) {
  if (m_RunStarts.empty()) StartRun();
  const auto number = static_cast<std::uint32_t>(m_Size);
  // A carried part of this ledger is named by its step; one given by hand
  // by its date and event number.
  const std::uint32_t source = carried && carried->m_nLedgerStep != HTaxSubGroupOpen::kNoStep &&
                                       loss->m_WashBinding.ledger.get() == this
                                   ? carried->m_nLedgerStep
                                   : kNone;
  const HTaxSubGroupOpen* byHand = carried && source == kNone ? carried : nullptr;
  // A loss pair's steps form one run: steps of an earlier run of it stay as
  // they were, as if given by hand.
  const HWashBinding& washed = loss->m_WashBinding;
  // Wash steps are read as washCount steps from firstWash on. If a pair holds steps 4 and 5 and
  // the next is 9, merely raising the count to 3 would show step 6, which is another pair's.
  if (washed.ledger.get() == this && washed.washCount > 0 && washed.firstWash + washed.washCount != number)
    loss->DetachWash();
  const std::uint32_t lossIndex = Bind(loss);
  const std::uint32_t replacementIndex = Bind(replacement);
  return Record(loss, lossIndex, replacement, replacementIndex, shares, dollars, daysHeld, source, byHand);
}

std::uint32_t HWashLedger::AddOwnStep(HTaxGroupPair* loss, HTaxGroupPair* replacement, double shares,
                                      double dollars, std::int64_t daysHeld, std::uint32_t source) {
  // Unlike Add, this does not test whether the loss pair's run is unbroken, so the caller must
  // keep to a pair without earlier wash steps.
  if (m_RunStarts.empty()) StartRun();
  const std::uint32_t lossIndex = Bind(loss);
  const std::uint32_t replacementIndex = Bind(replacement);
  return Record(loss, lossIndex, replacement, replacementIndex, shares, dollars, daysHeld, source, nullptr);
}

std::uint32_t HWashLedger::AddOwnStep(HTaxGroupPair* loss, HTaxGroupPair* replacement, double shares,
                                      std::int64_t millionths, double dollars, std::int64_t cents,
                                      std::int64_t daysHeld, std::uint32_t source) {
  if (m_RunStarts.empty()) StartRun();
  const std::uint32_t lossIndex = Bind(loss);
  const std::uint32_t replacementIndex = Bind(replacement);
  // The whole numbers let Record skip the rounding and the bit comparison. A step that fits is
  // read back from them alone, so shares and dollars must be their exact quotients.
  return Record(loss, lossIndex, replacement, replacementIndex, shares, dollars, daysHeld, source, nullptr,
                millionths, cents);
}

std::uint32_t HWashLedger::Record(HTaxGroupPair* loss, std::uint32_t lossIndex, HTaxGroupPair* replacement,
                                  std::uint32_t replacementIndex, double shares, double dollars,
                                  std::int64_t daysHeld, std::uint32_t source, const HTaxSubGroupOpen* byHand,
                                  std::int64_t knownMillionths, std::int64_t knownCents) {
  const auto number = static_cast<std::uint32_t>(m_Size);
  // Room is made before the size goes up, so a failed allocation leaves the step count as it was.
  if (m_Size == m_Capacity) Grow();
  ++m_Size;
  Step step;
  step.source = source;
  // One word holds the end bits of 64 steps; it must exist before RunEnds may ask about this step.
  if ((number >> 6) >= m_RunEnds.size()) m_RunEnds.resize((number >> 6) + 1, 0);

  // Whole millionths and cents, when that is what the values are (read
  // back from the record, they give the very same doubles). Values given as
  // such need no check.
  const bool known = knownMillionths >= 0 && knownCents >= 0;
  const double millionths = known ? static_cast<double>(knownMillionths) : std::round(shares * 1000000.0);
  const double cents = known ? static_cast<double>(knownCents) : std::round(dollars * 100.0);
  // Tested before the casts below, since converting a double outside the integer's range is
  // undefined. A NaN fails the comparisons and so is kept exactly. A part given by hand is kept
  // exactly whatever its values, because the packed form has no place for its date and event
  // number.
  const bool inRange = !byHand && daysHeld >= 0 && static_cast<std::uint64_t>(daysHeld) <= kDayMask &&
                       millionths >= 0.0 && millionths < static_cast<double>(kShareLimit) &&
                       cents > std::numeric_limits<std::int32_t>::min() &&
                       cents <= std::numeric_limits<std::int32_t>::max();
  const auto wholeMillionths = inRange ? static_cast<std::uint64_t>(millionths) : 0;
  const auto wholeCents = inRange ? static_cast<std::int32_t>(cents) : 0;
  // 2.5 shares round to 2500000 millionths and divide back to the same double, so they fit. A
  // third of a share rounds to 333333, whose quotient is a different double, so it is kept in
  // m_Exact.
  const bool fits = inRange && (known || (SameBits(static_cast<double>(wholeMillionths) / 1000000.0, shares) &&
                                          SameBits(static_cast<double>(wholeCents) / 100.0, dollars)));
  if (fits) {
    step.sharesAndDays = wholeMillionths << kDayBits | static_cast<std::uint64_t>(daysHeld);
    step.cents = wholeCents;
  } else {
    // The marker sends readers to m_Exact, which is keyed by the step number; cents then means
    // nothing.
    step.sharesAndDays = kExact;
    Exact& exact = m_Exact[number];
    exact.shares = shares;
    exact.dollars = dollars;
    exact.daysHeld = daysHeld;
    exact.hasAcquired = byHand != nullptr;
    exact.acquired = byHand ? byHand->m_AcquiredDate.GetValue() : 0;
    exact.sourceEvent = byHand ? byHand->m_nBasisEventNum : 0;
    step.cents = 0;
  }
  Store(number, step);

  HWashBinding& l = loss->m_WashBinding;
  // Only the first step enters m_LossRuns; later ones just raise the count and so must follow
  // directly.
  if (l.washCount == 0) {
    l.firstWash = number;
    m_LossRuns.emplace_back(number, lossIndex);
  }
  ++l.washCount;
  // The step continues the last run when that is of the same replacement;
  // otherwise it begins the replacement's next run.
  HWashBinding& r = replacement->m_WashBinding;
  if (m_Runs.empty() || m_Runs.back().replacement != replacementIndex) {
    // The step before this one was the last of its run. Without its bit NextBasis would walk on
    // into a step of another replacement.
    if (!m_Runs.empty()) m_RunEnds[(number - 1) >> 6] |= std::uint64_t{1} << ((number - 1) & 63);
    const auto run = static_cast<std::uint32_t>(m_Runs.size());
    m_Runs.push_back(Run{number, replacementIndex, kNone});
    // Links the replacement's runs in the order made. With runs of A from step 0, B from 3 and A
    // from 5, the first run's next becomes 2, so after step 2 the basis list of A goes on at step
    // 5.
    if (r.basisCount == 0)
      r.firstBasis = number;
    else
      m_Runs[r.lastRun].next = run;
    r.lastRun = run;
  }
  ++r.basisCount;
  return number;
}

void HWashLedger::Store(std::uint32_t number, const Step& s) {
  static_assert(kDayBits == ::kDayBits);
  // The low 13 bits pick the cell and the rest the block: step 10000 is cell 1808 of block 1.
  Cell& cell = m_Blocks[number >> kBlockBits][number & ((1u << kBlockBits) - 1)];
  // A cell has no room for a sign or for the exact marker, so such steps go to m_Wide.
  if (s.sharesAndDays != kExact && s.cents >= 0) {
    const std::uint64_t millionths = s.sharesAndDays >> kDayBits;
    const std::uint64_t days = s.sharesAndDays & kDayMask;
    const std::uint64_t shares = millionths / 1000000u;
    const std::uint32_t back = s.source == kNone ? 0 : number - s.source;
    // Each field must stay within its bits or it would spill into its neighbour. 100 shares held
    // 30 days with 12.50 disallowed fit; 2.5 shares do not, as a cell counts whole shares. The
    // source must lie before the step, because a distance of 0 stands for no source.
    if (millionths % 1000000u == 0 && shares < (Cell{1} << kCellShareBits) && days < (Cell{1} << kCellDayBits) &&
        static_cast<std::uint64_t>(s.cents) < (Cell{1} << kCellCentBits) &&
        (s.source == kNone || (s.source < number && back < (1u << kCellSourceBits)))) {
      cell = shares << (kCellSourceBits + kCellCentBits + kCellDayBits) |
             days << (kCellSourceBits + kCellCentBits) |
             static_cast<std::uint64_t>(s.cents) << kCellSourceBits | back;
      return;
    }
  }
  // The top bit marks the cell as wide and the low bits hold the place in m_Wide, taken before the
  // push. The four cell fields fill 63 bits, so they leave this bit clear.
  cell = kWideCell | m_Wide.size();
  m_Wide.push_back(s);
}

std::uint32_t HWashLedger::RunOf(std::uint32_t step) const {
  // Finds the last run that starts at or before the step. The step must be a recorded one: the
  // first run starts at step 0, which keeps std::prev in range.
  auto it = std::upper_bound(m_Runs.begin(), m_Runs.end(), step,
                             [](std::uint32_t s, const Run& run) { return s < run.first; });
  return static_cast<std::uint32_t>(std::prev(it) - m_Runs.begin());
}

std::uint32_t HWashLedger::NextRunStart(std::uint32_t step) const {
  const std::uint32_t next = m_Runs[RunOf(step)].next;
  return next == kNone ? kNone : m_Runs[next].first;
}

HTaxGroupPair* HWashLedger::LossOf(std::uint32_t step) const {
  // The same search over the loss pairs' runs, which hold the pair's number directly.
  auto it = std::upper_bound(m_LossRuns.begin(), m_LossRuns.end(), step,
                             [](std::uint32_t s, const std::pair<std::uint32_t, std::uint32_t>& run) {
                               return s < run.first;
                             });
  return it == m_LossRuns.begin() ? nullptr : m_Pairs[std::prev(it)->second];
}

int HWashLedger::EventNumber(std::uint32_t step) const {
  auto it = std::upper_bound(m_RunStarts.begin(), m_RunStarts.end(), step);
  const std::uint32_t start = it == m_RunStarts.begin() ? 0 : *std::prev(it);
  // With engine runs starting at steps 0 and 5, step 7 is event 3.
  return static_cast<int>(step - start) + 1;
}

double HWashLedger::Shares(const Step& s, std::uint32_t step) const {
  // The map is keyed by step, so s must be the record of that very step; at() throws when there is
  // no entry.
  if (s.sharesAndDays == kExact) return m_Exact.at(step).shares;
  return static_cast<double>(s.sharesAndDays >> kDayBits) / 1000000.0;
}

double HWashLedger::Dollars(const Step& s, std::uint32_t step) const {
  if (s.sharesAndDays == kExact) return m_Exact.at(step).dollars;
  return static_cast<double>(s.cents) / 100.0;
}

std::int64_t HWashLedger::DaysHeld(const Step& s, std::uint32_t step) const {
  if (s.sharesAndDays == kExact) return m_Exact.at(step).daysHeld;
  return static_cast<std::int64_t>(s.sharesAndDays & kDayMask);
}

HDateTime HWashLedger::LossAcquired(std::uint32_t step, const HTaxGroupPair& loss) const {
  const Step s = At(step);
  if (s.sharesAndDays == kExact) {
    const Exact& exact = m_Exact.at(step);
    // A part given by hand brought its own date, which goes before anything worked out from steps.
    if (exact.hasAcquired) return HDateTime(exact.acquired);
  }
  // The carried part's tacked date: the loss pair's purchase less the days
  // its shares were held before.
  if (s.source != kNone) return DaysBefore(OpenDate(&loss), DaysHeld(At(s.source), s.source));
  return OpenDate(&loss);
}

double HWashLedger::SharesOf(std::uint32_t step) const { return Shares(At(step), step); }

double HWashLedger::DollarsOf(std::uint32_t step) const { return Dollars(At(step), step); }

HDateTime HWashLedger::TackedOf(std::uint32_t step) const {
  return DaysBefore(OpenDate(ReplacementOf(step)), DaysHeld(At(step), step));
}

HDateTime HWashLedger::TackedOf(std::uint32_t step, const HTaxGroupPair& replacement) const {
  // Taking the pair from the caller spares the search over the runs; it must be the step's own
  // replacement.
  return DaysBefore(OpenDate(&replacement), DaysHeld(At(step), step));
}

PackedTime HWashLedger::TackedValueOf(std::uint32_t step, const HTaxGroupPair& replacement) const {
  return PackedDaysBefore(OpenDate(&replacement).GetValue(), DaysHeld(At(step), step));
}

void HWashLedger::StepValues(std::uint32_t step, double& shares, double& dollars, std::int64_t& daysHeld) const {
  std::int64_t millionths = 0;
  StepValues(step, shares, dollars, daysHeld, millionths);
}

void HWashLedger::WideStepValues(std::uint32_t step, double& shares, double& dollars, std::int64_t& daysHeld,
                                 std::int64_t& millionths) const {
  const Step s = At(step);
  if (s.sharesAndDays == kExact) {
    const Exact& exact = m_Exact.at(step);
    shares = exact.shares;
    dollars = exact.dollars;
    daysHeld = exact.daysHeld;
    // Tells the caller that there is no whole number of millionths to reckon with.
    millionths = -1;
    return;
  }
  // Wide steps that are not exact use the same quotients Record compared against, so the doubles
  // come back unchanged.
  millionths = static_cast<std::int64_t>(s.sharesAndDays >> kDayBits);
  shares = static_cast<double>(s.sharesAndDays >> kDayBits) / 1000000.0;
  dollars = static_cast<double>(s.cents) / 100.0;
  daysHeld = static_cast<std::int64_t>(s.sharesAndDays & kDayMask);
}

PackedTime HWashLedger::PurchaseValue(const HTaxGroupPair& replacement) { return OpenDate(&replacement).GetValue(); }

PackedTime HWashLedger::TackedValue(PackedTime purchase, std::int64_t daysHeld) {
  return PackedDaysBefore(purchase, daysHeld);
}

HDateTime HWashLedger::LossAcquiredOf(std::uint32_t step, const HTaxGroupPair& loss) const {
  return LossAcquired(step, loss);
}

void HWashLedger::SetScale(const HTaxGroupPair* replacement, double scale) {
  const std::uint32_t index = replacement->m_WashBinding.index;
  // A pair that was never bound has the index kNone, which is past the end, and is left alone.
  if (index >= m_Pairs.size()) return;
  // Pairs bound after this lie past the end of m_Scales until the next call, and ScaleOf gives 1
  // for them.
  if (m_Scales.size() < m_Pairs.size()) m_Scales.resize(m_Pairs.size(), 1.0);
  m_Scales[index] = scale;
}

void HWashLedger::SetReplacementShares(std::uint32_t step, double shares) {
  // The step must be recorded first; a figure for a step not yet made is dropped.
  if (step < m_Size) m_ReplacementShares[step] = shares;
}

double HWashLedger::ReplacementShares(std::uint32_t step, double shares, std::uint32_t pair) const {
  const double scale = ScaleOf(pair);
  // At scale 1 the recorded quantity stands, even when a figure was set with SetReplacementShares.
  if (scale == 1.0) return shares;
  const auto held = m_ReplacementShares.find(step);
  if (held != m_ReplacementShares.end()) return held->second;
  // To the stored places, as every quantity.
  return std::round(shares * scale * 1e6) / 1e6;
}

HTaxSubGroupOpen HWashLedger::BasisOf(std::uint32_t step) const {
  const Step s = At(step);
  HTaxSubGroupOpen basis;
  HTaxGroupPair* replacement = ReplacementOf(step);
  HTaxGroupPair* loss = LossOf(step);
  const HDateTime bought = OpenDate(replacement);
  basis.m_EventDate = bought;
  basis.m_nBasisEventNum = EventNumber(step);
  basis.m_AcquiredDate = DaysBefore(bought, DaysHeld(s, step));
  // Only the replacement's side is scaled; WashOf shows the quantity as recorded.
  basis.m_fBasisAdjShares =
      replacement ? ReplacementShares(step, Shares(s, step), replacement->m_WashBinding.index) : Shares(s, step);
  basis.m_fBasisAdjDollars = Dollars(s, step);
  basis.m_OtherPair = loss;
  basis.m_OtherGroupId = loss ? loss->m_Id : -1;
  basis.m_OtherGroupType = loss ? loss->m_GroupType : -1;
  // Add takes this as the source step when the same shares are washed again.
  basis.m_nLedgerStep = step;
  return basis;
}

HTaxSubGroupClose HWashLedger::WashOf(std::uint32_t step) const {
  const Step s = At(step);
  HTaxSubGroupClose wash;
  HTaxGroupPair* replacement = ReplacementOf(step);
  const HTaxGroupPair* loss = LossOf(step);
  wash.m_EventDate = loss ? loss->GetDate() : HDateTime();
  wash.m_nWashEventNum = EventNumber(step);
  wash.m_AcquiredDate = loss ? LossAcquired(step, *loss) : HDateTime();
  wash.m_fWashShares = Shares(s, step);
  wash.m_fWashDollars = Dollars(s, step);
  wash.m_ReplacementDate = OpenDate(replacement);
  // Counted within the source's own engine run, so it equals the m_nBasisEventNum that BasisOf
  // gives for that step.
  wash.m_nSourceBasisEventNum = s.source != kNone ? EventNumber(s.source) : 0;
  // A part given by hand has no step here to number, so the event number stored with it is used.
  if (s.sharesAndDays == kExact && m_Exact.at(step).hasAcquired) wash.m_nSourceBasisEventNum = m_Exact.at(step).sourceEvent;
  wash.m_OtherPair = replacement;
  wash.m_OtherGroupId = replacement ? replacement->m_Id : -1;
  wash.m_OtherGroupType = replacement ? replacement->m_GroupType : -1;
  return wash;
}

std::size_t HWashLedger::MemoryBytes() const {
  // Vectors count by capacity, as that is what they hold; map entries count by number with a fixed
  // 32 bytes added to each, so the total is an estimate.
  return m_Capacity * sizeof(Cell) + m_Wide.capacity() * sizeof(Step) + m_Pairs.capacity() * sizeof(HTaxGroupPair*) +
         m_Runs.capacity() * sizeof(Run) + m_RunEnds.capacity() * sizeof(std::uint64_t) +
         m_LossRuns.capacity() * sizeof(m_LossRuns[0]) + m_RunStarts.capacity() * sizeof(std::uint32_t) +
         m_Exact.size() * (sizeof(Exact) + 32) + m_ReplacementShares.size() * (sizeof(double) + 32);
}
