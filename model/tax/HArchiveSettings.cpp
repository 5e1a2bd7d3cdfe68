#include "model/tax/HArchiveSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/EnumTypes.h"
#include "core/FileUtil.h"
#include "core/HChunkBuffer.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "platform/ReplacingFile.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kUnableToArchive = "Unable to archive prior transaction(s)";
const char* const kUnableToDelete = "Archive file created successfully but unable to delete prior transaction(s)";
const char* const kCannotParse = "Error in File. Cannot parse data.";
const char* const kRestoringCaption = "Restoring archived data...";
const char* const kPlainArchiveQuestion =
    "This archive file is neither encrypted nor authenticated: it cannot be checked for changes made since it "
    "was written. Restore it anyway?";
const char kPlainMark[4] = {'I', 'C', 'W', 'V'};

// A file name of the folder itself, never a path of its own.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// One table element of the archive: the rows under their column names.
void DumpRows(std::ostream& out, const DBQueryResult& rows, const std::string& table) {
  std::string schema;
  Database::Instance()->getSchemaName(table, schema);
  const std::vector<std::string>& fields = rows.getFields();
  out << "\t\t<table name=\"" << table << "\" schema=\"" << schema << "\" clear=\"no\">\n";
  for (const HRow& row : rows) {
    out << "\t\t\t<element";
    for (size_t i = 0; i < fields.size() && i < row.size(); ++i)
      out << ' ' << fields[i] << "=\"" << EscapeTagValue(row[i]) << '"';
    out << "></element>\n";
  }
  out << "\t\t</table>\n";
}

int FieldIndex(const DBQueryResult& rows, const std::string& name) {
  const std::vector<std::string>& fields = rows.getFields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == name) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<HTag> ParseTagText(const std::string& text) {
  HChunkBuffer buffer;
  buffer.Append(text.data(), text.size());
  std::unique_ptr<HTag> tree;
  HTagReader reader;
  if (!reader.Parse(buffer, tree) || !tree) return nullptr;
  return tree;
}

// The values of one attribute of the elements of a table of the tree.
bool TableValues(HTag* tree, const std::string& table, const std::string& attribute, std::set<std::string>& out) {
  bool found = false;
  for (HTag* child : tree->GetChildren("table")) {
    if (!child || child->GetAttribute("name") != table) continue;
    found = true;
    for (HTag* element : child->GetChildren("element"))
      if (element) out.insert(element->GetAttribute(attribute));
  }
  return found;
}

// What makes two trades of an account the same trade: their symbol, trade
// date and time, action, position, type, quantity and price (as for the
// duplicate finder).
const char* const kIdentityColumns[] = {"sym_name",  "trans_dttrade", "trans_action",   "trans_pos",
                                        "trans_type", "trans_qty",     "trans_unitprice"};

// One identity value in a form that does not depend on how the number or
// date was spelled.
std::string IdentityValue(const std::string& value, bool number) {
  const std::string trimmed = Trim(value);
  if (!number) return trimmed;
  char* end = nullptr;
  const double read = std::strtod(trimmed.c_str(), &end);
  if (trimmed.empty() || !end || *end != '\0') return trimmed;
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", read);
  return text;
}

std::string IdentityKey(std::int64_t account, const std::vector<std::string>& values) {
  std::string key = std::to_string(account);
  for (size_t i = 0; i < values.size(); ++i) {
    key += '\x1F';
    key += IdentityValue(values[i], i >= 2);
  }
  return key;
}

