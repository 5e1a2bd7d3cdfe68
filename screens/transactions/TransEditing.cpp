/*
 * Decides how trades are added, changed and repaired: action codes pick the dialog or refusal, and
 * the row repairs rewrite stored records. A repair works out its new values from the row's texts,
 * reads the stored record, runs the write inside StoreChangeWithReapply and calls
 * FollowStoredSymbols after success. Dialogs are callbacks in EditDialogs(), tested before use
 * because they may be unset. EditTransaction must set m_ActionText before OpenSheet, which reads
 * it to refuse actions that have a dialog of their own. Amounts are split as integers in
 * millionths so that parts add up exactly.
 */
#include "screens/transactions/TransEditing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "screens/EditDialogs.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/transactions/HTransactionScreen.h"

namespace transedit {

const char* const kInvalidActionText = "Please Select a Valid Action";
const char* const kUseAppropriateDialog = "Please use appropriate dialog to modify the transaction";
const char* const kJournalOutEventQuestion =
    "This transaction has a Journal Out event against it and can't be modified. To modify this transaction first "
    "use Edit/Add, Modify Journal Out Event to remove the Journal Out event that is creating this restriction.";

// Compares the text exactly with each action's display string and returns the first match, so the
// lowest number wins where two actions share a text. A missing enum and an empty text give -1 as
// well; callers test for a negative result before using it as an action.
int ActionOfText(const std::string& text) {
  const HEnum* actions = HEnum::GetEnum("TransAction");
  if (!actions || text.empty()) return -1;
  // The automatic exercises and assignments share their texts with the
  // ordinary ones, which the text names.
  for (int action = TransActionBuy; action <= TransActionAutoAssignPut; ++action)
    if (actions->GetFriendlyString(action) == text) return action;
  return -1;
}

// The substring tests run first because a journal row may hold more than the bare action name,
// which the exact comparison in ActionOfText would miss. A text holding both phrases counts as
// Journal In.
int RowActionOfText(const std::string& text) {
  if (text.find("Journal In") != std::string::npos) return TransActionJournalIn;
  if (text.find("Journal Out") != std::string::npos) return TransActionJournalOut;
  return ActionOfText(text);
}

namespace {

// The long and short forms, and the opening and closing counterparts.
constexpr int kLongShortPairs[][2] = {{0, 4}, {2, 3}, {5, 10}, {6, 9}, {7, 12}, {8, 11}};
// In both tables an action stands in one pair at most, so each lookup undoes itself: long/short
// turns 5 into 10 and 10 back into 5. Action 1 is in neither table and therefore has no
// counterpart.
constexpr int kOppositePairs[][2] = {{0, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};

// Looks on both sides of each pair, so a pair is written once and read in either direction. The
// table's length is deduced from the argument; a new pair needs no change here.
template <size_t N>
int OtherOfPair(const int (&pairs)[N][2], int action) {
  for (const auto& pair : pairs) {
    if (pair[0] == action) return pair[1];
    if (pair[1] == action) return pair[0];
  }
  return TransActionIgnore;
}

bool Among(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

// Rows can be shorter than the cell asked for, or empty when there is no neighbour; such a cell
// reads as empty text instead of running past the end.
std::string Cell(const HRow& row, int cell) { return cell < static_cast<int>(row.size()) ? row[cell] : std::string(); }

// The narrow cases name the one event that fits the action. The last text serves the remaining
// actions for which RelatedDialogTypes offers the option event dialog, such as 6, 8, 21 or 41 to
// 46.
std::string OptionEventItemText(int action) {
  if (action >= 17 && action <= 20) return "Expired Dialog";
  if (action == 13 || action == 14) return "Exercised Dialog";
  if (action == 15 || action == 16) return "Assigned Dialog";
  if (action == 9 || action == 11) return "Assign/Expire Dialog";
  if (action == 5 || action == 7) return "Exercise/Expire Dialog";
  return "Exercise/Assign/Expire Dialog";
}

}  // namespace

// An action outside the pairs comes back as TransActionIgnore. That is a result to test for, not
// an action to store; the repairs stop on it before they read the record.
int ReverseLongShort(int action) { return OtherOfPair(kLongShortPairs, action); }
int GetOppositeAction(int action) { return OtherOfPair(kOppositePairs, action); }

// Security types 1 to 4 can have option events, the others only Journal Out. For type 2, action 7
// gives both dialogs, while for type 0 the same action gives none. The result is an ordered set,
// so Journal Out (3) comes before the option event (4) in the menu.
std::set<int> RelatedDialogTypes(int securityType, int action) {
  if (securityType >= 1 && securityType <= 4) {
    if (Among(action, {5, 7, 21, 47})) return {kDialogJournalOut, kDialogOptionEvent};
    if (Among(action, {6, 55, 56}) || (action >= 8 && action <= 20) || (action >= 41 && action <= 46))
      return {kDialogOptionEvent};
    if (Among(action, {22, 48})) return {kDialogJournalOut};
    return {};
  }
  if (Among(action, {0, 1, 21, 22, 47, 48})) return {kDialogJournalOut};
  return {};
}

SequenceChoice SequenceChoiceOf(int position) {
  SequenceChoice choice;
  // This has to return before the tests below: -2 is neither 0 nor -1, so it would otherwise
  // switch both directions on.
  if (position == -2) return choice;
  choice.upEnabled = position != 0;
  choice.downEnabled = position != -1;
  choice.up = position != 0;
  return choice;
}

// The fraction is cut toward zero, not rounded: "$1,250.75" gives 1250 and "-2.7" gives -2.
long long WholeNumberOf(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (c != ',' && c != '$' && c != '%') clean += c;
  const double value = StrToDouble(clean);
  return static_cast<long long>(std::trunc(value));
}

// A trade larger than the position is cut so that the second part equals the position's size: 300
// at a position of 100 or -100 gives 200 first and 100 left. Otherwise it is halved and an odd
// unit goes to the second part, so 5 gives 2 and 3. A quantity of 1 would give 0, which is why
// RepairSplit turns it away beforehand.
long long SplitFirstPart(long long quantity, long long position) {
  const long long magnitude = std::llabs(position);
  if (position != 0 && quantity > magnitude) return quantity - magnitude;
  return quantity / 2;
}

// A click below the rows gives only the Add item. On a row, the repairs come first and only in
// their category, then the editing items, then the related dialogs, each behind a separator of its
// own.
std::vector<MenuItem> BuildRowMenu(const RowMenuFacts& facts) {
  std::vector<MenuItem> items;
  auto add = [&items](int id, const std::string& text, bool enabled = true) {
    items.push_back({id, text, false, enabled});
  };
  auto separator = [&items] { items.push_back({0, "", true, true}); };
  if (facts.row < 0) {
    add(kItemAdd, "Add Transaction");
    return items;
  }
  // Repairs, Modify and the related dialogs act on one trade, so they need exactly one selected
  // row. Add and Delete stay in the menu for any selection.
  const bool one = facts.selected == 1;
  const int action = RowActionOfText(Cell(facts.clicked, kTransCellAction));
  const std::string symbol = Cell(facts.clicked, kTransCellSymbol);
  if (facts.category == kRepairCategory && one) {
    // A neighbour counts only when it exists and has the same symbol, because RepairTime takes the
    // new time from that neighbour's date. The first row gets no Earlier item and the last row no
    // Later item.
    if (facts.row > 0 && !facts.above.empty() && Cell(facts.above, kTransCellSymbol) == symbol)
      add(kItemEarlier, "Earlier (Decrement Time)");
    if (facts.row < facts.rowCount - 1 && !facts.below.empty() && Cell(facts.below, kTransCellSymbol) == symbol)
      add(kItemLater, "Later (Increment Time)");
    // An unknown action must not reach TransTypeOfAction; -1 stands in for its type and matches
    // neither item below.
    const int type = action >= 0 ? TransTypeOfAction(action) : -1;
    if (type == 2) add(kItemMakeLong, "Make Action Long");
    if (type == 1) add(kItemMakeShort, "Make Action Short");
    separator();
    // These lists are the second and the first members of kOppositePairs, so GetOppositeAction has
    // an answer for whatever is offered here and at most one copy item appears. A change to the
    // pairs needs the same change in both lists.
    if (Among(action, {2, 4, 6, 8, 10, 12})) add(kItemCopyToOpen, "Copy To Open");
    if (Among(action, {0, 3, 5, 7, 9, 11})) add(kItemCopyToClose, "Copy To Close");
    // Uses the same whole number as RepairSplit, so the item does not appear for a quantity the
    // repair would turn down. "1.9" reads as 1 and gets no item.
    if (WholeNumberOf(Cell(facts.clicked, kTransCellQuantity)) > 1) add(kItemSplit, "Split Transaction");
    separator();
  }
  const EditDialogSet& dialogs = EditDialogs();
  if (one) add(kItemModify, "Modify Transaction");
  add(kItemAdd, "Add Transaction");
  add(kItemDelete, "Delete Transaction");
  if (one && action >= 0) {
    // The item is added even when its callback is not set, but disabled. OpenJournalOutEvents and
    // OpenOptionEvents test the same two callbacks again before they call them.
    for (int dialog : RelatedDialogTypes(facts.securityType, action)) {
      separator();
      if (dialog == kDialogJournalOut)
        add(kItemJournalOut, "Journal Out Event Dialog", static_cast<bool>(dialogs.journalOutForTransaction));
      else if (dialog == kDialogOptionEvent)
        add(kItemOptionEvent, OptionEventItemText(action), static_cast<bool>(dialogs.optionEventForTransaction));
    }
  }
  return items;
}

// Widens the search one row at a time in both directions, so the nearest match wins and a tie goes
// to the row below: from index 3, matches in rows 1 and 5 give 5. An index of -1 still reaches the
// whole list, since the steps then read rows 0 to count - 1. The -1 result covers both "no move
// needed" and "not found".
int FindTransactionRow(const std::vector<std::string>& rowIds, int index, const std::string& transId) {
  const int count = static_cast<int>(rowIds.size());
  if (transId.empty()) return -1;
  if (index >= 0 && index < count && rowIds[index] == transId) return -1;
  for (int step = 1; step <= count; ++step) {
    const int below = index + step;
    if (below >= 0 && below < count && rowIds[below] == transId) return below;
    const int above = index - step;
    if (above >= 0 && above < count && rowIds[above] == transId) return above;
  }
  return -1;
}

bool AdjustSequenceEnabled(int category, bool bySymbol, int selected) {
  return (category == 1 || category == 2) && bySymbol && selected == 1;
}

}  // namespace transedit

using namespace transedit;

namespace {

constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;
// The Cancel button makes this a real question; callers go on only when the answer is kIdOk.
constexpr unsigned kQuestion = platform::kMbOkCancel | platform::kMbIconWarning;

// Says that the dialog an action needs is not part of this version.
void Unavailable(const std::string& dialog) {
  ShowMessage("This version of Quillmark cannot open the " + dialog + ".", kWarning);
}

// An amount in millionths, as stored.
long long Scaled(const std::string& text) { return std::llround(StrToDouble(text) * 1000000.0); }

// The sign is printed apart from the digits because a whole part of 0 could not carry it: -500000
// becomes "-0.500000". The output has six decimals, the scale that Scaled reads back.
std::string ScaledText(long long value) {
  // Negating in unsigned arithmetic is defined even for the smallest long long, whose positive
  // value does not fit the signed type.
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu.%06llu", value < 0 ? "-" : "", magnitude / 1000000ULL,
                magnitude % 1000000ULL);
  return text;
}

// part / whole of the amount, rounded to the stored scale (half away from 0).
long long ShareOf(long long amount, long long part, long long whole) {
  // The product of two scaled values can pass 64 bits: 10,000 in money times 1,000 in quantity is
  // 10^10 times 10^9, or 10^19. The whole must not be zero; RepairSplit makes sure that it is
  // positive.
  const __int128 product = static_cast<__int128>(amount) * part;
  __int128 quotient = product / whole;
  const __int128 rest = product % whole;
  const __int128 twice = (rest < 0 ? -rest : rest) * 2;
  // Integer division cuts toward zero, so the quotient moves one step away from zero when the
  // remainder is at least half of the whole. 5 times 1/2 gives 2 with remainder 1 and becomes 3;
  // -5 becomes -3.
  if (twice >= (whole < 0 ? -static_cast<__int128>(whole) : whole)) quotient += (product < 0) != (whole < 0) ? -1 : 1;
  return static_cast<long long>(quotient);
}

// The date of a "Transacted" value; false when it is no date.
bool ReadTransacted(const std::string& text, HDateTime& out) {
  const std::string trimmed = Trim(text);
  // Text without a slash or a dash is refused before parsing, so an empty cell or a bare number is
  // not taken for a date.
  if (trimmed.find('/') == std::string::npos && trimmed.find('-') == std::string::npos) return false;
  out = HDateTime(ParseDateTime(trimmed));
  // Checks each part by itself; the day may be up to 31 in any month. The year limit keeps the
  // result within the four digits that SqlDateText writes.
  return out.GetYear() > 0 && out.GetYear() < 10000 && out.GetMonth() >= 1 && out.GetMonth() <= 12 &&
         out.GetDay() >= 1 && out.GetDay() <= 31 && out.GetHour() <= 23 && out.GetMinute() <= 59 &&
         out.GetSecond() <= 59;
}

std::string SqlDateText(const HDateTime& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(),
                d.GetHour(), d.GetMinute(), d.GetSecond());
  return text;
}

void DatesAsText(TransRecord& rec);

// The stored transaction of the row; false when the row has no key or the
// transaction has gone.
bool ReadStored(const HRow& row, TransRecord& rec) {
  const std::string id = row.size() > kTransCellTransId ? row[kTransCellTransId] : std::string();
  if (Trim(id).empty()) return false;
  HTransDAO store;
  // A record that comes back without its id counts as not found, because the repairs address their
  // writes by that id.
  if (!store.GetTransaction(id, rec) || rec.Get(TransColumnId).empty()) return false;
  // Converting here lets ShiftTradeDate parse the trade date as SQL text and lets the repairs
  // write the record back in the store's own form.
  DatesAsText(rec);
  return true;
}

// The same for a repair that changes the trade's date, quantity or action:
// a lot a corporate action made is refused with the action's message.
bool ReadRepairable(const HRow& row, TransRecord& rec) {
  const std::string id = row.size() > kTransCellTransId ? row[kTransCellTransId] : std::string();
  // Asked before the record is read, and the message is shown here, so a caller simply returns
  // false. RepairCopy goes straight to ReadStored instead, since it leaves the clicked trade as it
  // is.
  if (const unsigned refusal = MadeLotMessage(id)) {
    ShowTransEditRefusal(id, refusal);
    return false;
  }
  return ReadStored(row, rec);
}

// The record's dates as the store writes them (local "YYYY-MM-DD HH:MM:SS");
// the store reads them as packed numbers.
void DatesAsText(TransRecord& rec) {
  for (int slot : {TransColumnDtTrade, TransColumnDtSettle, TransColumnDtJrnl}) {
    const std::string text = Trim(rec.Get(slot));
    // An empty date stays empty, and one that already has separators is left alone, so running
    // this twice on a record changes nothing more.
    if (text.empty() || text.find('-') != std::string::npos || text.find('/') != std::string::npos) continue;
    rec.Set(slot, SqlDateText(HDateTime(ParseDateTime(text))));
  }
}

// Expects the trade date as SQL text, so the record must have come through ReadStored. Subtract is
// given a positive count, hence the changed sign for a move backwards.
void ShiftTradeDate(TransRecord& rec, int seconds) {
  HDateTime date(ParseSqlDateTime(rec.Get(TransColumnDtTrade)));
  if (seconds < 0)
    date.Subtract(0, 0, 0, 0, 0, -seconds);
  else
    date.Add(0, 0, 0, 0, 0, seconds);
  rec.Set(TransColumnDtTrade, SqlDateText(date));
}

// EditTransaction asks this first; a reminder goes through its own dialogs and never gets to the
// restriction lookup.
bool IsReminder(int action) { return (action >= 41 && action <= 46) || action == TransActionJournalOutRemind; }

// OpenSheet refuses these actions because the plain sheet does not handle them. The range is the
// one Add sends to the option event dialog, so the two must change together.
bool NeedsItsOwnDialog(int action) {
  return (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) ||
         action == TransActionJournalOut;
}

}  // namespace

