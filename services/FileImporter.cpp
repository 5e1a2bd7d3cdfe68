/*
 * Turns a broker's text file into stored symbols and transactions that commit together. Import
 * reads the file into lines, lets the header choose one of the layouts, has that layout collect
 * and decode the lines after it, and writes the result within one database transaction. When the
 * commit refuses the corporate actions of some symbols, the rows found responsible are taken out
 * of the decoded map and the whole write is tried again with the rest. The counters and row lists
 * filled on the way end in the report that PublishReport hands over.
 */
#include "services/FileImporter.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "core/HDateTime.h"
#include "core/OutsideText.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"
#include "services/CsvParser.h"
#include "services/RowBatchWriter.h"
#include "services/ServiceLogger.h"
#include "services/ServicesSymboDAO.h"
#include "services/ServicesTransDAO.h"
#include "services/ValueHelpers.h"
#include "model/events/RefusedReapplyRows.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/ImportRowsReport.h"
#include "services/layouts/EtradeHistoryTransaction.h"
#include "services/layouts/EtradeTaxYearTrade.h"
#include "services/layouts/FidelityTradeV1.h"
#include "services/layouts/FidelityTradeV2.h"
#include "services/layouts/PensonTaxWorksheet.h"
#include "services/layouts/PensonTransaction.h"
#include "services/layouts/QmTransaction.h"
#include "services/layouts/TradeMonsterTransaction.h"

namespace {

// A header must stand among the lines read until this many physical lines
// have been read.
constexpr unsigned kHeaderSearchLines = 25;

// The reasons of refused rows that the summary of an import that stored
// nothing repeats.
constexpr size_t kSummaryReasons = 3;

// A decoded transaction in words: "Sell 10 IBM of 03/01/2012".
std::string RowName(const TransFields& record, const std::string& price = std::string(),
                    const std::string& which = std::string()) {
  // A column the record lacks gives the empty text. The lookup uses find because operator[] would
  // insert the column and cannot be called on a const map.
  auto cell = [&record](int column) {
    auto it = record.find(column);
    return it == record.end() ? std::string() : it->second;
  };
  return ImportRowName(cell(TransColumnAction), cell(TransColumnQty), cell(TransColumnSymName),
                       cell(TransColumnDtTrade), price, which);
}

// The transaction of one import: rolled back unless it was committed, also
// when the import leaves early.
class ImportTransaction {
 public:
  // Keeps the result, so that the destructor does not end a transaction that never began.
  bool Begin() { return m_Open = Database::Instance()->BeginTransaction(); }
  bool Commit() {
    // Cleared before the end call, so the destructor does not end the transaction a second time,
    // whichever way the commit goes. The search that WriteAttempt runs after a refused commit thus
    // has no open transaction of this object around it.
    m_Open = false;
    return Database::Instance()->EndTransaction(1);
  }
  ~ImportTransaction() {
    if (m_Open) Database::Instance()->EndTransaction(2);
  }

 private:
  bool m_Open = false;
};

// The log's line for a write that failed the whole file: a lost connection
// as such, any other failure of the server in its own words.
std::string StoreFailedText() {
  // Reads the database's current error, so it is asked directly after the write that failed,
  // before the rollback.
  Database* db = Database::Instance();
  switch (db->GetErrorCode()) {
    case 1053:
    case 1927:
    case 2006:
    case 2013:
      return "Lost the connection to QM DB - nothing of this file was stored.";
    default:
      return "The database could not store this file - nothing of it was stored: " + db->LastErrorText();
  }
}

}  // namespace

// Each layout receives the account id here. FindParser takes the first one whose IsHeader accepts
// a line, so a layout must stand ahead of any other that would accept the same header.
FileImporter::FileImporter(const std::string& acctId) : m_Log(ServiceLogger::Instance()) {
  // The order in which headers are tried.
  m_Parsers.push_back(std::make_unique<TradeMonsterTransaction>(acctId));
  m_Parsers.push_back(std::make_unique<FidelityTradeV1>(acctId));
  m_Parsers.push_back(std::make_unique<FidelityTradeV2>(acctId));
  m_Parsers.push_back(std::make_unique<PensonTransaction>(acctId));
  m_Parsers.push_back(std::make_unique<PensonTaxWorksheet>(acctId));
  m_Parsers.push_back(std::make_unique<QmTransaction>(acctId));
  m_Parsers.push_back(std::make_unique<EtradeTaxYearTrade>(acctId));
  m_Parsers.push_back(std::make_unique<EtradeHistoryTransaction>(acctId));
}

