#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/ImportProgress.h"
#include "services/ServiceFields.h"

class CsvParser;
class RefusedReapplyRows;
class ServiceLogger;
class ServicesSymboDAO;

// The broker-file importer: recognises a file's layout by its header line,
// parses its rows with that layout, decodes them into symbol and transaction
// records of one account and stores both, writing every step to the import
// log (ServiceLogger, which the calling export created).
//
// The file is read as outside text (UTF-8 kept, anything else read as
// Windows-1252; CR LF, LF and CR end lines). Everything one import stores
// lands in one database transaction: all of it, or nothing when the import is
// cut short. What it stored and left out is left for the caller's thread
// (ImportRowsReport) and named in the log the same way.
class FileImporter {
 public:
  // The layouts are created with the account id, which every transaction
  // carries.
  explicit FileImporter(const std::string& acctId);
  ~FileImporter();
  FileImporter(const FileImporter&) = delete;
  FileImporter& operator=(const FileImporter&) = delete;

  // True when the file can be read and a layout recognises its header.
  bool CanImport(const std::string& file);
  // Imports the file; false when the database cannot be reached, the file
  // cannot be read, no layout recognises it, the stored symbol names cannot
  // be read, the writing was cut short, or nothing was stored: no row gave a
  // transaction, or every transaction was refused (the symbols are then not
  // kept either). Single rows that fail to be stored are logged with the
  // reason and do not make it fail while others are stored.
  bool Import(const std::string& file);

  // The next non-empty line (a line wrapped whole in double quotes loses
  // them); false at the end of the file. Every physical line read counts.
  bool ReadLine(std::string& line);
  // The layout whose header is among the lines read until 25 physical lines
  // have been read; null (and logged) when there is none. Reading goes on
  // after the header.
  CsvParser* FindParser();
  // Hands every further line to the layout; the number of rows it accepted.
  unsigned ParseFile(CsvParser& parser);
  // Decodes the rows and writes symbols and transactions in one transaction;
  // false, and nothing stored, when no transaction is stored.
  bool DecodeAndWrite(CsvParser& parser, ServicesSymboDAO& dao);
  // One try at storing the file in one transaction: stored, failed whole
  // (logged), or refused at the commit for the re-apply of some symbols:
  // the rows that met it (leftOut, which takes the refusal) are then logged
  // and taken out of transactions. Only the last try's lines stay in the
  // log: a refused try's own lines go with its rollback.
  enum class WriteResult { kStored, kFailed, kRowsRefused };
  WriteResult WriteOnce(const std::map<std::string, SymbolFields>& symbols,
                        std::map<std::string, TransFields>& transactions, ServicesSymboDAO& dao,
                        RefusedReapplyRows& leftOut);
  // Inserts the symbols the database does not hold yet. False when the
  // stored names cannot be read or the connection was lost.
  bool WriteSymbols(const std::map<std::string, SymbolFields>& symbols, ServicesSymboDAO& dao);
  // Inserts the transactions, logging each refused one with its reason.
  // False when the connection was lost.
  bool WriteTransactions(const std::map<std::string, TransFields>& transactions);

  // Where the steps and row counts are reported; null for nowhere.
  void SetProgress(ProgressCallback callback) { m_Progress = ImportProgress(callback); }

  // The physical lines read so far.
  unsigned GetLinesRead() const { return m_LinesRead; }

 private:
  WriteResult WriteAttempt(const std::map<std::string, SymbolFields>& symbols,
                           std::map<std::string, TransFields>& transactions, ServicesSymboDAO& dao,
                           RefusedReapplyRows& leftOut, std::vector<std::pair<char, std::string>>& refusal);
  // A line of the log at the level ('I' info, 'E' error, 'F' fatal); held
  // with the try's lines while a try at storing runs.
  void LogLine(char level, const std::string& text);
  bool m_InAttempt = false;
  std::vector<std::pair<char, std::string>> m_AttemptLines;

  // Reads the whole file into lines; false when it cannot be read.
  bool Open(const std::string& file);
  void Close();

  ServiceLogger* m_Log;
  // The layouts in the order their headers are tried.
  std::vector<std::unique_ptr<CsvParser>> m_Parsers;
  unsigned m_LinesRead = 0;
  // The file's lines, and the next one to read.
  std::vector<std::string> m_Lines;
  size_t m_NextLine = 0;
  // What the parsing kept and refused, and what the writing stored and why
  // it refused rows.
  unsigned m_RowsParsed = 0;
  unsigned m_LinesRefused = 0;
  unsigned m_TransactionsWritten = 0;
  unsigned m_RefusalCount = 0;
  std::vector<std::string> m_RefusalReasons;
  // For the closing message: the transactions decoded, whether the last
  // try was stored, the rows left out with their reasons (those the
  // database refused in the last try apart) and the refusals' notices.
  size_t m_Decoded = 0;
  bool m_Stored = false;
  // The rows left out with a refused re-apply, in the order of the try that
  // first left out a row of their symbol, then of their records: the order
  // a single search of each refusal gives, whatever try left them out.
  struct LeftOutRow {
    std::size_t firstTry = 0;
    std::string key, name, reason;
  };
  std::vector<LeftOutRow> m_LeftOutRows;
  std::map<std::string, std::size_t> m_LeftOutFirstTry;
  std::size_t m_RefusedTries = 0;
  std::vector<std::pair<std::string, std::string>> m_InsertRefusedRows;
  std::string m_Notices;
  // Leaves the report of this import for the caller's thread.
  void PublishReport() const;
  ImportProgress m_Progress{nullptr};
};