// The trades of an archive's trade table that the accounts they go to hold
// already (accounts: the archive's account id -> the account restored into):
// of trades alike, as many as the account holds. False when the accounts'
// trades cannot be read.
bool FindHeldTrades(HTag* trades, const ImportIds& accounts, std::vector<HTag*>& held,
                    std::set<std::int64_t>& holding) {
  held.clear();
  holding.clear();
  if (!trades || accounts.empty()) return true;
  std::set<std::int64_t> targets;
  for (const auto& [oldId, newId] : accounts) targets.insert(newId);
  std::string list;
  for (const std::int64_t id : targets) list += (list.empty() ? "" : ",") + std::to_string(id);
  std::string sql = "select acct_id";
  for (const char* column : kIdentityColumns) sql += std::string(", ") + column;
  sql += " from trans_table where acct_id IN ( " + list + " )";
  std::map<std::string, long long> stored;
  std::vector<std::string> values(std::size(kIdentityColumns));
  const bool read = Database::Instance()->SelectEach(
      sql,
      [&](const HRow& row) {
        if (row.size() < values.size() + 1) return;
        for (size_t i = 0; i < values.size(); ++i) values[i] = row[i + 1];
        ++stored[IdentityKey(StrToInt64(row[0]), values)];
      },
      false, false, false);
  if (!read) return false;
  if (stored.empty()) return true;
  for (HTag* element : trades->GetChildren("element")) {
    if (!element) continue;
    const auto account = accounts.find(StrToInt64(element->GetAttribute("acct_id")));
    if (account == accounts.end()) continue;
    for (size_t i = 0; i < values.size(); ++i) values[i] = element->GetAttribute(kIdentityColumns[i]);
    auto found = stored.find(IdentityKey(account->second, values));
    if (found == stored.end() || found->second == 0) continue;
    --found->second;
    held.push_back(element);
    holding.insert(account->second);
  }
  return true;
}

// The archive, enciphered, in a file readable by its owner only, flushed to
// disk before this returns.
bool WriteArchiveFile(const std::string& path, const std::string& text) {
  std::ostringstream bytes(std::ios::out | std::ios::binary);
  {
    EncryptedFileWriter writer(bytes, GetDataPassphrase());
    if (!writer.WriteString(text) || !writer.Finish()) return false;
  }
  return platform::WriteFileReplacing(path, bytes.str(), 0600);
}

}  // namespace

HArchiveSettings::HArchiveSettings() = default;
HArchiveSettings::~HArchiveSettings() = default;

bool ReadArchiveText(const std::string& path, std::string& text, bool& plain) {
  plain = false;
  std::ifstream in(platform::NativePath(path), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPlainMark, 4) == 0) {
    // The plain form: the mark, a 4-byte little-endian length, the text, and
    // nothing after it.
    if (bytes.size() < 8) return false;
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    if (bytes.size() != 8 + length) return false;
    text = bytes.substr(8);
    plain = true;
    return true;
  }
  const std::string current = GetDataPassphrase();
  std::vector<std::string> passphrases{current};
  if (current != g_strDataPassphrase) passphrases.emplace_back(g_strDataPassphrase);
  for (const std::string& passphrase : passphrases) {
    std::istringstream stream(bytes);
    EncryptedFileReader reader(stream, passphrase);
    std::string read;
    if (reader.IsOpen() && reader.IsDecrypted() && reader.ReadString(read) && reader.Remaining() == 0) {
      text = std::move(read);
      return true;
    }
  }
  return false;
}

