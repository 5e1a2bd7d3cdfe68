#pragma once
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HCriticalSection.h"
#include "core/HTable.h"
#include "platform/HttpClient.h"
#include "platform/OleDateTime.h"
#include "platform/ProgressJob.h"

class HSyncListener;

// Brings market data in from the web data service: end-of-day prices of the
// client's securities, the daily price history of one security, and currency
// exchange rates. Each download is one HTTP POST of a multipart/form-data
// body whose one field, "txnDataArea", carries comma-separated request lines;
// the service answers with a comma-separated table. The download runs as a
// job with progress on a worker thread while the calling (user-interface)
// thread waits in the progress window; one download runs at a time in the
// whole process.
//
// The service addresses come from the program's service table (ServiceUrls.h)
// under "eod_price", "eod_fx_rate" and "historical_price". Before every
// download the user is told about the outside data provider and may cancel;
// on OK the provider's page (a setting holding an http or https address) is
// handed to the desktop's browser.
//
// HTTP failures go to the listener given to the end-of-day and currency-rate
// downloads (HSyncListener::AddMessage with work index 0), which is held only
// while that download runs; a history download reports to no listener.
// Nothing throws.
class HWebRequestManager {
 public:
  // The multipart boundary and the request's one header.
  static const char* const kBoundary;
  static const char* const kMultipartHeader;
  // The setting (section "Settings") of the provider's page, and its default.
  static const char* const kProviderPageSetting;
  static const char* const kDefaultProviderPage;

  static HWebRequestManager* Instance();
  static void DestroyInstance();

  virtual ~HWebRequestManager();
  HWebRequestManager(const HWebRequestManager&) = delete;
  HWebRequestManager& operator=(const HWebRequestManager&) = delete;

  // True when no download runs.
  bool IsIdle();
  // Set by the caller right before a start: the end-of-day and currency-rate
  // downloads store what they received only when it is set.
  void SetSaveResults(bool save) { m_SaveResults = save; }
  bool GetSaveResults() const { return m_SaveResults; }

  // End-of-day prices of the program symbols, or with a non-empty reference
  // date ("MM/DD/YYYY") the prices of that day. The table receives one row per
  // program symbol the reply priced: the symbol, the price text and the
  // description as received. False when busy, when the list is empty ("No
  // symbols selected."), when the notice was cancelled (NoticeCancelled) or
  // the download failed.
  bool DownloadEodPrices(HTable* table, std::vector<std::string>* symbols, std::string* refDate,
                         HSyncListener* listener);
  // Rates of the map's entries (currency -> currency it is quoted against).
  // The table receives the reply's rows in cur_schema order. False when busy,
  // for an empty map, when the notice was cancelled (NoticeCancelled) or the
  // download failed.
  bool DownloadCurrencyRates(HTable* table, std::map<std::string, std::string>* currencies,
                             HSyncListener* listener);
  // The daily closing prices of one security from start to end, every
  // calendar day of that range filled and no other day. False when busy, when
  // start or end is no valid date (years 100 to 9999) or end is before start
  // (nothing asked then), or when the download failed; true when it
  // succeeded and also when the notice was cancelled (nothing downloaded
  // then).
  bool DownloadHistoricalPrices(std::string* symbol, platform::COleDateTime* start, platform::COleDateTime* end,
                                std::map<platform::COleDateTime, double>* prices);

  // The HTTP exchange: posts the body with the header lines to the URL and
  // appends the reply's body; true when the server answered 200. Every
  // failure is reported to the listener. The report may be null.
  bool HttpPost(HChunkBuffer* reply, std::ostringstream* body, std::string* url, std::string* headers,
                const platform::ProgressReport* dialog);
  // The notice about the data provider; true on OK (the provider's page has
  // then been handed to the browser).
  bool ConfirmDataSource();