FileImporter::~FileImporter() {
  // The parsers hold a pointer to the logger, so they are destroyed before it is released.
  m_Parsers.clear();
  ServiceLogger::Release();
  Close();
}

// Loads the whole file into m_Lines; ReadLine then hands the lines out. Closing first drops what
// an earlier file left and puts m_NextLine back to 0.
bool FileImporter::Open(const std::string& file) {
  Close();
  const std::string path = platform::NativePath(file);
  std::error_code error;
  // The overload with an error code does not throw. A path that cannot be examined counts as no
  // directory here and is left to the reading below to refuse.
  if (std::filesystem::is_directory(path, error)) return false;
  std::string text;
  if (!ReadOutsideTextFile(path, text)) return false;
  SplitOutsideLines(text, m_Lines);
  return true;
}

void FileImporter::Close() {
  // Swapping with an empty vector gives the memory back, which clear() would keep as capacity.
  // m_LinesRead is not touched here; FindParser starts it again.
  std::vector<std::string>().swap(m_Lines);
  m_NextLine = 0;
}

// Goes no further than the header: no line is given to a parser's Parse and nothing is written.
// The lines are dropped afterwards, so Import opens the file anew.
bool FileImporter::CanImport(const std::string& file) {
  bool result = false;
  if (!Open(file))
    m_Log->Fatal("Failed in FileImporter - Unable to open " + file);
  else
    result = FindParser() != nullptr;
  Close();
  return result;
}

bool FileImporter::Import(const std::string& file) {
  ServicesSymboDAO dao;
  if (!dao.init()) {
    m_Log->Fatal("Failed qmDao.init in QmServices::ImportPensonTrans2008.");
    return false;
  }
  bool result = false;
  m_Progress.Step("Reading");
  if (!Open(file)) {
    m_Log->Fatal("Failed in FileImporter - Unable to open " + file);
  } else if (CsvParser* parser = FindParser()) {
    ParseFile(*parser);
    result = DecodeAndWrite(*parser, dao);
    // Published whether or not the write succeeded, but only once a layout was found: a file that
    // cannot be opened or has no known header sets no report.
    PublishReport();
  }
  Close();
  return result;
}

void FileImporter::PublishReport() const {
  ImportRowsReport report;
  report.decoded = m_Decoded;
  report.stored = m_Stored ? m_TransactionsWritten : 0;
  // Counts the lines Parse refused and the parsed rows that gave no transaction: 2 refused lines
  // and 10 parsed rows with 7 transactions give 5. The comparison keeps the difference from
  // wrapping around when there are at least as many transactions as rows.
  report.unreadLines = m_LinesRefused + (m_RowsParsed > m_Decoded ? m_RowsParsed - m_Decoded : 0);
  // These rows pile up over the tries, since a row once left out is not written again. The rows
  // the database refused come from the last try alone, and count only when that try was stored.
  for (const LeftOutRow& row : m_LeftOutRows) report.leftOut.push_back({row.name, row.reason});
  if (m_Stored)
    for (const auto& [name, reason] : m_InsertRefusedRows) report.leftOut.push_back({name, reason});
  report.notices = m_Notices;
  SetImportRowsReport(std::move(report));
}

