/*
 * Downloads end-of-day prices, currency rates and price histories by posting a multipart form to
 * the data service and parsing the table it answers with. Each start method checks its arguments,
 * asks the user to accept the data notice, and runs its job through RunJob, which shows progress
 * and marks the manager busy. The job writes the request body, sends it with HttpPost and hands
 * the filled buffer to the matching parser. m_BusyLock guards the busy state and is held for the
 * whole start; m_ListenerLock separately guards the listener, which the price and currency
 * downloads install and remove again.
 */
#include "import/prices/HWebRequestManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/files/PriceFileImporter.h"
#include "import/prices/HPriceReplySource.h"
#include "import/prices/ServiceUrls.h"
#include "import/sync/HSyncListener.h"
#include "import/wizard/SupportLink.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/HttpClient.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/StringTable.h"

namespace {

constexpr unsigned int kStrDataSourceNotice = 61225;
constexpr const char* kCrLf = "\r\n";
constexpr size_t kReadBlock = 1024;

std::mutex g_instanceMutex;
HWebRequestManager* g_instance = nullptr;

void RegisterNoticeString() {
  if (!platform::LoadStringById(kStrDataSourceNotice).empty()) return;
  platform::RegisterStrings(
      {{kStrDataSourceNotice,
        "QM uses Yahoo finance to obtain data. This data is obtained for your convenience and for informational "
        "purposes only, and is not intended for trading or redistribution.\n\nThe provider's finance page will "
        "be opened for you to view while the data downloads."}});
}

// The parts of an http or https address.
struct UrlParts {
  std::string scheme;  // lower-cased
  std::string server;
  std::string object;  // the path with its query, "/" at least
};

// False when the text cannot be read as scheme://server[:port]/object.
bool SplitUrl(const std::string& url, UrlParts& parts) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  parts.scheme = ToLower(url.substr(0, colon));
  const size_t hostStart = colon + 3;
  const size_t slash = url.find_first_of("/?", hostStart);
  parts.server = url.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
  parts.object = slash == std::string::npos ? "/" : url.substr(slash);
  if (parts.server.empty()) return false;
  // Spaces and control characters would break the request line. The cast keeps bytes above 127
  // from counting as negative, and so as rejected, where char is signed.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 32 || c == 127) return false;
  return true;
}

// Header lines "Name: value" separated by CR LF.
platform::HttpHeaders SplitHeaders(const std::string& text) {
  platform::HttpHeaders headers;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    // The first colon ends the name, so a value may hold further colons. Lines without a colon or
    // with nothing before it are dropped.
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon > 0)
      headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    start = end + 1;
  }
  return headers;
}

// The schema positions of the price reply's columns.
struct PriceColumns {
  int name = -1, date = -1, price = -1, desc = -1;
  PriceColumns() {
    // No reader is needed to ask for schema positions. A column the schema lacks gets -1, which
    // Cell reads as empty text.
    HPriceReplySource source(nullptr);
    const auto& columns = source.GetSchemaColumns();
    auto at = [&columns](const char* column) {
      auto it = columns.find(column);
      return it == columns.end() ? -1 : it->second;
    };
    name = at("sym_name");
    date = at("sym_exp_date");
    price = at("sym_cur_price");
    desc = at("sym_desc");
  }
};

const std::string& Cell(const HRow& row, int index) {
  // Static because the function returns a reference, which has to outlive the call when the cell
  // is missing. Otherwise the reference points into row and lasts only as long as that cell does.
  static const std::string empty;
  return index >= 0 && static_cast<size_t>(index) < row.size() ? row[index] : empty;
}

}  // namespace

// The header below spells the same boundary out again; the two have to stay identical, or the
// server cannot find the parts in the body.
const char* const HWebRequestManager::kBoundary = "---------------------------7d4c71140788";
const char* const HWebRequestManager::kMultipartHeader =
    "Content-Type: multipart/form-data; boundary=---------------------------7d4c71140788";
const char* const HWebRequestManager::kProviderPageSetting = "data_provider_url";
const char* const HWebRequestManager::kDefaultProviderPage = "https://finance.yahoo.com/";

