#pragma once
#include <cstddef>
#include <string>
#include <vector>

// What one import of a file stored and what it left out, for the message
// that closes the import: the count of transactions stored and each row left
// out by its action, quantity, symbol and date, with why. An importer that
// runs on a worker (the broker-file import of the services library) leaves
// it for its caller on the same thread.
struct ImportRowsReport {
  struct Row {
    std::string name;    // "Sell 10 IBM of 03/01/2012 at 35 (record 3)"
    std::string reason;  // why it was left out
  };
  // Transactions the file gave, and those stored.
  std::size_t decoded = 0;
  std::size_t stored = 0;
  // Lines of the file that gave no transaction: not read by the layout, or
  // left out while decoding (the log names them).
  std::size_t unreadLines = 0;
  // The rows left out after they were read: refused by the database, or
  // left out with a refused re-apply of their symbol's corporate actions.
  std::vector<Row> leftOut;
  // The corporate-action engine's notice of each refused re-apply: the
  // action and the lot that refused it, one paragraph each.
  std::string notices;
  // Whether an import ran and filled it.
  bool filled = false;

  // The closing lines: how many transactions were stored, then each row
  // left out with its reason, and the notices; empty when nothing was read.
  std::string Text(std::size_t named = 10) const;
  // Whether anything was left out.
  bool Whole() const { return leftOut.empty() && unreadLines == 0 && stored == decoded; }
};

// A row in words, as an import names it: its action (a TransAction number
// or word), quantity, symbol and trade day ("Sell 10 IBM of 03/01/2012"),
// then, when given, its price and what tells it from the file's other rows
// ("Sell 10 IBM of 03/01/2012 at 35 (FITID 4711)"): two rows left out of
// the same trade on the same day are told apart.
std::string ImportRowName(const std::string& action, const std::string& quantity, const std::string& symbol,
                          const std::string& tradeDate, const std::string& price = std::string(),
                          const std::string& which = std::string());

// The calling thread's report of its last import (filled false when none),
// taken once.
void SetImportRowsReport(ImportRowsReport report);
ImportRowsReport TakeImportRowsReport();
