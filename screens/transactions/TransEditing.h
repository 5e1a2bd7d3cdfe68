#pragma once
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"

// Adding, changing and repairing trades from the Transactions screen, without
// Qt: which dialog opens for an action and in which mode, which message
// refuses a change, the list's row menu, and the repairs the row menu runs on
// the stored trades. The dialogs are reached through the screens' one set of
// editing dialogs (screens/EditDialogs.h); messages and questions through the
// message presenter.
namespace transedit {

// The row menu's items.
enum MenuItemId : int {
  kItemEarlier = 1,
  kItemLater = 2,
  kItemMakeLong = 3,
  kItemMakeShort = 4,
  kItemCopyToOpen = 5,
  kItemCopyToClose = 6,
  kItemSplit = 7,
  kItemAdd = 8,
  kItemModify = 9,
  kItemDelete = 10,
  kItemJournalOut = 11,
  kItemOptionEvent = 12,
};

// The dialogs of a row (RelatedDialogTypes): 3 Journal Out, 4 option event.
constexpr int kDialogJournalOut = 3;
constexpr int kDialogOptionEvent = 4;

// The Reconciliation category, the only one with the repairs.
constexpr int kRepairCategory = 3;

// Texts of the editing.
extern const char* const kInvalidActionText;       // "Please Select a Valid Action"
extern const char* const kUseAppropriateDialog;    // "Please use appropriate dialog to modify the transaction"
extern const char* const kJournalOutEventQuestion;  // restriction 3, another action than Journal Out

// The action whose display text is the text; -1 for none.
int ActionOfText(const std::string& text);
// The same for a list row's "Action" value: a value holding "Journal In"
// counts as Journal In, one holding "Journal Out" as Journal Out.
int RowActionOfText(const std::string& text);

// Long and short forms of an action, and the opening and closing counterparts;
// 52 (Ignore) for an action outside the pairs.
int ReverseLongShort(int action);
int GetOppositeAction(int action);

// The dialogs related to a trade of the security type and action.
std::set<int> RelatedDialogTypes(int securityType, int action);

// What a row menu is built from.
struct RowMenuFacts {
  int category = 0;
  // Rows selected in the list.
  int selected = 0;
  // The clicked row's index, -1 below the rows; the rows in the list.
  int row = -1;
  int rowCount = 0;
  // The clicked row and its neighbours (empty where there is none).
  HRow clicked;
  HRow above;
  HRow below;
  // The security type of the clicked row's symbol.
  int securityType = -1;
};

struct MenuItem {
  int id = 0;
  std::string text;
  bool separator = false;
  // An item whose dialog is not there is shown disabled.
  bool enabled = true;
};

// The row menu, in the order the items are added.
std::vector<MenuItem> BuildRowMenu(const RowMenuFacts& facts);

// The row to select again after the list was rebuilt: -1 when the row at
// index still holds the transaction or no row holds it; otherwise the nearest
// row holding it, searched alternately below and above, below first.
int FindTransactionRow(const std::vector<std::string>& rowIds, int index, const std::string& transId);

// Adjust Trades # Sequence is offered in the Positions categories (1 and 2),
// By Symbol, with one row selected.
bool AdjustSequenceEnabled(int category, bool bySymbol, int selected);

// What "Adjust Trades # Sequence" offers for the position the screen tells
// it: -2 nothing told (neither direction), -1 the last row (up only), 0 the
// first row (down only), any other row both; the direction starts up unless
// only down is offered.
struct SequenceChoice {
  bool upEnabled = false;
  bool downEnabled = false;
  bool up = true;
};
SequenceChoice SequenceChoiceOf(int position);

// A "Quantity" or "Position" value read as a whole number (commas, "$" and
// "%" dropped, the fraction cut).
long long WholeNumberOf(const std::string& text);

// The first part of a split of the quantity at the position.
long long SplitFirstPart(long long quantity, long long position);

}  // namespace transedit

// The editing operations of the Transactions screen; the view calls them
// with the values of its list's rows.
class HTransEditor {
 public:
  // Add: the type chooser, then the dialog of the chosen action (without a
  // chooser, the sheet's plain add). False when nothing was opened.
  bool Add();

  // Modify one stored transaction: the reminders, then the edit
  // restrictions. True when the caller refreshes its lists.
  bool EditTransaction(const std::string& transId, const std::string& actionText, const std::string& symbol,
                       double quantity, PackedTime tradeDate);

  // Items 1 to 7 on the clicked row, with the rows above and below: true
  // when the store took the change, which is then followed up (the pairs
  // regrouped, the screens refreshed).
  bool Repair(int item, const HRow& clicked, const HRow& above, const HRow& below);

  // Items 11 and 12 for the marked row's key and the clicked row's symbol.
  // False when nothing was opened.
  bool OpenJournalOutEvents(const std::string& transId, const std::string& symbol);
  bool OpenOptionEvents(const std::string& transId);

 private:
  bool OpenSheet(int mode, const std::string& transId);
  bool RepairTime(const HRow& clicked, const HRow& neighbour, int seconds);
  bool RepairLongShort(const HRow& clicked);
  bool RepairCopy(const HRow& clicked);
  bool RepairSplit(const HRow& clicked);

  // The action text of the transaction being modified.
  std::string m_ActionText;
};
