#pragma once
#include <set>
#include <string>

#include "core/HTable.h"

class HTag;

// Classification of transaction actions and the amount formulas.
//
// Every TransAction value has a long/short nature (TransType), an opening or
// closing position (TransPos), a side of the money, a sign rule, a
// counterpart on the other side and the event dialogs that apply to it. The
// functions below answer from one table of the 57 actions. Values that are
// not actions (below 0 or above 56) classify as -1, keep their sign, flip to
// themselves and open no dialog.
//
// The proceeds side holds the actions that close a position that is not
// short, or open one that is short (a sale of a long position, the opening of
// a short one). Every other action, including those classified 0 or -1, is on
// the cost side.

// ---------------------------------------------------------------------------
// Classification

// The TransType of the action: 1 Long, 2 Short, 3 Both, 0 for the income,
// interest, cash and expense entries, -1 for currency conversion, Ignore and
// any value that is not an action.
int TransTypeOfAction(int action);

// The position of a TransAction value: TransPosOpen for the actions that open
// a position, TransPosClose for those that close one, TransPosNull for the
// income, interest, cash and expense entries, and -1 for currency conversion,
// Ignore and any value that is not an action. No action is TransPosBoth.
int TransPosOfAction(int action);

// True when the action lies on the proceeds side (see above).
bool IsProceedsAction(int action);

// Applies the action's sign rule to the value in place: buying and the other
// cost-side trades are negated; the transfer actions (21, 22, 23, 47, 48)
// become non-negative, except that mode 2 negates them; every other action
// leaves the value alone. Always true.
bool ApplyActionSign(double& value, int action, int mode);

// The same trade on the other side (long becomes short and short long, buying
// stays buying and selling selling); the action itself when it has no
// counterpart. Not symmetric for 1: "Buy - Reinvest" flips to 4 "Buy to
// Cover", which flips to 0 "Buy".
int FlipActionDirection(int action);

// The action's form on the side transType (1 Long or 2 Short): the
// counterpart of an action of the other side, the action itself when it is
// already on that side or has no counterpart, or for any other transType.
int ToLongShortForm(int action, int transType);

// The DialogType values of the event dialogs offered for a trade of the
// action: 3 the journal-out dialog, 4 the exercise/assign/expire dialog. The
// answer differs for options (security types 1 to 4) and other securities.
std::set<int> GetEventDialogsForAction(int securityType, int action);

// The action adjusted to the security type of its symbol: kept when the
// type's rule accepts it, otherwise replaced by the type's nearest action of
// the same nature. 52 "Ignore" stays; a security type without a rule gives
// 52; Index, Currency Conversion and Undefined keep every action.
int AdjustActionForSecurityType(int action, int securityType);

// Clears out; false when the security type has no rule. Otherwise true, with
// out holding the closing actions that pair with an opening action, or the
// opening actions that a closing action may close; empty for any other
// action.
bool GetPairingActions(int action, int securityType, std::set<int>& out);

// Marks the note of a reminder as unconfirmed: an empty note becomes
// "Unconfirmed", a note that holds "Unconfirmed" anywhere stays as it is, any
// other note gets "Unconfirmed - " in front. Always true.
bool MarkNoteUnconfirmed(std::string& note);

// ---------------------------------------------------------------------------
// Amount formulas
//
// The amount of a transaction with quantity q, price p, fees F (commission,
// miscellaneous fee, SEC fee and federal tax), adjustments A (basis and
// exercise/assignment adjustment) and multiplier m (value multiplier of the
// symbol times the currency rate) is m x q x p - F + A on the proceeds side
// and m x q x p + F + A on the cost side. A multiplier that is not above 0
// counts as 1. Nothing is rounded; the amount is a magnitude whose display
// sign comes from ApplyActionSign. Each of the other functions solves the same
// equation for one field.

double CalcTransAmount(int action, const double& qty, const double& price, const double& fees, const double& adj,
                       double multiplier);
// The unit price; when qty is not above 0 the undivided numerator (total
// corrected by fees and adjustments) is returned, so callers test qty first.
double CalcTransPrice(int action, const double& qty, const double& total, const double& fees, const double& adj,
                      double multiplier);
