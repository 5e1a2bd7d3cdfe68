#pragma once
#include <string>
#include <vector>

// The removed-transactions file: the transactions a user removes are deleted
// and recorded in "Removed_YYYYMM.csv" of the data folder (YYYYMM the local
// year and month of the removal), one file per calendar month, in the layout
// of the transaction history (its header once, at the top of a new file).
//
// The record is made before the deletion commits: the month's file with the
// new rows appended is written to a temporary file beside it and flushed to
// disk; the deletion then commits and the temporary file takes the month
// file's place. Every row of the listed transactions is recorded, rows
// marked as duplicates too (they are deleted with the others).
//
// False, with nothing deleted and the month's file as it was, when the id
// list is empty or not all numbers, the rows cannot be read, the record cannot
// be written, or the deletion fails. True when the deletion committed and the
// month's file holds the rows.
bool RemoveTransactionsToFile(const std::vector<std::string>& transIds);

// The month's file of a removal now: the data folder, "Removed_", the local
// year and month as "%04d%02d" and ".csv".
std::string GetRemovedTransFilePath();
