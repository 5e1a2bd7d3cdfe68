/*
 * Wraps one HTTP client in a post-then-read exchange. Construction checks the URL, creates the
 * client and runs the probe, and its outcome decides for the object's whole life whether Post
 * sends anything. Send stores the response in a shared member, from which ReadReply copies the
 * body, so each send replaces the previous reply.
 */
#include "services/SecurityMasterClient.h"

#include <utility>

#include "core/TextConv.h"

const char* const SecurityMasterClient::kProbeBody = "{\"global_security_records\":[],\"broker_security_details\":[]}";

SecurityMasterClient::SecurityMasterClient(std::string url, const platform::HttpOptions& options)
    : m_url(std::move(url)), m_options(options) {
  if (Open()) m_connected = TestConnection();
}

SecurityMasterClient::~SecurityMasterClient() = default;

bool SecurityMasterClient::IsServiceUrl(const std::string& url) {
  const std::string lower = ToLower(url);
  size_t start = 0;
  if (lower.rfind("http://", 0) == 0)
    start = 7;
  else if (lower.rfind("https://", 0) == 0)
    start = 8;
  else
    return false;
  // A server name must follow the scheme.
  return start < url.size() && url[start] != '/' && url[start] != ':' && url[start] != '?';
}

bool SecurityMasterClient::Open() {
  if (!IsServiceUrl(m_url)) return false;
  if (!m_http) m_http = std::make_unique<platform::HttpClient>(m_options);
  return true;
}

bool SecurityMasterClient::TestConnection() {
  if (!Send(kProbeBody)) return false;
  std::string discarded;
  return ReadReply(discarded);
}

// Takes no lock itself: Post already holds it, and the constructor's probe runs before the object
// can be shared.
bool SecurityMasterClient::Send(const std::string& body) {
  if (!m_http) return false;
  static const platform::HttpHeaders headers = {{"Content-Type", "application/json"},
                                                {"Accept", "application/json"}};
  m_reply = platform::HttpResponse();
  m_haveReply = m_http->Post(m_url, headers, body, m_reply);
  if (!m_haveReply) return false;
  // A status that cannot be read counts as the largest unsigned value.
  unsigned int status = m_reply.status > 0 ? static_cast<unsigned int>(m_reply.status) : 0xFFFFFFFFu;
  // Redirects are not followed, so a 302 passes here. After a 404 the body can still be read,
  // since m_haveReply stays true.
  return status < 400u;
}

bool SecurityMasterClient::Post(const std::string& body) {
  HLockGuard guard(m_lock);
  if (!m_connected) return false;
  return Send(body);
}

bool SecurityMasterClient::ReadReply(std::string& out) {
  HLockGuard guard(m_lock);
  if (!m_haveReply) return false;
  out.append(m_reply.body);
  return true;
}
