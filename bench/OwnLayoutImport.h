#pragma once
// The transaction-file import the benchmarks run: a file in the program's
// own layout (100,000 rows of 2,000 symbols, none stored yet) read through
// the designations of the built-in "QM 3.X file" profile, the new symbols
// saved as stocks, every row's amount checked and the rows committed, as the
// import wizard runs it.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/BenchSize.h"
#include "core/HChunkBuffer.h"
#include "core/TextConv.h"
#include "import/HTransFileSource.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"

namespace qmbench {

inline int OwnLayoutSymbols() { return Size(2000, 4); }

inline std::string OwnLayoutSymbol(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "TI%04d", s);
  return name;
}

// The file of `rows` trades as the program writes its own transaction
// files, in the benchmarks' home; its path.
inline std::string WriteOwnLayoutFile(int rows) {
  const int symbols = OwnLayoutSymbols();
  auto money = [](double v) { return FormatNumber(v, true, 2, false); };
  const std::string path = Home() + "/own_layout_100k.csv";
  std::ofstream out(path, std::ios::binary);
  out << "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
         "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note\r\n";
  for (int i = 0; i < rows; ++i) {
    const int day = 1 + (i / 4000) % 28;
    const int second = i % 4000;
    char date[32], settle[32];
    std::snprintf(date, sizeof date, "01/%02d/2009 %02d:%02d:%02d", day, 9 + second / 3600, (second / 60) % 60,
                  second % 60);
    std::snprintf(settle, sizeof settle, "01/%02d/2009 00:00:00", day + 3 > 28 ? 28 : day + 3);
    const std::string symbol = OwnLayoutSymbol(i % symbols);
    const bool buy = (i / symbols) % 2 == 0;
    const int qty = 1 + i % 50;
    const double price = 20.0 + (i % 13) * 0.25;
    const double commission = 7.95;
    const double total = buy ? qty * price + commission : qty * price - commission;
    out << date << ',' << settle << ',' << (buy ? "Buy" : "Sell") << ',' << qty << ',' << symbol << ',' << symbol
        << " CORP," << money(price) << ',' << money(commission) << ",0.00,0.00,0.00,0.00,0.00,\"" << (buy ? "-" : "")
        << money(total) << "\",Bench,,\r\n";
  }
  return path;
}

// A fresh database with the one account "Bench" (id 1) of client 1, and no
// symbol cache or group manager left from before.
inline bool FreshWithBenchAccount(Database* db) {
  HSymbolCache::Destroy();
  DestroyGroupManager();
  return db->ReCreateDB() &&
         db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (1, 'Bench', 0, 0, 1, 1010, 1, 0)");
}

// The program as it runs: client 1 selected, the corporate-action engine
// and the group manager in place, so the commit regroups what it stored.
inline bool StartImportEngine() {
  DBQueryResult client;
  if (!Database::Instance()->Select("select client_name from client_table where client_id = 1", client) ||
      client.size() != 1 || !HSession::Instance()->SelectClient(client[0][0]))
    return false;
  CorpActionEngine::Create();
  HGroupManager* groups = CreateGroupManager();
  if (!groups) return false;
  groups->LoadGroups();
  return true;
}

// The designations of the built-in profile: column name -> file field.
inline bool OwnLayoutDesignation(Database* db, std::map<std::string, int>& designation) {
  DBQueryResult result;
  if (!db->Select("select imp_col_order from imp_profile_table where imp_profile_name = 'QM 3.X file'", result) ||
      result.size() != 1)
    return false;
  std::vector<std::string> names;
  SplitList(result[0][0], names);
  for (size_t i = 0; i < names.size(); ++i) designation[Trim(names[i])] = static_cast<int>(i);
  return !designation.empty();
}

// The import of the file at `path` into account 1, on the job's worker;
// false when a step fails. `step` is told the name of each step as it ends;
// `committedRows`, when given, gets the rows the commit wrote; `ended`, when
// given, is shown the importer once its commit is over.
inline bool ImportOwnLayoutFile(Database* db, const std::string& path, const platform::ProgressReport& report,
                                const std::function<void(const char*)>& step, HTable* committedRows = nullptr,
                                const std::function<void(const HTransImporter&)>& ended = {}) {
  std::map<std::string, int> designation;
  if (!OwnLayoutDesignation(db, designation)) return false;
  HTransImporter importer;
  std::multimap<std::string, std::string*> actionCells;
  // The wizard holds the file's text for its whole life, and the working
  // text cut out of it by the profile until the rows are built.
  HChunkBuffer fileText;
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 16);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
      fileText.Append(block.data(), static_cast<std::size_t>(in.gcount()));
  }
  {
    HChunkBuffer working;
    working.Append(fileText.Substring(0, fileText.GetSize()));
    HTransFileSource source(new HLineReader(','));
    if (!source.Load(working)) return false;
    step("source load");
    // As the wizard does: the source's rows move into the importer's.
    importer.BuildRowsTaking(source.GetDataRows(), designation, actionCells, {}, {});
  }
  step("BuildRows");
  if (!importer.Parse()) return false;
  step("Parse");

  std::map<int, std::set<std::string>> classification;
  classification[0] = importer.m_NewSymbols;
  if (!importer.SaveNewSymbols(classification)) return false;
  step("SaveNewSymbols");

  // The wizard puts the chosen account's id in place of the file's account.
  for (HRow& row : importer.m_Rows) row[TransColumnAcctId] = "1";
  for (std::size_t position = 0; position < importer.m_Rows.size();) {
    double computed = 0.0;
    const int result = importer.CheckRowAmount(position, importer.m_Rows[position], computed);
    if (result != 2) ++position;
  }
  step("CheckRowAmount walk");
  const bool committed = importer.CommitImport(report);
  step("CommitImport");
  if (ended) ended(importer);
  if (committedRows) committedRows->m_Rows.swap(importer.m_Rows.m_Rows);
  return committed;
}

}  // namespace qmbench
