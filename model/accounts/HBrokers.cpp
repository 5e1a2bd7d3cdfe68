/*
 * Supplies broker data from two sources: queries on the broker and account tables, and a broker
 * tree parsed from files. For the tree, a plain update file in the program folder wins over the
 * encrypted info file there, and the shared data folder is consulted when neither can be used
 * because the info file does not exist. A tree taken from an update is written back as the
 * encrypted info file, so later reads can do without the update.
 */
#include "model/accounts/HBrokers.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/EncryptedFile.h"
#include "core/FileUtil.h"
#include "core/HChunkBuffer.h"
#include "core/HLog.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr std::size_t kPlainReadBlock = 1024;

// Runs a select; on success the rows replace the result.
bool Select(Database* db, const std::string& sql, DBQueryResult& result) {
  DBQueryResult rows;
  // Selecting into a local object leaves the caller's rows untouched when the statement fails.
  if (!db->Select(sql, rows)) return false;
  result = rows;
  return true;
}

std::string ProgramFolderFile(const char* name) { return platform::NativePath(GetProgramFolder() + "\\" + name); }

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  // With an error code passed in, a missing or unreachable path gives false instead of an
  // exception.
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

BrokerTable::BrokerTable() : m_db(Database::Instance()) {}

bool BrokerTable::GetBrokers(DBQueryResult& result) {
  return Select(m_db,
                "select brok_id, brok_name, brok_order, brok_help, brok_ofx_url from broker_table order by brok_order",
                result);
}

bool BrokerTable::GetAccountBrokerUrl(DBQueryResult& result, std::string accountId) {
  // The id enters the statement text, so it has to be a number.
  if (!IsSqlInteger(accountId)) return false;
  return Select(m_db,
                "select a.brok_id, b.brok_ofx_url from accts_table a, broker_table b where a.brok_id = b.brok_id and "
                "a.acct_id = " +
                    accountId,
                result);
}

std::string BrokerTable::GetBrokerInfoPath() { return ProgramFolderFile(g_strBrokerInfoFile); }

std::string BrokerTable::GetBrokerUpdatePath() { return ProgramFolderFile(g_strBrokerUpdateFile); }

bool BrokerTable::ReadPlainFile(const std::string& path, HChunkBuffer& buffer) {
  std::string native = platform::NativePath(path);
  if (!IsRegularFile(native)) return false;
  std::ifstream in(native, std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  std::string bytes;
  char block[kPlainReadBlock];
  for (;;) {
    // A short last block fails the stream but its bytes still count: 2500 bytes arrive as 1024,
    // 1024 and 452, then 0 ends the loop.
    in.read(block, sizeof block);
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  if (in.bad()) return false;
  // Appending only after a complete read keeps the buffer empty for the next candidate file when
  // this one fails.
  buffer.Append(bytes);
  return true;
}

bool BrokerTable::ReadBrokerInfoFile(HTag*& tree) {
  const std::string updatePath = GetBrokerUpdatePath();
  const std::string infoPath = GetBrokerInfoPath();
  const std::string passphrase = GetDataPassphrase();
  HChunkBuffer buffer;
  std::string path;
  bool fromUpdate = false;

  if (ReadPlainFile(updatePath, buffer)) {
    path = updatePath;
    fromUpdate = true;
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(infoPath, ec)) {
      // Nothing in the program folder yet: the files shipped with the program.
      const std::string shared = platform::SharedDataFolder();
      const std::string sharedInfo = shared + "/" + g_strBrokerInfoFile;
      const std::string sharedUpdate = shared + "/" + g_strBrokerUpdateFile;
      if (IsRegularFile(sharedInfo)) {
        // The copy's outcome is not checked here; if it failed, the read of infoPath below fails
        // too and shows the message.
        std::filesystem::copy_file(sharedInfo, infoPath, std::filesystem::copy_options::skip_existing, ec);
      } else if (ReadPlainFile(sharedUpdate, buffer)) {
        path = sharedUpdate;
        fromUpdate = true;
      }
    }
    if (!fromUpdate) {
      path = infoPath;
      std::string text;
      if (!ReadEncryptedTextFile(infoPath, text, passphrase)) {
        ShowMessage(path + " cannot be found.", platform::kMbOk | platform::kMbIconWarning);
        return false;
      }
      buffer.Append(text);
    }
  }

  std::unique_ptr<HTag> root;
  {
    HTagReader reader;
    root.reset(reader.Parse(buffer));
  }
  // An update file that reads but does not parse ends the call here; the info file is not tried in
  // its place.
  if (!root) {
    ShowMessage("There was an error parsing the file " + path, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }

  if (fromUpdate) {
    std::ostringstream text;
    root->WriteXml(text, 0, 0);
    // The tree is already in memory, so a failed write is only logged and the call still succeeds.
    if (!WriteEncryptedTextFile(infoPath, text.str(), passphrase))
      HLog::Instance()->Write(kLogSystem, "Unable to write " + infoPath + "\n");
  }

  // Ownership passes to the caller; the failing returns above leave tree as it was.
  tree = root.release();
  return true;
}
