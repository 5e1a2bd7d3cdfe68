#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/HDateTime.h"
#include "model/tax/HTaxSubGroup.h"

class HTaxGroupPair;

// The wash steps the wash-sale engine made over one symbol's pairs, each
// kept once as a compact record shared by both sides of the wash: the loss
// pair shows it as a closing sub-group, the replacement as an opening one.
//
// A step holds the washed quantity (in millionths) with the days the washed
// shares were held, the disallowed amount (in cents), the replacement's
// number, the carried basis step it washed again (when it did) and the next
// step of the same replacement. Everything else a sub-group shows follows
// from the two pairs' trades: the replacement's purchase date, the loss
// pair's sale date and opening date, the tacked acquisition date (the
// purchase less the days held) and the event number (the step's place in its
// run). A value that does not fit the record (a fraction finer than a
// millionth, a disallowed amount finer than a cent or beyond 21 million) is
// kept exactly beside it. Steps lie in blocks of the ledger; there is no
// allocation per step.
//
// Pairs hold the ledger they take part in (HWashBinding); it lives as long as
// one of them does. The steps of a loss pair are made one after another (the
// engine washes one loss at a time), so each loss pair's steps form one run.
class HWashLedger : public std::enable_shared_from_this<HWashLedger> {
 public:
  static constexpr std::uint32_t kNone = HWashBinding::kNone;

  HWashLedger() = default;
  ~HWashLedger();
  HWashLedger(const HWashLedger&) = delete;
  HWashLedger& operator=(const HWashLedger&) = delete;

  // Starts a run of the engine: event numbers count from 1 again.
  void StartRun();
  // Records one wash step: `shares` units of the loss pair washed by
  // `dollars` into the replacement, the washed shares held `daysHeld`
  // days before the sale. `carried` is the loss pair's basis sub-group whose
  // shares were washed again, null for the pair's own shares. Both pairs are
  // bound to this ledger (their sub-groups of another ledger stay as they
  // were, as if given by hand). The step's number.
  std::uint32_t Add(HTaxGroupPair* loss, HTaxGroupPair* replacement, double shares, double dollars,
                    std::int64_t daysHeld, const HTaxSubGroupOpen* carried);
  // The same for a carried part named by its step of this ledger (kNone for
  // the pair's own shares), when the loss pair is bound to this ledger and
  // has no wash step yet: what Add does with that step's basis sub-group.
  std::uint32_t AddOwnStep(HTaxGroupPair* loss, HTaxGroupPair* replacement, double shares, double dollars,
                           std::int64_t daysHeld, std::uint32_t source);
  // The same when the quantity is known to be `millionths` millionths and
  // the amount `cents` hundredths (each the quotient of the whole number by
  // a million or a hundred), both not negative.
  std::uint32_t AddOwnStep(HTaxGroupPair* loss, HTaxGroupPair* replacement, double shares, std::int64_t millionths,
                           double dollars, std::int64_t cents, std::int64_t daysHeld, std::uint32_t source);

  // The replacement (bound to this ledger) is a lot of `scale` shares for
  // each share the steps count: its sides of the steps show their quantity
  // so many times over (a lot a corporate action made of the purchase).
  void SetScale(const HTaxGroupPair* replacement, double scale);
  // The scale of the pair numbered so; 1 unless set.
  double ScaleOf(std::uint32_t pair) const { return pair < m_Scales.size() ? m_Scales[pair] : 1.0; }
  // The shares the replacement of the step holds of it, when it is a lot of
  // another scale (set after the step is recorded): counted so by the
  // engine, never the step's quantity scaled and rounded anew.
  void SetReplacementShares(std::uint32_t step, double shares);
  // A step's quantity as the replacement numbered so holds it.
  double ReplacementShares(std::uint32_t step, double shares, std::uint32_t pair) const;

  // The two sides of a step.
  HTaxSubGroupOpen BasisOf(std::uint32_t step) const;
  HTaxSubGroupClose WashOf(std::uint32_t step) const;
  // The next step the same replacement takes part in; kNone after the last.
  std::uint32_t NextBasis(std::uint32_t step) const {
    if (step + 1 < m_Size && !RunEnds(step)) return step + 1;
    return NextRunStart(step);
  }