HWebRequestManager* HWebRequestManager::Instance() {
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  if (!g_instance) g_instance = new HWebRequestManager();
  return g_instance;
}

void HWebRequestManager::DestroyInstance() {
  std::lock_guard<std::mutex> guard(g_instanceMutex);
  // Pointers handed out earlier dangle after this; the next Instance call makes a new manager.
  delete g_instance;
  g_instance = nullptr;
}

HWebRequestManager::HWebRequestManager() = default;
HWebRequestManager::~HWebRequestManager() = default;

bool HWebRequestManager::IsIdle() {
  HLockGuard guard(m_BusyLock);
  // The starts hold this lock until they return, so another thread waits here for a running
  // download; the thread that holds the lock sees false while a job runs.
  return m_Busy == 0;
}

void HWebRequestManager::SetPageOpener(std::function<bool(const std::string&)> opener) {
  m_PageOpener = std::move(opener);
}

bool HWebRequestManager::ConfirmDataSource() {
  RegisterNoticeString();
  if (ShowMessageId(kStrDataSourceNotice, platform::kMbOkCancel | platform::kMbIconQuestion) != platform::kIdOk)
    return false;
  // Only an http or https address is ever handed on; no program path is
  // taken from the settings.
  std::string page = Trim(platform::SettingsStore::Instance().GetString(g_strSettingsSection, kProviderPageSetting,
                                                                       kDefaultProviderPage));
  if (!IsWebAddress(page)) page = kDefaultProviderPage;
  if (m_PageOpener)
    m_PageOpener(page);
  else
    platform::OpenUrl(page);
  return true;
}

void HWebRequestManager::ReportStatus(int code, const std::string& text) {
  // The lock is kept during AddMessage, so ForgetListener cannot return while a message is still
  // being delivered.
  HLockGuard guard(m_ListenerLock);
  if (m_Listener) m_Listener->AddMessage(0, text, code);
}

void HWebRequestManager::ForgetListener() {
  // The caller's listener may end with its download; a later download never
  // reports to it.
  HLockGuard guard(m_ListenerLock);
  m_Listener = nullptr;
}

void HWebRequestManager::Sleep() const {
  if (m_StartDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_StartDelayMs));
}

// Runs a job under the progress window and gives back its result. The callers already hold
// m_BusyLock, so taking it again here relies on a lock that the same thread may enter twice.
bool HWebRequestManager::RunJob(const platform::ProgressJob& job) {
  {
    HLockGuard guard(m_BusyLock);
    m_Failed = false;
    m_Busy = 2;
  }
  const bool ok = platform::RunWithProgress("Contacting Site", [&job](const platform::ProgressReport& report) {
    report.SetStatusText("Contacting Site");
    const bool result = job(report);
    report.SetPercent(100);
    return result;
  });
  HLockGuard guard(m_BusyLock);
  m_Busy = 0;
  return ok;
}

// --------------------------------------------------------------- the starts

bool HWebRequestManager::DownloadEodPrices(HTable* table, std::vector<std::string>* symbols, std::string* refDate,
                                           HSyncListener* listener) {
  // Held until the start returns, also while the job runs.
  HLockGuard busy(m_BusyLock);
  // Cleared before the checks, so a refused start does not still show an earlier cancel.
  m_Cancelled = false;
  // m_Busy is non-zero here only when the thread that runs a download starts another one; a
  // different thread waits at the lock above.
  if (m_Busy != 0 || !table || !symbols) return false;
  if (symbols->empty()) {
    ShowMessage("No symbols selected.", platform::kMbOk | platform::kMbIconInformation);
    return false;
  }
  if (!ConfirmDataSource()) {
    m_Cancelled = true;
    return false;
  }
  {
    HLockGuard guard(m_ListenerLock);
    m_Listener = listener;
  }
  // The job reads copies of the list and the date, while rows go straight into the caller's table.
  // A null refDate counts as empty, which leaves the date out of the request lines.
  const std::vector<std::string> list = *symbols;
  const std::string date = refDate ? *refDate : std::string();
  const bool ok = RunJob(
      [this, &list, &date, table](const platform::ProgressReport& report) { return EodJob(report, list, date, table); });
  ForgetListener();
  m_Failed = !ok;
  return !m_Failed;
}