// ------------------------------------------------------------------ adding

bool HTransEditor::Add() {
  const EditDialogSet& dialogs = EditDialogs();
  if (!dialogs.chooseTransactionType) {
    // Without the type chooser the sheet adds, its action chosen on it.
    if (!dialogs.transactionSheet) {
      Unavailable("transaction sheet");
      return false;
    }
    dialogs.transactionSheet(TransSheetRequest());
    return true;
  }
  int securityType = -1, action = -1;
  // Leaving the chooser without a choice ends the operation quietly, with no message.
  if (!dialogs.chooseTransactionType(0, securityType, action)) return false;
  // The option events and Journal Out are taken out before the general range test below, which
  // would either refuse them or send them to the plain sheet.
  if (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) {
    if (!dialogs.optionEvent) {
      Unavailable("Exercise/Assign/Expire Options dialog");
      return false;
    }
    dialogs.optionEvent(action);
    return true;
  }
  if (action == TransActionJournalOut) {
    if (!dialogs.journalOut) {
      Unavailable("Journal Out events dialog");
      return false;
    }
    dialogs.journalOut();
    return true;
  }
  // What is left must be an action from 0 to 40 other than the two named here. A chooser that
  // leaves the action at -1 ends up here too and gets the message.
  if (action < 0 || action > 40 || action == TransActionCashReturned || action == TransActionCurConv) {
    ShowMessage(kInvalidActionText, kWarning);
    return false;
  }
  if (!dialogs.transactionSheet) {
    Unavailable("transaction sheet");
    return false;
  }
  TransSheetRequest request;
  request.securityType = securityType;
  request.action = action;
  dialogs.transactionSheet(request);
  return true;
}

