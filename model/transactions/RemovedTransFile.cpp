#include "model/transactions/RemovedTransFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// The bytes of an existing file; false when it exists but cannot be read.
bool ReadExisting(const std::string& path, bool& exists, std::string& bytes) {
  std::error_code error;
  exists = std::filesystem::exists(path, error);
  if (error) return false;
  bytes.clear();
  if (!exists) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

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

  // Every row that is deleted is recorded, duplicates included; a row the
  // export selection cannot show (its symbol or account missing) would be
  // lost, so the removal is refused then.
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetTransactionsForExport(idList, rows, true)) return fail();
  DBQueryResult present;
  if (!db->Select("select count(*) from trans_table where trans_id IN ( " + checked + " )", present, false, false,
                  false) ||
      present.size() != 1 || present[0].empty() || StrToInt(present[0][0]) != rows.size())
    return fail();

  const std::string path = GetRemovedTransFilePath();
  const std::string temp = path + ".tmp";
  bool exists = false;
  std::string bytes;
  if (!ReadExisting(path, exists, bytes)) return fail();
  bytes += BuildTransactionsCsvText(rows, !exists);
  if (!WriteDurableFile(temp, bytes)) return fail();

  if (!store.DeleteTransactions(idList, false)) {
    std::remove(temp.c_str());
    return fail();
  }
  if (!db->EndTransaction(1)) {
    std::remove(temp.c_str());
    return false;
  }
  // The deletion is committed; the record takes the month file's place.
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  return !error;
}