bool HWebRequestManager::DownloadCurrencyRates(HTable* table, std::map<std::string, std::string>* currencies,
                                               HSyncListener* listener) {
  HLockGuard busy(m_BusyLock);
  m_Cancelled = false;
  if (m_Busy != 0 || !table || !currencies || currencies->empty()) return false;
  if (!ConfirmDataSource()) {
    m_Cancelled = true;
    return false;
  }
  {
    HLockGuard guard(m_ListenerLock);
    m_Listener = listener;
  }
  const std::map<std::string, std::string> map = *currencies;
  const bool ok = RunJob(
      [this, &map, table](const platform::ProgressReport& report) { return CurrencyJob(report, map, table); });
  ForgetListener();
  // A failed worker fails the download, as it does for end-of-day prices.
  m_Failed = !ok;
  return ok;
}

bool HWebRequestManager::DownloadHistoricalPrices(std::string* symbol, platform::COleDateTime* start,
                                                  platform::COleDateTime* end,
                                                  std::map<platform::COleDateTime, double>* prices) {
  HLockGuard busy(m_BusyLock);
  m_Cancelled = false;
  if (m_Busy != 0 || !symbol || !start || !end || !prices) return false;
  // A range of days that cannot be represented, or that ends before it
  // starts, is never asked for.
  platform::COleDateTime first, last;
  // Used here only as a check: the job is given the original values, and ParseHistoricalPrices
  // works out the whole days again.
  if (!AskedDays(*start, *end, first, last)) return false;
  if (!ConfirmDataSource()) {
    m_Cancelled = true;
    // A declined notice returns true here, with prices untouched; m_Cancelled tells it apart from
    // a finished download.
    return true;
  }
  const std::string name = *symbol;
  const platform::COleDateTime from = *start, to = *end;
  return RunJob([this, &name, &from, &to, prices](const platform::ProgressReport& report) {
    return HistoryJob(report, name, from, to, *prices);
  });
}

// ----------------------------------------------------------------- the jobs

bool HWebRequestManager::EodJob(const platform::ProgressReport& report, const std::vector<std::string>& symbols,
                                const std::string& refDate, HTable* table) {
  Sleep();
  std::ostringstream body;
  // Filled while the request is written and used up by ParseEodPrices to lead each reply row back
  // to the program's symbols.
  std::multimap<std::string, std::string> researchToSymbol;
  WriteMultipartOpening(body);
  WriteEodRequestLines(body, symbols, refDate, researchToSymbol);
  // The symbol lines end in a bare LF, but a multipart boundary must follow a CR LF.
  body << kCrLf;
  WriteMultipartClosing(body);

  // HttpPost moves the bar from 15 to 50, so the steps around it use 5 and 80 to keep it rising.
  report.SetPercent(5);
  report.SetStatusText("Contacting Site");
  std::string url;
  GetServiceUrl("eod_price", &url);
  std::string headers = kMultipartHeader;
  HChunkBuffer reply;
  if (!HttpPost(&reply, &body, &url, &headers, &report)) {
    report.SetStatusText("Error Contacting");
    return false;
  }
  report.SetPercent(80);
  report.SetStatusText("Downloading Results");
  if (!ParseEodPrices(reply, table, researchToSymbol)) {
    report.SetStatusText("Error Downloading");
    return false;
  }
  report.SetStatusText("Download Successful");
  return true;
}

