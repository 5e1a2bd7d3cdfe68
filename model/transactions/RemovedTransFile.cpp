#include "model/transactions/RemovedTransFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HDataManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransHistoryCsv.h"
#include "platform/ProgramFolder.h"
#include "platform/ReplacingFile.h"

namespace {

std::atomic<RemovalStepHook> g_stepHook{nullptr};

const char* const kPendingSuffix = ".pending";

// False when the test hook makes the step fail.
bool StepAllowed(const char* step) {
  const RemovalStepHook hook = g_stepHook.load();
  return hook == nullptr || hook(step);
}

// Flushes a folder's entries (a rename or removal in it) to disk.
void SyncFolder(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the bytes as a new file and flushes them to disk; false (the file
// removed again) when any step fails.
// The file is readable by its owner only unless another mode is given.
bool WriteDurableFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode & 07777) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

// The bytes of an existing file; false when the path holds something other
// than a file or the file cannot be read.
bool ReadExisting(const std::string& path, bool& exists, std::string& bytes) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  bytes.clear();
  exists = std::filesystem::exists(status);
  if (!exists) return status.type() == std::filesystem::file_type::not_found;
  if (!std::filesystem::is_regular_file(status)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A record file while a removal is under way: the new file is put in its
// place and the previous one kept aside, so that a removal that does not
// commit can put it back. The pending mark lies beside the month's file; the
// mark of a record at a place the user chose lies
// in the data folder and names the record's path.
class RecordFileSwap {
 public:
  // The month's file: its mark beside it.
  explicit RecordFileSwap(std::string path) : m_pending(path + kPendingSuffix) { SetPath(std::move(path)); }
  // A record named in a mark of its own.
  RecordFileSwap(std::string path, std::string pending) : m_pending(std::move(pending)), m_named(true) {
    SetPath(std::move(path));
  }

  // Writes the new file (compose gives its bytes from the current file's
  // bytes and whether there was one) beside the record's place and flushes
  // it; keeps the previous file aside (a second name for it, or a flushed
  // copy). False, with nothing left behind, when either cannot be written.
  // Then marks the record pending: the ids of the removal, flushed, until
  // the deletion is settled (see ReconcileRemovalRecords). The new file
  // keeps the mode of the file it replaces unless a mode is given; a new one
  // is readable by its owner only.
  template <class Compose>
  bool Prepare(Compose compose, const std::vector<std::string>& ids, mode_t fixedMode = 0) {
    if (m_path.find_first_of("\r\n") != std::string::npos) return false;
    std::string bytes;
    if (!ReadExisting(m_path, m_hadFile, bytes)) return false;
    std::remove(m_temp.c_str());
    std::remove(m_previous.c_str());  // left by a removal that was cut short
    struct stat current {};
    const mode_t mode = fixedMode != 0                                              ? fixedMode
                        : m_hadFile && ::stat(m_path.c_str(), &current) == 0 ? current.st_mode & 07777
                                                                                    : 0600;
    if (!WriteDurableFile(m_temp, compose(bytes, m_hadFile), mode)) return false;
    if (m_hadFile && ::link(m_path.c_str(), m_previous.c_str()) != 0 && !WriteDurableFile(m_previous, bytes)) {
      std::remove(m_temp.c_str());
      return false;
    }
    std::string journal = m_hadFile ? "previous\n" : "new\n";
    if (m_named) journal += "path " + m_path + "\n";
    for (const std::string& id : ids) journal += Trim(id) + "\n";
    journal += "end\n";
    if (!WriteDurableFile(m_pending, journal)) {
      std::remove(m_temp.c_str());
      if (m_hadFile) std::remove(m_previous.c_str());
      return false;
    }
    SyncFolder(m_pending);
    SyncFolder(m_path);
    return true;
  }

  // The new file, written and not yet in place.
  const std::string& NewFilePath() const { return m_temp; }

  // The new file takes the record's place; false (the record as it was)
  // when the rename fails.
  bool Place() {
    std::error_code error;
    if (StepAllowed("place")) std::filesystem::rename(m_temp, m_path, error);
    else error = std::make_error_code(std::errc::io_error);
    if (error) {
      Discard();
      std::remove(m_temp.c_str());
      return false;
    }
    SyncFolder(m_path);
    return true;
  }

  // Places the new file, or puts the previous one back, by the outcome; the
  // pending mark goes last.
  bool Settle(bool removed) {
    const bool ok = removed || PutBack();
    if (removed) Discard();
    return EndPending() && ok;
  }

  // Puts the previous file back (removes the new one when there was none);
  // false when that fails.
  bool PutBack() {
    bool ok = true;
    if (m_hadFile) {
      std::error_code error;
      std::filesystem::rename(m_previous, m_path, error);
      ok = !error;
      // Both names of one file (the new one never took the place): the
      // rename leaves them both; the second name goes.
      if (ok) std::remove(m_previous.c_str());
    } else {
      ok = std::remove(m_path.c_str()) == 0 || errno == ENOENT;
    }
    SyncFolder(m_path);
    return ok;
  }

  // Drops the kept previous file once the removal is settled.
  void Discard() {
    if (m_hadFile) std::remove(m_previous.c_str());
  }

  // Takes the pending mark away (the record now matches the database).
  bool EndPending() {
    const bool ok = std::remove(m_pending.c_str()) == 0;
    SyncFolder(m_pending);
    return ok;
  }

  // The state of a removal cut short, from its pending mark: whether there
  // was a file before it, the record's path when the mark names it, and its
  // ids. False when there is no mark or it cannot be read.
  bool ReadPending(std::vector<std::string>& ids) {
    std::ifstream in(m_pending, std::ios::binary);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line)) return false;
    m_hadFile = line == "previous";
    if (line != "previous" && line != "new") return false;
    ids.clear();
    while (std::getline(in, line)) {
      if (line.rfind("path ", 0) == 0 && ids.empty()) {
        SetPath(line.substr(5));
        m_named = true;
        continue;
      }
      // A named record may hold no transactions (an archive of accounts only).
      if (line == "end") return !ids.empty() || (m_named && !m_path.empty());
      if (!Trim(line).empty()) ids.push_back(Trim(line));
    }
    return false;  // cut short while it was written
  }

  // Removes what a removal cut short left beside the record.
  void DropLeftovers() {
    if (!m_temp.empty()) std::remove(m_temp.c_str());
  }

  // A mark cut short while it was written: nothing was placed or deleted
  // yet, so the record is as it was; the rest goes.
  void Abandon() {
    if (!m_temp.empty()) std::remove(m_temp.c_str());
    if (!m_previous.empty()) std::remove(m_previous.c_str());
    EndPending();
  }

 private:
  void SetPath(std::string path) {
    m_path = std::move(path);
    m_temp = m_path.empty() ? std::string() : m_path + ".tmp";
    m_previous = m_path.empty() ? std::string() : m_path + ".prev";
  }

  std::string m_pending, m_path, m_temp, m_previous;
  bool m_hadFile = false;
  bool m_named = false;
};

// How many of the listed transactions are stored; false when that cannot be
// read.
bool CountStored(Database* db, const std::string& checkedIds, long long& count) {
  DBQueryResult present;
  if (!db->Select("select count(*) from trans_table where trans_id IN ( " + checkedIds + " )", present, false, false,
                  false) ||
      present.size() != 1 || present[0].empty())
    return false;
  count = StrToInt64(present[0][0]);
  return true;
}

// How many of the listed transactions are stored, none for an empty list.
bool CountStoredOrNone(Database* db, const std::string& checkedIds, long long& count) {
  count = 0;
  return checkedIds.empty() || CountStored(db, checkedIds, count);
}

// Settles a record of a removal by what the database holds: the record
// stays when none of its transactions is stored any more, else (the deletion
// did not commit) its place goes back to what it was. False when the
// database cannot tell (the mark then stays for the next start).
bool SettleByDatabase(Database* db, RecordFileSwap& file, const std::string& checkedIds) {
  long long left = 0;
  if (!CountStoredOrNone(db, checkedIds, left)) return false;
  file.Settle(left == 0);
  return left == 0;
}

// A new pending mark's path in the data folder, for a record at a place of
// its own.
std::string NewRecordMarkPath() {
  static std::atomic<unsigned> sequence{0};
  return platform::NativePath(GetDataFolder() + "\\Removed_record_" + DateTimeToStamp(HDateTime::Now()) + "_" +
                              std::to_string(::getpid()) + "_" + std::to_string(++sequence) + kPendingSuffix);
}

enum class Outcome { Removed, NotRecorded, NotDeleted };

// Records the transactions in the file that compose makes (from the bytes of
// the file at its place) and deletes them, the record in place and marked
// pending before the deletion commits (see RemoveTransactionsToFile).
template <class Compose>
Outcome RemoveWithRecord(const std::vector<std::string>& transIds, const std::shared_ptr<RecordFileSwap>& file,
                         Compose compose) {
  if (transIds.empty()) return Outcome::NotRecorded;
  std::string checked;
  if (!SqlNumberList(transIds, checked)) return Outcome::NotRecorded;
  std::string idList;
  JoinStrings(transIds, idList);

  Database* db = Database::Instance();
  if (!db) return Outcome::NotRecorded;
  const bool nested = db->InTransaction();
  if (!db->BeginTransaction()) return Outcome::NotRecorded;
  auto fail = [db](Outcome outcome) {
    db->EndTransaction(2);
    return outcome;
  };
  // Every row that is deleted is recorded, duplicates included; a row the
  // export selection cannot show (its symbol or account missing) would be
  // lost, so the removal is refused then.
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetTransactionsForExport(idList, rows, true)) return fail(Outcome::NotRecorded);
  long long present = 0;
  if (!CountStored(db, checked, present) || present != static_cast<long long>(rows.size()))
    return fail(Outcome::NotRecorded);

