/*
 * Runs blocking HTTP exchanges over one libcurl easy handle per client. Get and Post fill an
 * HttpRequest and pass it to Send, which checks it, sets the handle up afresh and performs the
 * exchange. While that runs, OnHeader and OnBody write straight into the caller's HttpResponse, so
 * a failure goes through Impl::Fail, which empties the response again and leaves the error alone.
 * Start-up trouble (libcurl itself or the extra certificate file) is remembered by the constructor
 * and reported by each Send.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

constexpr size_t kMaxErrorText = 255;

// libcurl's process-wide set-up, once, before the first handle of any thread.
bool GlobalInit() {
  // The static code keeps the first call's result, so after a failed set-up later callers get
  // false without another try.
  static std::once_flag once;
  static CURLcode code = CURLE_FAILED_INIT;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code == CURLE_OK;
}

// A text cut to at most kMaxErrorText bytes, on a character boundary.
std::string CutErrorText(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.size() <= kMaxErrorText) return text;
  // Steps back over UTF-8 continuation bytes: with a three-byte character at bytes 254 to 256,
  // byte 255 is a continuation, so end becomes 254 and the whole character is dropped.
  size_t end = kMaxErrorText;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

bool HoldsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  // An empty file sets the fail bit of all, not the bad bit of in, so it still reads as an empty
  // text with true.
  all << in.rdbuf();
  if (in.bad()) return false;
  text = all.str();
  return true;
}

// libcurl calls this for each piece of the body; returning fewer bytes than it gave would abort
// the exchange.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpResponse*>(user)->body.append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<HttpResponse*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Each reply (an interim 1xx one, then the final) begins with its status
  // line; only the final reply's headers are kept.
  if (line.rfind("HTTP/", 0) == 0) {
    response->headers.clear();
    return size * count;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return size * count;
  size_t valueStart = line.find_first_not_of(" \t", colon + 1);
  std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  // For example, "Content-Type:  text/csv " is kept as "Content-Type" and "text/csv", and
  // "X-Note:" is kept with an empty value.
  response->headers.emplace_back(line.substr(0, colon), value);
  return size * count;
}

}  // namespace

// Of a repeated header the first wins, and an empty result may also mean the header came without a
// value.
std::string HttpResponse::Header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return "";
}

struct HttpClient::Impl {
  HttpOptions options;
  // Held for a whole exchange, since the handle, its error buffer and its connections serve one
  // request at a time.
  std::mutex mutex;
  CURL* handle = nullptr;
  // The system's trusted certificates followed by the extra ones, when an
  // extra file was given; caBlobOk false when that file cannot be read.
  std::string caBlob;
  bool caBlobOk = true;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // A failed exchange gives its error alone, nothing of a partial reply.
  bool Fail(HttpResponse& response, CURLcode code, const std::string& text) {
    response.status = 0;
    response.body.clear();
    response.headers.clear();
    response.error = static_cast<int>(code);
    response.errorText = CutErrorText(text.empty() ? curl_easy_strerror(code) : text);
    return false;
  }
};

HttpClient::HttpClient(const HttpOptions& options) : m_impl(std::make_unique<Impl>()) {
  m_impl->options = options;
  // The handle stays null here, and Send then answers CURLE_FAILED_INIT.
  if (!GlobalInit()) return;
  m_impl->handle = curl_easy_init();
  if (!options.extraCaFile.empty()) {
    std::string extra;
    m_impl->caBlobOk = ReadWholeFile(options.extraCaFile, extra);
    if (m_impl->caBlobOk && m_impl->handle) {
      // The blob takes the place of libcurl's default bundle, so that bundle's text has to be
      // copied into it too.
      char* systemBundle = nullptr;
      if (curl_easy_getinfo(m_impl->handle, CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle) {
        std::string system;
        // The newline keeps a bundle without a final line end from running its last END line into
        // the extra file's first BEGIN line.
        if (ReadWholeFile(systemBundle, system)) m_impl->caBlob = system + "\n";
      }
      m_impl->caBlob += extra;
    }
  }
}

HttpClient::~HttpClient() {
  if (m_impl->handle) curl_easy_cleanup(m_impl->handle);
}

const HttpOptions& HttpClient::Options() const { return m_impl->options; }

bool HttpClient::Get(const std::string& url, const HttpHeaders& headers, HttpResponse& response) {
  HttpRequest request;
  request.method = HttpRequest::Method::Get;
  request.url = url;
  request.headers = headers;
  return Send(request, response);
}

bool HttpClient::Post(const std::string& url, const HttpHeaders& headers, const std::string& body,
                      HttpResponse& response) {
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = url;
  request.headers = headers;
  request.body = body;
  return Send(request, response);
}

bool HttpClient::Send(const HttpRequest& request, HttpResponse& response) {
  response = HttpResponse();
  Impl& d = *m_impl;
  std::lock_guard<std::mutex> guard(d.mutex);
  if (!d.handle) return d.Fail(response, CURLE_FAILED_INIT, "");
  if (!d.caBlobOk)
    return d.Fail(response, CURLE_SSL_CACERT_BADFILE,
                  "The trusted certificate file " + d.options.extraCaFile + " cannot be read");

  // A header line is built from its name and value: a line break inside
  // either would smuggle another header or a second request.
  bool hasExpect = false;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || HoldsLineBreak(name) || HoldsLineBreak(value) || name.find(':') != std::string::npos)
      return d.Fail(response, CURLE_BAD_FUNCTION_ARGUMENT, "The request header \"" + name + "\" is not usable");
    if (SameName(name, "Expect")) hasExpect = true;
  }
  // The URL goes to libcurl as a C string: a zero byte would cut it short and request something
  // else.
  if (HoldsLineBreak(request.url) || request.url.find('\0') != std::string::npos)
    return d.Fail(response, CURLE_URL_MALFORMAT, "");

  CURL* h = d.handle;
  // A reset keeps the open connections, so the next request reuses them.
  curl_easy_reset(h);
  d.errorBuffer[0] = '\0';

  struct curl_slist* headerList = nullptr;
  bool listOk = true;
  auto add = [&](const std::string& line) {
    // On failure the append returns null and leaves the list as it was, so headerList must keep
    // its old value to be freed.
    struct curl_slist* next = curl_slist_append(headerList, line.c_str());
    if (!next) listOk = false;
    else headerList = next;
  };
  // The body goes at once, without waiting for a "100 Continue".
  if (!hasExpect) add("Expect:");
  // In libcurl's notation "X-Flag;" sends the header with an empty value, while "X-Flag:" would
  // remove it, as "Expect:" does above.
  for (const auto& [name, value] : request.headers) add(value.empty() ? name + ";" : name + ": " + value);
  if (!listOk) {
    curl_slist_free_all(headerList);
    return d.Fail(response, CURLE_OUT_OF_MEMORY, "");
  }

  CURLcode setup = CURLE_OK;
  // Keeps the first error and skips the options after it, so no exchange runs half configured.
  // Numbers need their exact type (1L, not 1), since curl_easy_setopt reads a variable argument.
  auto set = [&](CURLoption option, auto value) {
    if (setup == CURLE_OK) setup = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, d.options.httpsOnly ? "https" : "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, d.errorBuffer);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!d.caBlob.empty()) {
    // NOCOPY leaves the certificate bytes in caBlob, which must stay unchanged while the handle
    // uses them; the small curl_blob itself is copied and may end with this block.
    curl_blob blob{d.caBlob.data(), d.caBlob.size(), CURL_BLOB_NOCOPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
  }
  set(CURLOPT_CONNECTTIMEOUT, d.options.connectTimeoutSeconds);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, d.options.stallTimeoutSeconds);
  if (!d.options.userAgent.empty()) set(CURLOPT_USERAGENT, d.options.userAgent.c_str());
  if (request.method == HttpRequest::Method::Get) {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
  }
  set(CURLOPT_HTTPHEADER, headerList);
  set(CURLOPT_WRITEFUNCTION, &OnBody);
  set(CURLOPT_WRITEDATA, &response);
  set(CURLOPT_HEADERFUNCTION, &OnHeader);
  set(CURLOPT_HEADERDATA, &response);

  CURLcode code = setup == CURLE_OK ? curl_easy_perform(h) : setup;
  // Nothing of this request may stay behind in the handle.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  // Freed only now, as libcurl reads the list during the exchange without copying it.
  curl_slist_free_all(headerList);

  if (code != CURLE_OK) {
    std::string text = d.errorBuffer;
    return d.Fail(response, code, text);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return true;
}

}  // namespace platform