bool HWebRequestManager::CurrencyJob(const platform::ProgressReport& report,
                                     const std::map<std::string, std::string>& currencies, HTable* table) {
  Sleep();
  std::ostringstream body;
  WriteMultipartOpening(body);
  WriteCurrencyRequestLines(body, currencies);
  body << kCrLf;
  WriteMultipartClosing(body);

  report.SetPercent(5);
  report.SetStatusText("Contacting Site");
  std::string url;
  GetServiceUrl("eod_fx_rate", &url);
  std::string headers = kMultipartHeader;
  HChunkBuffer reply;
  if (!HttpPost(&reply, &body, &url, &headers, &report)) {
    report.SetStatusText("Error Contacting");
    return false;
  }
  report.SetPercent(70);
  report.SetStatusText("Parsing Results");
  if (!ParseCurrencyRates(reply, table)) {
    report.SetStatusText("Error Parsing");
    return false;
  }
  // Reached only after a complete parse, so a malformed reply stores no rate.
  if (m_SaveResults) {
    report.SetPercent(95);
    report.SetStatusText("Saving Results");
    if (!SaveCurrencyRates(table)) {
      report.SetStatusText("Error Saving");
      return false;
    }
  }
  report.SetStatusText("Download Successful");
  return true;
}

bool HWebRequestManager::HistoryJob(const platform::ProgressReport& report, const std::string& symbol,
                                    const platform::COleDateTime& start, const platform::COleDateTime& end,
                                    std::map<platform::COleDateTime, double>& prices) {
  report.SetPercent(1);
  std::ostringstream body;
  WriteMultipartOpening(body);
  WriteHistoryRequestLine(body, symbol, start, end);
  // No extra CR LF is written first, since the history line already ends in one.
  WriteMultipartClosing(body);

  std::string url;
  GetServiceUrl("historical_price", &url);
  std::string headers = kMultipartHeader;
  HChunkBuffer reply;
  if (!HttpPost(&reply, &body, &url, &headers, &report)) {
    report.SetStatusText("Error Contacting");
    return false;
  }
  if (!ParseHistoricalPrices(reply, start, end, prices)) {
    report.SetStatusText("Error Parsing");
    return false;
  }
  return true;
}

// -------------------------------------------------------------- the request

void HWebRequestManager::WriteMultipartOpening(std::ostream& out) {
  out << "--" << kBoundary << kCrLf;
  // The second CR LF is the empty line that ends the part's headers.
  out << "Content-Disposition: form-data; name=\"txnDataArea\"" << kCrLf << kCrLf;
}

void HWebRequestManager::WriteMultipartClosing(std::ostream& out) { out << "--" << kBoundary << "--"; }

void HWebRequestManager::WriteEodRequestLines(std::ostream& out, const std::vector<std::string>& symbols,
                                              const std::string& refDate,
                                              std::multimap<std::string, std::string>& researchToSymbol) {
  HSymbolCache* cache = HSymbolCache::Instance();
  std::set<std::string> written;
  for (const std::string& symbol : symbols) {
    // Special symbols are neither asked for nor mapped, so they get no row in the result.
    if (cache && cache->IsSpecialSymbol(symbol)) continue;
    std::string research;
    if (!cache || !cache->GetResearchSymbol(symbol, research) || research.empty()) research = symbol;
    // Symbols sharing a research symbol ask for it once but are both mapped: A and B with research
    // symbol X write one line X, and X maps to A and to B.
    if (written.insert(research).second) {
      if (!refDate.empty()) out << refDate << ",";
      out << research << "\n";
    }
    // The reply names the research symbol in capitals.
    researchToSymbol.emplace(ToUpper(research), symbol);
  }
}

void HWebRequestManager::WriteCurrencyRequestLines(std::ostream& out,
                                                   const std::map<std::string, std::string>& currencies) {
  // An entry with key EUR and value USD writes "USD,EUR": the value goes first, the key second. An
  // entry whose key equals its value needs no rate and is left out.
  for (const auto& [key, value] : currencies)
    if (value != key) out << value << "," << key << "\n";
}

void HWebRequestManager::WriteHistoryRequestLine(std::ostream& out, const std::string& symbol,
                                                 const platform::COleDateTime& start,
                                                 const platform::COleDateTime& end) {
  // The symbol is sent as given, without the research symbol lookup of the end-of-day request;
  // dates go out month first.
  out << symbol << "," << start.Format("%m/%d/%Y") << "," << end.Format("%m/%d/%Y") << ",d" << kCrLf;
}

