#pragma once
#include <string>

class TransRecord;

// The edit restrictions of stored transactions: whether, and why, a
// transaction may not be changed or deleted by ordinary editing, as a
// TransEditRestriction code:
//   0 not protected
//   1 it holds locked quantity in the current grouping
//   2 it is in a fixed "Manual" pair
//   3 it is in a fixed Journal Out pair
//   4 it is in a fixed mark-to-market pair
//   5 a mark-to-market event opened or closed it
//   6 it is in a fixed option or cover pair, or an exercise, assignment or
//     expiry event generated it
//   7 a covered-call or covered-put event names it
//   8 it is in a fixed corporate-action pair
//   9 the groups could not be read (kTransEditGroupsUnread): whether it is
//     in a locked group cannot be told, so it is refused as if it were
//  10 a standing corporate action made it (kTransEditMadeByAction): the lot
//     it reopened, split or spun off, or the cash it paid. The action keeps
//     it under its id whenever it is applied again, so its deletion and a
//     change of its trade date, quantity, price, action or symbol are
//     refused; its account, notes and fees may change (the sheet and the
//     account move let those through, MadeLotChangeMessage)

// The code of a transaction whose groups could not be read.
constexpr int kTransEditGroupsUnread = 9;
// The code of a lot a standing corporate action made.
constexpr int kTransEditMadeByAction = 10;

// What is known of one transaction, from whatever source.
struct TransEditFacts {
  bool locked = false;
  bool markToMarket = false;
  int fixedGroupType = -1;  // GroupType of the fixed pair that holds it; -1 none
  bool generatedByEvent = false;
  bool coverEvent = false;
  bool madeByAction = false;  // a standing corporate action made it
};

// The one rule that turns the facts into the code: tested in the order 1, 5,
// the fixed pair's type ("Auto" and "Open Only" give 0 at once, without the
// option event tests), 6, 7, then 10: a made lot that a sale matched is
// still the action's lot.
int TransEditRestrictionCode(const TransEditFacts& facts);

// The string-table message that refuses a change, or a deletion, of the code
// (0 for code 0).
unsigned TransEditChangeMessage(int code);
unsigned TransEditDeleteMessage(int code);

// The code of one transaction: the locked quantity and the fixed pair come
// from the group manager's groupings, the events from the event tables. While
// no group manager has a current grouping, or while it waits to be rebuilt
// whole, the answer comes from the stored groups (TransEditGuard's
// stored-data answer); when they cannot be read, the code is
// kTransEditGroupsUnread: a lock is never taken off by a failed read. An id
// that is not a number, or not stored, gives 0.
int GetTransEditRestriction(const std::string& transId);

// Puts the refusal texts of the codes into the string table (once).
void RegisterTransEditTexts();

// The refusal shown for a transaction: the text of msgId, and for the
// corporate-action refusal a line naming the action that holds the trade
// (its kind, symbol and date) and what to do: delete that action, which
// takes the lots it made with what was done to them; a lot it made keeps
// what may change (account, note, fees). Without a readable action the text
// of msgId alone.
std::string TransEditRefusalText(const std::string& transId, unsigned msgId);
// The corporate action that holds the trade, in words ("the Split of CS on
// 03/01/2010"): the latest that closed it or closed a lot with it, else the
// one that made it; empty when none does or it cannot be read.
std::string HoldingActionName(const std::string& transId);
// Shows that refusal (OK, warning icon); returns the box's answer.
int ShowTransEditRefusal(const std::string& transId, unsigned msgId);

// What a tool that works on many trades says of the made lots it left: how
// many, and why (the corporate-action refusal). Empty for 0.
std::string MadeLotsLeftText(int count);

// msgId becomes the deletion (or change) message of the code; true only for
// code 0. CanModifyTransaction with showMessage shows a refusal through the
// message presenter (OK, warning icon), as TransEditRefusalText. A caller
// that changes only what a made lot keeps (its account, notes, fees) lets
// code 10 through itself.
bool CanDeleteTransaction(const std::string& transId, unsigned& msgId);
bool CanModifyTransaction(const std::string& transId, unsigned& msgId, bool showMessage);

// Deletes a trade that an option event manages through that event: 0 when
// the trade is not such a trade (only Buy, Sell, the exercise, assignment and
// expiry results 13 to 20 and the automatic ones 53 to 56, with code 6 or 7)
// and nothing was done; 1 when it was deleted; 2 when the deletion failed
// (the caller says so); 3 when the user declined or was shown why it was
// refused (nothing more to say).
int DeleteEventManagedTrade(std::string transId, std::string symbol, int action);

// A lot a standing corporate action made (the lot it reopened, split or
// spun off, the cash it paid) is the trader's lot: its account, notes and
// fees may change, but its trade date, quantity, price, action and symbol
// are the action's, which keeps the lot under its id whenever it is applied
// again, and it goes only with its action. The message that refuses such a
// change or deletion (the corporate-action one), or 0 when the trade is no
// such lot or the change keeps those fields; a read that fails refuses with
// a message that says the data could not be read, never lets the change
// through.
// MadeLotMessage refuses the lot's deletion, and a tool's change of its date,
// quantity, action or symbol (whatever the value); MadeLotChangeMessage a
// stored change that alters one of them.
unsigned MadeLotMessage(const std::string& transId);
// Whether a standing corporate action made the trade, whatever else holds it
// (a lot it made may also be locked, or closed by a later action); false
// when the read fails. A text that is no whole number was made by none.
bool IsMadeByAction(const std::string& transId, bool& made);
unsigned MadeLotChangeMessage(const TransRecord& after);

// Makes GetTransEditRestriction the answer of TransEditGuard, so that the
// maintenance tools ask the same rule (the program calls it once its group
// manager exists).
void InstallTransEditRestriction();
