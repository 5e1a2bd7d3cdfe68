#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/HDateTime.h"

class HTaxGroupPair;
class HWashLedger;

// One side of a wash sale between two gain/loss pairs. The wash-sale engine
// records each wash step once, in the wash ledger of the symbol's run (see
// HWashLedger); a pair shows the steps it takes part in as sub-groups: a
// closing sub-group on the loss pair and an opening sub-group on the
// replacement pair, each naming the other pair. The two sides of one step
// carry the same event number. Sub-groups are values made when they are
// read; the pointers to other pairs are not owned.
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
  std::int64_t m_OtherGroupId = -1;      // that pair's m_Id
  int m_OtherGroupType = -1;             // that pair's m_GroupType
};

// On a replacement pair: the part of it whose basis carries a disallowed
// loss. Its event date is the replacement's purchase date.
class HTaxSubGroupOpen : public HTaxSubGroup {
 public:
  static constexpr std::uint32_t kNoStep = 0xFFFFFFFFu;

  void dump(std::ostream& out, int depth, bool deep) const override;

  int m_nBasisEventNum = 0;         // the wash step that made it
  HDateTime m_AcquiredDate;         // the tacked acquisition date of the washed part
  double m_fBasisAdjShares = 0.0;   // quantity of the replacement that carries the adjustment
  double m_fBasisAdjDollars = 0.0;  // disallowed loss added to that quantity's basis
  double m_fBasisAdjCost = 0.0;     // never set
  // The ledger step it shows (kNoStep for a sub-group given by hand), so the
  // engine can name it as the source of a later wash of these shares.
  std::uint32_t m_nLedgerStep = kNoStep;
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
  // When the washed loss was itself a carried-over adjustment: the event
  // number of the loss pair's basis sub-group it came from; else 0.
  int m_nSourceBasisEventNum = 0;
};

// Where a pair's wash steps lie in a ledger: the pair's number there, its
// basis steps as a list in the order made, its wash steps as one run.
struct HWashBinding {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::shared_ptr<HWashLedger> ledger;
  std::uint32_t index = kNone;       // the pair's number in the ledger
  std::uint32_t firstBasis = kNone;  // the first step this pair replaces in
  std::uint32_t lastRun = kNone;     // the ledger's last run of steps this pair replaces in
  std::uint32_t basisCount = 0;
  std::uint32_t firstWash = kNone;   // the first step that washes this pair's loss
  std::uint32_t washCount = 0;
};

// The sub-groups of one kind of a pair, in the order they were made: those
// given by hand (push_back) first, then the ledger's. Reading one makes its
// value.
template <class Part>
class HSubGroupList {
 public:
  explicit HSubGroupList(const HTaxGroupPair* pair) : m_Pair(pair) {}
  HSubGroupList(const HSubGroupList&) = delete;
  HSubGroupList& operator=(const HSubGroupList&) = delete;

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Part;
    using difference_type = std::ptrdiff_t;
    using pointer = const Part*;
    using reference = Part;

    const_iterator() = default;
    const_iterator(const HSubGroupList* list, std::size_t loose, std::uint32_t step)
        : m_List(list), m_Loose(loose), m_Step(step) {}
    Part operator*() const { return m_List->At(m_Loose, m_Step); }
    const_iterator& operator++() {
      if (m_Loose < m_List->m_Loose.size()) {
        if (++m_Loose == m_List->m_Loose.size()) m_Step = m_List->FirstStep();
      } else {
        m_Step = m_List->NextStep(m_Step);
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_Loose == other.m_Loose && m_Step == other.m_Step; }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }

   private:
    const HSubGroupList* m_List = nullptr;
    std::size_t m_Loose = 0;
    std::uint32_t m_Step = HWashBinding::kNone;
  };

  const_iterator begin() const {
    return m_Loose.empty() ? const_iterator(this, 0, FirstStep()) : const_iterator(this, 0, HWashBinding::kNone);
  }
  const_iterator end() const { return const_iterator(this, m_Loose.size(), HWashBinding::kNone); }
  std::size_t size() const { return m_Loose.size() + LedgerCount(); }
  bool empty() const { return size() == 0; }
  // The i-th sub-group (walks the list: for tests and short lists).
  Part operator[](std::size_t i) const {
    auto it = begin();
    while (i-- > 0) ++it;
    return *it;
  }
  Part front() const { return *begin(); }
  // Adds a sub-group given by hand after those given so far.
  void push_back(const Part& part) { m_Loose.push_back(part); }
  // The sub-groups given by hand; forgetting them.
  const std::vector<Part>& Loose() const { return m_Loose; }
  void ClearLoose() { m_Loose.clear(); }

 private:
  Part At(std::size_t loose, std::uint32_t step) const;
  std::uint32_t FirstStep() const;
  std::uint32_t NextStep(std::uint32_t step) const;
  std::size_t LedgerCount() const;

  const HTaxGroupPair* m_Pair;
  std::vector<Part> m_Loose;
};

using HBasisSubGroups = HSubGroupList<HTaxSubGroupOpen>;
using HWashSubGroups = HSubGroupList<HTaxSubGroupClose>;

template <>
HTaxSubGroupOpen HBasisSubGroups::At(std::size_t loose, std::uint32_t step) const;
template <>
std::uint32_t HBasisSubGroups::FirstStep() const;
template <>
std::uint32_t HBasisSubGroups::NextStep(std::uint32_t step) const;
template <>
std::size_t HBasisSubGroups::LedgerCount() const;
template <>
HTaxSubGroupClose HWashSubGroups::At(std::size_t loose, std::uint32_t step) const;
template <>
std::uint32_t HWashSubGroups::FirstStep() const;
template <>
std::uint32_t HWashSubGroups::NextStep(std::uint32_t step) const;
template <>
std::size_t HWashSubGroups::LedgerCount() const;
