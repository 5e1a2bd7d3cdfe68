#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// True when the path names nothing yet or a regular file: the only things a
// file the user asked for may replace. A folder, a device, a pipe, a socket
// or a symbolic link (whatever it points to) is never replaced.
bool IsReplaceablePath(const std::string& path);

// A file written for the user that is never seen half-written: the bytes go
// to a new file beside the target, which is flushed to disk and renamed over
// the target only when everything was written. Until then, and whenever a
// write fails, whatever was at the path stays as it was. Discarded (the new
// file removed) unless Commit succeeds.
class ReplacingFile {
 public:
  // The permission bits of a new file, before the process's mask; a file
  // that is replaced keeps its own, without those the mode lacks.
  explicit ReplacingFile(mode_t mode = 0666);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the new file beside the path (a program path, see NativePath);
  // false when something other than a regular file is there or the folder
  // takes no new file.
  bool Open(const std::string& path);
  // Appends bytes; false once any write has failed.
  bool Write(std::string_view bytes);
  // Flushes the new file to disk, renames it over the target and flushes the
  // folder; false (and nothing replaced) after any failure.
  bool Commit();
  // Removes the new file; the target stays as it was.
  void Discard();
  bool IsOpen() const { return m_fd >= 0; }
  // The system's error number of the first failure (0 none): a full disk's
  // ENOSPC, a refused folder's EACCES; EEXIST when something other than a
  // regular file stands at the path.
  int Error() const { return m_error; }

 private:
  mode_t m_mode;
  int m_error = 0;
  int m_fd = -1;
  bool m_ok = false;
  std::string m_target;
  std::string m_temp;
};

// A new name beside the path that this process may write and rename over
// it, in the form the clean-up below knows as a replacing write's
// (".<name>.qmnew-<pid>-<count>"): left behind by a kill, it goes at the next
// clean-up of its folder. Never the name of a file the user made.
std::string UnfinishedPathFor(const std::string& path);

// Writes the whole text as a ReplacingFile; false when it could not.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// Removes from the folder the new files of replacing writes that a process
// left unfinished (it was killed or lost its power before Commit or
// Discard): regular files whose whole name is of the form ReplacingFile
// gives them (".<name>.qmnew-<pid>-<count>") and whose process no longer
// runs. Any other file stays, however alike its name. The count removed.
int RemoveUnfinishedReplacements(const std::string& folder);

// Flushes a folder's entries (after a rename or removal in it) to disk.
void SyncFolderOf(const std::string& path);

}  // namespace platform