  // The record is in place, flushed and marked pending, before anything is
  // deleted.
  if (!file->Prepare([&](const std::string& old, bool hadFile) { return compose(rows, old, hadFile); }, transIds))
    return fail(Outcome::NotRecorded);
  if (!file->Place()) {
    file->EndPending();
    return fail(Outcome::NotRecorded);
  }

  if (!StepAllowed("delete") || !store.DeleteTransactions(idList, false)) {
    fail(Outcome::NotDeleted);
    file->Settle(false);
    return Outcome::NotDeleted;
  }
  if (nested) {
    // Inside the caller's transaction the deletion commits with the
    // outermost level: the record is settled then, by what was committed.
    const bool released = db->EndTransaction(1);
    db->AtOutermostEnd([db, file, checked](bool) { SettleByDatabase(db, *file, checked); });
    return released ? Outcome::Removed : Outcome::NotDeleted;
  }
  bool committed = false;
  if (StepAllowed("commit")) committed = db->EndTransaction(1);
  else db->EndTransaction(2);
  if (!committed) {
    // A commit that reports failure may still have landed; the rows tell
    // (when they cannot be read the mark stays, for the next start).
    return SettleByDatabase(db, *file, checked) ? Outcome::Removed : Outcome::NotDeleted;
  }
  // A failing settle step leaves the record pending, as an end of the
  // process here would; the next start settles it.
  if (StepAllowed("settle")) file->Settle(true);
  return Outcome::Removed;
}

}  // namespace

