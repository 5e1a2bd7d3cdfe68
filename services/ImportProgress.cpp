/*
 * Passes the step name and row count of an import to the caller's callback; row counts go out only
 * when 500 ms have passed since the last report.
 */
#include "services/ImportProgress.h"

namespace {
constexpr std::chrono::milliseconds kInterval(500);
}  // namespace

ImportProgress::ImportProgress(ProgressCallback callback) : m_Callback(callback), m_Last(Clock::now()) {}

void ImportProgress::Step(const std::string& step, unsigned rows) {
  m_Step = step;
  if (m_Callback) Report(rows);
}

void ImportProgress::Rows(unsigned rows) {
  if (!m_Callback) return;
  if (Clock::now() - m_Last >= kInterval) Report(rows);
}

void ImportProgress::Report(unsigned rows) {
  m_Last = Clock::now();
  m_Callback(m_Step, static_cast<int>(rows));
}