bool HArchiveSettings::CollectArchivableTrades(const HDateTime& cutOff, std::set<std::string>& tradeIds) {
  tradeIds.clear();
  HGroupManager* manager = GetGroupManager();
  if (!manager) return false;
  manager->RegroupIfDirty();
  HTaxGroup* groups = manager->GetGroups();

  // 1. The trades dated on or before the cut-off, of the chosen account or of
  // the current client's accounts only.
  std::string sql = "select t.trans_id from trans_table t, accts_table a where t.acct_id = a.acct_id and "
                    "t.trans_dttrade <= " +
                    transsql::UtcLiteral(cutOff);
  if (m_nAccountId != -1) {
    if (m_nAccountId < 1) return false;
    sql += " and t.acct_id = " + std::to_string(m_nAccountId);
  } else {
    std::string client;
    if (!SqlWholeNumber(HSession::Instance()->GetClientId(), client)) return false;
    sql += " and a.client_id = " + client;
  }
  DBQueryResult rows;
  if (!Database::Instance()->Select(sql, rows, false, false, false)) return false;
  std::set<std::string> candidates;
  for (const HRow& row : rows)
    if (!row.empty()) candidates.insert(row[0]);
  if (candidates.empty()) return true;
  // Lots cannot be told apart without the grouping.
  if (!groups) return false;

  // 2. What stays. Items of a pair by trade id.
  std::set<std::string> stays;
  auto idsOf = [](const HTaxGroupPair* pair, std::vector<std::string>& ids) {
    ids.clear();
    if (pair->m_Open) ids.push_back(pair->m_Open->m_Id);
    if (pair->m_Close) ids.push_back(pair->m_Close->m_Id);
  };
  std::set<std::int64_t> washSources;
  manager->CollectWashSources(cutOff, washSources);
  std::vector<std::string> ids;
  std::set<const HTaxGroupPair*> kept;
  std::vector<const HTaxGroupPair*> work;
  auto keep = [&](const HTaxGroupPair* pair) {
    if (pair && kept.insert(pair).second) work.push_back(pair);
  };
  for (const auto& [symbol, pair] : *groups) {
    idsOf(pair, ids);
    bool stay = pair->m_GroupType == GroupTypeOpenOnly || washSources.count(pair->m_Id) != 0;
    for (const std::string& id : ids)
      if (!candidates.count(id) || groups->GetQuantityClosedAfter(id, cutOff) > 0.0) stay = true;
    if (stay) keep(pair);
  }
  // Everything a kept pair depends on stays too: the other pairs of its
  // trades, and the losses carried into it or out of it by wash sales.
  std::multimap<std::string, const HTaxGroupPair*> pairsOfTrade;
  for (const auto& [symbol, pair] : *groups) {
    idsOf(pair, ids);
    for (const std::string& id : ids) pairsOfTrade.emplace(id, pair);
  }
  while (!work.empty()) {
    const HTaxGroupPair* pair = work.back();
    work.pop_back();
    idsOf(pair, ids);
    for (const std::string& id : ids) {
      if (!stays.insert(id).second) continue;
      auto range = pairsOfTrade.equal_range(id);
      for (auto it = range.first; it != range.second; ++it) keep(it->second);
    }
    for (const HTaxSubGroupOpen& sub : pair->m_BasisSubGroups)
      keep(sub.m_OtherPair);
    for (const HTaxSubGroupClose& sub : pair->m_WashSubGroups)
      keep(sub.m_OtherPair);
  }

  // 3. The rest goes.
  for (const std::string& id : candidates)
    if (!stays.count(id)) tradeIds.insert(id);
  return true;
}

std::string ArchiveCounts::Text() const {
  std::vector<std::string> parts;
  if (trades > 0) parts.push_back(std::to_string(trades) + (trades == 1 ? " trade" : " trades"));
  if (others > 0)
    parts.push_back(std::to_string(others) + (others == 1 ? " other entry" : " other entries") +
                    " (income, interest, cash or expenses)");
  if (parts.empty()) return "nothing";
  return parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1];
}

void ArchiveCounts::CountAction(int action) {
  const int position = TransPosOfAction(action);
  if (position == TransPosOpen || position == TransPosClose)
    ++trades;
  else
    ++others;
}

std::string HArchiveSettings::RestoredMessage() const {
  std::string text = "Archived data restored successfully.";
  if (m_restored.Total() == 0) return text + "\nNo transaction was restored: the archive held accounts only.";
  return text + "\n" + m_restored.Text() + (m_restored.Total() == 1 ? " was" : " were") + " restored.";
}

