#pragma once
#include <string>

class Database;

// One write of the event stores as one unit of the database. Outside any
// transaction it begins its own and commits or rolls back at its end. Inside
// a transaction that the caller's thread already holds (a restore, an undo
// run by a caller that joins several steps), it is a nested level of that
// transaction: its rollback takes back only its own statements, and its
// commit leaves the outcome to the caller.
//
// The database lock is held from Begin until the unit ends, so no other
// thread's statement comes between. A unit still open when it is destroyed
// is rolled back.
class EventWriteUnit {
 public:
  explicit EventWriteUnit(Database* db);
  ~EventWriteUnit();
  EventWriteUnit(const EventWriteUnit&) = delete;
  EventWriteUnit& operator=(const EventWriteUnit&) = delete;

  // False when the unit could not be begun.
  bool Begin();
  // True when the unit's work now stands (committed, or released into the
  // caller's transaction).
  bool Commit();
  void Rollback();
  // True while the unit joins a transaction of its caller.
  bool Joined() const { return m_joined; }

 private:
  Database* m_db;
  bool m_open = false;
  bool m_joined = false;
};
