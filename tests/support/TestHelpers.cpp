/*
 * Turns files, tag text and dates into values a test can compare, sets the time zone for a while,
 * and adds account rows through the test database.
 */
#include "tests/support/TestHelpers.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "core/HChunkBuffer.h"
#include "core/HTagReader.h"
#include "platform/TimeZone.h"
#include "tests/support/TestDatabase.h"

namespace qmtest {

// An empty file gives an empty text, so a distinct whenMissing tells it from a missing one.
std::string ReadBytes(const std::string& path, const std::string& whenMissing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return whenMissing;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<HTag> ReadTagText(const std::string& text) {
  HChunkBuffer buffer;
  buffer.Append(text.data(), text.size());
  std::unique_ptr<HTag> tree;
  HTagReader reader;
  if (!reader.Parse(buffer, tree)) return nullptr;
  return tree;
}

PackedTime MakePacked(int y, int mo, int d, int h, int mi, int s) {
  HDateTime t;
  t.Set(y, mo, d, h, mi, s);
  return t.GetValue();
}

std::string ShowPacked(PackedTime value) { return HDateTimeToText(value); }

// The override belongs to the platform layer, not to the test object, so a derived TearDown must
// call this one.
void PinnedBiasTest::TearDown() { platform::ClearStandardBiasOverride(); }

void PinnedBiasTest::Bias(int minutes) { platform::SetStandardBiasOverride(minutes); }

ScopedTz::ScopedTz(const char* tz) {
  const char* old = std::getenv("TZ");
  // Tells a TZ that was unset from one set to an empty text, which the destructor restores
  // differently.
  m_had = old != nullptr;
  // Copied before setenv, which may invalidate the pointer getenv gave.
  if (m_had) m_old = old;
  setenv("TZ", tz, 1);
  // Makes the C library take up the changed TZ.
  tzset();
}

ScopedTz::~ScopedTz() {
  if (m_had)
    setenv("TZ", m_old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

bool InsertAccount(int acctId, const std::string& name, int brokerId, int clientId) {
  return Exec(
      "insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
      "client_id, acct_start_cash) values (" +
      std::to_string(acctId) + ", '" + name + "', 0, 0, 1, " + std::to_string(brokerId) + ", " +
      std::to_string(clientId) + ", 0)");
}

}  // namespace qmtest