bool HArchiveSettings::Archive(const HDateTime& cutOff, const std::string& folder, const std::string& fileName) {
  HSession* session = HSession::Instance();
  session->SaveClientData();
  m_strMessage = kUnableToArchive;
  m_archived = ArchiveCounts();
  ArchiveCounts moved;
  if (folder.empty() || !IsPlainName(fileName)) return false;
  const std::string nativeFolder = platform::NativePath(folder);
  if (!DirectoryExists(nativeFolder)) MakeDirectory(nativeFolder);
  const std::string path = platform::NativePath(folder + "\\" + fileName);

  std::set<std::string> trades;
  if (!CollectArchivableTrades(cutOff, trades)) return false;
  std::vector<std::string> tradeList(trades.begin(), trades.end());
  std::string joined;
  JoinStrings(tradeList, joined);

  // The text: the client's accounts, then the symbols and the trades.
  DBQueryResult accounts;
  AccountsTable accountStore;
  if (!accountStore.GetClientAccountRows(accounts, session->GetClientId())) return false;
  // Broker sign-on names, account numbers and passwords never travel in an
  // archive: a restore finds the account by its name and keeps its own.
  std::vector<int> secretColumns;
  for (const char* column : {"acct_pass", "acct_username", "acct_num"})
    if (const int index = FieldIndex(accounts, column); index >= 0) secretColumns.push_back(index);
  const int idColumn = FieldIndex(accounts, "acct_id");
  if (idColumn < 0) return false;
  std::vector<std::string> accountIds;
  for (HRow& row : accounts) {
    for (const int column : secretColumns)
      if (column < static_cast<int>(row.size())) row[column].clear();
    if (idColumn < static_cast<int>(row.size())) accountIds.push_back(row[idColumn]);
  }
  std::ostringstream text;
  text << "\t<Database>\n";
  DumpRows(text, accounts, "accts_table");
  std::set<std::string> symbols;
  if (!trades.empty()) {
    DBQueryResult symbolRows;
    if (!HSymboDAO().GetSymbolsOfTransactions(symbolRows, joined)) return false;
    const int nameColumn = FieldIndex(symbolRows, "sym_name");
    for (const HRow& row : symbolRows)
      if (nameColumn >= 0 && nameColumn < static_cast<int>(row.size())) symbols.insert(row[nameColumn]);
    DBQueryResult tradeRows;
    if (!HTransDAO().GetTransactionsByIds(joined, tradeRows) || tradeRows.size() != static_cast<int>(trades.size()))
      return false;
    const int actionColumn = FieldIndex(tradeRows, "trans_action");
    if (actionColumn < 0) return false;
    for (const HRow& row : tradeRows)
      moved.CountAction(actionColumn < static_cast<int>(row.size()) ? StrToInt(row[actionColumn]) : -1);
    DumpRows(text, symbolRows, "sym_table");
    DumpRows(text, tradeRows, "trans_table");
  }
  text << "\t</Database>\n";

  // The file is finished under a temporary name and read back: it must open
  // and hold every chosen trade and account before anything is deleted. Only
  // a regular file at the chosen path is replaced.
  if (!platform::IsReplaceablePath(path)) return false;
  const std::string temp = path + ".tmp";
  auto dropTemp = [&temp]() {
    std::error_code error;
    std::filesystem::remove(temp, error);
    return false;
  };
  if (!WriteArchiveFile(temp, text.str())) return dropTemp();
  {
    std::string back;
    bool plain = false;
    if (!ReadArchiveText(temp, back, plain) || plain || back != text.str()) return dropTemp();
    std::unique_ptr<HTag> tree = ParseTagText(back);
    if (!tree) return dropTemp();
    std::set<std::string> written;
    TableValues(tree.get(), "trans_table", "trans_id", written);
    if (written != trades) return dropTemp();
    std::set<std::string> writtenAccounts;
    TableValues(tree.get(), "accts_table", "acct_id", writtenAccounts);
    if (writtenAccounts != std::set<std::string>(accountIds.begin(), accountIds.end())) return dropTemp();
  }
  std::error_code renameError;
  std::filesystem::rename(temp, path, renameError);
  if (renameError) return dropTemp();
  // The archive's place in its folder reaches the disk before the trades go.
  platform::SyncFolderOf(path);

  // The trades go and the accounts are marked, together.
  Database* db = Database::Instance();
  bool deleted = db->BeginTransaction();
  if (deleted && !trades.empty()) deleted = HTransDAO().DeleteTransactions(joined, false);
  if (deleted) {
    if (m_nAccountId == -1) {
      for (const std::string& id : accountIds)
        if (deleted) deleted = accountStore.SetArchived(id, true);
    } else {
      deleted = accountStore.SetArchived(std::to_string(m_nAccountId), true);
    }
  }
  if (deleted) deleted = RemovalStepAllowed("archive commit");
  if (!deleted) {
    db->EndTransaction(2);
    m_strMessage = kUnableToDelete;
    return false;
  }
  if (!db->EndTransaction(1)) {
    m_strMessage = kUnableToDelete;
    return false;
  }
  for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
  m_strMessage.clear();
  m_archived = moved;
  return true;
}

