/*
 * Holds, for each kind of security, which transaction actions may be entered, which are allowed,
 * and which closing actions may close which opening ones. The constructors of the derived classes,
 * except the undefined type's, call BuildActions, which runs the class's own fill steps and so
 * builds two action sets and a map from opening action to a bit mask of closing actions. Entry
 * actions must be filled before the pairs, because a pair is accepted only when both of its
 * actions are already entry actions. The queries then read those sets and masks, using the bit
 * table to turn an action into its bit and back.
 */
#include "model/accounts/HSecurityTypeRule.h"

#include <initializer_list>

#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "model/transactions/TransActionRules.h"

namespace {

// Links a closing action to the mask bit that stands for it. Several actions may share a bit, and
// then a mask cannot tell them apart.
struct ClosingBitRow {
  int action;
  // Exactly one bit is set in each row, since GetClosingActions tests a mask one bit at a time.
  // The rows use 0x1 to 0x20000, so a new closing action that needs its own bit can take 0x40000
  // or higher.
  std::uint32_t bit;
};

// In ascending bit order; where two actions share a bit the lower one comes
// first, so the reverse lookup finds it.
constexpr ClosingBitRow kClosingBits[] = {
    {TransActionSale, 0x1},
    {TransActionBuyToCover, 0x2},
    {TransActionSaleCall, 0x4},
    {TransActionSalePut, 0x8},
    {TransActionBuyCallToClose, 0x10},
    {TransActionBuyPutToClose, 0x20},
    {TransActionExerciseCall, 0x40},
    {TransActionAutoExerciseCall, 0x40},
    {TransActionExercisePut, 0x80},
    {TransActionAutoExercisePut, 0x80},
    {TransActionAssignCall, 0x100},
    {TransActionAutoAssignCall, 0x100},
    {TransActionAssignPut, 0x200},
    {TransActionAutoAssignPut, 0x200},
    {TransActionExpireBuyCall, 0x400},
    {TransActionExpireSaleCallOpen, 0x800},
    {TransActionExpireBuyPut, 0x1000},
    {TransActionExpireSalePutOpen, 0x2000},
    {TransActionJournalOut, 0x4000},
    {TransActionJournalOutRemind, 0x8000},
    {TransActionCallExpireRemind, 0x10000},
    {TransActionPutExpireRemind, 0x20000},
};

// An action with position TransPosBoth passes this test and the next one, so it can stand on
// either side of a pair.
bool Opens(int pos) { return pos == TransPosOpen || pos == TransPosBoth; }
bool Closes(int pos) { return pos == TransPosClose || pos == TransPosBoth; }

void Insert(std::set<int>& into, std::initializer_list<int> actions) {
  into.insert(actions.begin(), actions.end());
}

}  // namespace

// Gives 0 for an action without a row, such as TransActionBuy. That is harmless to callers: or-ing
// 0 into a mask adds nothing, and and-ing with 0 never matches.
std::uint32_t ClosingActionBit(int action) {
  for (const ClosingBitRow& row : kClosingBits) {
    if (row.action == action) return row.bit;
  }
  return 0;
}

