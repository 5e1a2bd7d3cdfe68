#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

class HExportRequest;
class HTable;
class HTaxFileWriter;

// Writes the files that tax programs import (TXF, TaxWise, fixed-width and
// UltraTax files) and the gain/loss CSV from the current grouping of the
// group manager. A caller fills an HExportRequest, makes an exporter on its
// stack and calls Export once with a format id:
//
//   27  TXF Schedule D, separate adjustment records, adjustment as proceeds, at most 2 decimals
//   28  TXF Schedule D, washed lots as records with their disallowed loss, 2 decimals
//   29  TXF Form 4797
//   30  gain/loss CSV
//   31  TaxWise file, 2 decimals
//   32  fixed-width file, 2 decimals
//   33  TXF Form 4797 (as 29)
//   34  TXF Schedule D as 28, at the request's decimals
//   35  transaction history CSV (the request's transactions, or its account
//       and trade-date range); no report rows
//   36  as 27, at the request's decimals
//   37  TXF Schedule D, separate adjustment records, adjustment as cost, at most 2 decimals
//   38  as 37, at the request's decimals
//   39  as 36
//   42  UltraTax Schedule D CSV
//   43  UltraTax Form 4797 CSV
//
// The amounts of every file follow the line rule of HReportTotals: each
// lot's sales price and cost in cents, its gain and wash adjustment from
// those, the same cents as the screens show.
//
// Every file is written in binary with CR LF line ends. A pair is exported
// when it is closed within the request's dates, belongs to the request's
// account (or any account for "All Accounts") and its security type is one
// that its account reports on the form being written.
class HExporter {
 public:
  HExporter() = default;
  ~HExporter();
  HExporter(const HExporter&) = delete;
  HExporter& operator=(const HExporter&) = delete;

  // 0 when the file was written; -1 when it was not: a null request, an id
  // without a writer or, for every file built from the pairs, no groupings
  // loaded (no file is created then: GetMessage says why), a file that cannot
  // be created or written, an account without report preferences, or a
  // fixed-width amount too wide for its field. A client without trades has
  // empty groupings once they are loaded: its files are written as files
  // without pairs.
  int Export(int formatId, HExportRequest* request);

  // Appends the rows of every selected pair to the table (one table for all
  // classes), built for the form kind (ReportMethod 0 Schedule D, 1 Form
  // 4797; summary chooses summary rows over rows by wash event) with amounts
  // at the precision. The pairs are brought up to date first: the corporate
  // actions the engine has queued are applied and the dirty symbols
  // regrouped. False when no groupings are loaded (with the message set) or
  // the account report preferences cannot be read; no row is built then.
  bool BuildReportRows(HTable& rows, int formKind, int precision, bool summary);

  // The same rows handed over in batches, so that a writer never holds the
  // rows of all pairs: after the rows of every few hundred rows' worth of
  // pairs, and once more at the end with last set, the sink gets the table
  // and gives how many of its leading rows it is done with; those are
  // dropped, and the rest stay at the front of the table for the next call (a
  // writer that looks at the row after each one keeps the last row until the
  // next batch). The sink takes all rows when last is set. The same selection
  // and failures as above; the sink is not called when it fails.
  using RowSink = std::function<std::size_t(const HTable& rows, bool last)>;
  bool BuildReportRows(int formKind, int precision, bool summary, const RowSink& sink);

  // The year of the earliest sale in the file that the request and the form
  // kind give (the same pairs as BuildReportRows selects); 0 when no pair is
  // selected. False, with the same failures as BuildReportRows, when the
  // pairs cannot be read. Tells the TXF writers' callers which version the
  // file's years need.
  bool FirstSaleYear(HExportRequest* request, int formKind, int& year);

  // Why the last Export or BuildReportRows failed, when it says; empty
  // otherwise.
  const std::string& GetMessage() const { return m_Message; }
  // The message of an export without loaded groupings.
  static const char* const kNoGroupings;

  // The security types that the account reports on the form, read from its
  // report preferences (its first investor type) and kept; false when the id
  // is no account number or the account has no preferences.
  bool LoadAccountReportTypes(int formKind, const std::string& acctId);
  // The same for every account of the client; false when any account failed
  // (all are tried) or the accounts cannot be read.
  bool LoadAllReportTypes(int formKind);
  // True when the symbol's security type is one the account reports.
  bool IsReportedType(const std::string& symbol, const std::string& acctId) const;

 private:
  int WriteTxfScheduleD36(int precision, bool washAsProceeds);
  int WriteTxfScheduleD42(int precision);
  int WriteTxfForm4797(int precision);
  int WriteGainLossCsv();
  int WriteTaxWise();
  int WriteFixedWidth();
  int WriteUltraTaxScheduleD();
  int WriteUltraTaxForm4797();
  // The transaction history (id 35); 0, also when nothing was selected; -1
  // when the file cannot be written.
  int WriteTransactionHistory();

  // Calls visit with every pair that the request selects for the form kind
  // (closed within its dates, of its account, of a type its account reports
  // on the form), after the pairs were brought up to date. False when no
  // groupings are loaded or the report preferences cannot be read; visit is
  // not called then.
  template <class Visit>
  bool ForEachSelectedPair(int formKind, Visit&& visit);
  // The rows of BuildReportRows into the table; with a sink, handed over in
  // batches. Disallowed losses carried from line to line are rounded at
  // sharePrecision (the precision itself when negative); shares are counted
  // as held, to the millionth, whatever the precision.
  bool BuildRows(HTable& rows, int formKind, int precision, bool summary, const RowSink* sink,
                 int sharePrecision = -1);

  // The four header lines of a TXF file, dated today.
  static void WriteTxfHeader(HTaxFileWriter& out, const char* version);

  // True when the group manager holds a current grouping; otherwise the
  // message is set.
  bool HasGroupings();

  HExportRequest* m_pRequest = nullptr;
  std::map<std::string, std::set<int>> m_ReportTypes;
  std::string m_Message;
};