std::string HWebRequestManager::GetServerErrorText(int status) {
  if (status == 500) return "Server is not running";
  return "Unknown server error " + std::to_string(status);
}

bool HWebRequestManager::HttpPost(HChunkBuffer* reply, std::ostringstream* body, std::string* url,
                                  std::string* headers, const platform::ProgressReport* dialog) {
  const platform::ProgressReport none;
  const platform::ProgressReport& report = dialog ? *dialog : none;
  report.SetStatusText("Sending Request");
  report.SetPercent(15);

  UrlParts parts;
  // The split only checks the address; the client is given the full text of url. A null url ends
  // here, while a null body is sent as empty text and null headers as none.
  if (!url || !SplitUrl(*url, parts)) {
    ReportStatus(-1, "Error: can only use URLs beginning with http://");
    return false;
  }
  if (parts.scheme != "http" && parts.scheme != "https") {
    ReportStatus(-1, "Bad URL to connect to server");
    return false;
  }

  const std::string text = body ? body->str() : std::string();
  platform::HttpClient client(m_HttpOptions);
  platform::HttpResponse response;
  const bool replied = client.Post(*url, SplitHeaders(headers ? *headers : std::string()), text, response);
  report.SetStatusText("Awaiting Reply");
  report.SetPercent(20);

  bool result = false;
  if (!replied) {
    // No full reply came: while sending, or while the reply was read.
    ReportStatus(response.error != 0 ? response.error : -1, response.errorText.substr(0, 255));
  } else if (response.status != 200) {
    // Only 200 counts as success; other 2xx codes are reported as errors too.
    ReportStatus(response.status, GetServerErrorText(response.status));
  } else {
    report.SetStatusText("Receiving Reply");
    // Copied in blocks of 1024 bytes, the last one shortened: 2500 bytes go in as 1024, 1024 and
    // 452. With a null reply the body is dropped and the post still succeeds.
    if (reply)
      for (size_t at = 0; at < response.body.size(); at += kReadBlock)
        reply->Append(response.body.data() + at, std::min(kReadBlock, response.body.size() - at));
    result = true;
  }
  report.SetStatusText("Reply Received");
  report.SetPercent(50);
  return result;
}

// ---------------------------------------------------------------- the reply

bool HWebRequestManager::ParseEodPrices(HChunkBuffer& reply, HTable* table,
                                        std::multimap<std::string, std::string>& researchToSymbol) {
  PriceFileImporter importer;
  if (!importer.ParseReply(&reply)) return false;
  const PriceColumns columns;
  HSymbolCache* cache = m_SaveResults ? HSymbolCache::Instance() : nullptr;
  std::set<std::string> saved;
  for (const HRow& row : importer.GetReplyRows()) {
    if (row.empty()) continue;
    const std::string research = ToUpper(Cell(row, columns.name));
    const std::string& price = Cell(row, columns.price);
    const std::string& description = Cell(row, columns.desc);
    auto range = researchToSymbol.equal_range(research);
    for (auto it = range.first; it != range.second; ++it) {
      // The result row has its own three-cell layout, not the schema's. An ERROR price is passed
      // on here but never reaches the cache.
      if (table) table->push_back(HRow{it->second, price, description});
      // Every program symbol that shares the research symbol takes the price.
      if (cache && price != "ERROR" && cache->UpdatePriceVerifiedDesc(it->second, price, description))
        saved.insert(it->second);
    }
    // Erased once used, so if the reply repeats a research symbol, the first row wins.
    researchToSymbol.erase(range.first, range.second);
  }
  if (m_SaveResults && !saved.empty()) HSymbolCache::Invalidate(SymbolReloadListed, saved);
  return true;
}

bool HWebRequestManager::ParseCurrencyRates(HChunkBuffer& reply, HTable* table) {
  HCurrencyReplySource source(new HLineReader(','));
  if (source.Parse(reply, table)) return true;
  ShowReplyParseError(source.GetErrorKind(), source.GetErrorLine());
  return false;
}