void SetRemovalStepHook(RemovalStepHook hook) { g_stepHook.store(hook); }

bool RemovalStepAllowed(const std::string& step) { return StepAllowed(step.c_str()); }

std::string GetRemovedTransFilePath() {
  const HDateTime now = HDateTime::Now();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%04d%02d", now.GetYear(), now.GetMonth());
  return platform::NativePath(GetDataFolder() + "\\Removed_" + stamp + ".csv");
}

bool RemoveTransactionsToFile(const std::vector<std::string>& transIds) {
  std::string checked;
  if (transIds.empty() || !SqlNumberList(transIds, checked)) return false;
  auto file = std::make_shared<RecordFileSwap>(GetRemovedTransFilePath());
  return RemoveWithRecord(transIds, file, [](const DBQueryResult& rows, const std::string& old, bool hadFile) {
           return old + BuildTransactionsCsvText(rows, !hadFile);
         }) == Outcome::Removed;
}

RemovalResult RemoveTransactionsToChosenFile(const std::vector<std::string>& transIds, const std::string& path) {
  std::string checked;
  if (path.empty() || transIds.empty() || !SqlNumberList(transIds, checked) || !platform::IsReplaceablePath(path))
    return RemovalResult::FileFailed;
  auto file = std::make_shared<RecordFileSwap>(platform::NativePath(path), NewRecordMarkPath());
  switch (RemoveWithRecord(transIds, file, [](const DBQueryResult& rows, const std::string&, bool) {
    return BuildTransactionsCsvText(rows, true);
  })) {
    case Outcome::Removed: return RemovalResult::Removed;
    case Outcome::NotRecorded: return RemovalResult::FileFailed;
    default: return RemovalResult::DeleteFailed;
  }
}

int ReconcileRemovalRecords() {
  Database* db = Database::Instance();
  const std::string folder = GetDataFolderPath();
  std::error_code error;
  if (!db || !std::filesystem::is_directory(folder, error)) return 0;
  struct Mark {
    std::string path;
    bool named;
  };
  std::vector<Mark> marks;
  const std::string monthSuffix = std::string(".csv") + kPendingSuffix;
  const std::string pendingSuffix = kPendingSuffix;
  auto endsWith = [](const std::string& name, const std::string& suffix) {
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Removed_record_", 0) == 0 && endsWith(name, pendingSuffix))
      marks.push_back({entry.path().string(), true});
    else if (name.rfind("Removed_", 0) == 0 && endsWith(name, monthSuffix))
      marks.push_back({entry.path().string(), false});
  }
  int settled = 0;
  for (const Mark& mark : marks) {
    RecordFileSwap file = mark.named ? RecordFileSwap(std::string(), mark.path)
                                     : RecordFileSwap(mark.path.substr(0, mark.path.size() - pendingSuffix.size()));
    std::vector<std::string> ids;
    std::string checked;
    if (!file.ReadPending(ids) || (!ids.empty() && !SqlNumberList(ids, checked))) {
      file.Abandon();
      ++settled;
      continue;
    }
    file.DropLeftovers();
    long long left = 0;
    if (!CountStoredOrNone(db, checked, left)) continue;
    file.Settle(left == 0);
    ++settled;
  }
  return settled;
}
