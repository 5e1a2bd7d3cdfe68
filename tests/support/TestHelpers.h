#pragma once
// Small helpers shared by the test programs: tag text read into a tree,
// packed date-times, the time zone pinned for a test, and account rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/HDateTime.h"
#include "core/HTag.h"

namespace qmtest {

// The tree of a tag text, read as a dump or broker file is read; null when the
// text is malformed or holds no element.
std::unique_ptr<HTag> ReadTagText(const std::string& text);

// The packed value of a date and time of day.
PackedTime MakePacked(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);

// A packed value as "y-m-d h:m:s", so a failed comparison reads as a date.
std::string ShowPacked(PackedTime value);

// The bytes of a file; whenMissing when it cannot be opened.
std::string ReadBytes(const std::string& path, const std::string& whenMissing = "");

// A test that may pin the standard time-zone bias; the pin is cleared after it.
class PinnedBiasTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Pins the bias, in minutes as UTC minus local time.
  void Bias(int minutes);
};

// The process time zone set to a TZ text for the life of the object; the
// previous setting comes back after it.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  bool m_had = false;
  std::string m_old;
};

// Adds an account row with the least an account needs (no sync, taxable, no
// starting cash); the name must need no quoting. False when the server
// refuses it.
bool InsertAccount(int acctId, const std::string& name = "Main", int brokerId = 1010, int clientId = 1);

}  // namespace qmtest