  // ------------------------------------------------------- the parts of a job
  static void WriteMultipartOpening(std::ostream& out);
  static void WriteMultipartClosing(std::ostream& out);
  // One line per distinct research symbol of the symbols (special symbols
  // left out), each followed by LF; with a reference date the date and ","
  // stand before it. researchToSymbol receives (upper-cased research symbol,
  // program symbol) for every symbol requested.
  static void WriteEodRequestLines(std::ostream& out, const std::vector<std::string>& symbols,
                                   const std::string& refDate,
                                   std::multimap<std::string, std::string>& researchToSymbol);
  // One line "value,key" LF per entry whose value differs from its key.
  static void WriteCurrencyRequestLines(std::ostream& out, const std::map<std::string, std::string>& currencies);
  // "symbol,MM/DD/YYYY,MM/DD/YYYY,d" CR LF.
  static void WriteHistoryRequestLine(std::ostream& out, const std::string& symbol,
                                      const platform::COleDateTime& start, const platform::COleDateTime& end);
  // The text reported for a status other than 200.
  static std::string GetServerErrorText(int status);

  // Reads an end-of-day reply into the table (and, with saving on, into the
  // symbols); false with the reply source's message shown when it does not
  // have the reply's shape.
  bool ParseEodPrices(HChunkBuffer& reply, HTable* table,
                      std::multimap<std::string, std::string>& researchToSymbol);
  bool ParseCurrencyRates(HChunkBuffer& reply, HTable* table);
  // Stores every rate above 0 as the currency's cur_per_dollar.
  bool SaveCurrencyRates(HTable* table);
  // Reads a history reply into the map: one entry for every calendar day
  // from start's day to end's day and for no other day, whatever days the
  // reply holds. A day the reply prices keeps its price; a missing day lies
  // on the straight line between the reply days around it, or takes the
  // first or last reply price when it lies before or after all of them.
  // False for a reply that is no price table and for a range that AskedDays
  // refuses; true with nothing added when the reply holds no day.
  static bool ParseHistoricalPrices(HChunkBuffer& reply, const platform::COleDateTime& start,
                                    const platform::COleDateTime& end,
                                    std::map<platform::COleDateTime, double>& prices);

  // The calendar days of start and end (time dropped); false when either is
  // no valid date or the last day is before the first.
  static bool AskedDays(const platform::COleDateTime& start, const platform::COleDateTime& end,
                        platform::COleDateTime& first, platform::COleDateTime& last);

  // ------------------------------------------------------------------ seams
  // The hand-off of the provider's page (default: the desktop's browser).
  void SetPageOpener(std::function<bool(const std::string&)> opener);
  // The pause of a worker before its request (500 ms by default).
  void SetStartDelay(int milliseconds) { m_StartDelayMs = milliseconds; }
  bool LastDownloadFailed() const { return m_Failed; }
  // The last start ended at the notice's Cancel: nothing was asked for, and
  // the caller has nothing to report.
  bool NoticeCancelled() const { return m_Cancelled; }
  // The options of the HTTP client of the posts (extra trusted certificates,
  // time limits); set while no download runs.
  void SetHttpOptions(const platform::HttpOptions& options) { m_HttpOptions = options; }

 private:
  HWebRequestManager();
  // Hands a failure of the exchange to the listener, when one is set.
  void ReportStatus(int code, const std::string& text);
  void ForgetListener();
  void Sleep() const;
  // Runs the job with progress; the busy mark is set for its run.
  bool RunJob(const platform::ProgressJob& job);

  bool EodJob(const platform::ProgressReport& report, const std::vector<std::string>& symbols,
              const std::string& refDate, HTable* table);
  bool CurrencyJob(const platform::ProgressReport& report, const std::map<std::string, std::string>& currencies,
                   HTable* table);
  bool HistoryJob(const platform::ProgressReport& report, const std::string& symbol,
                  const platform::COleDateTime& start, const platform::COleDateTime& end,
                  std::map<platform::COleDateTime, double>& prices);

  HSyncListener* m_Listener = nullptr;
  int m_Busy = 0;
  bool m_SaveResults = false;
  bool m_Failed = false;
  bool m_Cancelled = false;
  HCriticalSection m_ListenerLock;
  HCriticalSection m_BusyLock;
  int m_StartDelayMs = 500;
  std::function<bool(const std::string&)> m_PageOpener;
  platform::HttpOptions m_HttpOptions;
};