// Expects a single bit. A combination such as 0x3 equals no row and gives -1, as does an unused
// bit. For a shared bit the first row wins: 0x40 gives TransActionExerciseCall, not
// TransActionAutoExerciseCall.
int ClosingActionOfBit(std::uint32_t bit) {
  for (const ClosingBitRow& row : kClosingBits) {
    if (row.bit == bit) return row.action;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// HSecurityTypeRule

HSecurityTypeRule::HSecurityTypeRule(int securityType) : m_SecurityType(securityType) {
  // Without a registered "SecurityType" enum the name keeps its default and the rule still works,
  // since none of the action logic reads the name.
  if (HEnum* types = HEnum::GetEnum("SecurityType")) {
    m_SecurityTypeName = types->GetFriendlyString(securityType);
  }
}

// The bool only selects this overload and its value is ignored. It skips the name lookup that the
// other constructor makes.
HSecurityTypeRule::HSecurityTypeRule(int securityType, bool /*unnamed*/)
    : m_SecurityType(securityType) {}

HSecurityTypeRule::~HSecurityTypeRule() = default;

// Has to be called from the derived constructor, not from the base one: while the base part is
// being constructed, virtual calls do not reach the derived class's fill steps. The entry actions
// come first because both the initial masks and the pairs are checked against them.
void HSecurityTypeRule::BuildActions() {
  FillEntryActions();
  FillAllowedActions();
  InitClosingMasks();
  FillClosingPairs();
}

std::string HSecurityTypeRule::GetName() const { return m_SecurityTypeName; }

int HSecurityTypeRule::GetSecurityType() const { return m_SecurityType; }

// Appends without clearing, so the actions of several rules can be gathered in one vector; an
// action that two rules share then appears twice.
void HSecurityTypeRule::GetEntryActions(std::vector<int>& actions) const {
  actions.insert(actions.end(), m_EntryActions.begin(), m_EntryActions.end());
}

// Merges into what the set already holds, so calls on several rules give their union.
// GetClosingActions and GetOpeningActions, by contrast, clear their output first.
void HSecurityTypeRule::CopyEntryActions(std::set<int>& actions) const {
  actions.insert(m_EntryActions.begin(), m_EntryActions.end());
}

void HSecurityTypeRule::CopyAllowedActions(std::set<int>& actions) const {
  actions.insert(m_AllowedActions.begin(), m_AllowedActions.end());
}

// Looks at the allowed set alone, which is not the entry set. For a stock, TransActionJournalIn is
// allowed but is no entry action, while TransActionJournalOutRemind is an entry action but not
// allowed.
bool HSecurityTypeRule::IsAllowedAction(int action) const {
  return m_AllowedActions.count(action) != 0;
}

// Demands the position TransPosClose exactly, so a closing action of position TransPosBoth is
// refused here even if a mask carries its bit. Actions that share a bit get the same answer from
// the mask. An opening action without a mask gives false.
bool HSecurityTypeRule::IsValidClosing(int openingAction, int closingAction) const {
  if (TransPosOfAction(closingAction) != TransPosClose) return false;
  auto mask = m_ClosingMasks.find(openingAction);
  if (mask == m_ClosingMasks.end()) return false;
  return (mask->second & ClosingActionBit(closingAction)) != 0;
}

// Turns the opening action's mask back into actions. A mask of 0x8001, for instance, yields
// TransActionSale (0x1) and TransActionJournalOutRemind (0x8000). The set ends up empty when the
// action does not open a position or has no mask.
void HSecurityTypeRule::GetClosingActions(int openingAction, std::set<int>& actions) const {
  actions.clear();
  if (!Opens(TransPosOfAction(openingAction))) return;
  auto mask = m_ClosingMasks.find(openingAction);
  if (mask == m_ClosingMasks.end()) return;
  for (int i = 0; i < 32; ++i) {
    std::uint32_t bit = std::uint32_t{1} << i;
    if ((mask->second & bit) == 0) continue;
    // A shared bit brings back only its first action, so the automatic variants of exercise and
    // assignment are not listed by this method.
    int action = ClosingActionOfBit(bit);
    if (action >= 0) actions.insert(action);
  }
}

// The reverse of GetClosingActions: there is no index by closing action, so it scans every mask
// for the bit. A closing action without a bit matches nothing and leaves the set empty.
void HSecurityTypeRule::GetOpeningActions(int closingAction, std::set<int>& actions) const {
  actions.clear();
  if (!Closes(TransPosOfAction(closingAction))) return;
  std::uint32_t bit = ClosingActionBit(closingAction);
  for (const auto& [opening, mask] : m_ClosingMasks) {
    if ((mask & bit) != 0) actions.insert(opening);
  }
}

// The remind action is included here because AddStandardPairs pairs it with a buy, and
// AddClosingPair drops pairs whose actions are not entry actions.
void HSecurityTypeRule::AddCommonEntryActions() {
  Insert(m_EntryActions, {TransActionBuy, TransActionSale, TransActionShortSale,
                          TransActionBuyToCover, TransActionJournalOutRemind});
}

// Differs from the common entry actions in the journal actions: both plain ones are allowed here,
// and the remind one is left out.
void HSecurityTypeRule::AddCommonAllowedActions() {
  Insert(m_AllowedActions, {TransActionBuy, TransActionSale, TransActionShortSale,
                            TransActionBuyToCover, TransActionJournalIn, TransActionJournalOut});
}

// Gives each purely opening entry action an empty mask, so it is known but has no closing action
// yet. An action of position TransPosBoth gets its mask only when AddClosingPair first adds a pair
// for it. This must run before the pairs are added, since it would reset their bits to 0.
void HSecurityTypeRule::InitClosingMasks() {
  for (int action : m_EntryActions) {
    if (TransPosOfAction(action) == TransPosOpen) m_ClosingMasks[action] = 0;
  }
}

// Drops an unsuitable pair silently, so a pair that seems to have no effect should be checked
// against the conditions below.
void HSecurityTypeRule::AddClosingPair(int openingAction, int closingAction) {
  if (openingAction == closingAction) return;
  int openPos = TransPosOfAction(openingAction);
  int closePos = TransPosOfAction(closingAction);
  // Equal positions are refused even when both are TransPosBoth, so at least one side must be
  // purely opening or purely closing.
  if (openPos == closePos || !Opens(openPos) || !Closes(closePos)) return;
  // Both actions must already be in the entry set. Being in the allowed set is not enough.
  if (m_EntryActions.count(openingAction) == 0 || m_EntryActions.count(closingAction) == 0) return;
  // Bits accumulate, so one opening action can have several closing ones and adding the same pair
  // twice changes nothing.
  m_ClosingMasks[openingAction] |= ClosingActionBit(closingAction);
}

// Relies on AddCommonEntryActions having run, which supplies all the actions named here. A short
// sale is paired only with a buy to cover, not with the journal reminder.
void HSecurityTypeRule::AddStandardPairs() {
  AddClosingPair(TransActionBuy, TransActionSale);
  AddClosingPair(TransActionShortSale, TransActionBuyToCover);
  AddClosingPair(TransActionBuy, TransActionJournalOutRemind);
}

// ---------------------------------------------------------------------------
// Stock

HStockTypeRule::HStockTypeRule() : HSecurityTypeRule(SecurityTypeStock) { BuildActions(); }

void HStockTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions, {TransActionBuyReinvest, TransActionIncomeDiv, TransActionIncomeMisc,
                          TransActionInvExpense});
}

void HStockTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions, {TransActionBuyReinvest, TransActionIncomeDiv, TransActionIncomeMisc,
                            TransActionInvExpense});
}

// Reinvested shares are a separate opening action, so they need their own pairs to be closed in
// the same ways as a plain buy.
void HStockTypeRule::FillClosingPairs() {
  AddStandardPairs();
  AddClosingPair(TransActionBuyReinvest, TransActionSale);
  AddClosingPair(TransActionBuyReinvest, TransActionJournalOutRemind);
}

// ---------------------------------------------------------------------------
// Call option (equity)

HCallTypeRule::HCallTypeRule() : HSecurityTypeRule(SecurityTypeCall) { BuildActions(); }

void HCallTypeRule::FillEntryActions() {
  Insert(m_EntryActions,
         {TransActionBuyCall, TransActionSaleCall, TransActionSaleCallToOpen,
          TransActionBuyCallToClose, TransActionIncomeMisc, TransActionInvExpense,
          TransActionJournalOutRemind, TransActionCallExpireRemind});
}

// Exercise, assignment and expiration are allowed but are not entry actions, so AddClosingPair
// would refuse them and IsValidClosing gives false for them, for instance for TransActionBuyCall
// closed by TransActionExerciseCall.
void HCallTypeRule::FillAllowedActions() {
  Insert(m_AllowedActions,
         {TransActionBuyCall, TransActionSaleCall, TransActionSaleCallToOpen,
          TransActionBuyCallToClose, TransActionExerciseCall, TransActionAssignCall,
          TransActionExpireBuyCall, TransActionExpireSaleCallOpen, TransActionJournalIn,
          TransActionJournalOut, TransActionIncomeMisc, TransActionInvExpense});
}