// ------------------------------------------------------------------ modifying

bool HTransEditor::OpenSheet(int mode, const std::string& transId) {
  // The action comes from m_ActionText, not from a parameter, so EditTransaction has to store the
  // text before it calls this.
  const int action = ActionOfText(m_ActionText);
  if (NeedsItsOwnDialog(action)) {
    ShowMessage(kUseAppropriateDialog, kWarning);
    return false;
  }
  const EditDialogSet& dialogs = EditDialogs();
  if (!dialogs.transactionSheet) {
    Unavailable("transaction sheet");
    return false;
  }
  TransSheetRequest request;
  request.mode = mode;
  request.key = transId;
  dialogs.transactionSheet(request);
  return true;
}

// Reminders are handled first, then the edit restriction picks between a refusal, a question and
// the sheet. The result tells the caller whether to refresh, not whether something opened: some
// branches open the sheet and still return false.
bool HTransEditor::EditTransaction(const std::string& transId, const std::string& actionText,
                                   const std::string& symbol, double quantity, PackedTime tradeDate) {
  const int action = ActionOfText(actionText);
  if (action < 0 || Trim(transId).empty()) return false;
  m_ActionText = actionText;
  RegisterTransEditTexts();
  const EditDialogSet& dialogs = EditDialogs();

  if (IsReminder(action)) {
    if (!dialogs.applyReminder) {
      Unavailable("Apply Reminder dialog");
      return false;
    }
    // Starts as true for the option reminders and false for the Journal Out one, and is tested
    // again after the dialog. A Journal Out reminder goes on to the Journal Out dialog only while
    // the flag is false; otherwise the option event dialog opens.
    bool optionReminder = action != TransActionJournalOutRemind;
    if (dialogs.applyReminder(symbol, tradeDate, action, optionReminder) != platform::kIdOk) return false;
    if (action != TransActionJournalOutRemind || optionReminder) {
      if (!dialogs.optionEventForReminder) {
        Unavailable("Exercise/Assign/Expire Options dialog");
        return false;
      }
      return dialogs.optionEventForReminder(symbol, quantity, tradeDate, action) == platform::kIdOk;
    }
    if (!dialogs.journalOutForReminder) {
      Unavailable("Journal Out events dialog");
      return false;
    }
    return dialogs.journalOutForReminder(symbol, quantity, tradeDate) == platform::kIdOk;
  }

  // A nonzero id selects a registered message, 0 the text passed in. Cancel stops here with
  // nothing opened. The lambda captures by reference, which is fine because it is called only
  // within this method.
  auto askThenOpenEvent = [&](bool journalOut, const std::string& question, unsigned questionId) {
    const int answer = questionId ? ShowMessageId(questionId, kQuestion) : ShowMessage(question, kQuestion);
    if (answer != platform::kIdOk) return false;
    const auto& open = journalOut ? dialogs.journalOutForJournalEvent : dialogs.optionEventForTransactionEvent;
    if (!open) {
      Unavailable(journalOut ? "Journal Out events dialog" : "Exercise/Assign/Expire Options dialog");
      return false;
    }
    open(transId);
    return true;
  };

  const int restriction = GetTransEditRestriction(transId);
  const bool buyOrSell = action == TransActionBuy || action == TransActionSale;
  switch (restriction) {
    // The warning does not end the edit: the sheet still opens, in mode 14 instead of the usual 1,
    // and the caller is told not to refresh.
    case 1:
    case 2:
      ShowMessageId(TransEditChangeMessage(restriction), kWarning);
      OpenSheet(14, transId);
      return false;
    case 3:
      // A Journal Out action only gets the warning. Any other action blocked by a Journal Out
      // event is offered the dialog in which that event can be removed.
      if (action == TransActionJournalOut) {
        ShowMessageId(TransEditChangeMessage(restriction), kWarning);
        return false;
      }
      return askThenOpenEvent(true, kJournalOutEventQuestion, 0);
    case 8:
      ShowTransEditRefusal(transId, TransEditChangeMessage(restriction));
      return false;
    case 4:
    case 5:
    case kTransEditGroupsUnread:
      ShowMessageId(TransEditChangeMessage(restriction), kWarning);
      return false;
    case 6:
      if (buyOrSell) return OpenSheet(7, transId);
      // Does not use askThenOpenEvent because Cancel means something else here: it opens the sheet
      // in mode 14 instead of stopping. OpenSheet can still refuse it when the action needs its
      // own dialog.
      if (ShowMessageId(TransEditChangeMessage(6), kQuestion) != platform::kIdOk) {
        OpenSheet(14, transId);
        return false;
      }
      if (!dialogs.optionEventForTransactionEvent) {
        Unavailable("Exercise/Assign/Expire Options dialog");
        return false;
      }
      dialogs.optionEventForTransactionEvent(transId);
      return true;
    case 7:
      // As for restriction 6, a plain buy or sale goes to the sheet in mode 7. For other actions
      // Cancel leaves everything closed.
      if (buyOrSell) return OpenSheet(7, transId);
      return askThenOpenEvent(false, "", TransEditChangeMessage(7));
    default:
      return OpenSheet(1, transId);
  }
}

