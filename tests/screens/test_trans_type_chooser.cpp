// "Select Transaction Type": the tree from the real security-type rules in
// both modes, the choice and OK as the user selects, and the dialog run
// through a scripted page host.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/HSecurityTypeRule.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/transactions/TransActionRules.h"
#include "screens/maintenance/TransTypeChooserDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"

namespace {

using Strings = std::vector<std::string>;
using Tree = std::vector<TransTypeChooserDlg::TypeItem>;

// Builds the chooser's tree from the security-type rules, compares its rows with what those rules
// allow, then drives selection, double click, OK and Cancel as a user would. TreeOf sets the mode,
// runs OnInitDialog and hands back the rows; TypeOf and ActionsOf narrow them to one type and its
// action numbers. RowsOf goes the other way, from a type and an action to the pair of rows that
// OnSelChanged and OnDblClk take. The static Choose is tested last within the namespace, with
// queued page functions standing in for the user.
class TransTypeChooserTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // A fatal failure in SetUp keeps gtest from running the test body, and the bodies use the
    // rules without a null check of their own.
    ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
  }

  static Tree TreeOf(int mode) {
    TransTypeChooserDlg dialog;
    dialog.m_ActionListMode = mode;
    dialog.OnInitDialog();
    // Returned by value, because the dialog is a local and a reference to its rows would dangle.
    return dialog.Tree();
  }
  // The result refers into the caller's tree, so pass a named Tree that outlives it, not the
  // temporary that TreeOf returns.
  static const TransTypeChooserDlg::TypeItem& TypeOf(const Tree& tree, int type) {
    for (const auto& item : tree)
      if (item.securityType == type) return item;
    ADD_FAILURE() << "no security type " << type;
    // ADD_FAILURE records the failure without stopping, so something must still be returned; being
    // static, this item stays valid after the return.
    static const TransTypeChooserDlg::TypeItem none;
    return none;
  }
  static std::vector<int> ActionsOf(const TransTypeChooserDlg::TypeItem& item) {
    std::vector<int> actions;
    for (const auto& action : item.actions) actions.push_back(action.action);
    return actions;
  }
  // The rows of an action under a security type in the dialog's tree.
  static void RowsOf(const TransTypeChooserDlg& dialog, int type, int action, int& typeRow, int& actionRow) {
    // The rows come back through references because gtest's ASSERT macros need a function
    // returning void. They are positions in the tree and in the type's child list, not enumeration
    // values, and -1 means not found.
    typeRow = actionRow = -1;
    for (size_t t = 0; t < dialog.Tree().size(); ++t) {
      if (dialog.Tree()[t].securityType != type) continue;
      typeRow = static_cast<int>(t);
      for (size_t a = 0; a < dialog.Tree()[t].actions.size(); ++a)
        if (dialog.Tree()[t].actions[a].action == action) actionRow = static_cast<int>(a);
    }
    // A failed ASSERT leaves only this helper; the calling test runs on with the row at -1.
    ASSERT_GE(typeRow, 0) << type;
    ASSERT_GE(actionRow, 0) << action;
  }
};

// A type keeps its row even when the mode gives it no actions. Row numbers therefore equal type
// numbers in both modes, which later tests rely on when they take row 5 for exchange traded funds.
TEST_F(TransTypeChooserTest, TheTopLevelListsTheTradedTypesInValueOrderInBothModes) {
  const Strings names = {"Stock",
                         "Call Option (Equity)",
                         "Put Option (Equity)",
                         "Call Option (Index)",
                         "Put Option (Index)",
                         "Exchange Traded Fund",
                         "Mutual Fund",
                         "Bond",
                         "Future (Stock)",
                         "Future (Non-Stock)",
                         "FOREX (Foreign Currency Contract)",
                         "Cash"};
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    Strings shown;
    std::vector<int> types;
    for (const auto& item : TreeOf(mode)) {
      shown.push_back(item.text);
      types.push_back(item.securityType);
    }
    EXPECT_EQ(shown, names);
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  }
}

