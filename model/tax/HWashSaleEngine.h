#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/HDateTime.h"

class HTaxGroupPair;
class HTaxSubGroupOpen;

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
// Order, so that the results depend neither on the time of day of the sales
// nor on the order in which pairs were added:
// - losses by the calendar day of their sale; sales of one day in the order
//   their shares were acquired (date and time), then by opening trade id,
//   then by sale trade id;
// - replacements in purchase order: date and time of the purchase, then the
//   purchase trade id.
//
// The engine owns nothing: the pairs belong to the group manager's grouping,
// the sub-groups to the pairs. Pointers it holds are valid from one Clear to
// the next only while that grouping keeps the pairs.
class HWashSaleEngine {
 public:
  // Empty indexes, no interval.
  HWashSaleEngine();
  ~HWashSaleEngine();
  HWashSaleEngine(const HWashSaleEngine&) = delete;
  HWashSaleEngine& operator=(const HWashSaleEngine&) = delete;

  // Forgets every pair added; the wash lot interval stays.
  void Clear();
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

  // The number of pairs added since the last Clear.
  std::size_t GetPairCount() const { return m_SaleIndex.size(); }

 private:
  // One pair in an index with the keys it is ordered by.
  struct Entry {
    std::int64_t day = 0;         // calendar day number of the index date
    PackedTime first = 0;         // sale index: the opening date; purchase index: the purchase date and time
    std::string openId;           // opening trade id
    int closeRank = 0;            // purchase index: 0 with a closing item, 1 without
    PackedTime closeDate = 0;     // purchase index: the closing date
    std::string closeId;          // closing trade id
    std::int64_t pairId = -1;     // the pair's group id
    std::size_t added = 0;        // order of AddPair, the last resort
    HTaxGroupPair* pair = nullptr;
  };
  static bool SaleOrder(const Entry& a, const Entry& b);
  static bool PurchaseOrder(const Entry& a, const Entry& b);

  // Washes every loss of the sale index, in order.
  void ProcessLosses();
  // Washes one loss pair: its carried parts first, then its own part.
  void ProcessLoss(HTaxGroupPair* pair);
  // Looks for replacements of the current part of the loss pair (shares
  // units with the given loss) and washes them step by step.
  void Search(double shares, double loss);
  // True when the candidate may replace shares of the loss pair.
  bool IsCandidate(const HTaxGroupPair* candidate, std::int64_t saleDay) const;
  // One wash step with the current candidate; false when nothing is left to
  // disallow (the loss pair's loss is used up), so the search ends.
  bool WashStep(double available, double shares, double loss);
  // The acquisition date the current part of the loss pair is held from: the
  // carried part's tacked date, or the loss lot's opening date.
  HDateTime LossAcquiredDate() const;

  HTaxGroupPair* m_LossPair = nullptr;         // the loss pair being washed
  HTaxSubGroupOpen* m_CarriedSubGroup = nullptr;  // the carried part being washed; null for the pair's own part
  HTaxGroupPair* m_Candidate = nullptr;        // the replacement of the current step
  std::vector<Entry> m_SaleIndex;              // every pair added
  std::vector<Entry> m_PurchaseIndex;          // every pair added that has an opening item
  std::unordered_set<const HTaxGroupPair*> m_Added;
  bool m_Sorted = true;                        // both indexes are in order
  int m_nBasisEventNum = 1;                    // numbers the steps of a run
  int m_nWashEventNum = 1;
  double m_QuantityToWash = 0.0;               // what the current search still has to wash
  double m_WashedQuantity = 0.0;               // what the current step washes
  double m_RemainingLossQuantity = 0.0;        // what is left of the loss pair's quantity
  double m_DisallowedAmount = 0.0;             // what the current step disallows, to the cent
  double m_LossLimit = 0.0;                    // the loss pair's loss against its adjusted basis, to the cent
  double m_WashedLoss = 0.0;                   // the loss of the shares washed so far, unrounded
  double m_DisallowedTotal = 0.0;              // the sum of the pair's disallowed amounts so far
  HDateTime m_WashLotInterval;                 // hour, minute and second only
};