// ------------------------------------------------------------------ repairs

bool HTransEditor::Repair(int item, const HRow& clicked, const HRow& above, const HRow& below) {
  switch (item) {
    case kItemEarlier:
      return RepairTime(clicked, above, -1);
    case kItemLater:
      return RepairTime(clicked, below, 1);
    // Both items share one method, since the direction follows from the clicked row's present
    // action; the two copy items below work the same way.
    case kItemMakeLong:
    case kItemMakeShort:
      return RepairLongShort(clicked);
    case kItemCopyToOpen:
    case kItemCopyToClose:
      return RepairCopy(clicked);
    case kItemSplit:
      return RepairSplit(clicked);
    default:
      return false;
  }
}

// The new time is the neighbour's, moved by one second, not the trade's own: with the row above at
// 10:00:05, Earlier stores 10:00:04. The neighbour's date is read first, so an unreadable one ends
// the repair before the store is asked.
bool HTransEditor::RepairTime(const HRow& clicked, const HRow& neighbour, int seconds) {
  HDateTime date;
  if (!ReadTransacted(Cell(neighbour, kTransCellDate), date)) return false;
  TransRecord rec;
  if (!ReadRepairable(clicked, rec)) return false;
  if (seconds < 0)
    date.Subtract(0, 0, 0, 0, 0, -seconds);
  else
    date.Add(0, 0, 0, 0, 0, seconds);
  // A false result means that the change was not stored; the follow-up is then skipped, as there
  // is nothing to regroup or refresh.
  if (!StoreChangeWithReapply([&] { return HTransDAO().SetTradeDate(rec.Get(TransColumnId), SqlDateText(date)); }))
    return false;
  FollowStoredSymbols("The transaction's time was changed.", {rec.Get(TransColumnSymName)});
  return true;
}

