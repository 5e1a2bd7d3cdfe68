#pragma once
// Whole old data sets for the conversion tests: the ".bk" database with
// accounts, portfolio and trades, the ".bk2" grouping file with the matched
// pairs, the broker list file and the client list, written by the archive
// writers of the tests (never by the reader under test).
#include <cstdint>
#include <string>
#include <vector>

#include "tests/convert/OldStoreWriter.h"

namespace olddata {

struct Account {
  int id = 1;
  std::string num, name, user, pass;
  int brokId = 1010;
};
struct Trade {
  int id = 1;
  std::string symbol;
  int code = 0;
  int acct = 1;
  double quantity = 0, unitPrice = 0, total = 0;
  std::int64_t dttrade = 0;
};
struct Symbol {
  std::string symbol;
  double price = 0;
};
// A pair of pair type 0 matching an open and a close trade.
struct Pair {
  int id = 1;
  std::string symbol;
  int openId = 0, openCode = 0;
  int closeId = 0, closeCode = 1;
  double quantity = 0, st = 0;
};

struct DataSet {
  std::vector<Account> accounts;
  std::vector<Trade> trades;
  std::vector<Symbol> symbols;
  std::vector<Pair> pairs;
  bool withTrades = true;  // the database holds a trans_table
};

// The database archive (plain bytes).
oldstore::Bytes DatabaseBytes(const DataSet& set);
// The page data with the pairs in one old group under key 5; with
// decoyFirst a second group (one pair, id 99) lies under key 9 (after the
// real one in key order).
oldstore::Bytes GroupingBytes(const DataSet& set, bool secondGroup = false);
// The broker list file's text with the brokers (id, name).
std::string BrokerListText(const std::vector<std::pair<int, std::string>>& brokers);
// The client list's content: an XML text of "ProClientInfo" entries.
struct Client {
  std::string user, first, last, ssn;
};
std::string ClientListXml(const std::vector<Client>& clients);
// The bytes of a data file holding one text (4-byte length, then the text),
// enciphered with the older cipher form.
oldstore::Bytes LegacyTextFile(const std::string& text, const std::string& passphrase);

void WriteBytes(const std::string& path, const oldstore::Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);

// A data set of the given size: accounts 1..accounts, symbols S0000.., and
// trades alternating buy and sell per symbol, half of them paired.
DataSet LargeDataSet(int trades, int symbols, int accounts, int pairs);

// One account (old id 7, password "secret"), three symbols (the stock IBM,
// the call IBMC, "  NONE\t" never traded), four trades (IBM bought and sold,
// IBMC bought to open and expired) and the pair of the IBM trades.
DataSet SmallSet();

}  // namespace olddata
