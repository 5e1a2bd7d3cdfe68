#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "core/HDateTime.h"

class HTaxGroupPair;
class HTaxSubGroupClose;

// One side of a wash sale between two gain/loss pairs. The wash-sale engine
// makes them in twos: a closing sub-group on the loss pair and an opening
// sub-group on the replacement pair, each pointing at the other pair and at
// its twin. The pair that holds a sub-group owns it; the pointers to other
// pairs and sub-groups are not owned.
class HTaxSubGroup {
 public:
  HTaxSubGroup() = default;
  virtual ~HTaxSubGroup() = default;
  HTaxSubGroup(const HTaxSubGroup&) = default;
  HTaxSubGroup& operator=(const HTaxSubGroup&) = default;

  // Writes the sub-group as an element named after its class at the depth
  // (tabs), its members one level deeper; deep is passed on by the pair and
  // changes nothing here.
  virtual void dump(std::ostream& out, int depth, bool deep) const;

  int m_nSubGroupId = 0;
  HDateTime m_EventDate;                 // date of the event the sub-group records
  HTaxGroupPair* m_OtherPair = nullptr;  // the pair on the other side of the wash
  std::int64_t m_OtherGroupId = -1;      // that pair's m_Id when the sub-group was made
  int m_OtherGroupType = -1;             // that pair's m_GroupType then
};

// On a replacement pair: the part of it whose basis carries a disallowed
// loss. Its event date is the replacement's purchase date.
class HTaxSubGroupOpen : public HTaxSubGroup {
 public:
  void dump(std::ostream& out, int depth, bool deep) const override;

  int m_nBasisEventNum = 0;         // the wash step that made it
  HDateTime m_AcquiredDate;         // the tacked acquisition date of the washed part
  double m_fBasisAdjShares = 0.0;   // quantity of the replacement that carries the adjustment
  double m_fBasisAdjDollars = 0.0;  // disallowed loss added to that quantity's basis
  double m_fBasisAdjCost = 0.0;     // never set
  HTaxSubGroupClose* m_WashSubGroup = nullptr;  // the loss pair's sub-group that gave it
};

// On a loss pair: one wash of its loss. Its event date is the loss pair's
// date.
class HTaxSubGroupClose : public HTaxSubGroup {
 public:
  void dump(std::ostream& out, int depth, bool deep) const override;

  // The account name of the replacement's opening item (read from the other
  // pair, so a wash step stores no text of its own); empty without one.
  const std::string& ReplacementAccount() const;
  HDateTime m_ReplacementDate;       // trade date of the replacement's opening item
  int m_nWashEventNum = 0;           // the wash step that made it
  // The date the washed shares were held from (the loss lot's opening date,
  // or the tacked date of the carried part that was washed): the disallowed
  // amount is booked in the term from this date to the sale. The tacked date
  // given to the replacement is its basis sub-group's m_AcquiredDate.
  HDateTime m_AcquiredDate;
  double m_fWashShares = 0.0;        // quantity of the loss pair washed by this step
  double m_fWashDollars = 0.0;       // loss disallowed by this step
  // The loss pair's basis sub-group the washed loss came from, when it was
  // itself a carried-over adjustment; else null.
  HTaxSubGroupOpen* m_SourceBasisSubGroup = nullptr;
  HTaxSubGroupOpen* m_BasisSubGroup = nullptr;  // the sub-group made on the replacement
};
