#pragma once
#include <string>

class Database;
class DBQueryResult;
class HChunkBuffer;
class HTag;

// The brokers known to the program (broker_table) and the broker information
// file that refreshes them.
//
// The information file is "brk.info" in the program folder: an encrypted data
// file holding one tag text in the table-dump form, with the tables
// "broker_table" (read by Database::loadBrokerData), "help_table" (screen name
// to help page) and "qm_services" (service key to address). A plain
// "brk_update.xml" beside it is read in its place when present, and is then
// written back, encrypted, as "brk.info".
//
// When the program folder holds neither file, the files shipped with the
// program (platform::SharedDataFolder) stand in: a shipped "brk.info" is copied
// into the program folder, else a shipped "brk_update.xml" is read and written
// into the program folder as "brk.info".
//
// Callers build the accessor on the stack for a call or two.
class BrokerTable {
 public:
  BrokerTable();
  virtual ~BrokerTable() = default;

  // brok_id, brok_name, brok_order, brok_help and brok_ofx_url of every broker,
  // in list order. False (result untouched) when the statement fails.
  bool GetBrokers(DBQueryResult& result);
  // brok_id and brok_ofx_url of the account's broker: no row when the account
  // or its broker does not exist. False (result untouched) when the statement
  // fails or the account id is not a whole number.
  bool GetAccountBrokerUrl(DBQueryResult& result, std::string accountId);
  bool GetAccountBrokerUrl(const std::string& accountId, DBQueryResult& result) {
    return GetAccountBrokerUrl(result, std::string(accountId));
  }

  // Reads the broker information file into a tag tree, which the caller owns
  // and deletes. On failure the tree pointer is left as it was and a message
  // has been shown: "<path of brk.info> cannot be found." when there is no
  // update file and "brk.info" is missing, damaged or of another passphrase;
  // "There was an error parsing the file <path>" when the text read holds no
  // element.
  static bool ReadBrokerInfoFile(HTag*& tree);
  // Appends the bytes of a regular file to the buffer; false (buffer
  // unchanged) when it cannot be opened or read.
  static bool ReadPlainFile(const std::string& path, HChunkBuffer& buffer);

  // The full paths of "brk.info" and "brk_update.xml" in the program folder.
  static std::string GetBrokerInfoPath();
  static std::string GetBrokerUpdatePath();

 private:
  Database* m_db;
};
