#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/SlabHeap.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HTermGroups.h"

class HTranItem;

// One gain/loss pair: the opening side and the closing side of one matched
// lot, each an HTranItem holding the part of its transaction the pair uses,
// with the pair's quantity, commission and fees, its gain and wash-sale
// adjustment by holding term, and the wash-sale sub-groups that tie it to
// other pairs. A pair without a closing item ("Open Only") is the still-open
// remainder of an opening trade.
//
// The pair owns its two items; its wash sub-groups are shown from the wash
// ledger it shares with the other pairs of its symbol (HWashLedger), or were
// given by hand. A collection (HTaxGroup) owns its pairs. Pairs are not
// copied: Clone makes the copy a collection needs.
class HTaxGroupPair {
 public:
  // A grouping is made of them by the hundred thousand.
  QM_SLAB_HEAP_OBJECTS(HTaxGroupPair);

  // No symbol, no items, "Auto", included, unnumbered (m_Id and m_LockedId
  // -1), every amount 0, not locked, not mark-to-market.
  HTaxGroupPair();
  explicit HTaxGroupPair(const std::string& symbol);
  // With the quantity and the closing item (the pair takes it); the opening
  // item is given later with SetOpen.
  HTaxGroupPair(const std::string& symbol, double quantity, HTranItem* closeItem);
  // Resets the wash data, then deletes both items.
  virtual ~HTaxGroupPair();
  HTaxGroupPair(const HTaxGroupPair&) = delete;
  HTaxGroupPair& operator=(const HTaxGroupPair&) = delete;

  // A new pair (the caller owns it) with the symbol, quantity, commission,
  // fees, both term amounts, m_Included, type, id, lock state and
  // mark-to-market flag copied and both items cloned; recomputed when it has
  // an opening item. The loss per unit, the wash flags and the sub-groups are
  // not copied.
  HTaxGroupPair* Clone() const;

  // Replaces the opening item (the previous one is deleted; the pair takes
  // the new one), then Recompute.
  void SetOpen(HTranItem* item);
  // Replaces the closing item (the previous one is deleted); no recomputation.
  void SetClose(HTranItem* item);
  // Deletes the opening item; the gains and the commission become 0 and the
  // pair is included.
  void ClearOpen();

  // A short sale: the closing item's type decides (2 "Short"), unless there
  // is no closing item or its type is 3 "Both"; then the opening item's.
  bool IsShort() const;
  // The purchase and the sale: for a short sale the closing item and the
  // opening item, otherwise the other way round. Null when missing.
  HTranItem* GetBuyItem() const;
  HTranItem* GetSellItem() const;
  // The closing item's trade date, else the opening item's, else 0.
  HDateTime GetDate() const;

  // The sum of the three gain terms.
  double GetTotalGain() const;
  // The sale's amount minus the purchase's, each by the amount formula over
  // the pair's quantity at the item's effective unit price with its
  // allocated fees and adjustments; 0 unless both items exist.
  double GetAdjustedPriceGain() const;
  // The loss per unit: 0 for a pair without quantity; otherwise set, only
  // while it is 0, to minus the total gain over the quantity.
  void UpdateLossPerShare();
  // The quantity that carries basis adjustments of replacement lots.
  double GetBasisAdjShares() const;

  bool IsMarkToMarket() const { return m_MarkToMarket; }
  void SetMarkToMarket(bool on) { m_MarkToMarket = on; }

  // Computes the commission, fees and gains by term from the items and the
  // basis sub-groups, and the items' washed quantities. The term is measured
  // from the opening item's date (or a basis sub-group's tacked acquisition
  // date) to the closing item's date; a short sale is short term throughout.
  // The wash adjustment is added to, not cleared: ResetWash clears it.
  void Recompute();
  // What Recompute tells its visitor of one basis sub-group: its ledger step
  // (HWashBinding::kNone for one given by hand), quantity, adjustment, tacked
  // date and the holding-period class its gain is booked in; of a ledger
  // step also the days its shares were held and, when the quantity is the
  // quotient of whole millionths by a million, their number (else -1).
  struct BasisPart {
    std::uint32_t step = 0;
    double shares = 0.0;
    double dollars = 0.0;
    PackedTime acquired = 0;
    int term = 0;
    std::int64_t daysHeld = 0;
    std::int64_t millionths = -1;
  };
  // The same, telling `visit` of each basis sub-group on the way, in order.
  using BasisVisitor = void (*)(void* context, const BasisPart& part);
  void Recompute(BasisVisitor visit, void* context);
  // The wash adjustment and the closing item's washed quantity computed anew
  // from the wash sub-groups alone, the gains left as they are: what
  // Recompute gives a pair whose wash sub-groups changed since it last ran
  // and nothing else did.
  void RecomputeWashAdjustment();
  // Clears the wash adjustment and both wash flags and drops every
  // sub-group.
  void ResetWash();
  // Keeps the sub-groups the pair shows from its wash ledger as sub-groups
  // given by hand and lets go of the ledger.
  void DetachWash();

  // Writes the pair as an element "HTaxGroupPair" at the depth (tabs). deep
  // writes the items' and the term amounts' own dumps; otherwise their
  // addresses. The sub-groups follow, basis ones first.
  virtual void dump(std::ostream& out, int depth, bool deep) const;

  std::string m_Equity;          // the symbol
  double m_Quantity = 0.0;       // matched quantity
  double m_Commission = 0.0;     // allocated commission of both items
  double m_Fees = 0.0;           // the other allocated fees and adjustments of both items
  double m_LossPerShare = 0.0;   // filled by the wash-sale engine when first needed
  std::int64_t m_Id = -1;        // grp_id of a stored group, or the collection's number; -1 unnumbered
  bool m_Included = true;
  bool m_UsedAsReplacement = false;  // wash-sale: nothing left to serve as replacement
  bool m_FullyWashed = false;        // wash-sale: the whole loss quantity is washed
  int m_GroupType = GroupTypeAuto;   // GroupType
  int m_Locked = GroupLockStatusNotLocked;  // GroupLockStatus
  std::int64_t m_LockedId = -1;      // the group id a locked pair is stored under; -1 when not locked
  HTranItem* m_Close = nullptr;      // owned
  HTranItem* m_Open = nullptr;       // owned
  HTermGroups m_Gains;               // realised gain (negative for a loss) by term
  HTermGroups m_WashAdj;             // loss disallowed by wash sales, by term
  HBasisSubGroups m_BasisSubGroups{this};  // basis adjustments this pair received as a replacement
  HWashSubGroups m_WashSubGroups{this};    // washes of this pair's loss
  HWashBinding m_WashBinding;              // where its sub-groups lie in its wash ledger
  bool m_MarkToMarket = false;       // such pairs take no part in wash sales
};