int RestoreArchiveWorker(std::unique_ptr<HTag> tree, const platform::ProgressReport& progress,
                         const std::string& clientId, ArchiveCounts* restored) {
  ArchiveCounts stored;
  progress.SetPercent(5);
  Database* db = Database::Instance();
  bool ok = tree && db->BeginTransaction();
  const bool begun = ok;
  bool accountsImported = false;
  if (ok) {
    IdMaps maps;
    for (HTag* table : tree->GetChildren("table")) {
      if (!table) continue;
      const std::string& name = table->GetAttribute("name");
      if (name == "accts_table") {
        AccountsTable accounts;
        accountsImported = true;
        ok = accounts.ImportFromTag(table, maps, clientId);
        auto imported = maps.find("accts_table");
        if (ok && imported != maps.end())
          for (const auto& [oldId, newId] : imported->second)
            if (ok) ok = accounts.SetArchived(std::to_string(newId), false);
      } else if (name == "sym_table") {
        ok = HSymboDAO().ImportFromTag(table);
      } else if (name == "trans_table") {
        // Trades the accounts hold already (the same archive restored
        // before, or an archive whose deletion never committed) are not
        // stored a second time.
        auto accounts = maps.find("accts_table");
        std::vector<HTag*> held;
        std::set<std::int64_t> holding;
        if (accounts != maps.end()) ok = FindHeldTrades(table, accounts->second, held, holding);
        for (HTag* element : held)
          if (table->DetachChild(element)) delete element;
        // Every stored value comes back as it was archived: no total is
        // recomputed from the quantity and price.
        if (ok)
          for (HTag* element : table->GetChildren("element"))
            if (element) stored.CountAction(StrToInt(element->GetAttribute("trans_action")));
        if (ok) ok = HTransDAO().InsertTreeAsStored(table, maps);
      }
      if (!ok) break;
    }
  }
  if (ok) ok = RemovalStepAllowed("restore commit");
  if (begun) {
    if (ok) ok = db->EndTransaction(1);
    else db->EndTransaction(2);
  }
  if (!ok && begun) {
    // Caches that saw rows of the rolled-back transaction read them again.
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    if (accountsImported)
      if (AcctRptPrefTable* prefs = AcctRptPrefTable::Instance()) prefs->Load();
  }
  tree.reset();
  if (ok && restored) *restored = stored;
  progress.SetPercent(100);
  return ok ? 1 : 0;
}

int HArchiveSettings::AskAboutHeldTrades(HTag* tree) {
  HTag* trades = nullptr;
  HTag* accountTable = nullptr;
  HTag* symbolTable = nullptr;
  for (HTag* table : tree->GetChildren("table")) {
    if (!table) continue;
    const std::string& name = table->GetAttribute("name");
    if (name == "trans_table" && !trades) trades = table;
    if (name == "accts_table" && !accountTable) accountTable = table;
    if (name == "sym_table" && !symbolTable) symbolTable = table;
  }
  if (!trades || !accountTable) return kHeldGoOn;
  // The accounts the restore goes into: of the current client, by name, when
  // exactly one has the name (as the accounts' import finds them).
  std::string client;
  if (!SqlWholeNumber(HSession::Instance()->GetClientId(), client)) return kHeldGoOn;
  ImportIds accounts;
  std::map<std::int64_t, std::string> names;
  std::vector<std::string> newAccounts;
  for (HTag* element : accountTable->GetChildren("element")) {
    if (!element) continue;
    DBQueryResult matches;
    if (!Database::Instance()->Select("select acct_id from accts_table where acct_name = " +
                                          SqlText(element->GetAttribute("acct_name")) + " and client_id = " + client,
                                      matches, false, false, false) ||
        matches.size() != 1 || matches[0].empty()) {
      newAccounts.push_back(element->GetAttribute("acct_name"));
      continue;
    }
    const std::int64_t id = StrToInt64(matches[0][0]);
    accounts[StrToInt64(element->GetAttribute("acct_id"))] = id;
    names[id] = element->GetAttribute("acct_name");
  }
  std::vector<HTag*> held;
  std::set<std::int64_t> holding;
  if (!FindHeldTrades(trades, accounts, held, holding) || held.empty()) return kHeldGoOn;
  const auto quoted = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& name : list) text += (text.empty() ? "\"" : ", \"") + ReadStoredText(name) + "\"";
    return text;
  };
  std::vector<std::string> holdingNames;
  for (const std::int64_t id : holding) holdingNames.push_back(names[id]);
  const std::string named = quoted(holdingNames);
  const size_t total = trades->GetChildren("element").size();

  // What the restore would still bring: the other trades, accounts it
  // creates, the archive marks it lifts and symbols not stored yet.
  std::vector<std::string> rest;
  if (total > held.size()) rest.push_back(std::to_string(total - held.size()) + " other transaction(s)");
  if (!newAccounts.empty()) rest.push_back("the account(s) " + quoted(newAccounts) + ", which are not here");
  std::vector<std::string> archived;
  for (const auto& [oldId, id] : accounts) {
    DBQueryResult mark;
    if (!Database::Instance()->Select("select acct_archived from accts_table where acct_id = " + std::to_string(id),
                                      mark, false, false, false) ||
        mark.size() != 1 || mark[0].empty() || StrToInt64(mark[0][0]) != 0)
      archived.push_back(names[id]);
  }
  if (!archived.empty()) rest.push_back("the archived mark of the account(s) " + quoted(archived) + ", which goes");
  size_t newSymbols = 0;
  if (symbolTable)
    for (HTag* element : symbolTable->GetChildren("element")) {
      if (!element) continue;
      DBQueryResult found;
      if (!Database::Instance()->Select(
              "select count(*) from sym_table where sym_name = " + SqlText(element->GetAttribute("sym_name")), found,
              false, false, false) ||
          found.size() != 1 || found[0].empty() || StrToInt64(found[0][0]) == 0)
        ++newSymbols;
    }
  if (newSymbols > 0) rest.push_back(std::to_string(newSymbols) + " security(ies) not stored here");

  const std::string before = " transaction(s) in this archive are already in the account(s) " + named +
                             ": they were restored before, or their archiving did not finish.";
  if (rest.empty()) {
    ShowMessage("All " + std::to_string(total) + before +
                    " Nothing else of the archive is left to restore, so nothing was restored.",
                platform::kMbIconInformation);
    return kHeldNothingLeft;
  }
  std::string left;
  for (const std::string& item : rest) left += (left.empty() ? "" : "; ") + item;
  const std::string question = std::to_string(held.size()) + " of the " + std::to_string(total) + before +
                               " They will not be restored a second time.\n\nLeft to restore: " + left +
                               ".\n\nRestore the rest of the archive?";
  return ShowMessage(question, platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefButton2) ==
                 platform::kIdYes
             ? kHeldGoOn
             : kHeldDeclined;
}