// The expiration reminder is paired with both the long and the short opening. Where the positions
// let all four pairs through, the masks are 0x10004 for TransActionBuyCall and 0x10010 for
// TransActionSaleCallToOpen.
void HCallTypeRule::FillClosingPairs() {
  AddClosingPair(TransActionBuyCall, TransActionSaleCall);
  AddClosingPair(TransActionSaleCallToOpen, TransActionBuyCallToClose);
  AddClosingPair(TransActionBuyCall, TransActionCallExpireRemind);
  AddClosingPair(TransActionSaleCallToOpen, TransActionCallExpireRemind);
}

// ---------------------------------------------------------------------------
// Put option (equity)

HPutTypeRule::HPutTypeRule() : HSecurityTypeRule(SecurityTypePut) { BuildActions(); }

// TransActionJournalOutRemind can be entered, but FillClosingPairs gives it no partner, so
// GetOpeningActions finds no opening action for it on a put.
void HPutTypeRule::FillEntryActions() {
  Insert(m_EntryActions,
         {TransActionBuyPut, TransActionSalePut, TransActionSalePutToOpen,
          TransActionBuyPutToClose, TransActionIncomeMisc, TransActionInvExpense,
          TransActionJournalOutRemind, TransActionPutExpireRemind});
}

void HPutTypeRule::FillAllowedActions() {
  Insert(m_AllowedActions,
         {TransActionBuyPut, TransActionSalePut, TransActionSalePutToOpen,
          TransActionBuyPutToClose, TransActionExercisePut, TransActionAssignPut,
          TransActionExpireBuyPut, TransActionExpireSalePutOpen, TransActionJournalIn,
          TransActionJournalOut, TransActionIncomeMisc, TransActionInvExpense});
}

// Mirrors the call rule with the put bits: a full set of pairs gives 0x20008 for TransActionBuyPut
// and 0x20020 for TransActionSalePutToOpen.
void HPutTypeRule::FillClosingPairs() {
  AddClosingPair(TransActionBuyPut, TransActionSalePut);
  AddClosingPair(TransActionSalePutToOpen, TransActionBuyPutToClose);
  AddClosingPair(TransActionBuyPut, TransActionPutExpireRemind);
  AddClosingPair(TransActionSalePutToOpen, TransActionPutExpireRemind);
}

// ---------------------------------------------------------------------------
// Call option (index)

HIndexCallTypeRule::HIndexCallTypeRule() : HSecurityTypeRule(SecurityTypeCallIndexOption) {
  BuildActions();
}

// Leaves out the expiration reminder that the equity call has, so a pair with it would be dropped
// here.
void HIndexCallTypeRule::FillEntryActions() {
  Insert(m_EntryActions,
         {TransActionBuyCall, TransActionSaleCall, TransActionSaleCallToOpen,
          TransActionBuyCallToClose, TransActionIncomeMisc, TransActionInvExpense,
          TransActionJournalOutRemind});
}

// Unlike the equity call, this set has no exercise or assignment action, while both expirations
// remain allowed.
void HIndexCallTypeRule::FillAllowedActions() {
  Insert(m_AllowedActions,
         {TransActionBuyCall, TransActionSaleCall, TransActionSaleCallToOpen,
          TransActionBuyCallToClose, TransActionExpireBuyCall, TransActionExpireSaleCallOpen,
          TransActionJournalIn, TransActionJournalOut, TransActionIncomeMisc,
          TransActionInvExpense});
}

