/*
 * Pairs each successful BeginTransaction with one EndTransaction, through Commit, Rollback or the
 * destructor, with m_open deciding whether anything is left to end.
 */
#include "model/events/EventTableUnit.h"

#include "ledgerbase/Database.h"

EventWriteUnit::EventWriteUnit(Database* db) : m_db(db) {}

EventWriteUnit::~EventWriteUnit() {
  if (m_open) Rollback();
}

bool EventWriteUnit::Begin() {
  if (!m_db || m_open) return false;
  // Inside the caller's transaction this is a nested level of it.
  m_joined = m_db->InTransaction();
  if (!m_db->BeginTransaction()) {
    m_joined = false;
    return false;
  }
  m_open = true;
  return true;
}

bool EventWriteUnit::Commit() {
  if (!m_open) return false;
  // m_open is cleared even when this fails, so the destructor does not end it again.
  const bool ok = m_db->EndTransaction(1);
  m_open = false;
  m_joined = false;
  return ok;
}

void EventWriteUnit::Rollback() {
  if (!m_open) return;
  m_db->EndTransaction(2);
  m_open = false;
  m_joined = false;
}
