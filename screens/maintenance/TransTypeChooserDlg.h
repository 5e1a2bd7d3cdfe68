#pragma once
#include <functional>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

class HSecurityTypeRule;

// "Select Transaction Type": the first step of adding transactions. A
// two-level tree offers, under each security type, the transaction types
// (TransAction values) that may be added for it; the user picks one and the
// caller opens the dialog that enters a transaction of that kind. The dialog
// only chooses: it reads the security-type rules and writes nothing.
//
// The form shows Tree() and passes the selection in (OnSelChanged,
// OnDblClk); OK is on only while a transaction type is selected.
class TransTypeChooserDlg : public WizardPageModel {
 public:
  enum Control { kTree = 1512, kOk = 1, kCancel = 2 };

  // One transaction type under its security type.
  struct ActionItem {
    int action = -1;
    std::string text;
  };
  // One security type with its transaction types (none when its rule set is
  // empty).
  struct TypeItem {
    int securityType = -1;
    std::string text;
    std::vector<ActionItem> actions;
  };

  static const char* const kCaption;
  static const char* const kGroupText;

  TransTypeChooserDlg() = default;

  // Which actions the tree offers: 0 the types' actions offered for adding;
  // any other value (the callers use 2) the types' allowed actions that open
  // a position, without Journal In. Set before DoModal.
  int m_ActionListMode = 0;
  // The security type and the action of the last transaction type selected;
  // -1 until one was.
  int m_ChosenSecurityType = -1;
  int m_ChosenAction = -1;

  // Builds the tree and shows the dialog: IDOK when the user confirmed a
  // transaction type (then read the chosen values), else IDCANCEL.
  int DoModal();

  // The dialog in a mode, as the editing seam runs it: true after OK with
  // the chosen security type and action.
  static bool Choose(int mode, int& securityType, int& action);

  // Builds the tree from the registered security-type rules, with OK off.
  void OnInitDialog();
  // The tree for a mode from the rule of each type (null: no rule, shown
  // without children): the types 0 to 11 in value order.
  static std::vector<TypeItem> BuildTree(int mode, const std::function<const HSecurityTypeRule*(int)>& ruleOf);
  // The text of an action's item: its display text and the suffix of its
  // kind ("... (Long Open)" for Buy, "..." for most).
  static std::string ActionText(int action);
  // Whether adding a trade of the action opens an entry dialog: the
  // program's own reminders, "Cash Returned" and "Currency Conversion" are
  // never entered by hand, so the tree leaves them out.
  static bool OpensAnEntry(int action);

  const std::vector<TypeItem>& Tree() const { return m_Tree; }
  bool IsOkEnabled() const { return m_OkEnabled; }

  // The tree's selection changed: typeRow the security type's row (-1: no
  // item), actionRow the transaction type's row under it (-1: the security
  // type itself). A transaction type becomes the choice and turns OK on;
  // anything else turns OK off and keeps the earlier choice.
  void OnSelChanged(int typeRow, int actionRow);
  // A double click: the selected item as on a selection change; a
  // transaction type is confirmed at once.
  void OnDblClk(int typeRow, int actionRow);
  // OK (only while it is on): ends with IDOK.
  void OnOK();

  // The tooltip of a control; empty for none.
  static std::string ControlTooltip(int id);

  std::string Caption() const override { return kCaption; }

 private:
  std::vector<TypeItem> m_Tree;
  bool m_OkEnabled = false;
};