bool HWebRequestManager::SaveCurrencyRates(HTable* table) {
  if (!table) return true;
  HCurrencyReplySource source(nullptr);
  const auto& columns = source.GetSchemaColumns();
  auto nameAt = columns.find("cur_name");
  auto rateAt = columns.find("cur_per_dollar");
  // A schema without these columns, like a null table, leaves nothing to save and counts as
  // success.
  if (nameAt == columns.end() || rateAt == columns.end()) return true;
  HSymboDAO dao;
  for (const HRow& row : *table) {
    if (row.empty()) continue;
    const std::string currency = ToUpper(Cell(row, nameAt->second));
    const double rate = StrToDouble(Cell(row, rateAt->second));
    // Zero and negative rates are skipped, so they never replace a stored rate.
    if (rate > 0) dao.SetCurrencyRate(currency, rate);
  }
  return true;
}

bool HWebRequestManager::AskedDays(const platform::COleDateTime& start, const platform::COleDateTime& end,
                                   platform::COleDateTime& first, platform::COleDateTime& last) {
  // The caller may use first and last only when the result is true.
  if (!start.IsValid() || !end.IsValid()) return false;
  // Dropping the time of day makes a start at 15:00 and an end at 9:00 on the same day a valid
  // range of one day.
  first = platform::COleDateTime(start.GetYear(), start.GetMonth(), start.GetDay(), 0, 0, 0);
  last = platform::COleDateTime(end.GetYear(), end.GetMonth(), end.GetDay(), 0, 0, 0);
  return first.IsValid() && last.IsValid() && !(last < first);
}

bool HWebRequestManager::ParseHistoricalPrices(HChunkBuffer& reply, const platform::COleDateTime& start,
                                               const platform::COleDateTime& end,
                                               std::map<platform::COleDateTime, double>& prices) {
  platform::COleDateTime first, last;
  if (!AskedDays(start, end, first, last)) return false;
  PriceFileImporter importer;
  if (!importer.ParseReply(&reply)) return false;
  const PriceColumns columns;
  // The reply's days; days outside the asked range still shape the line
  // through the asked days next to them, but are not part of the history.
  std::map<platform::COleDateTime, double> known;
  for (const HRow& row : importer.GetReplyRows()) {
    platform::COleDateTime read;
    // Rows whose date cannot be read are skipped; they do not fail the reply.
    if (!read.ParseDateTime(Cell(row, columns.date), platform::COleDateTime::kDateOnly)) continue;
    const platform::COleDateTime day(read.GetYear(), read.GetMonth(), read.GetDay(), 0, 0, 0);
    // A day that cannot be represented is left out.
    if (!day.IsValid()) continue;
    // emplace keeps the first price if a day appears twice.
    known.emplace(day, StrToDouble(Cell(row, columns.price)));
  }
  // Without a usable day there is no price to carry or interpolate, so prices stays as it was and
  // the call succeeds.
  if (known.empty()) return true;

  // Every asked day, and only those: a reply day's own price; before the
  // first reply day the first price, after the last the last; a missing day
  // between two reply days on the straight line between their prices.
  auto next = known.lower_bound(first);
  // The difference is a floating-point day count, so it is rounded. The loop includes both ends,
  // so a difference of 4 gives 5 days.
  const long long days = std::llround(last - first);
  for (long long step = 0; step <= days; ++step) {
    platform::COleDateTime day = first;
    // Counted from first each time, so rounding errors do not add up over a long range.
    day.AddDays(static_cast<double>(step));
    while (next != known.end() && next->first < day) ++next;
    double price;
    if (next != known.end() && next->first == day) {
      price = next->second;
    } else if (next == known.begin()) {
      price = next->second;
    } else if (next == known.end()) {
      price = std::prev(next)->second;
    } else {
      const auto before = std::prev(next);
      const double span = next->first - before->first;
      // With 10 on day 1 and 18 on day 5, day 2 gets 10 + 8 * 1 / 4 = 12. The span is never zero,
      // as the two map keys differ.
      price = before->second + (next->second - before->second) * (day - before->first) / span;
    }
    // emplace leaves a price already present in the caller's map for that day as it is.
    prices.emplace(day, price);
  }
  return true;
}
