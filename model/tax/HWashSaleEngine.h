#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/HDateTime.h"

#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"

class HTranItem;
class HWashLedger;
class HWashOrigins;

// The wash-sale rule over the gain/loss pairs of one symbol: a loss on a sale
// that is replaced by a purchase of the same symbol within 30 calendar days
// before or after the sale day is disallowed, and the disallowed amount moves
// into the basis of the replacement lot, whose holding period takes over the
// days the sold shares were held.
//
// The group manager owns one engine. For each symbol it clears the engine,
// adds every pair of that symbol from its current grouping (the pairs of all
// accounts of the current client), and runs it. The results are the wash
// sub-groups of the pairs: an HTaxSubGroupClose on the loss pair for each
// wash, and an HTaxSubGroupOpen on the replacement; the pairs' Recompute then
// books the disallowed amount on the loss pair in the term of the shares sold
// and the adjusted basis on the replacement from its tacked acquisition date.
//
// A sale is judged share by share: the shares that carry an adjustment from
// an earlier wash are each a part of their own, held from their tacked date
// against their adjusted basis, and the rest of the lot is one more part. A
// part that loses is washed up to its own loss, whatever the other parts
// gain. Pairs that record no sale (corporate actions, mark-to-market) are
// neither losses nor replacements.
//
// Order, so that the results depend neither on the time of day of the sales
// nor on the order in which pairs were added:
// - losses by the calendar day of their sale; sales of one day in the order
//   their shares were acquired (date and time), then by opening trade id,
//   then by sale trade id;
// - replacements in purchase order: date and time of the purchase, then the
//   purchase trade id.
//
// The wash steps of a run go into one wash ledger (HWashLedger), shared by
// the pairs that take part in them: one compact record per step, no
// allocation per step. The engine owns no pair: the pairs belong to the group
// manager's grouping. Pointers it holds are valid from one Clear to the next
// only while that grouping keeps the pairs.
class HWashSaleEngine {
 public:
  // Empty indexes, no interval.
  HWashSaleEngine();
  ~HWashSaleEngine();
  HWashSaleEngine(const HWashSaleEngine&) = delete;
  HWashSaleEngine& operator=(const HWashSaleEngine&) = delete;

  // Forgets every pair added; the wash lot interval stays.
  void Clear();
  // Makes room for that many pairs more, so that adding them moves nothing.
  void Reserve(std::size_t pairs);
  // Adds a pair of the symbol being washed. A mark-to-market pair, a null
  // pair and a pair added before are ignored. Every other pair may be a loss
  // (when it has a closing item) and, when it has an opening item, a
  // replacement.
  void AddPair(HTaxGroupPair* pair);
  // Washes the losses among the pairs added. With reset, every pair's wash
  // data is cleared first, so a run gives the same result however often it is
  // repeated. Without reset, the pairs keep their sub-groups and the losses
  // are processed only when one is found.
  void Run(bool reset);

  // Purchases of the loss lot's own purchase day that lie less than this
  // long (its hour, minute and second) from the loss lot's purchase belong to
  // the same lot and are no replacement. Only those three fields are taken;
  // 00:00:00 turns the test off.
  void SetWashLotInterval(const HDateTime& interval);
  HDateTime GetWashLotInterval() const { return m_WashLotInterval; }

  // The made lots' origins, read by AddPair (null: no lot is a made one).
  // They must stay as they are until the next Clear.
  void SetOrigins(const HWashOrigins* origins) { m_Origins = origins; }

  // The number of pairs added since the last Clear.
  std::size_t GetPairCount() const { return m_SaleIndex.size(); }
  // The number of wash steps (sub-group twins) made since the engine was
  // made or ResetStepCount was called.
  std::size_t GetStepCount() const { return m_StepCount; }
  void ResetStepCount() { m_StepCount = 0; }

