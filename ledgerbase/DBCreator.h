#pragma once
#include <string>
#include <utility>
#include <vector>

class Database;

// Creates the database "qm_db" with its 32 tables and seed rows, and drops it.
// Built on the stack for one create, or for a drop followed by a create.
class DBCreator {
 public:
  DBCreator();

  // Creates qm_db, makes it current, creates its tables and seeds them.
  // Fails without changing anything when qm_db exists already; a creation
  // that fails after the database was made drops it again, so no half-built
  // database is left for the next start to take as complete.
  bool create();
  // Drops qm_db with all its tables; false (nothing removed) when there is
  // no qm_db.
  bool drop();

  static const char* DatabaseName() { return "qm_db"; }

  // The table names in the order in which they are created (every table that
  // a foreign key refers to comes before the table that refers to it).
  static const std::vector<std::string>& CreationOrder();
  // The CREATE TABLE text of every table in creation order; false when one
  // of the tables has no statement.
  // Called after each step of a creation ("database", then each table's
  // name, then "seeds"); lets a tool or test follow (and interrupt) a
  // creation. Null for none.
  typedef void (*StepHook)(const std::string& step);
  static void SetStepHook(StepHook hook);

  static bool CreateStatements(std::vector<std::pair<std::string, std::string>>& statements);

 private:
  bool Run(const std::string& sql);
  bool CreateContent();

  Database* m_db;
};
