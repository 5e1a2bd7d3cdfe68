#pragma once

// Default addresses of the quote site's chart and research pages; "%s" stands
// for the symbol. The seed rows and the preference defaults both use them.
#define QM_DEFAULT_CHART_URL "https://quotes.example.com/q?s=%s&d=c"
#define QM_DEFAULT_RESEARCH_URL "https://quotes.example.com/q?s=%s&d=v1"
#include <string>
#include <vector>

// The rows a new database starts with: one user, one client, the preference
// keys with the client's values, the broker "None", the currencies, one
// exchange, the default securities and currency pairs, two import profiles
// with their action words, and the lock kinds.

// Rows of one table that name the same columns; each value is an SQL
// expression (a literal, NULL or CURRENT_DATE) in column order.
struct SeedRowGroup {
  std::string table;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

// The seed rows in insert order (every referenced row comes before the rows
// that refer to it).
std::vector<SeedRowGroup> SeedRowGroups();

// "insert into TABLE (c1, c2, ...) values (...), (...)": all rows of the
// group in one statement.
std::string SeedInsertStatement(const SeedRowGroup& group);

// The insert statements of all seed rows, in order.
std::vector<std::string> SeedInsertStatements();
