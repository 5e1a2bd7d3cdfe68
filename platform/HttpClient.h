#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Header lines as (name, value), in order.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Post;
  std::string url;
  // Sent as given, after the client's own; a name given here replaces the
  // client's header of that name (Accept, Content-Type, User-Agent, ...).
  // An empty value is sent as an empty header.
  HttpHeaders headers;
  // The bytes of a POST's body, sent exactly (any byte, any length).
  std::string body;
};

struct HttpResponse {
  // The reply's status (a redirect is a status like any other); 0 without a reply.
  int status = 0;
  // The reply's body, byte for byte as received (no decoding).
  std::string body;
  // The header lines of the final reply, in order.
  HttpHeaders headers;
  // libcurl's error number when the exchange failed (0 when a reply came),
  // and its text, at most 255 bytes.
  int error = 0;
  std::string errorText;

  // The value of the first header of that name (letter case ignored); empty when none.
  std::string Header(const std::string& name) const;
};

struct HttpOptions {
  long connectTimeoutSeconds = 30;  // to set the connection up, TLS included
  // Given up when less than a byte a second moved over this many seconds
  // (libcurl's low-speed limit; right after data it may take a few seconds longer).
  long stallTimeoutSeconds = 120;
  bool httpsOnly = false;           // refuse every URL but https
  std::string extraCaFile;          // PEM certificates trusted besides the system's
  std::string userAgent;            // empty: no User-Agent unless a request gives one
};

// The program's HTTP(S) client for every exchange with an outside server.
//
// TLS always verifies the server's certificate and host name; redirects are
// never followed (a 3xx comes back as the reply); only http and https are
// spoken. The proxy is the environment's (http_proxy, https_proxy, no_proxy).
// The client keeps its connection open between requests and reuses it.
//
// A client may be used from any thread; its requests are serialised. Clients
// on several threads work independently. Nothing is thrown.
class HttpClient {
 public:
  explicit HttpClient(const HttpOptions& options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One exchange. True when the server replied, whatever the status; false
  // with the error number and text (and nothing else) when no full reply
  // came (the URL refused, no connection, TLS refused, a timeout, ...).
  bool Send(const HttpRequest& request, HttpResponse& response);
  bool Get(const std::string& url, const HttpHeaders& headers, HttpResponse& response);
  bool Post(const std::string& url, const HttpHeaders& headers, const std::string& body, HttpResponse& response);

  const HttpOptions& Options() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
