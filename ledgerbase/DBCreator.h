#pragma once
#include <string>
#include <utility>
#include <vector>

class Database;

// Creates the database "qm_db" with its 32 tables and seed rows, and drops it.
// Built on the stack for one create, or for a drop followed by a create. A
// re-creation builds the new tables under another database name first (see
// Database::ReCreateDB); the creator is then given that name.
class DBCreator {
 public:
  DBCreator();
  explicit DBCreator(const std::string& database);

  // Creates the database, makes it current, creates its tables and seeds them.
  // Fails without changing anything when qm_db exists already; a creation
  // that fails after the database was made drops it again, so no half-built
  // database is left for the next start to take as complete.
  bool create();
  // Drops the database with all its tables; false (nothing removed) when
  // there is no such database.
  bool drop();

  static const char* DatabaseName() { return "qm_db"; }
  // Where a re-creation builds the new tables, and where the replaced tables
  // wait until they are dropped. Neither outlives a re-creation; a start
  // removes what a process that ended part-way left of them.
  static const char* StagingName() { return "qm_db_next"; }
  static const char* ReplacedName() { return "qm_db_prev"; }

  // The table names in the order in which they are created (every table that
  // a foreign key refers to comes before the table that refers to it).
  static const std::vector<std::string>& CreationOrder();
  // Called after each step of a creation ("database", then each table's
  // name, then "seeds") and of a re-creation ("switch" before the new tables
  // take the place of the old ones, "switched" after); lets a tool or test
  // follow (and interrupt) a creation. Null for none.
  typedef void (*StepHook)(const std::string& step);
  static void SetStepHook(StepHook hook);
  static void ReportStep(const std::string& step);

  // The CREATE TABLE text of every table in creation order; false when one
  // of the tables has no statement.
  static bool CreateStatements(std::vector<std::pair<std::string, std::string>>& statements);

 private:
  bool Run(const std::string& sql);
  bool CreateContent();

  Database* m_db;
  std::string m_name;
};
