#pragma once
#include <memory>
#include <string>

#include "core/HCriticalSection.h"
#include "platform/HttpClient.h"

// The JSON exchange with the security-master service over HTTP or HTTPS.
// The client proves the server with a connectivity test when it is made,
// then posts request texts and reads their replies. Redirects are never
// followed; HTTPS always verifies the server. A URL of any other scheme is
// never connected.
class SecurityMasterClient {
 public:
  // The fixed body of the connectivity test.
  static const char* const kProbeBody;

  // Opens the URL and runs the connectivity test; the outcome is IsConnected.
  explicit SecurityMasterClient(std::string url, const platform::HttpOptions& options = {});
  virtual ~SecurityMasterClient();
  SecurityMasterClient(const SecurityMasterClient&) = delete;
  SecurityMasterClient& operator=(const SecurityMasterClient&) = delete;

  bool IsConnected() const { return m_connected; }

  // Sends one request; false when the client is not connected, when no reply
  // came, or when the reply's status is 400 or above.
  bool Post(const std::string& body);
  // Appends the whole reply body of the last post to out; false when nothing
  // was posted.
  bool ReadReply(std::string& out);

  // True for an http or https URL (letter case of the scheme ignored) with a
  // server name.
  static bool IsServiceUrl(const std::string& url);

 private:
  bool Open();
  bool TestConnection();
  bool Send(const std::string& body);

  std::string m_url;
  bool m_connected = false;
  platform::HttpOptions m_options;
  std::unique_ptr<platform::HttpClient> m_http;
  bool m_haveReply = false;
  platform::HttpResponse m_reply;
  HCriticalSection m_lock;
};