  // What a pair's gains are computed from, without the whole sub-group:
  // the step's quantity, amount, tacked acquisition date (on the
  // replacement) and the date the washed shares were held from (on the loss
  // pair, which is given).
  double SharesOf(std::uint32_t step) const;
  double DollarsOf(std::uint32_t step) const;
  HDateTime TackedOf(std::uint32_t step) const;
  // The same for a step of the given replacement (found faster).
  HDateTime TackedOf(std::uint32_t step, const HTaxGroupPair& replacement) const;
  // Its packed value, made without the date object.
  PackedTime TackedValueOf(std::uint32_t step, const HTaxGroupPair& replacement) const;
  HDateTime LossAcquiredOf(std::uint32_t step, const HTaxGroupPair& loss) const;
  // A step's quantity, amount and days held at once.
  void StepValues(std::uint32_t step, double& shares, double& dollars, std::int64_t& daysHeld) const;
  // The same, with the quantity's whole millionths when it is kept as such
  // (the quantity is their quotient by a million), else -1.
  void StepValues(std::uint32_t step, double& shares, double& dollars, std::int64_t& daysHeld,
                  std::int64_t& millionths) const {
    const Cell cell = m_Blocks[step >> kBlockBits][step & ((1u << kBlockBits) - 1)];
    if (cell & kWideCell) {
      WideStepValues(step, shares, dollars, daysHeld, millionths);
      return;
    }
    // A cell's values as At reads them, and their quotients as a wide
    // step's: the same figures.
    const auto cents = static_cast<std::int32_t>((cell >> kCellSourceBits) & ((Cell{1} << kCellCentBits) - 1));
    millionths = static_cast<std::int64_t>((cell >> (kCellSourceBits + kCellCentBits + kCellDayBits)) * 1000000u);
    shares = static_cast<double>(millionths) / 1000000.0;
    dollars = static_cast<double>(cents) / 100.0;
    daysHeld = static_cast<std::int64_t>((cell >> (kCellSourceBits + kCellCentBits)) & ((Cell{1} << kCellDayBits) - 1));
  }
  // The packed purchase date of a replacement (0 without an opening item),
  // and the packed tacked date of a step of it held that many days.
  static PackedTime PurchaseValue(const HTaxGroupPair& replacement);
  static PackedTime TackedValue(PackedTime purchase, std::int64_t daysHeld);
  // The days the shares of a step were held before the sale: its tacked
  // date is the replacement's purchase less that many calendar days.
  std::int64_t DaysHeldOf(std::uint32_t step) const { return DaysHeld(At(step), step); }

