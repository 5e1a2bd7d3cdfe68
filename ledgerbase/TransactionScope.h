#pragma once
#include "ledgerbase/Database.h"

// A database transaction that ends on every path: begun on construction (a
// savepoint inside the thread's open transaction), committed by Commit, and
// rolled back when the scope is left without a commit, also by an exception.
class TransactionScope {
 public:
  explicit TransactionScope(Database* db) : m_db(db) { m_open = m_db && m_db->BeginTransaction(); }
  ~TransactionScope() {
    if (m_open) m_db->EndTransaction(2);
  }
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  // Whether the transaction began.
  bool IsOpen() const { return m_open; }
  // Commits; false when it was not open or the commit failed (the
  // transaction is over either way).
  bool Commit() {
    if (!m_open) return false;
    m_open = false;
    return m_db->EndTransaction(1);
  }
  // Rolls back now; false when it was not open.
  bool Rollback() {
    if (!m_open) return false;
    m_open = false;
    return m_db->EndTransaction(2);
  }

 private:
  Database* m_db;
  bool m_open = false;
};