// The expected list is worked out from the live rules rather than written down, so a rule change
// moves both sides; the literal texts at the end pin two types down exactly.
TEST_F(TransTypeChooserTest, ModeZeroOffersTheEntryActionsWithTheirSuffixes) {
  const Tree tree = TreeOf(0);
  // Every type's entry actions that open an entry dialog, in value order:
  // the journal-out reminder of the rules is offered as Journal Out, which
  // has its own dialog; the other reminders, "Cash Returned" and "Currency
  // Conversion" are not offered, since adding them could only be refused.
  for (const auto& item : tree) {
    std::set<int> entry;
    HSecurityTypeRules::Get()->GetRule(item.securityType)->CopyEntryActions(entry);
    // A set gives the value order the tree must show, and merges the two journal-out actions into
    // one entry should a rule hold both.
    std::set<int> expected;
    for (int action : entry) {
      // The loop variable is a copy, so it can be replaced here. This must come before the limit
      // of 40, so that the number tested is the one offered and not the reminder's.
      if (action == TransActionJournalOutRemind) action = TransActionJournalOut;
      if (action <= 40 && action != TransActionCashReturned && action != TransActionCurConv) expected.insert(action);
    }
    EXPECT_EQ(ActionsOf(item), std::vector<int>(expected.begin(), expected.end())) << item.text;
    // Ties the list to the entry step: an action may be offered only if OpensAnEntry accepts it.
    for (int action : ActionsOf(item)) EXPECT_TRUE(TransTypeChooserDlg::OpensAnEntry(action)) << action;
  }
  Strings call;
  for (const auto& action : TypeOf(tree, SecurityTypeCall).actions) call.push_back(action.text);
  EXPECT_EQ(call, (Strings{"Buy Call...", "Sell Call...", "Sell Call to Open...", "Buy Call to Close...",
                           "Journal Out...", "Income Misc...", "Investment Expense..."}));
  Strings stock;
  for (const auto& action : TypeOf(tree, SecurityTypeStock).actions) stock.push_back(action.text);
  // For stocks the long or short side follows the ellipsis in parentheses, while the call names
  // above carry it in their wording.
  EXPECT_EQ(stock, (Strings{"Buy... (Long Open)", "Buy - Reinvest...", "Sell... (Long Close)",
                            "Short Sell... (Short Open)", "Buy to Cover... (Short Close)", "Journal Out...",
                            "Income Dividend...", "Income Misc...", "Investment Expense..."}));
}

TEST_F(TransTypeChooserTest, ModeTwoOffersOnlyOpeningActionsWithoutJournalIn) {
  const Tree tree = TreeOf(2);
  // These loops would also pass on types without any actions, so the exact lists below are needed
  // to show that the opening actions are really there.
  for (const auto& item : tree) {
    for (int action : ActionsOf(item)) {
      EXPECT_EQ(TransPosOfAction(action), TransPosOpen) << item.text << " " << action;
      EXPECT_NE(action, TransActionJournalIn) << item.text;
    }
  }
  EXPECT_EQ(ActionsOf(TypeOf(tree, SecurityTypeStock)),
            (std::vector<int>{TransActionBuy, TransActionBuyReinvest, TransActionShortSale}));
  EXPECT_EQ(ActionsOf(TypeOf(tree, SecurityTypeCall)),
            (std::vector<int>{TransActionBuyCall, TransActionSaleCallToOpen}));
  EXPECT_EQ(ActionsOf(TypeOf(tree, SecurityTypePutIndexOption)),
            (std::vector<int>{TransActionBuyPut, TransActionSalePutToOpen}));
  // Cash opens nothing: its type shows without children.
  EXPECT_TRUE(TypeOf(tree, SecurityTypeCash).actions.empty());
}

TEST_F(TransTypeChooserTest, ATypeWithAnEmptyRuleSetShowsWithoutChildrenAndKeepsOkOff) {
  // Exchange traded funds given the rule of an index, which has no actions.
  HIndexTypeRule empty;
  HSecurityTypeRules* rules = HSecurityTypeRules::Get();
  // BuildTree takes the rule lookup as a parameter, so one type can be given another rule without
  // touching the shared rules object. The lambda holds the empty rule by reference and is used
  // only during this call.
  const Tree tree = TransTypeChooserDlg::BuildTree(0, [&](int type) -> const HSecurityTypeRule* {
    return type == SecurityTypeETF ? &empty : rules->GetRule(type);
  });
  ASSERT_EQ(tree.size(), 12u);
  EXPECT_EQ(tree[5].securityType, SecurityTypeETF);
  EXPECT_TRUE(tree[5].actions.empty());
  // The neighbouring type keeps its actions, so the empty rule affected only its own row.
  EXPECT_FALSE(tree[6].actions.empty());
  // No rule at all: the same.
  const Tree none = TransTypeChooserDlg::BuildTree(0, [](int) -> const HSecurityTypeRule* { return nullptr; });
  ASSERT_EQ(none.size(), 12u);
  for (const auto& item : none) EXPECT_TRUE(item.actions.empty()) << item.text;

  // This dialog uses the real rules again; OK stays off here because no child is selected, not
  // because the type has none.
  TransTypeChooserDlg dialog;
  dialog.OnInitDialog();
  dialog.OnSelChanged(5, -1);
  EXPECT_FALSE(dialog.IsOkEnabled());
  dialog.OnSelChanged(5, 99);  // no such child
  EXPECT_FALSE(dialog.IsOkEnabled());
  // OnOK is called although the button is off: the handler itself has to refuse and leave the
  // dialog open.
  dialog.OnOK();
  EXPECT_FALSE(dialog.HasEnded());
}

