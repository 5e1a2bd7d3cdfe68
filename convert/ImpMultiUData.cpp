/*
 * Merges the clients of a chosen folder into one set of shared tables. The client list supplies
 * the user names, which then lead to each client's data files. Clients pass one at a time through
 * the global database and page data, are exported to tags and appended to the shared tables, while
 * running counters carry the numbering from one client to the next. The global state is emptied
 * after each client, so its tables have to be exported before that point.
 */
#include "convert/ImpMultiUData.h"

#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "convert/CFileBrowseDlg.h"
#include "convert/ConvertRecords.h"
#include "convert/Database.h"
#include "convert/HPageData.h"
#include "convert/OldDataFiles.h"
#include "convert/XmlTagReader.h"
#include "core/EncryptedFile.h"
#include "core/HTag.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

using namespace qmconvert;

namespace {

constexpr const char* kMsgNoClients = "Error importing data, no valid database files.";
constexpr const char* kMsgImportFailed = "There was an error importing database files.";

// A user name names a folder inside "clients" only when it is one plain
// folder name: no separator, no drive, not "." or "..".
bool IsPlainFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  // On Windows a name such as C:data carries its own drive, and joining it to a base folder could
  // drop the base.
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

}  // namespace

ImpMultiUData::ImpMultiUData() = default;
ImpMultiUData::ImpMultiUData(const ImpMultiUData&) = default;
ImpMultiUData& ImpMultiUData::operator=(const ImpMultiUData&) = default;
ImpMultiUData::~ImpMultiUData() = default;

std::string ImpMultiUData::GetLastFailure() { return LastFailure(); }

HTag* ImpMultiUData::GetClientInfo(std::set<std::string>& userNames, std::map<std::string, HTag*>& clientInfo,
                                   const std::string& folder) {
  const std::string path = FindCaseless(folder, "Client.cdb");
  if (path.empty()) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return nullptr;
  const std::string passphrase =
      platform::SettingsStore::Instance().GetString("Settings", kClientListPassphraseKey, "");
  EncryptedFileReader reader(in, passphrase);
  std::string text;
  if (!reader.IsOpen() || !reader.ReadText(text)) return nullptr;
  XmlTagReader xml;
  xml.SetInput(text.data(), static_cast<int>(text.size()));
  HTag* tree = xml.Parse();
  if (tree == nullptr) return nullptr;
  for (HTag* client : tree->GetChildren("ProClientInfo")) {
    if (client == nullptr) continue;
    const std::string& name = client->GetAttribute("username");
    if (clientInfo.emplace(name, client).second) userNames.insert(name);
  }
  return tree;
}

