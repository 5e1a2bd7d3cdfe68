#pragma once
#include <string>

class DBQueryResult;

// The transaction-history CSV file: the history header and one line per row
// of a transaction export selection (HTransDAO::GetTransactionsForCsv and
// GetTransactionsForExport), 18 fields each. Fields go through the shared CSV
// field writer and every line ends with CR LF, so the line reader reads the
// file back to the values written.

// The header line, without its line end.
extern const char* const kTransHistoryHeader;

// The text of the file: the header line when withHeader is set, then the
// rows.
std::string BuildTransactionsCsvText(const DBQueryResult& rows, bool withHeader);

// Writes the rows to the file. Without append the file is replaced and starts
// with the header; with append the rows are added at its end and the header
// is written only when the file does not exist yet. False when the file
// cannot be written.
bool WriteTransactionsCsv(const DBQueryResult& rows, const std::string& path, bool append);