void HIndexCallTypeRule::FillClosingPairs() {
  AddClosingPair(TransActionBuyCall, TransActionSaleCall);
  AddClosingPair(TransActionSaleCallToOpen, TransActionBuyCallToClose);
}

// ---------------------------------------------------------------------------
// Put option (index)

HIndexPutTypeRule::HIndexPutTypeRule() : HSecurityTypeRule(SecurityTypePutIndexOption) {
  BuildActions();
}

void HIndexPutTypeRule::FillEntryActions() {
  Insert(m_EntryActions,
         {TransActionBuyPut, TransActionSalePut, TransActionSalePutToOpen,
          TransActionBuyPutToClose, TransActionIncomeMisc, TransActionInvExpense,
          TransActionJournalOutRemind});
}

void HIndexPutTypeRule::FillAllowedActions() {
  Insert(m_AllowedActions,
         {TransActionBuyPut, TransActionSalePut, TransActionSalePutToOpen,
          TransActionBuyPutToClose, TransActionExpireBuyPut, TransActionExpireSalePutOpen,
          TransActionJournalIn, TransActionJournalOut, TransActionIncomeMisc,
          TransActionInvExpense});
}

// With only these two pairs, each opening action has a single closing action: bit 0x8 for the long
// put and 0x20 for the short one.
void HIndexPutTypeRule::FillClosingPairs() {
  AddClosingPair(TransActionBuyPut, TransActionSalePut);
  AddClosingPair(TransActionSalePutToOpen, TransActionBuyPutToClose);
}

// ---------------------------------------------------------------------------
// Exchange traded fund

HEtfTypeRule::HEtfTypeRule() : HSecurityTypeRule(SecurityTypeETF) { BuildActions(); }

// Has neither dividend income nor reinvestment, which the stock and mutual fund rules add.
void HEtfTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HEtfTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HEtfTypeRule::FillClosingPairs() { AddStandardPairs(); }

// ---------------------------------------------------------------------------
// Mutual fund

HMutualFundTypeRule::HMutualFundTypeRule() : HSecurityTypeRule(SecurityTypeMutualFund) {
  BuildActions();
}

void HMutualFundTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions,
         {TransActionBuyReinvest, TransActionIncomeInterest, TransActionIncomeCapGainLT,
          TransActionIncomeCapGainST, TransActionIncomeDiv, TransActionIncomeMisc,
          TransActionInvExpense});
}

void HMutualFundTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions,
         {TransActionBuyReinvest, TransActionIncomeInterest, TransActionIncomeCapGainLT,
          TransActionIncomeCapGainST, TransActionIncomeDiv, TransActionIncomeMisc,
          TransActionInvExpense});
}

// The two reinvestment pairs depend on TransActionBuyReinvest, which FillEntryActions adds on top
// of the common actions.
void HMutualFundTypeRule::FillClosingPairs() {
  AddStandardPairs();
  AddClosingPair(TransActionBuyReinvest, TransActionSale);
  AddClosingPair(TransActionBuyReinvest, TransActionJournalOutRemind);
}

// ---------------------------------------------------------------------------
// Bond

HBondTypeRule::HBondTypeRule() : HSecurityTypeRule(SecurityTypeBond) { BuildActions(); }

// Income other than the miscellaneous kind is entered through the bond and interest actions, not
// through the TransActionIncome ones that a mutual fund uses.
void HBondTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions,
         {TransActionBondInterest, TransActionInterestCapGainLT, TransActionInterestCapGainST,
          TransActionInterestDiv, TransActionInterestMisc, TransActionIncomeMisc,
          TransActionInvExpense});
}

void HBondTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions,
         {TransActionBondInterest, TransActionInterestCapGainLT, TransActionInterestCapGainST,
          TransActionInterestDiv, TransActionInterestMisc, TransActionIncomeMisc,
          TransActionInvExpense});
}