// OK follows the current selection, while the two chosen fields hold the last action picked. Code
// that reads the fields must therefore ask IsOkEnabled as well, since after a move to a bare type
// they still name the earlier action.
TEST_F(TransTypeChooserTest, SelectingDrivesTheChoiceAndOk) {
  TransTypeChooserDlg dialog;
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.IsOkEnabled());
  EXPECT_EQ(dialog.m_ChosenSecurityType, -1);
  EXPECT_EQ(dialog.m_ChosenAction, -1);
  int typeRow = -1, actionRow = -1;
  RowsOf(dialog, SecurityTypeMutualFund, TransActionIncomeCapGainLT, typeRow, actionRow);
  dialog.OnSelChanged(typeRow, actionRow);
  EXPECT_TRUE(dialog.IsOkEnabled());
  EXPECT_EQ(dialog.m_ChosenSecurityType, SecurityTypeMutualFund);
  EXPECT_EQ(dialog.m_ChosenAction, TransActionIncomeCapGainLT);
  // A security type, then nothing: OK off, the earlier choice kept.
  dialog.OnSelChanged(0, -1);
  EXPECT_FALSE(dialog.IsOkEnabled());
  dialog.OnSelChanged(-1, -1);
  EXPECT_FALSE(dialog.IsOkEnabled());
  EXPECT_EQ(dialog.m_ChosenSecurityType, SecurityTypeMutualFund);
  EXPECT_EQ(dialog.m_ChosenAction, TransActionIncomeCapGainLT);
  // A double click on a security type only turns OK off.
  dialog.OnDblClk(2, -1);
  EXPECT_FALSE(dialog.HasEnded());
}

TEST_F(TransTypeChooserTest, TheDialogRunsThroughThePageHost) {
  // Each Choose call below uses up one queued page, in the order queued: the double click, the
  // Cancel, then the bare OK.
  wizardtest::ScopedPages scripted;
  // A double click on an action confirms it.
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& dialog = wizardtest::As<TransTypeChooserDlg>(shown);
    // The mode given to Choose must have reached the dialog before the page is shown.
    EXPECT_EQ(dialog.m_ActionListMode, 2);
    int typeRow = -1, actionRow = -1;
    RowsOf(dialog, SecurityTypePut, TransActionSalePutToOpen, typeRow, actionRow);
    dialog.OnDblClk(typeRow, actionRow);
    EXPECT_TRUE(dialog.HasEnded());
    return kAnswerOk;
  });
  // An action chosen, then Cancel.
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& dialog = wizardtest::As<TransTypeChooserDlg>(shown);
    // A valid choice is made first, so the Cancel is tested with something that could wrongly be
    // handed back.
    dialog.OnSelChanged(0, 0);
    dialog.OnCancel();
    return kAnswerCancel;
  });
  // The window closed as OK without a choice counts as Cancel.
  scripted.pages.Then([](WizardPageModel&) { return kAnswerOk; });
  int type = -1, action = -1;
  EXPECT_TRUE(TransTypeChooserDlg::Choose(2, type, action));
  EXPECT_EQ(type, SecurityTypePut);
  EXPECT_EQ(action, TransActionSalePutToOpen);
  // Reset so the checks below can show that a refused Choose leaves the caller's variables alone;
  // the values of the first call would hide a write.
  type = action = -1;
  EXPECT_FALSE(TransTypeChooserDlg::Choose(0, type, action));
  EXPECT_FALSE(TransTypeChooserDlg::Choose(0, type, action));
  EXPECT_EQ(type, -1);
  EXPECT_EQ(action, -1);
  EXPECT_EQ(scripted.pages.Captions(), (Strings(3, "Select Transaction Type")));
  EXPECT_EQ(TransTypeChooserDlg::ControlTooltip(TransTypeChooserDlg::kTree),
            "Select a Security Type and then select a Transaction Type to add Transaction(s).");
  EXPECT_EQ(TransTypeChooserDlg::ControlTooltip(TransTypeChooserDlg::kOk), "Proceed to add Transaction(s).");
  EXPECT_EQ(TransTypeChooserDlg::ControlTooltip(TransTypeChooserDlg::kCancel), "Click to Close the Dialog.");
}

}  // namespace

// A name that itself ends in a point would show four once three more were added. The table gives
// the exact text for such names, and the loops then search each entry of modes 1 and 2 for four in
// a row.
TEST_F(TransTypeChooserTest, EveryEntryEndsInOneEllipsis) {
  const struct {
    int action;
    const char* text;
  } cases[] = {
      {TransActionBuy, "Buy... (Long Open)"},
      {TransActionIncomeMisc, "Income Misc..."},
      {TransActionJournalOutRemind, "Journal Out..."},
      {TransActionInterestMisc, "Interest Misc..."},
      {TransActionMisc, "Misc..."},
      {TransActionJournalOut, "Journal Out..."},
  };
  for (const auto& c : cases) EXPECT_EQ(TransTypeChooserDlg::ActionText(c.action), c.text) << c.action;
  // No entry of any tree carries four points.
  for (int mode : {1, 2})
    for (const auto& item : TreeOf(mode))
      for (const auto& action : item.actions) EXPECT_EQ(action.text.find("...."), std::string::npos) << action.text;
}
