#include "model/events/EventTableUnit.h"

#include <atomic>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"

namespace {
std::atomic<unsigned> g_savepointCount{0};
}

EventWriteUnit::EventWriteUnit(Database* db) : m_db(db) {}

EventWriteUnit::~EventWriteUnit() {
  if (m_open) Rollback();
}

bool EventWriteUnit::Begin() {
  if (!m_db || m_open) return false;
  m_db->GetLock().Lock();
  DBQueryResult state;
  const bool inTransaction = m_db->Select("select @@in_transaction", state, false, false, false) &&
                             state.size() > 0 && !state[0].empty() && Trim(state[0][0]) == "1";
  if (inTransaction) {
    m_savepoint = "qm_event_store_" + std::to_string(++g_savepointCount);
    if (!m_db->Execute("SAVEPOINT " + m_savepoint)) {
      m_db->GetLock().Unlock();
      return false;
    }
    m_joined = true;
  } else if (!m_db->BeginTransaction()) {
    m_db->GetLock().Unlock();
    return false;
  }
  m_open = true;
  return true;
}

bool EventWriteUnit::Commit() {
  if (!m_open) return false;
  const bool ok = m_joined ? m_db->Execute("RELEASE SAVEPOINT " + m_savepoint) : m_db->EndTransaction(1);
  End();
  return ok;
}

void EventWriteUnit::Rollback() {
  if (!m_open) return;
  if (m_joined)
    m_db->Execute("ROLLBACK TO SAVEPOINT " + m_savepoint);
  else
    m_db->EndTransaction(2);
  End();
}

void EventWriteUnit::End() {
  m_open = false;
  m_joined = false;
  m_db->GetLock().Unlock();
}
