#include "model/transactions/RemovedTransFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "core/HDateTime.h"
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
bool WriteDurableFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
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
      : m_path(std::move(path)), m_temp(m_path + ".tmp"), m_previous(m_path + ".prev") {}

  // Writes the new file (the month's file with the rows appended, the header
  // first when there was none) beside the month's file and flushes it; keeps
  // the previous file aside (a second name for it, or a flushed copy). False,
  // with nothing left behind, when either cannot be written.
  bool Prepare(const DBQueryResult& rows) {
    std::string bytes;
    if (!ReadExisting(m_path, m_hadFile, bytes)) return false;
    std::remove(m_temp.c_str());
    std::remove(m_previous.c_str());  // left by a removal that was cut short
    if (!WriteDurableFile(m_temp, bytes + BuildTransactionsCsvText(rows, !m_hadFile))) return false;
    if (m_hadFile && ::link(m_path.c_str(), m_previous.c_str()) != 0 && !WriteDurableFile(m_previous, bytes)) {
      std::remove(m_temp.c_str());
      return false;
    }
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

 private:
  std::string m_path, m_temp, m_previous;
  bool m_hadFile = false;
};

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
  if (!db || !db->BeginTransaction()) return false;
  auto fail = [db]() {
    db->EndTransaction(2);
    return false;
  };
  auto countPresent = [db, &checked](long long& count) {
    DBQueryResult present;
    if (!db->Select("select count(*) from trans_table where trans_id IN ( " + checked + " )", present, false, false,
                    false) ||
        present.size() != 1 || present[0].empty())
      return false;
    count = StrToInt64(present[0][0]);
    return true;
  };

  // Every row that is deleted is recorded, duplicates included; a row the
  // export selection cannot show (its symbol or account missing) would be
  // lost, so the removal is refused then.
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetTransactionsForExport(idList, rows, true)) return fail();
  long long present = 0;
  if (!countPresent(present) || present != static_cast<long long>(rows.size())) return fail();

  // The record is in place, flushed, before anything is deleted.
  MonthFileSwap file(GetRemovedTransFilePath());
  if (!file.Prepare(rows) || !file.Place()) return fail();

  if (!StepAllowed("delete") || !store.DeleteTransactions(idList, false)) {
    fail();
    file.PutBack();
    return false;
  }
  bool committed = false;
  if (StepAllowed("commit")) committed = db->EndTransaction(1);
  else db->EndTransaction(2);
  if (!committed) {
    // A commit that reports failure may still have landed; the rows tell.
    long long left = 0;
    if (!countPresent(left)) return false;  // unknown: the record stays
    if (left == 0) {
      file.Discard();
      return true;
    }
    file.PutBack();
    return false;
  }
  file.Discard();
  return true;
}
