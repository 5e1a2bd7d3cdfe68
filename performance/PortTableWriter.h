#pragma once
#include <string>

class Database;

// A small accessor of port_table (the per-account portfolio summary rows),
// built on the caller's stack; it keeps the database for its lifetime.
class PortTableWriter {
 public:
  PortTableWriter();
  virtual ~PortTableWriter() = default;
  PortTableWriter(const PortTableWriter&) = delete;
  PortTableWriter& operator=(const PortTableWriter&) = delete;

  // Deletes every port_table row of the account. Runs inside the caller's
  // transaction, if any, and opens none of its own. False when the id is not
  // a whole number (nothing is sent) or the statement fails.
  bool EraseAccount(const std::string& acctId);

 private:
  Database* m_db;
};
