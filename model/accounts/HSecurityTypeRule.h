#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The transaction actions that belong to one kind of security: the actions
// offered when a transaction of that type is entered, the actions such a
// transaction may carry at all, and which closing actions may close which
// opening actions.

// The bit of a closing action in a closing-action mask; 0 for an action that
// has none. The exercise and assignment actions share their bit with their
// automatic twins (13 and 53, 14 and 54, 15 and 55, 16 and 56).
std::uint32_t ClosingActionBit(int action);
// The closing action of a single bit (the lower action where two share it);
// -1 for any value that is not exactly one closing-action bit.
int ClosingActionOfBit(std::uint32_t bit);

class HSecurityTypeRule {
 public:
  virtual ~HSecurityTypeRule();
  HSecurityTypeRule(const HSecurityTypeRule&) = delete;
  HSecurityTypeRule& operator=(const HSecurityTypeRule&) = delete;

  // The fills of a rule class; each constructor runs them once.
  virtual void FillEntryActions() = 0;
  virtual void FillAllowedActions() = 0;
  virtual void FillClosingPairs() = 0;

  // The display text of the security type.
  std::string GetName() const;
  // The SecurityType value.
  int GetSecurityType() const;

  // Appends the entry actions in ascending order.
  void GetEntryActions(std::vector<int>& actions) const;
  // Inserts the entry actions into the caller's set.
  void CopyEntryActions(std::set<int>& actions) const;
  // Inserts the allowed actions into the caller's set.
  void CopyAllowedActions(std::set<int>& actions) const;
  bool IsAllowedAction(int action) const;

  // Whether the closing action may close the opening action.
  bool IsValidClosing(int openingAction, int closingAction) const;
  // Replaces the set's content by the actions that may close the opening
  // action.
  void GetClosingActions(int openingAction, std::set<int>& actions) const;
  // Replaces the set's content by the opening actions that the closing action
  // may close.
  void GetOpeningActions(int closingAction, std::set<int>& actions) const;

 protected:
  // A rule that has no actions yet, named after its type.
  explicit HSecurityTypeRule(int securityType);
  // A rule of the given type without a name and without any actions.
  HSecurityTypeRule(int securityType, bool unnamed);

  // Runs the fills of the class under construction: entry actions, allowed
  // actions, the empty masks of the opening entry actions, closing pairs.
  // Called from the constructor of each rule class.
  void BuildActions();

  // Buy, Sell, Short Sell, Buy to Cover and the journal-out reminder.
  void AddCommonEntryActions();
  // Buy, Sell, Short Sell, Buy to Cover, Journal In and Journal Out.
  void AddCommonAllowedActions();
  // An empty mask for every opening entry action.
  void InitClosingMasks();
  // Lets the closing action close the opening action, when both are entry
  // actions and the first opens and the second closes.
  void AddClosingPair(int openingAction, int closingAction);
  // Buy closed by Sell and by the journal-out reminder, Short Sell closed by
  // Buy to Cover.
  void AddStandardPairs();

  std::set<int> m_EntryActions;
  std::set<int> m_AllowedActions;
  std::map<int, std::uint32_t> m_ClosingMasks;  // opening action -> closing bits
  std::string m_SecurityTypeName;
  std::int32_t m_SecurityType;
};

// One rule class per security type.

class HStockTypeRule : public HSecurityTypeRule {
 public:
  HStockTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HCallTypeRule : public HSecurityTypeRule {
 public:
  HCallTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HPutTypeRule : public HSecurityTypeRule {
 public:
  HPutTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HIndexCallTypeRule : public HSecurityTypeRule {
 public:
  HIndexCallTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HIndexPutTypeRule : public HSecurityTypeRule {
 public:
  HIndexPutTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HEtfTypeRule : public HSecurityTypeRule {
 public:
  HEtfTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HMutualFundTypeRule : public HSecurityTypeRule {
 public:
  HMutualFundTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HBondTypeRule : public HSecurityTypeRule {
 public:
  HBondTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HStockFutureTypeRule : public HSecurityTypeRule {
 public:
  HStockFutureTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HNonStockFutureTypeRule : public HSecurityTypeRule {
 public:
  HNonStockFutureTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HForexTypeRule : public HSecurityTypeRule {
 public:
  HForexTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HCashTypeRule : public HSecurityTypeRule {
 public:
  HCashTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

// An index is not traded: no actions at all.
class HIndexTypeRule : public HSecurityTypeRule {
 public:
  HIndexTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

class HCurConvTypeRule : public HSecurityTypeRule {
 public:
  HCurConvTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};

// A security of unknown type: no name and no actions.
class HUndefinedTypeRule : public HSecurityTypeRule {
 public:
  HUndefinedTypeRule();
  void FillEntryActions() override;
  void FillAllowedActions() override;
  void FillClosingPairs() override;
};
