#include "model/transactions/RemovedTransFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// The month's file while a removal is under way: the new file (rows
// appended) is put in its place and the previous one kept aside, so that a
// removal that does not commit can put it back.
class MonthFileSwap {
 public:
  explicit MonthFileSwap(std::string path)
      : m_path(std::move(path)), m_temp(m_path + ".tmp"), m_previous(m_path + ".prev"),
        m_pending(m_path + kPendingSuffix) {}

  // Writes the new file (the month's file with the rows appended, the header
  // first when there was none) beside the month's file and flushes it; keeps
  // the previous file aside (a second name for it, or a flushed copy). False,
  // with nothing left behind, when either cannot be written.
  // Then marks the record pending: the ids of the removal, flushed, until
  // the deletion is settled (see ReconcileRemovalRecords).
  bool Prepare(const DBQueryResult& rows, const std::vector<std::string>& ids) {
    std::string bytes;
    if (!ReadExisting(m_path, m_hadFile, bytes)) return false;
    std::remove(m_temp.c_str());
    std::remove(m_previous.c_str());  // left by a removal that was cut short
    // The month's file keeps its mode; a new one holds the user's trades and
    // is readable by its owner only.
    struct stat month {};
    const mode_t mode = m_hadFile && ::stat(m_path.c_str(), &month) == 0 ? month.st_mode & 07777 : 0600;
    if (!WriteDurableFile(m_temp, bytes + BuildTransactionsCsvText(rows, !m_hadFile), mode)) return false;
    if (m_hadFile && ::link(m_path.c_str(), m_previous.c_str()) != 0 && !WriteDurableFile(m_previous, bytes)) {
      std::remove(m_temp.c_str());
      return false;
    }
    std::string journal = m_hadFile ? "previous\n" : "new\n";
    for (const std::string& id : ids) journal += Trim(id) + "\n";
    journal += "end\n";
    if (!WriteDurableFile(m_pending, journal)) {
      std::remove(m_temp.c_str());
      if (m_hadFile) std::remove(m_previous.c_str());
      return false;
    }
    SyncFolder(m_path);
    return true;
  }

  // The new file takes the month file's place; false (the month's file as it
  // was) when the rename fails.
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

  // Puts the previous month's file back (removes the new one when there was
  // none); false when that fails.
  bool PutBack() {
    bool ok = true;
    if (m_hadFile) {
      std::error_code error;
      std::filesystem::rename(m_previous, m_path, error);
      ok = !error;
    } else {
      ok = std::remove(m_path.c_str()) == 0;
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
    SyncFolder(m_path);
    return ok;
  }

  // The state of a removal cut short, from its pending mark: whether there
  // was a month's file before it, and its ids. False when there is no mark
  // or it cannot be read.
  bool ReadPending(std::vector<std::string>& ids) {
    std::ifstream in(m_pending, std::ios::binary);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line)) return false;
    m_hadFile = line == "previous";
    if (line != "previous" && line != "new") return false;
    ids.clear();
    while (std::getline(in, line)) {
      if (line == "end") return !ids.empty();
      if (!Trim(line).empty()) ids.push_back(Trim(line));
    }
    return false;  // cut short while it was written
  }

  // Removes what a removal cut short left beside the month's file.
  void DropLeftovers() { std::remove(m_temp.c_str()); }

  // A mark cut short while it was written: nothing was placed or deleted
  // yet, so the month's file is as it was; the rest goes.
  void Abandon() {
    std::remove(m_temp.c_str());
    std::remove(m_previous.c_str());
    EndPending();
  }

 private:
  std::string m_path, m_temp, m_previous, m_pending;
  bool m_hadFile = false;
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

// Settles the month's file of a removal by what the database holds: the
// record stays when none of its transactions is stored any more, else (the
// deletion did not commit) the month's file goes back to what it was. False
// when the database cannot tell (the mark then stays for the next start).
bool SettleByDatabase(Database* db, MonthFileSwap& file, const std::string& checkedIds) {
  long long left = 0;
  if (!CountStored(db, checkedIds, left)) return false;
  file.Settle(left == 0);
  return left == 0;
}

}  // namespace

void SetRemovalStepHook(RemovalStepHook hook) { g_stepHook.store(hook); }

std::string GetRemovedTransFilePath() {
  const HDateTime now = HDateTime::Now();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%04d%02d", now.GetYear(), now.GetMonth());
  return platform::NativePath(GetDataFolder() + "\\Removed_" + stamp + ".csv");
}

bool RemoveTransactionsToFile(const std::vector<std::string>& transIds) {
  if (transIds.empty()) return false;
  std::string checked;
  if (!SqlNumberList(transIds, checked)) return false;
  std::string idList;
  JoinStrings(transIds, idList);

  Database* db = Database::Instance();
  if (!db) return false;
  const bool nested = db->InTransaction();
  if (!db->BeginTransaction()) return false;
  auto fail = [db]() {
    db->EndTransaction(2);
    return false;
  };
  // Every row that is deleted is recorded, duplicates included; a row the
  // export selection cannot show (its symbol or account missing) would be
  // lost, so the removal is refused then.
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetTransactionsForExport(idList, rows, true)) return fail();
  long long present = 0;
  if (!CountStored(db, checked, present) || present != static_cast<long long>(rows.size())) return fail();

  // The record is in place, flushed and marked pending, before anything is
  // deleted.
  auto file = std::make_shared<MonthFileSwap>(GetRemovedTransFilePath());
  if (!file->Prepare(rows, transIds)) return fail();
  if (!file->Place()) {
    file->EndPending();
    return fail();
  }

  if (!StepAllowed("delete") || !store.DeleteTransactions(idList, false)) {
    fail();
    file->Settle(false);
    return false;
  }
  if (nested) {
    // Inside the caller's transaction the deletion commits with the
    // outermost level: the record is settled then, by what was committed.
    const bool released = db->EndTransaction(1);
    db->AtOutermostEnd([db, file, checked](bool) { SettleByDatabase(db, *file, checked); });
    return released;
  }
  bool committed = false;
  if (StepAllowed("commit")) committed = db->EndTransaction(1);
  else db->EndTransaction(2);
  if (!committed) {
    // A commit that reports failure may still have landed; the rows tell
    // (when they cannot be read the mark stays, for the next start).
    return SettleByDatabase(db, *file, checked);
  }
  // A failing settle step leaves the record pending, as an end of the
  // process here would; the next start settles it.
  if (StepAllowed("settle")) file->Settle(true);
  return true;
}

int ReconcileRemovalRecords() {
  Database* db = Database::Instance();
  const std::string folder = GetDataFolderPath();
  std::error_code error;
  if (!db || !std::filesystem::is_directory(folder, error)) return 0;
  std::vector<std::string> marks;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = std::string(".csv") + kPendingSuffix;
    if (name.rfind("Removed_", 0) == 0 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      marks.push_back(entry.path().string());
  }
  int settled = 0;
  for (const std::string& mark : marks) {
    MonthFileSwap file(mark.substr(0, mark.size() - std::strlen(kPendingSuffix)));
    std::vector<std::string> ids;
    std::string checked;
    if (!file.ReadPending(ids) || !SqlNumberList(ids, checked)) {
      file.Abandon();
      ++settled;
      continue;
    }
    file.DropLeftovers();
    long long left = 0;
    if (!CountStored(db, checked, left)) continue;
    file.Settle(left == 0);
    ++settled;
  }
  return settled;
}