bool HTransEditor::RepairLongShort(const HRow& clicked) {
  const std::string actionText = Cell(clicked, kTransCellAction);
  // Works from the action shown in the row, and the check for TransActionIgnore comes before the
  // record is read, so an action without a counterpart never gets as far as the store.
  const int reversed = ReverseLongShort(RowActionOfText(actionText));
  if (reversed == TransActionIgnore) {
    ShowMessage("CTransView::ReverseLongShort(TransAction) - parameter exception: " + actionText, kWarning);
    return false;
  }
  TransRecord rec;
  if (!ReadRepairable(clicked, rec)) return false;
  if (!StoreChangeWithReapply([&] { return HTransDAO().SetActionTypePos(rec.Get(TransColumnId), reversed); }))
    return false;
  FollowStoredSymbols("The transaction's action was changed.", {rec.Get(TransColumnSymName)});
  return true;
}

bool HTransEditor::RepairCopy(const HRow& clicked) {
  const std::string actionText = Cell(clicked, kTransCellAction);
  const int opposite = GetOppositeAction(RowActionOfText(actionText));
  if (opposite == TransActionIgnore) {
    ShowMessage("CTransView::GetOppositeAction(TransAction) - parameter exception: " + actionText, kWarning);
    return false;
  }
  TransRecord rec;
  if (!ReadStored(clicked, rec)) return false;
  // The changes go into a clone owned here; the record that was read keeps its values and supplies
  // the symbol for the follow-up.
  std::unique_ptr<TransRecord> copy(rec.Clone());
  const int position = TransPosOfAction(opposite);
  copy->Set(TransColumnAction, std::to_string(opposite));
  copy->Set(TransColumnPos, std::to_string(position));
  // An opening copy is dated one second before the clicked trade and a closing copy one second
  // after, so the opening side comes first. For a sale at 10:00:00 that closes, the copy to open
  // gets 09:59:59.
  ShiftTradeDate(*copy, position == TransPosOpen ? -1 : 1);
  if (!StoreChangeWithReapply([&] { return HTransDAO().Insert(*copy); })) return false;
  FollowStoredSymbols("The copy of the transaction was added.", {rec.Get(TransColumnSymName)});
  return true;
}

