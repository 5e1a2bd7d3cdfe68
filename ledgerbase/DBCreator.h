#pragma once
#include <string>

// Creates the database "qm_db" with its tables and seed rows, and drops it.
class DBCreator {
 public:
  DBCreator() = default;
  // Creates qm_db, makes it current and fills it. A creation that fails part
  // of the way leaves no database behind.
  bool create();
  // Drops qm_db.
  bool drop();

  static const char* DatabaseName() { return "qm_db"; }
};