 private:
  // One pair in an index with the keys it is ordered by and what the search
  // asks of it, read once.
  struct Entry {
    std::int64_t day = 0;         // calendar day number of the index date
    PackedTime first = 0;         // sale index: the opening date; purchase index: the purchase date and time
    // The opening and closing trade ids, read where the pair keeps them
    // (an empty text when it has no such item): the pairs outlive the
    // indexes.
    const std::string* openId = nullptr;
    const std::string* closeId = nullptr;
    int closeRank = 0;            // purchase index: 0 with a closing item, 1 without
    PackedTime closeDate = 0;     // purchase index: the closing date
    std::int64_t pairId = -1;     // the pair's group id
    std::size_t added = 0;        // order of AddPair, the last resort
    HTaxGroupPair* pair = nullptr;
    // Purchase index only:
    std::int64_t closeDay = 0;    // the sale's calendar day; none: the largest number
    std::int64_t openDay = 0;     // the purchase's calendar day
    int openSeconds = 0;          // the purchase's time of day in seconds
    bool replaces = false;        // the pair can be a replacement at all
    double basisShares = 0.0;     // the quantity that already carries adjustments
    // A made lot (scale not 1): the shares as it holds them that already
    // carry adjustments. Its steps are counted in the shares it holds, so
    // none of them carries more shares than the lot holds.
    double heldBasis = 0.0;
    // The quantity in whole millionths (-1: not counted so), and the
    // millionths and number of the steps washed into it this run.
    std::int64_t quantityMillionths = -1;
    std::int64_t basisMillionths = 0;
    std::uint32_t basisSteps = 0;
    // What the search compares, read once: the pair's quantity, its
    // symbol's number among the engine's symbols, and its opening and
    // closing trade ids as numbers (-1: not a plain number, compared as
    // text; -2: no such item).
    double quantity = 0.0;
    int symbol = 0;
    std::int64_t openKey = -2;
    std::int64_t closeKey = -2;
    // A lot an action made: the id of the purchase it stands for (else -2),
    // its shares per share bought (the quantities above are in shares
    // bought), and the numbers of the symbols it was held under before, in
    // m_HeldAs from heldFrom on.
    std::int64_t purchaseKey = -2;
    // Its place among the purchase's lots: the day and event of the action
    // that opened it (0 for the purchase itself), and whether the action
    // opened it second (a fraction it sold, after the lot it kept).
    std::int64_t madeOn = 0;
    std::int64_t madeBy = 0;
    bool second = false;
    double scale = 1.0;
    std::uint32_t heldFrom = 0;
    std::uint32_t heldCount = 0;
  };
  // One part of the loss pair washed on its own: a carried part (a basis
  // sub-group the pair received as a replacement) or the pair's own rest.
  struct Part {
    double shares = 0.0;          // the part's quantity as recorded
    double dollars = 0.0;         // the adjustment it carries
    std::int64_t acquiredDay = 0; // calendar day of the date its shares are held from
    std::uint32_t step = 0;       // its step in the engine's ledger (kNone: none)
    const HTaxSubGroupOpen* subGroup = nullptr;  // read as a sub-group (see ProcessLoss); else null
    int term = 0;                 // read from a step: the holding-period class of its gain
    std::int64_t millionths = -1; // read from a step: the quantity's whole millionths (-1: not kept so)
  };
  // The order of two trade ids of entries (see CompareIds), by their keys
  // when both are plain numbers.
  static int CompareIdsOf(std::int64_t keyA, const std::string* a, std::int64_t keyB, const std::string* b);
  static bool SaleOrder(const Entry& a, const Entry& b);
  static bool PurchaseOrder(const Entry& a, const Entry& b);

