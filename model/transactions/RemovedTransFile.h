#pragma once
#include <string>
#include <vector>

// The removed-transactions file: the transactions a user removes are deleted
// and recorded in "Removed_YYYYMM.csv" of the data folder (YYYYMM the local
// year and month of the removal), one file per calendar month, in the layout
// of the transaction history (its header once, at the top of a new file).
//
// The record is in place before the deletion commits: the month's file with
// the new rows appended is written to a temporary file beside it, flushed to
// disk, marked pending (the removal's ids in "<month file>.pending") and
// renamed over the month's file (the previous file is kept aside until the
// end); only then are the rows deleted and the deletion committed. When the
// deletion or its commit fails, the previous month's file is put back (or
// the new one removed when there was none); the pending mark goes once the
// outcome is settled. Every row of the listed transactions is recorded, rows
// marked as duplicates too (they are deleted with the others). Called inside
// the caller's open transaction, the deletion commits with the caller's
// outermost level and the record is settled then by what was committed.
//
// False, with nothing deleted and the month's file as it was, when the id
// list is empty or not all numbers, the rows cannot be read, the record cannot
// be written or put in place, or the deletion or its commit fails. True when
// the deletion committed; the month's file then holds the rows. A commit
// whose outcome cannot be read back keeps the record pending and gives false.
bool RemoveTransactionsToFile(const std::vector<std::string>& transIds);

// The same removal with its record at a path the user chose (the excess
// transactions of a reconciliation): the file holds the history header and
// the rows, and replaces what was at the path (a regular file only; a link
// or a folder is refused). Its pending mark lies in the data folder
// ("Removed_record_....pending") and names the path; until the outcome is
// settled a file that was at the path is kept aside, and it is put back when
// the deletion does not commit. FileFailed when nothing was deleted because
// the record could not be written or put in place (or the ids or rows could
// not be read); DeleteFailed when the deletion or its commit failed (the
// path then as it was before).
enum class RemovalResult { Removed, FileFailed, DeleteFailed };
RemovalResult RemoveTransactionsToChosenFile(const std::vector<std::string>& transIds, const std::string& path);

// Settles the removals that an end of the process cut short, by their
// pending marks in the data folder: a record whose transactions are all gone
// from the database is kept, one of which any transaction is still stored is
// taken back (the file at its place as it was before). Run at start, before
// anything else changes the transactions. The number of marks settled.
int ReconcileRemovalRecords();

// The month's file of a removal now: the data folder, "Removed_", the local
// year and month as "%04d%02d" and ".csv".
std::string GetRemovedTransFilePath();

// Called before each step of a removal that follows the written record:
// "place" (the new month's file takes the old one's place), "delete",
// "commit" and "settle" (the pending mark taken away). A hook that returns
// false makes that step fail as a failing file system or database would (a
// failed "commit" rolls the deletion back, a failed "settle" leaves the
// record pending), so that the failure paths can be followed. Null for none.
// The archive of prior tax years passes "archive commit" (its file in place,
// its deletion not yet committed) and its restore "restore commit" through
// the same hook.
typedef bool (*RemovalStepHook)(const std::string& step);
void SetRemovalStepHook(RemovalStepHook hook);
// False when the installed hook makes the step fail.
bool RemovalStepAllowed(const std::string& step);
