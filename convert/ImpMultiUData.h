#pragma once
#include <map>
#include <set>
#include <string>

#include "convert/ConvertExport.h"

class HTag;

// The converter of a multi-client folder of the previous major version: the
// client list "Client.cdb" in the chosen folder and, per client, the files
// "default.bk" and "default.bk2" in the client's folder inside "clients",
// plus the broker list file. Like ImpSingleUData it runs on the calling
// thread and returns one "tables" tree; the rows of all clients share the
// tables, with account, trade and group ids renumbered to be unique.
class QM_CONVERT_API ImpMultiUData {
 public:
  ImpMultiUData();
  ImpMultiUData(const ImpMultiUData&);
  ImpMultiUData& operator=(const ImpMultiUData&);
  virtual ~ImpMultiUData();

  // A new "tables" tree (the caller owns it) with broker_table, client_table,
  // accts_table, sym_table, trans_table and grp_table (each possibly empty);
  // every client row carries the user id. Null when the user cancels, the
  // client list cannot be read or the broker list fails.
  HTag* getOldAsNewDB(const std::string& userId);

  // Why the last conversion of the library failed to read a file (see
  // ImpSingleUData::GetLastFailure); a client that did not load is skipped
  // and leaves no failure.
  static std::string GetLastFailure();

  // The settings-store key (section "Settings") of the client list's
  // passphrase; it has no default.
  static constexpr const char* kClientListPassphraseKey = "client_list_passphrase";

 private:
  // Reads "Client.cdb" in the folder: the user names and, by user name, the
  // list's "ProClientInfo" elements (a repeated name keeps its first), which
  // live in the returned tree. Null when the file cannot be opened,
  // deciphered or parsed.
  HTag* GetClientInfo(std::set<std::string>& userNames, std::map<std::string, HTag*>& clientInfo,
                      const std::string& folder);
};
