#pragma once
#include "core/ImportIdMap.h"

class Database;
class HTag;

// The accessor of the stored gain/loss groups (grp_table). It is built on the
// caller's stack and holds the database for its lifetime.
//
// Beside the table operations it keeps the process-wide last group id: the
// grp_id of the last group inserted, or the highest stored id after
// LoadNextId. Every read and write of it holds GroupIdLock; the lock is never
// held while a statement runs, so it cannot be taken in the opposite order to
// the database's own lock.
class HGroupDAO {
 public:
  HGroupDAO();
  virtual ~HGroupDAO();
  HGroupDAO(const HGroupDAO&) = delete;
  HGroupDAO& operator=(const HGroupDAO&) = delete;

  // Sets the last group id to the highest stored grp_id (0 for no groups).
  // False, and the id unchanged, when the statement fails.
  bool LoadNextId();
  // The last group id.
  static int GetLastGroupId();

  // Inserts each "element" child of a grp_table table tag under a new grp_id,
  // with trans_id_open and trans_id_close translated through the map's
  // "trans_table" entry, and records old to new group ids under "grp_table".
  // Runs inside the caller's transaction. Without a "trans_table" entry
  // nothing is imported and the result is true. A group whose opening trade,
  // or whose closing trade, was not imported is skipped; a closing trade id
  // that is empty or not above 0 means the group has none. When an insert
  // fails the caller's transaction is rolled back and the result is false.
  bool ImportFromTag(HTag* table, ImportIdMap& ids);

 private:
  Database* m_db;
};