  // The number of the date's calendar day (days since 1 January 1970 in the
  // proleptic Gregorian calendar); the time of day does not count. A day
  // past the month's end counts into the next month.
  static std::int64_t DayNumber(const HDateTime& date) {
    std::int64_t y = date.GetYear();
    const std::int64_t m = date.GetMonth();
    const std::int64_t d = date.GetDay();
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  std::size_t StepCount() const { return m_Size; }
  // Bytes the ledger holds, for the benchmarks.
  std::size_t MemoryBytes() const;

 private:
  // A step as it is read.
  struct Step {
    std::uint64_t sharesAndDays;  // millionths << kDayBits | days held; kExact: see m_Exact
    std::int32_t cents;
    std::uint32_t source;
  };
  // A step is kept in a cell of 8 bytes when its values are small enough
  // (whole shares below 2^14, cents from 0 below 2^23, days held below 2^12,
  // a source step less than 2^14 steps back): from the low bit, the distance
  // back to its source (0: none), the cents, the days held and the shares.
  // Any other step lies in m_Wide, its cell holding kWideCell and its place
  // there. Cells are written whole when made; a block of them is not
  // cleared first.
  using Cell = std::uint64_t;
  static constexpr int kDayBits = 20;
  static constexpr Cell kWideCell = Cell{1} << 63;
  static constexpr int kCellSourceBits = 14;
  static constexpr int kCellCentBits = 23;
  static constexpr int kCellDayBits = 12;
  static constexpr int kCellShareBits = 14;
  // Steps of one replacement made one after another form a run (a loss
  // pair's parts mostly go to the same replacement in turn); a run names
  // the replacement and the next run of the same replacement, so a step
  // needs neither.
  struct Run {
    std::uint32_t first;        // its first step; it ends where the next run begins
    std::uint32_t replacement;  // the replacement's number
    std::uint32_t next;         // the replacement's next run; kNone after its last
  };
  // The values of a step that did not fit its record.
  struct Exact {
    double shares = 0.0;
    double dollars = 0.0;
    std::int64_t daysHeld = 0;
    bool hasAcquired = false;  // the carried part was given by hand:
    PackedTime acquired = 0;   // the date its shares were held from
    int sourceEvent = 0;       // and its event number
  };
  static constexpr std::uint64_t kExact = ~0ull;
  // Steps lie in blocks of 8,192 cells (64 KB) from the heap, where they take
  // the room the regroup's passing work left: a ledger of a few steps stays
  // small, a large one wastes at most one block's end. Once a ledger has
  // more than kHeapBlocks blocks, a new block's fresh pages are made present
  // at once rather than one fault at a time.
  static constexpr int kBlockBits = 13;
  static constexpr std::size_t kHeapBlocks = 8;

  Step At(std::uint32_t step) const {
    const Cell cell = m_Blocks[step >> kBlockBits][step & ((1u << kBlockBits) - 1)];
    if (cell & kWideCell) return m_Wide[static_cast<std::uint32_t>(cell)];
    Step s;
    const auto back = static_cast<std::uint32_t>(cell & ((Cell{1} << kCellSourceBits) - 1));
    s.source = back != 0 ? step - back : kNone;
    s.cents = static_cast<std::int32_t>((cell >> kCellSourceBits) & ((Cell{1} << kCellCentBits) - 1));
    const Cell days = (cell >> (kCellSourceBits + kCellCentBits)) & ((Cell{1} << kCellDayBits) - 1);
    const Cell shares = cell >> (kCellSourceBits + kCellCentBits + kCellDayBits);
    s.sharesAndDays = (shares * 1000000u) << kDayBits | days;
    return s;
  }
  // StepValues of a step that lies in m_Wide.
  void WideStepValues(std::uint32_t step, double& shares, double& dollars, std::int64_t& daysHeld,
                      std::int64_t& millionths) const;
  // Writes the step's cell (and its wide record when it needs one).
  void Store(std::uint32_t step, const Step& s);
  // Adds the next block.
  void Grow();
  // The pair's number, binding it to this ledger first (BindNew).
  std::uint32_t Bind(HTaxGroupPair* pair);
  std::uint32_t BindNew(HTaxGroupPair* pair);
  // Writes the step once its pairs are bound and its source is known.
  std::uint32_t Record(HTaxGroupPair* loss, std::uint32_t lossIndex, HTaxGroupPair* replacement,
                       std::uint32_t replacementIndex, double shares, double dollars, std::int64_t daysHeld,
                       std::uint32_t source, const HTaxSubGroupOpen* byHand, std::int64_t millionths = -1,
                       std::int64_t cents = -1);
  HTaxGroupPair* LossOf(std::uint32_t step) const;
  // The run the step lies in; its replacement.
  std::uint32_t RunOf(std::uint32_t step) const;
  HTaxGroupPair* ReplacementOf(std::uint32_t step) const { return m_Pairs[m_Runs[RunOf(step)].replacement]; }
  // True when the step is the last of its run and a later run follows.
  bool RunEnds(std::uint32_t step) const { return (m_RunEnds[step >> 6] >> (step & 63)) & 1u; }
  // The first step of the next run of the step's replacement; kNone.
  std::uint32_t NextRunStart(std::uint32_t step) const;
  int EventNumber(std::uint32_t step) const;
  double Shares(const Step& s, std::uint32_t step) const;
  double Dollars(const Step& s, std::uint32_t step) const;
  std::int64_t DaysHeld(const Step& s, std::uint32_t step) const;
  // The date the shares washed by the step were held from.
  HDateTime LossAcquired(std::uint32_t step, const HTaxGroupPair& loss) const;

  std::vector<Cell*> m_Blocks;  // freed with std::free
  std::vector<Step> m_Wide;     // the steps that do not fit a cell
  std::size_t m_Capacity = 0;
  std::size_t m_Size = 0;
  std::vector<HTaxGroupPair*> m_Pairs;  // by number; not owned
  std::vector<double> m_Scales;         // by number, when one is set (SetScale)
  std::unordered_map<std::uint32_t, double> m_ReplacementShares;  // by step (SetReplacementShares)
  std::vector<Run> m_Runs;
  std::vector<std::uint64_t> m_RunEnds;  // a bit per step: the last of its run
  // The first step of each loss pair's run of steps, with the pair's number.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> m_LossRuns;
  std::vector<std::uint32_t> m_RunStarts;  // the first step of each engine run
  std::unordered_map<std::uint32_t, Exact> m_Exact;

};
