#pragma once
#include <fstream>
#include <string>

// A small text log file with one program-wide instance. The best-fit
// dialog makes it at construction with "QMPro.log" in the logs folder: the
// first construction of a run creates that file, or empties it when it
// exists. Nothing is written to it. A path that cannot be opened leaves the
// file closed, without a word.
class HTextLogFile {
 public:
  // The instance, made with these arguments on the first call; later calls
  // return it and ignore their arguments.
  static HTextLogFile* Instance(const std::string& path, const std::string& secondText, bool enabled);
  // Deletes the instance (at exit); a later Instance makes a new one.
  static void DestroyInstance();

  HTextLogFile(bool enabled, const std::string& path, const std::string& secondText);
  virtual ~HTextLogFile() = default;
  HTextLogFile(const HTextLogFile&) = delete;
  HTextLogFile& operator=(const HTextLogFile&) = delete;

  bool IsEnabled() const { return m_enabled; }
  bool IsOpen() const { return m_stream.is_open(); }
  int LineCount() const { return m_lines; }
  const std::string& SecondText() const { return m_secondText; }

 private:
  bool m_enabled;
  std::ofstream m_stream;
  int m_lines = 0;
  std::string m_secondText;
};