// Gives the next line that is not empty, or false at the end. Skipped empty lines still count in
// m_LinesRead, so the line numbers in the log match the file.
bool FileImporter::ReadLine(std::string& line) {
  while (m_NextLine < m_Lines.size()) {
    // The line is moved out and its slot emptied, so a line can be read only once and its text is
    // not held twice while the parser builds its rows.
    line.swap(m_Lines[m_NextLine]);
    std::string().swap(m_Lines[m_NextLine]);
    ++m_NextLine;
    ++m_LinesRead;
    if (line.empty()) continue;
    // Requiring last > first keeps a line with a single quote out: it would make line[last - 1]
    // the wrong character and the length below wrap around. Blanks outside the removed pair of
    // quotes go with it.
    const size_t first = line.find_first_not_of(' ');
    const size_t last = line.find_last_not_of(' ');
    if (first != std::string::npos && last > first && line[first] == '"' && line[last] == '"' &&
        line[last - 1] != '"')
      line = line.substr(first + 1, last - first - 1);
    if (!line.empty()) return true;
  }
  return false;
}

// Reads on until a layout knows the line as its header. The position stays just behind that line,
// which is where ParseFile continues, so the two must run in this order on one opened file.
CsvParser* FileImporter::FindParser() {
  m_LinesRead = 0;
  std::string line;
  while (ReadLine(line)) {
    // Lets a header with this spelling equal the layout's own, as IsHeader may compare the whole
    // line exactly. Only the first occurrence is replaced.
    const size_t misspelt = line.find("Commision");
    if (misspelt != std::string::npos) line.replace(misspelt, 9, "Commission");
    for (const auto& parser : m_Parsers) {
      if (!parser->IsHeader(line)) continue;
      m_Log->Info("Header: " + Utf8Left(line, 40) + "...");
      m_Log->BlankLine();
      return parser.get();
    }
    if (m_LinesRead >= kHeaderSearchLines) break;
  }
  m_Log->Fatal("Unable to match a parser for given file.");
  return nullptr;
}

// Feeds each remaining line to the parser, which keeps the accepted rows itself. A refused line is
// counted and logged with its text, and parsing goes on.
unsigned FileImporter::ParseFile(CsvParser& parser) {
  m_Log->Info("Parsing...");
  m_Log->Info("Format Name: " + parser.GetFormatName());
  m_Progress.Step("Parsing");
  unsigned count = 0;
  m_LinesRefused = 0;
  std::string line;
  while (ReadLine(line)) {
    if (parser.Parse(line)) {
      ++count;
    } else {
      ++m_LinesRefused;
      m_Log->Error("Failed to parse line " + UIntToText(m_LinesRead) + ": " + line);
    }
    m_Progress.Rows(count);
  }
  // The accepted rows now live in the parser, so the file's lines are released before decoding and
  // writing need memory of their own.
  Close();
  m_RowsParsed = count;
  m_Log->Info(UIntToText(count) + " records parsed.\n");
  return count;
}

