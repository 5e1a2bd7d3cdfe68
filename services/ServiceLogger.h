#pragma once
#include <fstream>
#include <mutex>
#include <string>

// The log of a broker-file import. There is at most one logger in the
// process: the export that starts an import creates it with Instance(path,
// name) and ends it with Release(); every other part of the import reaches it
// through Instance() with empty arguments.
//
// Each line: the logger's name, the line number (at least four digits,
// "0000" first), a tab, the local time as "YYYYMMDD HH:MM:SS", a tab, the
// level word, a tab, "Record " and the one-based record number (at least four
// digits) when a record is given, a tab and the text. The line number counts
// every line, also while no file is open.
class ServiceLogger {
 public:
  // The logger; made with the name and, when the path is not empty, writing
  // to that file (truncated) when there is none yet. An existing logger is
  // returned unchanged.
  static ServiceLogger* Instance(const std::string& path = "", const std::string& name = "");
  // Closes the file and ends the logger; nothing when there is none.
  static void Release();

  // One line at the level; record is zero-based, -1 for none.
  void Info(const std::string& text, int record = -1);
  void Warning(const std::string& text, int record = -1);
  void Error(const std::string& text, int record = -1);
  void Fatal(const std::string& text, int record = -1);
  // An empty line, when the file is open.
  void BlankLine();

  const std::string& GetName() const { return m_name; }
  unsigned int GetLineCount() const { return m_lines; }
  bool IsOpen() const { return m_out.is_open(); }

  ServiceLogger(const ServiceLogger&) = delete;
  ServiceLogger& operator=(const ServiceLogger&) = delete;

 private:
  ServiceLogger(const std::string& path, const std::string& name);
  ~ServiceLogger() = default;
  void Write(const char* level, const std::string& text, int record);

  std::ofstream m_out;
  unsigned int m_lines = 0;
  std::string m_name;
  std::mutex m_mutex;
};