bool HArchiveSettings::Restore(const std::string& path) {
  m_restored = ArchiveCounts();
  m_bCancelled = false;
  m_bReported = false;
  m_bNothingLeft = false;
  std::string text;
  bool plain = false;
  std::unique_ptr<HTag> tree;
  if (ReadArchiveText(path, text, plain)) tree = ParseTagText(text);
  if (!tree || tree->GetChildren("table").empty()) {
    // One message, naming the file: nothing was restored.
    m_strMessage = kCannotParse;
    ShowMessage(std::string(kCannotParse) + "\n\n" + path, platform::kMbIconError);
    m_bReported = true;
    return false;
  }
  if (plain &&
      ShowMessage(kPlainArchiveQuestion, platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefButton2) !=
          platform::kIdYes) {
    m_bCancelled = true;
    return false;
  }

  // Trades of the archive that the accounts it goes to hold already are not
  // restored again; the user is told what is left and asked whether to
  // restore it, or told that nothing is left.
  switch (AskAboutHeldTrades(tree.get())) {
    case kHeldDeclined:
      m_bCancelled = true;
      return false;
    case kHeldNothingLeft:
      // The user has been told that the archive is here already.
      m_bReported = true;
      m_bNothingLeft = true;
      return false;
    default:
      break;
  }

  // The symbols of the restored trades, read before the worker takes the tree.
  std::set<std::string> symbols;
  TableValues(tree.get(), "trans_table", "sym_name", symbols);
  const std::string clientId = HSession::Instance()->GetClientId();
  auto shared = std::make_shared<std::unique_ptr<HTag>>(std::move(tree));
  auto counts = std::make_shared<ArchiveCounts>();
  const bool restored =
      platform::RunWithProgress(kRestoringCaption, [shared, clientId, counts](const platform::ProgressReport& report) {
        return RestoreArchiveWorker(std::move(*shared), report, clientId, counts.get()) == 1;
      });
  if (!restored) return false;
  m_restored = *counts;
  // The restored accounts come with their report methods, which the exports
  // read from the cache.
  if (AcctRptPrefTable* prefs = AcctRptPrefTable::Instance()) prefs->Load();
  HDataManager::Instance()->OpenGroupings();
  // The restored trades join the pairs: their symbols are re-applied and
  // regrouped, then the screens refresh.
  for (const std::string& symbol : symbols)
    if (!symbol.empty()) NotifyRecordChanged(symbol);
  NotifyAllPages();
  return true;
}
