/*
 * Writes log lines up to a set level to one file per channel, with secret values masked. Open puts
 * configured HLogFile objects into the channel table and then stores the level; a file appears on
 * disk at its first write. Log and LogObject check the level, take shared pointers to the selected
 * files, mask the text once and hand it to each file. The table's lock is released before a file
 * is written, so a slow write does not block channel lookups.
 */
#include "core/HLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include "core/FileUtil.h"
#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

namespace {

HCriticalSection g_instanceLock;
HLog* g_instance = nullptr;

const char kMask[] = "*******";

// The OFX elements whose values are secrets.
const char* const kSecretElements[] = {"USERPASS",  "NEWUSERPASS", "USERKEY",  "USERCRED1",
                                       "USERCRED2", "AUTHTOKEN",   "ACCESSKEY"};

// Works byte by byte, so the result is as long as the text and a position found in it is valid in
// the original.
std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// HLogFile

HLogFile::~HLogFile() {
  HLockGuard guard(m_lock);
  if (m_stream.is_open()) m_stream.close();
}

bool HLogFile::Configure(const std::string& fileName, const std::string& header) {
  HLockGuard guard(m_lock);
  if (m_configured) return false;
  m_fileName = fileName;
  m_header = header;
  m_configured = true;
  return true;
}

// Must be called with m_lock held. m_opened never goes back to false, so the file is truncated and
// given its header once.
bool HLogFile::EnsureOpen() {
  if (m_opened) return true;
  m_stream.clear();
  m_stream.open(m_fileName, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!m_stream.is_open()) {
    m_stream.clear();
    return false;
  }
  m_opened = true;
  m_stream << m_header;
  return true;
}

bool HLogFile::WriteText(const std::string& text) {
  HLockGuard guard(m_lock);
  if (!m_configured) return false;
  if (!EnsureOpen()) return true;
  m_stream << text;
  m_stream.flush();
  return true;
}

// The writer runs under the file's lock, so other threads' writes to this file wait until it
// returns.
bool HLogFile::WriteObject(const std::function<void(std::ostream&)>& writer) {
  HLockGuard guard(m_lock);
  if (!m_configured) return false;
  if (!EnsureOpen()) return true;
  if (writer) writer(m_stream);
  m_stream.flush();
  return true;
}

std::string HLogFile::GetFileName() const {
  HLockGuard guard(m_lock);
  return m_fileName;
}

bool HLogFile::IsConfigured() const {
  HLockGuard guard(m_lock);
  return m_configured;
}

bool HLogFile::IsOpened() const {
  HLockGuard guard(m_lock);
  return m_opened;
}

// ---------------------------------------------------------------------------
// HLog

HLog* HLog::Instance() {
  // The lock keeps two threads from each creating a logger. Destroy leaves earlier pointers
  // dangling, and the next call makes a fresh logger with level 0 and no channels.
  HLockGuard guard(g_instanceLock);
  if (!g_instance) g_instance = new HLog;
  return g_instance;
}

void HLog::Destroy() {
  HLockGuard guard(g_instanceLock);
  delete g_instance;
  g_instance = nullptr;
}

HLog::~HLog() {
  HLockGuard guard(m_channelLock);
  m_channels.clear();
}

std::string HLog::GetLogFolder() { return GetDataFolderPath(); }

std::string HLog::MakeFileName(const std::string& folder, const std::string& kind, const HDateTime& at) {
  const char* month = at.GetMonthAbbrev();
  char name[128];
  // snprintf cuts a name longer than 127 characters instead of overrunning the buffer.
  std::snprintf(name, sizeof name, "%s - %s %d, %d %d.%02d.%02d %s.log", kind.c_str(), month ? month : "", at.GetDay(),
                at.GetYear(), at.GetHour12(), at.GetMinute(), at.GetSecond(), at.GetAmPm());
  return platform::NativePath(folder + "\\" + name);
}

std::string HLog::MakeHeader(int level) {
  return "Log Level is set to " + std::to_string(level) + "\n---------------------\n\n";
}

std::string HLog::MakeLinePrefix(const HDateTime& at, int level) {
  return "[" + std::to_string(at.GetHour()) + ":" + std::to_string(at.GetMinute()) + " Level:" + std::to_string(level) +
         "] ";
}

void HLog::Open(int enabled, int level) {
  std::string header = MakeHeader(level);
  if (enabled != 0) {
    std::string folder = GetLogFolder();
    if (!DirectoryExists(folder)) MakeDirectory(folder);
    // One clock reading serves both files, so their names carry the same time.
    HDateTime now = HDateTime::Now();
    const std::pair<int, const char*> kinds[] = {{kLogSystem, "System"}, {kLogOfx, "OFX"}};
    for (const auto& [channel, kind] : kinds) {
      auto file = std::make_shared<HLogFile>();
      // Configured before it enters the table, so no other thread can fetch a file without a name.
      // Replacing an entry drops the table's hold on the old file, which closes once no writer
      // still holds it.
      file->Configure(MakeFileName(folder, kind, now), header);
      HLockGuard guard(m_channelLock);
      m_channels[channel] = std::move(file);
    }
  }
  // With enabled 0 this is the only change: channels already open stay open and follow the new
  // level.
  m_level.store(level);
}

void HLog::OpenFromSettings() {
  platform::SettingsStore& settings = platform::SettingsStore::Instance();
  int type = settings.GetInt(g_strSettingsSection, g_strSettingLogType, 0);
  int level = settings.GetInt(g_strSettingsSection, g_strSettingLogLevel, 0);
  Open(type, level);
}

std::shared_ptr<HLogFile> HLog::GetFile(int channel) const {
  HLockGuard guard(m_channelLock);
  auto it = m_channels.find(channel);
  return it == m_channels.end() ? nullptr : it->second;
}

void HLog::Log(int mask, int level, const std::string& text) {
  if (level > m_level.load()) return;
  // These copies of the shared pointers keep the files alive if CloseChannel or Open drops them
  // from the table meanwhile. A mask of 3 selects both files, 1 the system log alone.
  std::shared_ptr<HLogFile> files[2] = {(mask & kLogSystem) ? GetFile(kLogSystem) : nullptr,
                                        (mask & kLogOfx) ? GetFile(kLogOfx) : nullptr};
  if (!files[0] && !files[1]) return;
  std::string line = MakeLinePrefix(HDateTime::Now(), level) + MaskLogSecrets(text);
  for (const auto& file : files)
    if (file) file->WriteText(line);
}

void HLog::LogObject(int mask, int level, const std::function<void(std::ostream&)>& writer) {
  if (level > m_level.load() || !writer) return;
  std::shared_ptr<HLogFile> files[2] = {(mask & kLogSystem) ? GetFile(kLogSystem) : nullptr,
                                        (mask & kLogOfx) ? GetFile(kLogOfx) : nullptr};
  if (!files[0] && !files[1]) return;
  // The object writes into memory first, so that its text is masked too.
  std::ostringstream text;
  // Runs once even when both channels are selected, and before either file's lock is taken.
  writer(text);
  std::string masked = MaskLogSecrets(text.str());
  for (const auto& file : files)
    if (file) file->WriteText(masked);
}

void HLog::WriteText(int mask, const HTextSource& source) {
  // Capturing by reference is enough because LogObject has finished with the writer when it
  // returns.
  LogObject(mask, kLogDefaultLevel, [&source](std::ostream& out) { source.WriteTo(out); });
}

bool HLog::HasChannel(int channel) const {
  HLockGuard guard(m_channelLock);
  return m_channels.count(channel) != 0;
}

bool HLog::GetChannelFileName(int channel, std::string& path) const {
  std::shared_ptr<HLogFile> file = GetFile(channel);
  if (!file || !file->IsConfigured()) return false;
  path = file->GetFileName();
  return true;
}

bool HLog::CloseChannel(int channel) {
  std::shared_ptr<HLogFile> file;
  {
    HLockGuard guard(m_channelLock);
    auto it = m_channels.find(channel);
    if (it == m_channels.end()) return false;
    // Moved out so that the file is released after the table's lock, and closing it does not hold
    // up the other channels.
    file = std::move(it->second);
    m_channels.erase(it);
  }
  // The file closes here, or when a line being written to it is done.
  return true;
}

// ---------------------------------------------------------------------------

std::string MaskLogSecrets(const std::string& text) {
  if (text.find('<') == std::string::npos) return text;
  const std::string upper = Upper(text);
  // Value ranges to mask, found per element name.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const char* element : kSecretElements) {
    const std::string tag = std::string("<") + element + ">";
    for (std::size_t at = upper.find(tag); at != std::string::npos; at = upper.find(tag, at + 1)) {
      std::size_t begin = at + tag.size();
      // With a 10-character start tag at position 0 and the value abc, begin is 10 and end is 13,
      // where the next '<' stands. Without a closing character the value runs to the end of the
      // text.
      std::size_t end = upper.find_first_of("<\r\n", begin);
      if (end == std::string::npos) end = upper.size();
      ranges.emplace_back(begin, end);
    }
  }
  if (ranges.empty()) return text;
  // The ranges were collected element by element, but the copy below needs them in text order.
  std::sort(ranges.begin(), ranges.end());
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (const auto& [begin, end] : ranges) {
    if (begin < pos) continue;  // cannot happen: values end before the next tag
    out.append(text, pos, begin - pos);
    // An empty value stays empty; any other becomes the same seven stars, so its length does not
    // show.
    if (end > begin) out += kMask;
    pos = end;
  }
  out.append(text, pos, std::string::npos);
  return out;
}