// otherFees: the fees without the commission.
double CalcTransCommission(int action, const double& qty, const double& price, const double& total,
                           const double& otherFees, const double& adj, double multiplier);
// otherFees: SEC fee plus federal tax.
double CalcTransMiscFee(int action, const double& qty, const double& price, const double& total,
                        const double& commission, const double& otherFees, const double& adj, double multiplier);
// The quantity (note the order: fees before price); when price is not above 0
// the undivided numerator is returned, so callers test the price first.
double CalcTransQuantity(int action, const double& fees, const double& price, const double& total, const double& adj,
                         double multiplier);

// The amount of one part of a trade, the units from `before` to `after` of
// its `quantity`, by the trade's stored total `total`. whole is the whole
// trade's amount by CalcTransAmount (its quantity, price, fees, adjustments
// and multiplier), part the part's amount by the same formula (its share of
// the fees and adjustments).
//
// A trade's stored total is the amount the broker booked. Every total the
// program writes itself equals the amount formula (to the stored millionth);
// a total read from a statement may differ from it by the broker's own
// rounding or by charges the statement does not list. Where it agrees with
// the formula, or is not a broker's amount to follow (an action other than
// the trading actions 0 to 12, a total of 0, a total of the other sign than
// the amount), part is returned unchanged. Otherwise the parts follow the
// stored total: each part is the total's cumulative share up to `after`,
// rounded to the cent, less the cumulative share up to `before` (the whole
// total at the trade's end), so the parts of one trade, taken in the order
// they are matched, add up to its total exactly.
double TradePartAmount(int action, double total, double whole, double quantity, double before, double after,
                       double part);

// The currency rate of a transaction as its amounts use it: the stored
// trans_fx, or 1 when it is empty, 0, below 0 or no number (no rate recorded:
// the trade is in the account's own currency). Every amount formula of a
// stored or imported transaction reads its rate through this rule; reading an
// empty rate as 0 would drop the contract size of an option from its amount.
double TransAmountRate(double fx);
double TransAmountRate(const std::string& fxText);
// The multiplier m of a transaction's amount formulas: the symbol's value
// multiplier (HSymbolCache) times TransAmountRate of its trans_fx.
double TransAmountMultiplier(const std::string& symbol, const std::string& fxText);

// Sets the trans_total attribute of a transaction tag from its other
// attributes. The income, interest, cash and expense actions keep the total
// they hold. A currency rate that is empty or 0 counts as 1. Always true (a
// null tag is left alone).
bool RecalcRecordTotal(HTag* record);

// ---------------------------------------------------------------------------
// Rows of the import wizard
//
// A row holds text cells in trans_table column order (see TransColumn). Each
// operation refuses (false) a row that has fewer cells than it reads or
// writes and leaves it unchanged. Cells that hold no number read as 0. A
// currency rate (cell 28) of 0 or empty counts as 1, and the cell is set to
// "1". Results are written as numbers with up to 6 decimals, no grouping and
// no trailing zeros.

// Adjusts the row's action to its symbol's security type. False, with the
// row unchanged, when the adjusted action is an option result (13 to 20) or
// Ignore. A Journal Out becomes 48 "Journal Out." (Close, Long); a Journal In
// marks the row's journal-in cell; a changed action is written with its
// position and type.
bool AdjustImportAction(HRow& row);
// Computes the row's amount into computed; true when it agrees with the
// row's total to 6 decimals.
bool CheckImportAmount(HRow& row, double& computed);
// Writes the computed amount into the total cell.
bool RecalcImportAmount(HRow& row);
// Writes the price that gives the row's total (numbers rounded to 6 decimals
// first, the exercise/assignment adjustment excepted). A quantity that is not
// above 0 gives no price: the price cell is left as it was (the rate cell is
// still set to "1" when it held 0) and the result is false.
bool RecalcImportPrice(HRow& row);
// Writes the commission that gives the row's total.
bool RecalcImportCommission(HRow& row);
// Writes the miscellaneous fee that gives the row's total.
bool RecalcImportMiscFee(HRow& row);