// Decodes the parser's rows into two maps and repeats the write until it is stored, fails, or has
// no transaction left. It returns true only when a try was committed.
bool FileImporter::DecodeAndWrite(CsvParser& parser, ServicesSymboDAO& dao) {
  std::map<std::string, SymbolFields> symbols;
  std::map<std::string, TransFields> transactions;
  m_Log->Info("Decoding....");
  m_Progress.Step("Decoding");
  parser.SetProgress(&m_Progress);
  bool ok = parser.Decode(symbols, transactions);
  parser.SetProgress(nullptr);
  m_Log->Info(UIntToText(static_cast<unsigned>(symbols.size())) + " unique symbols and " +
              UIntToText(static_cast<unsigned>(transactions.size())) + " unique transactions decoded.\n");
  // Set ahead of the early returns below because the report is published after those too. Emptying
  // the lists keeps the rows of an earlier import out of it.
  m_Decoded = transactions.size();
  m_Stored = false;
  m_LeftOutRows.clear();
  m_LeftOutFirstTry.clear();
  m_RefusedTries = 0;
  m_InsertRefusedRows.clear();
  m_Notices.clear();
  if (!ok) return false;
  if (transactions.empty()) {
    // Nothing to store: the import says so rather than succeed.
    if (m_RowsParsed == 0 && m_LinesRefused == 0) {
      m_Log->Fatal("Nothing of this file was stored: it holds no rows after its header.");
    } else {
      // With 4 refused lines and 6 parsed rows the text reads "of its 10 rows, 4 could not be
      // parsed, 6 left out while decoding"; a count of zero is not mentioned.
      std::string detail;
      if (m_LinesRefused) detail += UIntToText(m_LinesRefused) + " could not be parsed";
      if (m_RowsParsed) detail += (detail.empty() ? "" : ", ") + UIntToText(m_RowsParsed) + " left out while decoding";
      m_Log->Fatal("Nothing of this file was stored: of its " + UIntToText(m_RowsParsed + m_LinesRefused) +
                   " rows, " + detail + " (the reasons are above).");
    }
    return false;
  }

  // The rows and the re-apply of the corporate actions they call for commit
  // together. The rows that meet a refused re-apply of their symbol are left
  // out, named with the refusal, and the rest of the file is stored again
  // without them.
  const size_t decoded = transactions.size();
  // Lives outside the loop because it carries the refusals from one try to the next: Take can then
  // tell a refusal that came back unchanged, which ends the loop.
  RefusedReapplyRows leftOut;
  for (;;) {
    switch (WriteOnce(symbols, transactions, dao, leftOut)) {
      case WriteResult::kStored:
        m_Stored = true;
        // Told once stored, of every transaction decoded.
        m_Log->Info(UIntToText(m_TransactionsWritten) + " of " + UIntToText(static_cast<unsigned>(decoded)) +
                    " transactions inserted into DB.\n");
        return true;
      case WriteResult::kFailed:
        return false;
      case WriteResult::kRowsRefused:
        // The refused rows are already erased from the map, so going round again writes the
        // smaller set.
        if (!transactions.empty()) continue;
        m_Log->Fatal("Nothing of this file was stored: the corporate actions could not be applied again to any of "
                     "its " + UIntToText(static_cast<unsigned>(decoded)) + " transactions (the reasons are above).");
        return false;
    }
  }
}

// Holds lines back while a try is running and writes them directly otherwise. Code that runs
// inside a try must log through here, or its lines would stay in the log when the try is dropped.
void FileImporter::LogLine(char level, const std::string& text) {
  if (m_InAttempt) {
    m_AttemptLines.emplace_back(level, text);
    return;
  }
  if (level == 'I') m_Log->Info(text);
  else if (level == 'E') m_Log->Error(text);
  else m_Log->Fatal(text);
}

FileImporter::WriteResult FileImporter::WriteOnce(const std::map<std::string, SymbolFields>& symbols,
                                                  std::map<std::string, TransFields>& transactions,
                                                  ServicesSymboDAO& dao, RefusedReapplyRows& leftOut) {
  // The lines of the try are written once it stands; a try whose commit was
  // refused is rolled back and stored again, and only the refusal and the
  // rows it left out are told of it.
  m_AttemptLines.clear();
  m_InAttempt = true;
  std::vector<std::pair<char, std::string>> refusal;
  const WriteResult result = WriteAttempt(symbols, transactions, dao, leftOut, refusal);
  m_InAttempt = false;
  // Replaces all lines of the try, those of the search for the refused rows included, with the
  // refusal alone. A stored or failed try keeps its own lines.
  if (result == WriteResult::kRowsRefused) m_AttemptLines.swap(refusal);
  std::vector<std::pair<char, std::string>> lines;
  // m_InAttempt is already false, so LogLine writes these lines to the log instead of collecting
  // them again.
  lines.swap(m_AttemptLines);
  for (const auto& [level, text] : lines) LogLine(level, text);
  return result;
}

