#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qmtest {

// Before any test: the stop signals are watched (so a stopped test run still
// closes its server) and the throw-away databases skip flushing to disk.
void PrepareProcess();
// After the tests: closes the embedded server.
void EndProcess();

// Starts the embedded server in the test home (once per process) and opens
// the one connection; false when it cannot.
bool StartDatabase();

// Drops qm_db and creates it again as a fresh start of the program would,
// so each test starts from the same data.
bool FreshDatabase();

// Runs one statement that keeps no result; false when the server refuses it.
bool Exec(const std::string& sql);

// The first value of the first row of a select, or "<none>".
std::string ScalarOf(const std::string& sql);

// How many rows the server read (by index or by scan) and sent on this
// connection while the step ran, less what asking costs: what the step made
// the database touch.
long long RowsTouchedBy(const std::function<void()>& step);

// A test on a fresh database.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FreshDatabase()); }
};

}  // namespace qmtest