void HBondTypeRule::FillClosingPairs() { AddStandardPairs(); }

// ---------------------------------------------------------------------------
// Future (stock)

HStockFutureTypeRule::HStockFutureTypeRule() : HSecurityTypeRule(SecurityTypeStockFuture) {
  BuildActions();
}

void HStockFutureTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HStockFutureTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HStockFutureTypeRule::FillClosingPairs() { AddStandardPairs(); }

// ---------------------------------------------------------------------------
// Future (non-stock)

HNonStockFutureTypeRule::HNonStockFutureTypeRule()
    : HSecurityTypeRule(SecurityTypeNonStockFuture) {
  BuildActions();
}

void HNonStockFutureTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HNonStockFutureTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HNonStockFutureTypeRule::FillClosingPairs() { AddStandardPairs(); }

// ---------------------------------------------------------------------------
// Foreign currency contract

HForexTypeRule::HForexTypeRule() : HSecurityTypeRule(SecurityTypeForCurContract) {
  BuildActions();
}

void HForexTypeRule::FillEntryActions() {
  AddCommonEntryActions();
  Insert(m_EntryActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HForexTypeRule::FillAllowedActions() {
  AddCommonAllowedActions();
  Insert(m_AllowedActions, {TransActionIncomeMisc, TransActionInvExpense});
}

void HForexTypeRule::FillClosingPairs() { AddStandardPairs(); }

// ---------------------------------------------------------------------------
// Cash: income and expenses only, nothing opens or closes.

HCashTypeRule::HCashTypeRule() : HSecurityTypeRule(SecurityTypeCash) { BuildActions(); }

void HCashTypeRule::FillEntryActions() {
  Insert(m_EntryActions, {TransActionCash, TransActionOtherInterest, TransActionMisc,
                          TransActionInvExpense, TransActionMarginInterest,
                          TransActionRetOfCapRemind});
}

// The same six actions as the entry set. The two lists are separate, so an action added to only
// one could be entered but not allowed, or the reverse.
void HCashTypeRule::FillAllowedActions() {
  Insert(m_AllowedActions, {TransActionCash, TransActionOtherInterest, TransActionMisc,
                            TransActionInvExpense, TransActionMarginInterest,
                            TransActionRetOfCapRemind});
}

// With no pairs added, the masks keep the zeros from InitClosingMasks, if it made any, and both
// closing queries come back empty.
void HCashTypeRule::FillClosingPairs() {}

// ---------------------------------------------------------------------------
// Index

HIndexTypeRule::HIndexTypeRule() : HSecurityTypeRule(SecurityTypeIndex) { BuildActions(); }

// BuildActions still runs for an index, but with no actions the sets and masks stay empty. Unlike
// the undefined type, an index does get its name looked up.
void HIndexTypeRule::FillEntryActions() {}
void HIndexTypeRule::FillAllowedActions() {}
void HIndexTypeRule::FillClosingPairs() {}

// ---------------------------------------------------------------------------
// Currency conversion

HCurConvTypeRule::HCurConvTypeRule() : HSecurityTypeRule(SecurityTypeCurConv) { BuildActions(); }

void HCurConvTypeRule::FillEntryActions() { m_EntryActions.insert(TransActionCurConv); }
void HCurConvTypeRule::FillAllowedActions() { m_AllowedActions.insert(TransActionCurConv); }
// A pair needs two different entry actions and this rule has just one, so none could be added.
void HCurConvTypeRule::FillClosingPairs() {}

// ---------------------------------------------------------------------------
// Undefined: built without name and without actions.

HUndefinedTypeRule::HUndefinedTypeRule() : HSecurityTypeRule(SecurityTypeUndefined, true) {}

// The constructor does not call BuildActions, so these three steps play no part in building the
// rule.
void HUndefinedTypeRule::FillEntryActions() {}
void HUndefinedTypeRule::FillAllowedActions() {}
void HUndefinedTypeRule::FillClosingPairs() {}
