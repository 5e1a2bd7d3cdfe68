#pragma once
// The pieces of SQL text that the transaction store's statements share. Every
// value from outside enters a statement only through these helpers: numbers
// and id lists are checked to be whole numbers, texts and dates are written
// by the literal encoder.
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "ledgerbase/SqlLiteral.h"

class HCriticalSection;

namespace transsql {

// The store lock. Taken after the database lock (never the other way round),
// so a thread that holds a database transaction never waits for a thread
// that holds the store lock.
HCriticalSection& StoreLock();

// Ids and counts as checked whole numbers (the encoder's rule).
inline bool WholeNumber(const std::string& text, std::string& number) { return SqlWholeNumber(text, number); }
// A comma-separated list of whole numbers written without blanks; false for
// an empty list or when one item is not a whole number.
bool NumberList(const std::string& text, std::string& list);

// Ids per statement: fewer than the server's threshold (1,000) past which
// it turns a list into a table of its own, which it may then join with a
// whole table instead of looking each id up.
constexpr size_t kIdsPerStatement = 500;
// A list as NumberList writes it, in parts of at most kIdsPerStatement ids
// (a statement each, inside one transaction).
std::vector<std::string> IdParts(const std::string& list);

// The current client's id; empty when no client is current.
std::string ClientId();
// The current client's id, or "-1" (which names no client) when none is current.
std::string ClientIdOrNone();

// The account selector as a condition beginning with " and ": "-1" every
// account of the current client, "-2" its taxable and "-3" its non-taxable
// accounts (over the accounts table of alias accounts), any other whole
// number one account (the column oneAccount, e.g. "t.acct_id"). With
// clientSet the three selectors apply only while a client is current and
// otherwise fall through to the one-account form. False when the selector is
// not a whole number.
bool AccountSelector(const std::string& selector, const std::string& accounts, const std::string& oneAccount,
                     bool clientSet, std::string& clause);
// True for "-1", "-2" and "-3".
bool IsSpecialSelector(const std::string& number);

// " and <alias>trans_dup <> 1 " while duplicates are hidden; empty while they
// are shown. alias is "t." or "" and the like.
std::string DupFilter(const std::string& alias);
// " and t.trans_dup = 0" while duplicates are hidden, " and t.trans_dup <> 2"
// while they are shown.
std::string Dup0Filter();

// A symbol (or any other text) as an SQL string literal in its stored form.
std::string Text(const std::string& text);
// A local date-time as a UTC string literal of the database form.
std::string UtcLiteral(const HDateTime& local);
// A local date-time text ("y-m-d h:m:s", "m/d/y h:m:s" or the packed value in
// decimal) as a UTC string literal; a text that reads as no date gives the
// zero date.
std::string UtcLiteral(const std::string& localText);
// The packed value of a date text in the forms above; 0 when it reads as no date.
PackedTime DateValue(const std::string& text);

// Computed columns over the transaction table of the alias ("t", "a").
std::string FeeSum(const std::string& alias);
std::string FeeAndCommissionSum(const std::string& alias);
std::string AdjustmentSum(const std::string& alias);
// The quantity not yet in groups of the joined grp_table g, rounded or not.
std::string OpenQuantity(const std::string& alias);
std::string UnroundedOpenQuantity(const std::string& alias);

// The 29 columns of a transaction row (all but the change date), each with
// the prefix ("t." or "").
std::string TransColumns(const std::string& prefix);

// The reminder actions, and the closings by events and Journal Out.
extern const char* const kReminderActions;
extern const char* const kEventClosingActions;

// A number text as the server or the amount form gives it ("1,234.5").
double Number(const std::string& text);
// The TransAction value of a display text or of a number text.
int ActionOf(const std::string& text);
// A value with exactly 6 decimals, no grouping.
std::string SixDecimals(double value);
// The date part of a "MM/DD/YYYY HH:MM:SS" text.
std::string DateOnly(const std::string& text);

}  // namespace transsql
