#pragma once
#include <sstream>
#include <string>

#include "core/HChunkBuffer.h"
#include "core/HTable.h"

// Stores market prices and currency conversion rates from a comma-separated
// file in the layout of the market-price export: one line per security with
// its display symbol, research symbol, security type and the new price (for a
// FOREX contract the new conversion rate). Lines that cannot be applied are
// written as read to the error file "Import_Prices_<stamp>.csv" in the data
// folder.
//
// Nothing here throws.
class PriceFileImporter {
 public:
  PriceFileImporter();
  virtual ~PriceFileImporter();
  PriceFileImporter(const PriceFileImporter&) = delete;
  PriceFileImporter& operator=(const PriceFileImporter&) = delete;

  // Reads and applies the file; false (nothing stored) for a path without
  // ".csv", a file that cannot be read or a heading line that does not name
  // the four columns. m_Message holds the text for the user afterwards.
  bool Import(std::string path);
  // Applies an already-read file text.
  bool ImportText(HTextSource& text);

  // Runs the import and shows its message (information icon on success,
  // warning icon on failure); returns Import's result.
  static bool ImportAndReport(const std::string& path);

  // Reads a web price reply into the reply rows (sym_schema column order);
  // on a reply that does not have the reply's shape it shows the reply
  // source's message and returns false.
  bool ParseReply(HTextSource* text);
  HTable& GetReplyRows() { return m_Rows; }

  const std::string& GetMessage() const { return m_Message; }
  const std::string& GetErrorFilePath() const { return m_ErrorFilePath; }
  std::string GetErrorLines() const { return m_ErrorLines.str(); }

 private:
  void RejectRow(const HRow& row);
  bool WriteErrorFile(const std::string& path);

  // Rows of a parsed web price reply (filled by the web price download).
  HTable m_Rows;
  bool m_OwnsRows = true;
  std::string m_Message;
  std::ostringstream m_ErrorLines;
  std::string m_ErrorFilePath;
};