// The clicked record is rewritten as the first part and a clone is added as the rest. Fields other
// than quantity, the listed amounts and the rest's trade date are the same in both.
bool HTransEditor::RepairSplit(const HRow& clicked) {
  const long long quantity = WholeNumberOf(Cell(clicked, kTransCellQuantity));
  if (quantity <= 1) return false;
  const long long first = SplitFirstPart(quantity, WholeNumberOf(Cell(clicked, kTransCellPosition)));
  TransRecord rec;
  if (!ReadRepairable(clicked, rec)) return false;
  // The parts share the stored quantity, a fraction included, and with it the
  // money, by quantity: the first share rounded to the stored scale, the rest
  // to the second, so that the two add up to the whole.
  const long long whole = Scaled(rec.Get(TransColumnQty));
  const long long firstQty = first * 1000000LL;
  // The first part was worked out from the row's text while the whole comes from the store, and
  // the two can differ. Both parts must come out above zero, otherwise nothing is written.
  if (first <= 0 || whole <= 0 || firstQty >= whole) return false;
  std::unique_ptr<TransRecord> rest(rec.Clone());
  rec.Set(TransColumnQty, ScaledText(firstQty));
  rest->Set(TransColumnQty, ScaledText(whole - firstQty));
  for (int slot : {TransColumnCommission, TransColumnSecFee, TransColumnMiscFee, TransColumnFedTax,
                   TransColumnTotal, TransColumnBaseAdj, TransColumnExAssAdj}) {
    const std::string text = rec.Get(slot);
    // A blank amount stays blank in both parts instead of turning into a zero.
    if (Trim(text).empty()) continue;
    const long long amount = Scaled(text);
    const long long share = ShareOf(amount, firstQty, whole);
    rec.Set(slot, ScaledText(share));
    // Taken by subtraction, not by a second rounding, so nothing is lost or gained: 10.00 split
    // 200 to 100 gives 6.666667 and 3.333333.
    rest->Set(slot, ScaledText(amount - share));
  }
  // Puts the rest one second after the first part, which keeps the original time, so the two have
  // a definite order.
  ShiftTradeDate(*rest, 1);
  // One change: the first part and the rest land together, with the
  // corporate actions applied again over them, or not at all.
  if (!StoreChangeWithReapply([&] {
        HTransDAO store;
        // The insert is tried only after the first part was stored, and a failure of either makes
        // the whole change report false.
        return store.ModifyTransaction(rec) && store.Insert(*rest);
      }))
    return false;
  FollowStoredSymbols("The transaction was split in two.", {rec.Get(TransColumnSymName)});
  return true;
}

// ------------------------------------------------------------------ related dialogs

bool HTransEditor::OpenJournalOutEvents(const std::string& transId, const std::string& symbol) {
  // A marked row may have no key, and an event dialog has nothing to work on without one; this
  // returns quietly, whereas a dialog that is not there gets a message.
  if (Trim(transId).empty()) return false;
  const EditDialogSet& dialogs = EditDialogs();
  if (!dialogs.journalOutForTransaction) {
    Unavailable("Journal Out events dialog");
    return false;
  }
  dialogs.journalOutForTransaction(transId, symbol);
  return true;
}

bool HTransEditor::OpenOptionEvents(const std::string& transId) {
  if (Trim(transId).empty()) return false;
  const EditDialogSet& dialogs = EditDialogs();
  if (!dialogs.optionEventForTransaction) {
    Unavailable("Exercise/Assign/Expire Options dialog");
    return false;
  }
  dialogs.optionEventForTransaction(transId);
  return true;
}