HTag* ImpMultiUData::getOldAsNewDB(const std::string& userId) {
  // The scope's destructor clears the global database and the page data on every return below, a
  // cancelled dialog included.
  ConversionScope scope;

  CFileBrowseDlg dlg;
  dlg.SetHiddenControlId(CFileBrowseDlg::kModeMulti);
  if (dlg.DoModal() != platform::kIdOk) return nullptr;
  const std::string folder = dlg.GetDatabaseLocation();

  std::set<std::string> userNames;
  std::map<std::string, HTag*> clientInfo;
  // Owns the tree that the pointers in clientInfo lead into, so it has to outlive the client loop.
  std::unique_ptr<HTag> clientList(GetClientInfo(userNames, clientInfo, folder));
  if (!clientList) {
    platform::PresentMessage(kMsgNoClients, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconError);
    return nullptr;
  }
  Database& db = GlobalDatabase();
  if (!db.ImportBrokerFile(dlg.GetBrokerFilePath())) {
    platform::PresentMessage(kMsgImportFailed, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconError);
    return nullptr;
  }

  std::unique_ptr<HTag> brokers(NewTable("broker_table"));
  std::unique_ptr<HTag> clients(NewTable("client_table"));
  std::unique_ptr<HTag> accounts(NewTable("accts_table"));
  std::unique_ptr<HTag> trades(NewTable("trans_table"));
  std::unique_ptr<HTag> symbols(NewTable("sym_table"));
  std::unique_ptr<HTag> groups(NewTable("grp_table"));
  int nextAccount = 1;
  int nextTrade = 1;
  int nextGroup = 1;
  int clientId = 0;
  bool firstClient = true;
  std::set<std::string> symbolsWritten;

  const std::string clientsFolder = FindCaseless(folder, "clients");
  // The set is sorted, so clients are numbered in the order of their names, not in the order of
  // the client list.
  for (const std::string& userName : userNames) {
    if (clientsFolder.empty() || !IsPlainFolderName(userName)) continue;
    const std::string userFolder = FindCaseless(clientsFolder, userName);
    if (userFolder.empty()) continue;
    std::string databasePath = FindCaseless(userFolder, "default.bk");
    std::string groupingPath = FindCaseless(userFolder, "default.bk2");
    if (databasePath.empty()) continue;
    // A client without a grouping file is converted without groups and without a question:
    // FindCaseless then gives an empty path, which CanOpen refuses.
    const bool withGrouping = CanOpen(groupingPath);
    // A client that does not load leaves nothing behind for the next one.
    const bool loaded = LoadDataSet(databasePath, groupingPath, withGrouping);
    // The database may hold part of the failed client, so it is emptied here; LoadDataSet has
    // already freed the page data if the grouping file was the cause. The client id is not raised,
    // so a skipped client leaves no gap.
    if (!loaded) {
      db.ClearTables(0);
      continue;
    }

    // Each name in the set was inserted together with its map entry, so the index finds an
    // existing element and adds none.
    ConvertClient(clients.get(), clientInfo[userName], clientId, userId);
    OldTables old = ExportOldTables();
    SymbolTypeMap types;
    ClientIdMaps ids;
    // The broker file was imported once for the whole run, so its rows are taken only from the
    // first client that loads. If none loads, the table stays empty.
    if (firstClient) {
      ConvertBrokers(brokers.get(), old.Get("broker_table"));
      firstClient = false;
    }
    // The client row above and these accounts share one client id, which is why it is raised only
    // afterwards. The same ids object then goes on to the trades and groups, so it has to be new
    // for each client.
    nextAccount = ConvertAccountsRenumbered(accounts.get(), old.Get("accts_table"), nextAccount, ids, clientId);
    old.Drop("accts_table");
    ++clientId;
    nextTrade = ConvertTransactionsRenumbered(trades.get(), old.Get("trans_table"), types, nextTrade, ids);
    old.Drop("trans_table");
    // A symbol both clients hold is one row of the shared table: the first
    // client's.
    HTag clientSymbols("table");
    ConvertSymbols(&clientSymbols, old.Get("portfolio_table"), types);
    // Walks a copy of the child list, because detaching a row changes the original list.
    for (HTag* row : std::vector<HTag*>(clientSymbols.GetChildren("element"))) {
      if (!clientSymbols.DetachChild(row)) continue;
      // The insert fails for a symbol name already written. If two clients hold ABC, the second
      // row is not added and, being detached, has no owner left, so it is deleted here.
      if (symbolsWritten.insert(row->GetAttribute("sym_name")).second)
        symbols->AddChild(row);
      else
        delete row;
    }
    if (withGrouping) nextGroup = ConvertGroupsRenumbered(groups.get(), old.Get("grp_table"), nextGroup, ids);
    old.root.reset();
    FreePageData();
    db.ClearTables(0);
  }

  // Clients that did not load were skipped without a word; the conversion
  // itself succeeded.
  SetLastFailure(std::string());
  auto root = std::make_unique<HTag>("tables");
  root->AddChild(brokers.release());
  root->AddChild(clients.release());
  root->AddChild(accounts.release());
  root->AddChild(symbols.release());
  root->AddChild(trades.release());
  root->AddChild(groups.release());
  return root.release();
}
