/*
 * Turns the security-type rules into a two-level tree and a row selection in that tree into a
 * chosen security type and action. BuildTree takes its rule lookup as a function, so it needs no
 * dialog; OnInitDialog gives it the registered rules and keeps the result in m_Tree. The rows
 * passed to OnSelChanged index that same tree, so DoModal builds it before the page runs. OnDblClk
 * and OnOK end the page only while OnSelChanged has left OK on.
 */
#include "screens/maintenance/TransTypeChooserDlg.h"

#include <set>

#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSecurityTypeRule.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/transactions/TransActionRules.h"

const char* const TransTypeChooserDlg::kCaption = "Select Transaction Type";
const char* const TransTypeChooserDlg::kGroupText = "Select a Transaction Type:";

namespace {

// These three values get no row in the tree, whatever the rules hold for them.
bool Offered(int securityType) {
  return securityType != SecurityTypeIndex && securityType != SecurityTypeCurConv &&
         securityType != SecurityTypeUndefined;
}

}  // namespace

int TransTypeChooserDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  const int answer = RunPage();
  return answer == kAnswerOk && m_ChosenAction >= 0 ? kAnswerOk : kAnswerCancel;
}

// The two references are written only after OK; on a cancel the caller's variables keep what they
// held.
bool TransTypeChooserDlg::Choose(int mode, int& securityType, int& action) {
  TransTypeChooserDlg dialog;
  dialog.m_ActionListMode = mode;
  if (dialog.DoModal() != kAnswerOk) return false;
  securityType = dialog.m_ChosenSecurityType;
  action = dialog.m_ChosenAction;
  return true;
}

void TransTypeChooserDlg::OnInitDialog() {
  HSecurityTypeRules* rules = HSecurityTypeRules::Get();
  m_Tree = BuildTree(m_ActionListMode,
                     [rules](int type) -> const HSecurityTypeRule* { return rules ? rules->GetRule(type) : nullptr; });
  m_OkEnabled = false;
}

// Without the enumeration the name is empty and only the suffix is left, for Buy "... (Long
// Open)".
std::string TransTypeChooserDlg::ActionText(int action) {
  const HEnum* actions = HEnum::GetEnum("TransAction");
  std::string text = actions ? actions->GetFriendlyString(action) : std::string();
  // A name that ends in an abbreviation's point ("Income Misc.") takes the
  // ellipsis in its place, not after it.
  if (!text.empty() && text.back() == '.') text.pop_back();
  switch (action) {
    case TransActionBuy:
      return text + "... (Long Open)";
    case TransActionSale:
      return text + "... (Long Close)";
    case TransActionShortSale:
      return text + "... (Short Open)";
    case TransActionBuyToCover:
      return text + "... (Short Close)";
    default:
      return text + "...";
  }
}

std::vector<TransTypeChooserDlg::TypeItem> TransTypeChooserDlg::BuildTree(
    int mode, const std::function<const HSecurityTypeRule*(int)>& ruleOf) {
  std::vector<TypeItem> tree;
  const HEnum* types = HEnum::GetEnum("SecurityType");
  if (!types) return tree;
  for (const auto& [listed, name] : *types) {
    // The type comes from looking the name up again, not from the listed key; a name that gives a
    // negative value gets no row.
    const int type = types->GetByFriendlyString(name);
    if (type < 0 || !Offered(type)) continue;
    TypeItem item;
    item.securityType = type;
    item.text = name;
    std::set<int> actions;
    if (const HSecurityTypeRule* rule = ruleOf ? ruleOf(type) : nullptr) {
      if (mode == 0)
        rule->CopyEntryActions(actions);
      else
        rule->CopyAllowedActions(actions);
    }
    // The journal-out reminder of the rules stands for entering a Journal
    // Out, which has its own dialog; the other reminders, "Cash Returned" and
    // "Currency Conversion" have no entry dialog and are left out.
    std::set<int> offered;
    for (int action : actions) {
      // This filter belongs to mode 2 alone. It runs before the reminder is swapped below, so in
      // that mode the reminder's own position decides whether Journal Out can come from it.
      if (mode == 2 && (action == TransActionJournalIn || TransPosOfAction(action) != TransPosOpen)) continue;
      if (action == TransActionJournalOutRemind) action = TransActionJournalOut;
      // A set, so a rule with both Journal Out and its reminder still yields one item, and the
      // items come out in value order.
      if (OpensAnEntry(action)) offered.insert(action);
    }
    for (int action : offered) item.actions.push_back({action, ActionText(action)});
    tree.push_back(std::move(item));
  }
  return tree;
}

bool TransTypeChooserDlg::OpensAnEntry(int action) {
  return action >= 0 && action <= 40 && action != TransActionCashReturned && action != TransActionCurConv;
}

void TransTypeChooserDlg::OnSelChanged(int typeRow, int actionRow) {
  // The type row has to be proved valid first, because the last test indexes m_Tree with it.
  if (typeRow < 0 || typeRow >= static_cast<int>(m_Tree.size()) || actionRow < 0 ||
      actionRow >= static_cast<int>(m_Tree[typeRow].actions.size())) {
    m_OkEnabled = false;
    return;
  }
  m_ChosenSecurityType = m_Tree[typeRow].securityType;
  m_ChosenAction = m_Tree[typeRow].actions[actionRow].action;
  m_OkEnabled = true;
}

// On a security type's own row (actionRow -1) the selection turns OK off, so the double click ends
// nothing.
void TransTypeChooserDlg::OnDblClk(int typeRow, int actionRow) {
  OnSelChanged(typeRow, actionRow);
  if (m_OkEnabled) EndPage(kAnswerOk);
}

void TransTypeChooserDlg::OnOK() {
  if (m_OkEnabled) EndPage(kAnswerOk);
}

std::string TransTypeChooserDlg::ControlTooltip(int id) {
  switch (id) {
    case kTree:
      return "Select a Security Type and then select a Transaction Type to add Transaction(s).";
    case kOk:
      return "Proceed to add Transaction(s).";
    case kCancel:
      return "Click to Close the Dialog.";
    default:
      return {};
  }
}
