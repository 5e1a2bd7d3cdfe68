/*
 * Keeps the process's single logger and formats its tab-separated lines. One mutex covers making
 * and ending the logger, while the logger's own mutex covers its line counter and stream. The four
 * level methods go through Write, which numbers, stamps and flushes a line. A pointer from
 * Instance holds only until Release, which deletes the object.
 */
#include "services/ServiceLogger.h"

#include <cstdio>
#include <ctime>

#include "platform/ProgramFolder.h"

namespace {
std::mutex g_loggerMutex;
ServiceLogger* g_logger = nullptr;

// The local date and time as "%Y%m%d %X" reads in the C locale, whatever
// locale the program has set.
std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d %H:%M:%S", &local);
  return buffer;
}
}  // namespace

ServiceLogger* ServiceLogger::Instance(const std::string& path, const std::string& name) {
  std::lock_guard<std::mutex> guard(g_loggerMutex);
  if (!g_logger) g_logger = new ServiceLogger(path, name);
  return g_logger;
}

void ServiceLogger::Release() {
  std::lock_guard<std::mutex> guard(g_loggerMutex);
  delete g_logger;
  // Cleared so that the next Instance makes a new logger, whose numbers start again at 0000.
  g_logger = nullptr;
}

ServiceLogger::ServiceLogger(const std::string& path, const std::string& name) : m_name(name) {
  // A file that cannot be opened is no error: the logger then writes nothing.
  if (!path.empty()) m_out.open(platform::NativePath(path), std::ios::out | std::ios::trunc | std::ios::binary);
}

void ServiceLogger::Info(const std::string& text, int record) { Write("Info", text, record); }
void ServiceLogger::Warning(const std::string& text, int record) { Write("Warning", text, record); }
void ServiceLogger::Error(const std::string& text, int record) { Write("Error", text, record); }
void ServiceLogger::Fatal(const std::string& text, int record) { Write("Fatal", text, record); }

// Leaves m_lines alone, so the numbers before and after a blank line stay consecutive.
void ServiceLogger::BlankLine() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_out.is_open()) return;
  m_out << '\n';
  m_out.flush();
}

void ServiceLogger::Write(const char* level, const std::string& text, int record) {
  std::lock_guard<std::mutex> guard(m_mutex);
  char number[16];
  std::snprintf(number, sizeof number, "%04u", m_lines);
  ++m_lines;
  if (!m_out.is_open()) return;
  std::string line = m_name + number + "\t" + LocalStamp() + "\t" + level + "\t";
  if (record >= 0) {
    char recordText[32];
    // Widened before the 1 is added, so the largest int cannot overflow; record 0 reads "Record
    // 0001".
    std::snprintf(recordText, sizeof recordText, "Record %04lld", static_cast<long long>(record) + 1);
    line += recordText;
  }
  // This tab is written without a record too, which keeps the text in the same column.
  line += "\t" + text;
  m_out << line << '\n';
  m_out.flush();
}