// Makes one complete try: symbols first, then transactions, then the commit, where the corporate
// actions queued by WriteTransactions are applied again. Each return before the commit rolls back
// through the destructor of the local transaction. Only a refusal that names symbols changes the
// transactions map.
FileImporter::WriteResult FileImporter::WriteAttempt(const std::map<std::string, SymbolFields>& symbols,
                                                     std::map<std::string, TransFields>& transactions,
                                                     ServicesSymboDAO& dao, RefusedReapplyRows& leftOut,
                                                     std::vector<std::pair<char, std::string>>& refusal) {
  ImportTransaction transaction;
  if (!transaction.Begin()) {
    LogLine('F', "Unable to access QM DB.");
    return WriteResult::kFailed;
  }
  // The result is dropped on purpose: an outcome left by an earlier commit must not be taken for
  // the one read after this commit.
  TakeCommitOutcome();
  if (!WriteSymbols(symbols, dao)) return WriteResult::kFailed;
  if (!WriteTransactions(transactions)) return WriteResult::kFailed;
  if (m_TransactionsWritten == 0) {
    // Every transaction was refused: the symbols go too, and the import fails
    // with the reasons.
    std::string reasons;
    for (const std::string& reason : m_RefusalReasons) reasons += (reasons.empty() ? "" : "; ") + reason;
    // The list stops at kSummaryReasons, so with five refusals the text gives three reasons and
    // ends in "; ...".
    if (m_RefusalReasons.size() < m_RefusalCount) reasons += "; ...";
    LogLine('F', "Nothing of this file was stored: every one of its " +
                 UIntToText(static_cast<unsigned>(transactions.size())) + " transactions was refused - " + reasons);
    return WriteResult::kFailed;
  }
  if (transaction.Commit()) return WriteResult::kStored;
  const StoredChange outcome = TakeCommitOutcome();
  // A commit can fail without any refusal, or with one that names no symbol. Neither tells which
  // rows to leave out, so another try would have nothing to change.
  if (outcome.Stored() || outcome.symbols.empty()) {
    LogLine('F', outcome.Stored() ? std::string("Failed to commit to QM DB - nothing of this file was stored.")
                                  : outcome.RefusalText());
    return WriteResult::kFailed;
  }
  if (!leftOut.Take(outcome.symbols, outcome.notices)) {
    // The same refusal again without the rows it met: nothing more to leave out.
    LogLine('F', outcome.RefusalText());
    return WriteResult::kFailed;
  }
  // The rows that met the refused re-apply are left out and named; a row
  // dated after every action of its symbol stays, and so does a row before
  // them that the re-apply takes without the rows that refused it.
  std::vector<std::map<std::string, TransFields>::iterator> candidates;
  // Rows of the refused symbols that stay in any case. They are written along with every trial set
  // below, because whether the actions can be applied depends on all rows of a symbol.
  std::map<std::string, TransFields> unitRows;
  for (auto it = transactions.begin(); it != transactions.end(); ++it) {
    auto symbol = it->second.find(TransColumnSymName);
    // Rows of other symbols, or without a symbol, take no part in the search and stay in the map.
    if (symbol == it->second.end() || !outcome.symbols.count(symbol->second)) continue;
    auto date = it->second.find(TransColumnDtTrade);
    if (leftOut.LeavesOut(symbol->second, HDateTime(Trim(date == it->second.end() ? std::string() : date->second))))
      candidates.push_back(it);
    else
      unitRows.insert(*it);
  }
  std::set<std::string> refusedKeys;
  {
    std::vector<size_t> indexes(candidates.size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    // The kept rows with the candidates added, by their record keys.
    auto triedRows = [&](const std::vector<size_t>& added) {
      // Works on a copy, so the trials leave the transactions map alone and the iterators in
      // candidates stay valid until the search is over.
      std::map<std::string, TransFields> tried = unitRows;
      for (size_t i : added) tried.insert(*candidates[i]);
      return tried;
    };
    // The search shows in the progress window as a step of its own.
    m_Progress.Step("Finding the transactions the corporate actions refuse");
    bool canceled = false;
    const std::vector<size_t> refusedRows = leftOut.Find(
        outcome.symbols, indexes,
        [&](const std::vector<size_t>& added) {
          const std::map<std::string, TransFields> tried = triedRows(added);
          // Writes the trial set and collects the ids it received. The number of ids must equal
          // the number of rows: if the database refused one, the ids could no longer be matched to
          // rows by position.
          RefusedReapplyRows::Probe found = RefusedReapplyRows::ProbeReapply([&](std::vector<std::string>& ids) {
            std::string lastId;
            return RefusedReapplyRows::LastId(lastId) && WriteSymbols(symbols, dao) && WriteTransactions(tried) &&
                   RefusedReapplyRows::StoredSince(lastId, ids) && ids.size() == tried.size();
          });
          // The ids follow the rows in the order of their keys: each culprit
          // back to its place among the candidates tried.
          std::map<std::string, size_t> placeOf;
          // Suppose the keys tried are A, B, C and D, where B is a kept row and A, C and D are the
          // candidates added. Position 2 among the ids is then C, which is place 1 among the
          // candidates; position 1 is B, which has no place and is dropped.
          for (size_t at = 0; at < added.size(); ++at) placeOf[candidates[added[at]]->first] = at;
          std::vector<std::string> keys;
          for (const auto& [key, fields] : tried) keys.push_back(key);
          std::vector<size_t> culprits;
          for (size_t at : found.culprits) {
            auto place = at < keys.size() ? placeOf.find(keys[at]) : placeOf.end();
            if (place != placeOf.end()) culprits.push_back(place->second);
          }
          found.culprits.swap(culprits);
          return found;
        },
        [&](const std::vector<size_t>& added) {
          const std::map<std::string, TransFields> tried = triedRows(added);
          return RefusedReapplyRows::TryReapply([&] { return WriteSymbols(symbols, dao) && WriteTransactions(tried); });
        },
        RefusedReapplyRows::Steps(), canceled);
    // Kept as keys rather than as iterators, so the loop below can erase rows while it walks the
    // map.
    for (size_t i : refusedRows) refusedKeys.insert(candidates[i]->first);
  }
  refusal.emplace_back('E', outcome.notices);
  // A notice whose text m_Notices already contains is not repeated; different ones are parted by
  // an empty line.
  if (!outcome.notices.empty() && m_Notices.find(outcome.notices) == std::string::npos)
    m_Notices += (m_Notices.empty() ? "" : "\n\n") + outcome.notices;
  for (auto it = transactions.begin(); it != transactions.end();) {
    auto symbol = it->second.find(TransColumnSymName);
    // The refused keys come from candidates, which have a symbol; the first test guards the use of
    // the iterator below.
    if (symbol == it->second.end() || !refusedKeys.count(it->first)) {
      ++it;
      continue;
    }
    const std::string reason = "the corporate actions of " + symbol->second + " could not be applied again with it";
    // By its price and its record, which tell it from the file's other rows.
    auto price = it->second.find(TransColumnUnitPrice);
    const std::string name = RowName(it->second, price == it->second.end() ? std::string() : price->second,
                                     "record " + it->first);
    refusal.emplace_back('E', "Left out: " + name + " - " + reason + " (see above).");
    // emplace leaves an existing entry alone, so a symbol keeps the number of the try that first
    // refused it. If IBM loses rows in tries 0 and 2, both are listed under 0, ahead of a symbol
    // first refused in try 1; within one number the record key decides.
    const std::size_t firstTry = m_LeftOutFirstTry.emplace(symbol->second, m_RefusedTries).first->second;
    m_LeftOutRows.push_back(LeftOutRow{firstTry, it->first, name, reason});
    it = transactions.erase(it);
  }
  ++m_RefusedTries;
  std::stable_sort(m_LeftOutRows.begin(), m_LeftOutRows.end(), [](const LeftOutRow& a, const LeftOutRow& b) {
    return a.firstTry != b.firstTry ? a.firstTry < b.firstTry : a.key < b.key;
  });
  return WriteResult::kRowsRefused;
}

// Inserts the decoded symbols that the table does not hold yet. A single refused symbol is logged
// and passed over; false means that the database could not be reached or the write as a whole
// failed.
bool FileImporter::WriteSymbols(const std::map<std::string, SymbolFields>& symbols, ServicesSymboDAO& dao) {
  std::set<std::string> stored;
  // Asked anew at every try, since the symbols written by a try that was rolled back are gone
  // again.
  if (!dao.GetSymbolNameSet(stored)) {
    LogLine('F', "Unable to access QM DB.");
    return false;
  }
  LogLine('I', "Writing symbols to DB...");
  m_Progress.Step("Writing symbols");
  RowBatchWriter writer(
      "sym_table", "sym_schema",
      [this](const std::string& name, const std::string& reason) {
        LogLine('E', "Failed to insert (NOT duplicate) into DB: " + name + " - " + reason);
      },
      &m_Progress);
  if (!writer.Open()) {
    LogLine('F', "Unable to access QM DB.");
    return false;
  }
  std::vector<std::pair<std::string, std::string>> fields;
  bool connected = true;
  for (const auto& [name, record] : symbols) {
    if (stored.count(name)) continue;
    fields.clear();
    for (const auto& [column, text] : record) fields.emplace_back(ServicesSymboDAO::GetColumnName(column), text);
    if (!(connected = writer.Add(name, fields))) break;
  }
  // After a failed Add the flush is skipped. Otherwise it must run before Written is read, so that
  // rows still waiting in the writer are stored and counted.
  if (!connected || !writer.Flush()) {
    LogLine('F', StoreFailedText());
    return false;
  }
  // The second number includes the symbols already stored: 5 decoded symbols, 3 of them known,
  // give "2 of 5".
  LogLine('I', UIntToText(writer.Written()) + " of " + UIntToText(static_cast<unsigned>(symbols.size())) +
              " symbols inserted into DB.\n");
  return true;
}

// Writes the given rows and queues their symbols for the commit. The search in WriteAttempt calls
// it with trial sets too, so its counters and refusals always describe the latest call and start
// from zero each time.
bool FileImporter::WriteTransactions(const std::map<std::string, TransFields>& transactions) {
  LogLine('I', "Writing transactions to DB...");
  m_Progress.Step("Writing transactions");
  m_TransactionsWritten = 0;
  m_RefusalCount = 0;
  m_RefusalReasons.clear();
  m_InsertRefusedRows.clear();
  RowBatchWriter writer(
      "trans_table", "trans_schema",
      [this, &transactions](const std::string& key, const std::string& reason) {
        // Named as the closing message names it, with the layout's key.
        auto record = transactions.find(key);
        const std::string name = record == transactions.end() ? key : RowName(record->second);
        LogLine('E', "Failed to insert into DB: " + name + " (record " + key + ") - " + reason);
        m_InsertRefusedRows.emplace_back(name, "the database refused it: " + reason);
        ++m_RefusalCount;
        // The first few reasons, for the summary of an import that stored nothing.
        if (m_RefusalReasons.size() < kSummaryReasons) m_RefusalReasons.push_back(reason);
      },
      &m_Progress);
  if (!writer.Open()) {
    LogLine('F', "Unable to access QM DB.");
    return false;
  }
  std::vector<std::pair<std::string, std::string>> fields;
  bool connected = true;
  for (const auto& [key, record] : transactions) {
    fields.clear();
    for (const auto& [column, text] : record) {
      // Entries outside 0..TransColumnCount - 1 are not written, and GetTransTableName is not
      // asked for them.
      if (column < 0 || column >= TransColumnCount) continue;
      fields.emplace_back(ServicesTransDAO::GetTransTableName(column), text);
    }
    if (!(connected = writer.Add(key, fields))) break;
  }
  if (!connected || !writer.Flush()) {
    LogLine('F', StoreFailedText());
    return false;
  }
  // Each symbol's corporate actions are applied again from its earliest
  // row, at the commit, as the store does for what it writes.
  std::map<std::string, std::string> earliest;
  for (const auto& [key, record] : transactions) {
    auto symbol = record.find(TransColumnSymName);
    auto date = record.find(TransColumnDtTrade);
    if (symbol == record.end() || date == record.end()) continue;
    auto [it, added] = earliest.emplace(symbol->second, date->second);
    // Compared as dates because the text sorts by month first: "03/01/2012" stands before
    // "12/31/2011" as text, although it is the later day.
    if (!added && HDateTime(Trim(date->second)) < HDateTime(Trim(it->second))) it->second = date->second;
  }
  for (const auto& [symbol, date] : earliest) HTransDAO::QueueWritten(symbol, date);
  // Set only after a complete flush. A count of 0 on success therefore means that the database
  // refused every row, which WriteAttempt treats as a failed import.
  m_TransactionsWritten = writer.Written();
  return true;
}