  // Washes every loss of the sale index, in order.
  void ProcessLosses();
  // Washes one loss pair: its carried parts first, then its own part.
  void ProcessLoss(const Entry& entry);
  // Looks for replacements of the current part of the loss pair (shares
  // units, that many millionths, with the given loss) and washes them step
  // by step, disallowing at most the loss its row shows: rowLossCents whole
  // cents, or (-1) its own loss rounded once. With giveRest the part's row
  // takes the rest of the sale's loss (every part of the sale is washed):
  // when every one of its shares is replaced, it disallows all of that.
  void Search(double shares, std::int64_t sharesMillionths, double loss, std::int64_t rowLossCents, bool giveRest);
  // True when the purchase entry may replace shares of the loss pair now;
  // an entry that can never again be a replacement in this run is taken out
  // of the search for good.
  bool IsCandidate(std::size_t index, std::int64_t saleDay);
  // One wash step with the current candidate, which has `available` units
  // (availableMillionths; the amount is read only when usesAll) and gives
  // them all when usesAll; false when nothing is left to disallow (the
  // part's loss is used up), so the search ends.
  bool WashStep(Entry& entry, double available, std::int64_t availableMillionths, bool usesAll, double shares,
                double loss);
  // The sold shares that a made lot's last heldLeft shares stand for (at
  // most the quantity still to wash), with their whole millionths.
  double MadeLotSoldShares(const Entry& entry, double heldLeft, std::int64_t& millionths);
  // The purchase a made lot's steps are counted under, and what the current
  // part's steps took of that purchase's lots of the lot's scale (null: none).
  static std::int64_t MadeLotPurchase(const Entry& entry);
  struct MadeTaken;
  MadeTaken* TakenOf(const Entry& entry);
  // Computes the loss pair's gains anew and reads its carried parts into
  // m_Parts, in order; the sum of their quantities.
  double RecomputeAndReadParts(HTaxGroupPair* pair);
  // Takes one carried part that is a step of the ledger (a visitor of the
  // pair's Recompute).
  static void AddStepPart(void* context, const HTaxGroupPair::BasisPart& step);
  // True when the two ids (keys and texts) name the same trade.
  static bool SameTrade(std::int64_t keyA, const HTranItem* a, std::int64_t keyB, const HTranItem* b);
  // The first purchase entry at or after the index still in the search.
  std::size_t NextLive(std::size_t index);
  // Takes the purchase entry out of the search for the rest of the run.
  void Retire(std::size_t index) { m_NextLive[index] = index + 1; }

  HTaxGroupPair* m_LossPair = nullptr;         // the loss pair being washed
  const Entry* m_LossEntry = nullptr;          // its entry in the sale index
  const Part* m_CarriedPart = nullptr;         // the carried part being washed; null for the pair's own part
  std::int64_t m_PartDaysHeld = 0;             // the days the current part's shares were held before the sale
  int m_PartTerm = 0;                          // the current part's holding-period class; 0 until needed
  std::vector<Part> m_Parts;                   // the loss pair's carried parts, read once
  // The parts were read from the steps of this run's ledger, and the loss
  // pair has no wash step yet: its steps are recorded by their source step.
  bool m_PartsFromSteps = false;
  std::int64_t m_PartsBought = 0;              // the loss pair's purchase day, while its parts are read
  double m_PartsSum = 0.0;                     // the quantity of the parts read so far
  std::vector<HTaxSubGroupOpen> m_CarriedParts;  // the same as sub-groups, when they must be read so
  // The symbol's number among the engine's symbols, numbering it first.
  int SymbolNumber(const std::string& symbol);
  // Whether the purchase entry may replace a loss of the symbol numbered so.
  bool HeldAs(const Entry& entry, int symbol) const;

