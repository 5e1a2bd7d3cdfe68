#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/ProgramFolder.h"

namespace platform {

namespace {

// The new file of a replacing write to `name` is ".<name>.qmnew-<pid>-<n>":
// the writer's process id and a count of its writes, both in decimal without
// leading zeros. The start's clean-up removes only names of exactly this form.
constexpr char kUnfinishedMark[] = ".qmnew-";

std::string UnfinishedName(const std::string& name, pid_t pid, unsigned count) {
  return "." + name + kUnfinishedMark + std::to_string(pid) + "-" + std::to_string(count);
}

// The count of this process's new files, for their names.
std::atomic<unsigned> g_unfinishedCount{0};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool IsReplaceablePath(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  if (::lstat(NativePath(path).c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

void SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

ReplacingFile::ReplacingFile(mode_t mode) : m_mode(mode) {}

ReplacingFile::~ReplacingFile() { Discard(); }

std::string UnfinishedPathFor(const std::string& path) {
  const std::string native = NativePath(path);
  return FolderOf(native) + "/" +
         UnfinishedName(native.substr(native.find_last_of('/') + 1), ::getpid(), g_unfinishedCount++);
}

bool ReplacingFile::Open(const std::string& path) {
  Discard();
  m_error = 0;
  if (!IsReplaceablePath(path)) {
    // Something other than a regular file stands there, or the path
    // cannot be looked at.
    struct stat there {};
    m_error = ::lstat(NativePath(path).c_str(), &there) == 0 || errno == 0 ? EEXIST : errno;
    return false;
  }
  m_target = NativePath(path);
  // A file that is replaced keeps its permissions (one the user made private
  // stays private), never wider than the mode asked for (an owner-only file
  // stays owner-only).
  struct stat existing {};
  const bool replaces = ::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  for (int attempt = 0; attempt < 100; ++attempt) {
    m_temp = UnfinishedPathFor(m_target);
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, m_mode);
    if (m_fd >= 0 || errno != EEXIST) break;
  }
  if (m_fd < 0) m_error = errno;
  if (m_fd >= 0 && replaces && ::fchmod(m_fd, existing.st_mode & m_mode & 07777) != 0) {
    m_error = errno;
    ::close(m_fd);
    ::unlink(m_temp.c_str());
    m_fd = -1;
  }
  m_ok = m_fd >= 0;
  if (!m_ok) m_temp.clear();
  return m_ok;
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (m_fd < 0) return false;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (m_ok && left > 0) {
    const ssize_t done = ::write(m_fd, data, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      m_error = done < 0 ? errno : ENOSPC;
      m_ok = false;
      break;
    }
    data += done;
    left -= static_cast<std::size_t>(done);
  }
  return m_ok;
}

bool ReplacingFile::Commit() {
  if (m_fd < 0) return false;
  bool ok = m_ok;
  if (ok && ::fsync(m_fd) != 0) {
    m_error = errno;
    ok = false;
  }
  if (::close(m_fd) != 0 && ok) {
    m_error = errno;
    ok = false;
  }
  m_fd = -1;
  // The path may have changed since Open: it is checked again just before
  // the rename.
  if (ok && !IsReplaceablePath(m_target)) {
    m_error = EEXIST;
    ok = false;
  }
  if (ok && std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    m_error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
    return false;
  }
  m_temp.clear();
  SyncFolderOf(m_target);
  return true;
}

void ReplacingFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
  m_ok = false;
}

namespace {
// Whether text is a decimal number as std::to_string writes an unsigned one
// (no sign, no leading zero), of at most maxDigits digits.
bool IsPlainNumber(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process id of a name that a replacing write makes,
// ".<name>.qmnew-<pid>-<count>" with a name of at least one character, or 0
// for any other name (a user's ".budget.new-2024-12" among them).
pid_t ReplacementOwner(const std::string& name) {
  const std::string_view mark = kUnfinishedMark;
  if (name.size() < 2 || name[0] != '.') return 0;
  const std::size_t at = name.rfind(mark);
  // The target's name lies between the leading dot and the mark.
  if (at == std::string::npos || at < 2) return 0;
  const std::string_view rest = std::string_view(name).substr(at + mark.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = rest.substr(0, dash);
  const std::string_view count = rest.substr(dash + 1);
  // A process id fits in 22 bits (the kernel's limit), a count in 32.
  if (!IsPlainNumber(pid, 7) || !IsPlainNumber(count, 10)) return 0;
  const long long value = std::stoll(std::string(pid));
  if (value < 1 || value > 4194304) return 0;
  if (std::stoull(std::string(count)) > 0xffffffffULL) return 0;
  return static_cast<pid_t>(value);
}
}  // namespace

int RemoveUnfinishedReplacements(const std::string& folder) {
  const std::string native = NativePath(folder);
  DIR* dir = ::opendir(native.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t owner = ReplacementOwner(name);
    if (owner <= 0) continue;
    // A file of a process that still runs is its own, unfinished yet.
    if (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    const std::string path = native + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  if (removed > 0) SyncFolderOf(native + "/.");
  return removed;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, mode_t mode) {
  ReplacingFile file(mode);
  return file.Open(path) && file.Write(bytes) && file.Commit();
}

}  // namespace platform
