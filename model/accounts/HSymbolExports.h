#pragma once
#include <string>
#include <vector>

// The symbol-details and market-price files of File > Export, which the
// import side reads back, and the column titles of those files and of the
// corporate-action file.
//
// Every field goes through the shared CSV field writer (a value holding a
// comma or a double quote is quoted, inner quotes doubled; a line end inside
// a value becomes a blank) and every line ends with CR LF. The system symbols
// of the symbol cache are never written.

// The column titles of a file kind: 0 symbol details, 1 market prices,
// 2 corporate actions; empty for any other kind.
std::vector<std::string> BuildSymbolExportColumns(int kind);

// One row per symbol: 20 fields as the "Source" ... "Verified" titles name
// them, filled by the symbol's security type. False when the selection fails
// (nothing is written then) or the file cannot be written.
bool ExportSymbolDetailsCsv(const std::string& path);

// One row per symbol: name, research symbol, security type and the price (for
// a currency contract its conversion rate), the last left empty when there is
// none. False when the selection fails (nothing is written then) or the file
// cannot be written.
bool ExportMarketPricesCsv(const std::string& path);

// Writes the whole text as the file at the path (replacing it); false when the
// file cannot be created or written.
bool WriteWholeTextFile(const std::string& path, const std::string& text);