  std::vector<std::string> m_Symbols;          // the symbols of the pairs added, numbered
  std::vector<int> m_HeldAs;                   // the earlier symbols of made lots (Entry::heldFrom)
  const HWashOrigins* m_Origins = nullptr;     // not owned
  std::shared_ptr<HWashLedger> m_Ledger;       // the steps of the runs since the last Clear
  HTaxGroupPair* m_Candidate = nullptr;        // the replacement of the current step
  std::vector<Entry> m_SaleIndex;              // every pair added
  std::vector<Entry> m_PurchaseIndex;          // every pair added that has an opening item
  // For each purchase entry, itself while it is in the search, else an entry
  // further on (followed to the first one still in); one past the end closes
  // the list.
  std::vector<std::size_t> m_NextLive;
  // For each pair by the order it was added, its purchase entry (or none).
  std::vector<std::size_t> m_PurchaseOf;
  // The pairs added since the last Clear, by address in a table at most
  // half full (null: a free slot), with their number.
  std::vector<const HTaxGroupPair*> m_AddedSlots;
  std::size_t m_AddedCount = 0;
  // True when the pair was added before; otherwise it is entered as added.
  bool AddedBefore(const HTaxGroupPair* pair);
  // Makes the table of added pairs large enough for that many.
  void RoomForAdded(std::size_t pairs);
  bool m_Sorted = true;                        // both indexes are in order
  int m_nBasisEventNum = 1;                    // numbers the steps of a run
  int m_nWashEventNum = 1;
  double m_QuantityToWash = 0.0;               // what the current search still has to wash
  std::int64_t m_QuantityToWashMillionths = 0; // the same in whole millionths
  double m_WashedQuantity = 0.0;               // what the current step washes
  double m_RemainingLossQuantity = 0.0;        // what is left of the loss pair's quantity
  // The same in whole millionths, used in its place while m_RemainingCounted
  // is set.
  bool m_RemainingCounted = false;
  std::int64_t m_RemainingMillionths = 0;
  std::int64_t m_WashedMillionths = 0;         // the current step's quantity in whole millionths
  double m_DisallowedAmount = 0.0;             // what the current step disallows, to the cent
  double m_PartLoss = 0.0;                     // the loss of the part being washed, to the cent, at most its line's
  double m_WashedLoss = 0.0;                   // the loss of the part's shares washed so far, unrounded
  double m_DisallowedTotal = 0.0;              // the part's disallowed amounts so far
  // The part's loss and disallowed amounts so far in whole cents, used in
  // place of the two above while m_WholeCents is set.
  bool m_WholeCents = false;
  std::int64_t m_PartLossCents = 0;
  std::int64_t m_DisallowedCents = 0;
  // The part's row takes the rest of the sale's loss (Search), and no step
  // of the part disallowed nothing so far (such a step makes no sub-group,
  // so its shares are reported apart, not washed).
  bool m_GiveRest = false;
  bool m_PartEmptyStep = false;
  // A made lot's step: the shares as the lot holds them; and, per purchase
  // and scale, what the current part's steps took of such lots so far (the
  // shares held and the shares sold they stand for), so that the lots of
  // one purchase never wash more sold shares than the purchase bought.
  double m_HeldWashed = 0.0;
  struct MadeTaken {
    std::int64_t purchase;
    double scale;
    double held;
    double sold;
  };
  std::vector<MadeTaken> m_MadeTaken;
  std::size_t m_StepCount = 0;                 // wash steps made, for the benchmarks
  std::int64_t m_WindowDay = 0;                // the sale day whose window starts at m_WindowFirst
  std::size_t m_WindowFirst = 0;               // the first purchase entry of that window
  // Where the next search of the loss pair being washed starts: every
  // purchase entry of its window before it is out of the search or no
  // replacement of that pair, so its parts after the first go on from where
  // the last one stopped. Until a search of the pair ran, the window's start.
  std::size_t m_SearchFrom = 0;
  bool m_SearchFromSet = false;
  int m_IntervalSeconds = 0;                   // the wash lot interval in seconds, read per run
  std::int64_t m_LossBoughtDay = 0;            // the loss lot's purchase day
  int m_LossBoughtSeconds = 0;                 // and its time of day in seconds
  HDateTime m_WashLotInterval;                 // hour, minute and second only
};
