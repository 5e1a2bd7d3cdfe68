#pragma once
#include <atomic>
#include <concepts>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "core/HCriticalSection.h"

class HDateTime;
class HTextSource;

// Log channels, passed as a mask of bits.
enum HLogChannel : int {
  kLogSystem = 1,  // the system log
  kLogOfx = 2,     // the exchanges with brokers' servers
};

// The level of HLog::Write and HLog::WriteObject.
inline constexpr int kLogDefaultLevel = 5;

// One log file. The file is created on disk when its first line is written,
// and starts with the header. Every use is serialised by the file's own lock,
// so a line is always written whole.
class HLogFile {
 public:
  HLogFile() = default;
  virtual ~HLogFile();
  HLogFile(const HLogFile&) = delete;
  HLogFile& operator=(const HLogFile&) = delete;

  // Gives the file its full path and header; false (nothing changed) when it
  // has them already.
  bool Configure(const std::string& fileName, const std::string& header);
  // Writes the text as it is (no line end is added). False when the file has
  // no name; true otherwise, also when the file cannot be opened, in which case
  // the text is dropped and the next write tries to open it again.
  bool WriteText(const std::string& text);
  // The same with text that a writer produces into the stream.
  bool WriteObject(const std::function<void(std::ostream&)>& writer);

  std::string GetFileName() const;
  bool IsConfigured() const;
  bool IsOpened() const;

 private:
  bool EnsureOpen();

  mutable HCriticalSection m_lock;
  bool m_configured = false;
  bool m_opened = false;
  std::ofstream m_stream;
  std::string m_fileName;
  std::string m_header;
};

// The program's logger: the system log (channel 1) and the OFX log (channel 2),
// both in the data folder, named by the clock when they are opened. A line is
// written when its level is at or below the level given to Open.
//
// Any thread may log. The channel table has its own lock, and a file that is
// closed while another thread writes to it stays alive until that line is
// written.
//
// Sign-on secrets never reach a file: the values of the OFX elements that
// carry passwords and keys are masked in every line (see MaskLogSecrets).
class HLog {
 public:
  static HLog* Instance();
  static void Destroy();

  virtual ~HLog();

  // Sets the level. When enabled is not 0, also starts new System and OFX log
  // files in place of the open ones (the data folder is created when missing).
  void Open(int enabled, int level);
  // Open with the settings "LogType" (enabled) and "LogLevel" of the section
  // "Settings", both 0 when missing.
  void OpenFromSettings();

  // True when a line of that level would be written by an open channel; the
  // mask is not consulted.
  bool IsEnabled(int mask, int level) const { return level <= m_level.load(); }
  int GetLevel() const { return m_level.load(); }

  // Writes "[h:m Level:n] " and the text (which ends its own line) to every
  // channel of the mask that has a file, when the level is at or below the
  // configured level.
  void Log(int mask, int level, const std::string& text);
  void Write(int mask, const std::string& text) { Log(mask, kLogDefaultLevel, text); }

  // Lets an object write itself into each selected channel's file, without the
  // line prefix, when the level is at or below the configured level.
  void LogObject(int mask, int level, const std::function<void(std::ostream&)>& writer);
  template <class T>
  requires requires(const T& object, std::ostream& out) { object.WriteTo(out); }
  void LogObject(int mask, int level, const T& object) {
    LogObject(mask, level, std::function<void(std::ostream&)>([&object](std::ostream& out) { object.WriteTo(out); }));
  }
  template <class T>
  void WriteObject(int mask, const T& object) {
    LogObject(mask, kLogDefaultLevel, object);
  }
  // The whole text of a source, without the line prefix, at the default level.
  void WriteText(int mask, const HTextSource& source);

  // True when the channel has a file.
  bool HasChannel(int channel) const;
  // The channel's full file path; false when the channel has no file.
  bool GetChannelFileName(int channel, std::string& path) const;
  bool GetChannelFilePath(int channel, std::string& path) const { return GetChannelFileName(channel, path); }
  // Closes the channel's file and forgets it; false when it has none.
  bool CloseChannel(int channel);

  // The pieces of the format, for the given local time.
  // The folder the logs go to: the data folder.
  static std::string GetLogFolder();
  // "<folder>/System - Mar 5, 2009 3.07.09 PM.log" for kind "System".
  static std::string MakeFileName(const std::string& folder, const std::string& kind, const HDateTime& at);
  // "Log Level is set to <level>", a line of 21 hyphens and an empty line.
  static std::string MakeHeader(int level);
  // "[9:5 Level:3] ".
  static std::string MakeLinePrefix(const HDateTime& at, int level);

 private:
  HLog() = default;
  HLog(const HLog&) = delete;
  HLog& operator=(const HLog&) = delete;

  std::shared_ptr<HLogFile> GetFile(int channel) const;

  mutable HCriticalSection m_channelLock;
  std::map<int, std::shared_ptr<HLogFile>> m_channels;
  std::atomic<int> m_level{0};
};

// The text with the values of the OFX sign-on elements that carry secrets
// ("USERPASS", "NEWUSERPASS", "USERKEY", "USERCRED1", "USERCRED2",
// "AUTHTOKEN", "ACCESSKEY"; any letter case) replaced by "*******". A value
// runs from the end of its start tag to the next '<' or line end.
std::string MaskLogSecrets(const std::string& text);
