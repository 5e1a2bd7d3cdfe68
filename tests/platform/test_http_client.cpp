/*
 * Runs platform::HttpClient against a qmtest::LoopbackPeer on this machine and compares both ends
 * of the exchange: the HttpResponse the client filled in and the requests the peer recorded.
 * Replies are set before the peer starts, since its port is known only from then on and the URLs
 * are built from it. A request counts as answered when a reply arrives, whatever its HTTP status;
 * otherwise the call returns false and ExpectFailure checks the libcurl code left in the response.
 * The certificates are made once for the suite, while the peer's folder is new for each test.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/HttpClient.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Bytes of every value, line ends and zeros among them.
std::string BinaryBody(size_t size) {
  std::string body(size, '\0');
  // Since 7 shares no factor with 256, a run of 256 bytes holds each value once: index 0 gives 3,
  // index 1 gives 10 (a line feed) and index 219 gives 0. Code that took the body for a C string
  // would cut it there.
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + 3) % 256);
  return body;
}

// Holds the certificates in statics, as making them takes a run of openssl that one suite needs
// only once.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A proxy of the environment must not come between a test and its peer.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    // Both spellings are set because libcurl reads either one, and the final 1 replaces a value
    // inherited from the environment.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // The outcome is only stored here; SetUp asserts it, so that each test reports the missing
    // certificates itself.
    s_certsMade = qmtest::MakeTestCertificates(qmtest::MakeTempFolder("http-certs"), s_certs);
  }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the plain HTTP tests also need
    // the certificates.
    ASSERT_TRUE(s_certsMade) << "openssl could not make the test certificates";
    m_folder = qmtest::MakeTempFolder("http-peer");
  }

  static bool s_certsMade;
  static qmtest::TestCertificates s_certs;
  std::string m_folder;
};

bool HttpClientTest::s_certsMade = false;
qmtest::TestCertificates HttpClientTest::s_certs;

// For use after a call that returned false. The status must be 0, which tells a request without a
// reply from one answered with an error status such as 404, and there must be a text of at most
// 255 bytes to show.
void ExpectFailure(const platform::HttpResponse& response, int error) {
  EXPECT_EQ(response.error, error) << response.errorText;
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.errorText.empty());
  EXPECT_LE(response.errorText.size(), 255u);
}

}  // namespace

TEST_F(HttpClientTest, BodiesAndHeadersTravelExactlyOverOneConnection) {
  // An empty body, a single byte, one byte to either side of 4096, and a body too large to pass in
  // one small read.
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 300001};
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply echo;
  echo.echo = true;
  echo.headers = {{"Content-Type", "application/octet-stream"}, {"X-Reply", "echo"}};
  // The requests below add a query, as in /echo?size=4096, and still expect this reply, while the
  // recorded path must keep the query.
  peer.SetReply("POST", "/echo", echo);
  for (size_t size : sizes) {
    qmtest::PeerReply fixed;
    fixed.body = BinaryBody(size);
    peer.SetReply("GET", "/fixed/" + std::to_string(size), fixed);
  }
  ASSERT_TRUE(peer.Start(m_folder));

  platform::HttpOptions options;
  // The space at the end is part of the test: the peer must receive it untrimmed.
  options.userAgent = "Quillmark 1.0 ";
  platform::HttpClient client(options);
  // Accept and Content-Type replace values libcurl would choose itself for a POST. X-Empty needs
  // care because libcurl takes a plain "Name:" line without a value as an order to leave that
  // header out.
  const platform::HttpHeaders headers = {
      {"Accept", "text/*"}, {"Content-Type", "application/x-ofx"}, {"X-Empty", ""}, {"X-Case", "MiXeD value"}};

  struct Sent {
    std::string method, path, body;
  };
  std::vector<Sent> sent;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string body = BinaryBody(size);
    platform::HttpResponse response;
    ASSERT_TRUE(client.Post(peer.Url("/echo?size=" + std::to_string(size)), headers, body, response))
        << response.errorText;
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body == body) << "echoed body differs at size " << size;
    // The peer sent X-Reply, so this lookup also shows that the case of a header name does not
    // matter.
    EXPECT_EQ(response.Header("x-reply"), "echo");
    EXPECT_EQ(response.Header("Content-Length"), std::to_string(size));
    sent.push_back({"POST", "/echo?size=" + std::to_string(size), body});

    ASSERT_TRUE(client.Get(peer.Url("/fixed/" + std::to_string(size)), headers, response)) << response.errorText;
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body == body) << "reply body differs at size " << size;
    sent.push_back({"GET", "/fixed/" + std::to_string(size), ""});
  }

  const auto requests = peer.Requests();
  // Six sizes with a POST and a GET each make 12 requests. They were sent one after another, so
  // record i belongs to sent[i], and the fatal check keeps that index in range.
  ASSERT_EQ(requests.size(), sent.size());
  std::set<int> connections;
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(sent[i].method + " " + sent[i].path);
    const auto& r = requests[i];
    EXPECT_EQ(r.method, sent[i].method);
    EXPECT_EQ(r.path, sent[i].path);
    EXPECT_TRUE(r.body == sent[i].body);
    for (const auto& [name, value] : headers) EXPECT_EQ(r.Header(name), value) << name;
    // Comparing with an empty value says little about whether the header came at all, so its
    // presence is asked for separately.
    EXPECT_TRUE(r.HasHeader("X-Empty"));
    EXPECT_EQ(r.Header("User-Agent"), "Quillmark 1.0 ");
    // libcurl may announce a large POST with "Expect: 100-continue" and hold the body back for an
    // interim answer; even the 300001 bytes must go without it.
    EXPECT_FALSE(r.HasHeader("Expect"));
    int accepts = 0;
    for (const auto& h : r.headers) accepts += h.first == "Accept";
    EXPECT_EQ(accepts, 1);
    if (r.method == "POST") {
      EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    }
    EXPECT_FALSE(r.tls);
    // A new connection would normally come from another local port, so the set of ports counts the
    // connections.
    connections.insert(r.clientPort);
  }
  // The client kept its connection open for every request.
  EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HttpClientTest, StatusesComeBackAsTheyAreAndRedirectsAreNotFollowed) {
  struct Case {
    const char* path;
    int status;
    platform::HttpHeaders headers;
    std::string body;
  };
  // Statuses from 301 to 500, with and without a body. The second Location leads away from the
  // peer, so following it would spoil the reply rather than add a request here.
  const std::vector<Case> cases = {
      {"/moved", 302, {{"Location", "/elsewhere"}}, "moved"},
      {"/permanent", 301, {{"Location", "http://127.0.0.1:9/gone"}}, ""},
      {"/missing", 404, {}, "not here"},
      {"/broken", 500, {}, "Server is not running"},
      {"/almost", 399, {}, "odd but a reply"},
  };
  qmtest::LoopbackPeer peer;
  for (const Case& c : cases) {
    qmtest::PeerReply reply;
    reply.status = c.status;
    reply.headers = c.headers;
    reply.body = c.body;
    peer.SetReply("POST", c.path, reply);
  }
  ASSERT_TRUE(peer.Start(m_folder));

  platform::HttpClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::HttpResponse response;
    ASSERT_TRUE(client.Post(peer.Url(c.path), {{"Content-Type", "application/json"}}, "{}", response))
        << response.errorText;
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.error, 0);
    for (const auto& [name, value] : c.headers) EXPECT_EQ(response.Header(name), value);
  }
  // Only the requests sent: no redirect was followed.
  const auto requests = peer.Requests();
  // Following /moved would add a request for /elsewhere, a sixth beside the five sent.
  ASSERT_EQ(requests.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(requests[i].path, cases[i].path);
}

TEST_F(HttpClientTest, HttpsTrustsTheGivenCaAndVerifiesTheHostName) {
  struct Case {
    const char* name;
    bool otherNameCertificate;
    bool trustTestCa;
    int error;  // 0: a reply comes
  };
  // Each failing case changes one condition of the first, so the failure can be laid to the
  // missing CA or to the wrong name. libcurl reports both with the same code.
  const Case cases[] = {
      {"trusted CA, right name", false, true, 0},
      {"CA not trusted", false, false, CURLE_PEER_FAILED_VERIFICATION},
      {"certificate for another name", true, true, CURLE_PEER_FAILED_VERIFICATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::LoopbackPeer peer;
    qmtest::PeerReply reply;
    reply.body = "{\"global_security_records\":[]}";
    peer.SetReply("POST", "/securities", reply);
    // Certificate and key are switched together, as a key of another certificate would break the
    // handshake for a reason not under test.
    ASSERT_TRUE(peer.Start(m_folder, c.otherNameCertificate ? s_certs.otherCertFile : s_certs.certFile,
                           c.otherNameCertificate ? s_certs.otherKeyFile : s_certs.keyFile));
    platform::HttpOptions options;
    options.httpsOnly = true;
    if (c.trustTestCa) options.extraCaFile = s_certs.caFile;
    platform::HttpClient client(options);
    platform::HttpResponse response;
    const bool replied = client.Post(peer.Url("/securities"), {{"Content-Type", "application/json"}},
                                     "{\"broker_security_details\":[]}", response);
    if (c.error == 0) {
      ASSERT_TRUE(replied) << response.errorText;
      EXPECT_EQ(response.status, 200);
      EXPECT_EQ(response.body, reply.body);
      const auto requests = peer.Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_TRUE(requests[0].tls);
      EXPECT_EQ(requests[0].body, "{\"broker_security_details\":[]}");
    } else {
      EXPECT_FALSE(replied);
      ExpectFailure(response, c.error);
      // Verification fails during the handshake, before any HTTP is sent, so the peer has no
      // request to record.
      EXPECT_TRUE(peer.Requests().empty());
    }
  }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpokenAndHttpsOnlyRefusesHttp) {
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply reply;
  reply.body = "ok";
  peer.SetDefaultReply(reply);
  ASSERT_TRUE(peer.Start(m_folder));
  const std::string port = std::to_string(peer.Port());

  struct Case {
    bool httpsOnly;
    std::string url;
    int error;
  };
  // All four URLs name the port the peer is listening on. A refusal therefore comes from the
  // scheme and not from a failed connection, which would give another code.
  const Case cases[] = {
      {false, "http://127.0.0.1:" + port + "/plain", 0},
      {true, "http://127.0.0.1:" + port + "/plain", CURLE_UNSUPPORTED_PROTOCOL},
      {false, "ftp://127.0.0.1:" + port + "/file", CURLE_UNSUPPORTED_PROTOCOL},
      {true, "ftp://127.0.0.1:" + port + "/file", CURLE_UNSUPPORTED_PROTOCOL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.httpsOnly ? " https only" : ""));
    platform::HttpOptions options;
    options.httpsOnly = c.httpsOnly;
    platform::HttpClient client(options);
    platform::HttpResponse response;
    const bool replied = client.Get(c.url, {}, response);
    EXPECT_EQ(replied, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(response.body, "ok");
    } else {
      ExpectFailure(response, c.error);
    }
  }
  // Only the allowed request reached the peer.
  EXPECT_EQ(peer.Requests().size(), 1u);
}

TEST_F(HttpClientTest, AHeaderThatWouldSplitTheRequestIsRefused) {
  qmtest::LoopbackPeer peer;
  ASSERT_TRUE(peer.Start(m_folder));
  platform::HttpClient client;
  // A line end in the value, a line end in the name, and an empty name. Sent as they are, the
  // first two would each become two header lines.
  const platform::HttpHeaders bad[] = {
      {{"X-Note", "one\r\nX-Injected: two"}},
      {{"X-Note\nX-Other", "v"}},
      {{"", "no name"}},
  };
  for (const auto& headers : bad) {
    platform::HttpResponse response;
    EXPECT_FALSE(client.Post(peer.Url("/x"), headers, "body", response));
    ExpectFailure(response, CURLE_BAD_FUNCTION_ARGUMENT);
  }
  // The refusal comes before anything is sent, not after the peer has seen a damaged request.
  EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(HttpClientTest, AClosedPortGivesTheConnectError) {
  // A port that was free a moment ago and has no listener now.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then tells. The socket is never put
  // to listening.
  address.sin_port = 0;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  close(s);

  platform::HttpClient client;
  platform::HttpResponse response;
  EXPECT_FALSE(client.Get("http://127.0.0.1:" + std::to_string(port) + "/", {}, response));
  ExpectFailure(response, CURLE_COULDNT_CONNECT);
}

TEST_F(HttpClientTest, APeerThatStallsRunsIntoTheTimeout) {
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply stalled;
  // Far longer than the client's limit of one second, so the reply cannot win the race even on a
  // busy machine.
  stalled.stallSeconds = 300;
  stalled.body = "too late";
  peer.SetReply("GET", "/slow", stalled);
  ASSERT_TRUE(peer.Start(m_folder));

  platform::HttpOptions options;
  options.stallTimeoutSeconds = 1;
  platform::HttpClient client(options);
  platform::HttpResponse response;
  EXPECT_FALSE(client.Get(peer.Url("/slow"), {}, response));
  ExpectFailure(response, CURLE_OPERATION_TIMEDOUT);
  // The request itself arrived and was recorded; only the reply was missing when the client gave
  // up.
  EXPECT_EQ(peer.Requests().size(), 1u);
}

TEST_F(HttpClientTest, AnUnreadableCaFileFailsEveryRequest) {
  qmtest::LoopbackPeer peer;
  ASSERT_TRUE(peer.Start(m_folder));
  platform::HttpOptions options;
  // The file is never created. The peer has no certificate and speaks plain HTTP, so the failure
  // must come even where no CA would be consulted.
  options.extraCaFile = m_folder + "/missing-ca.pem";
  platform::HttpClient client(options);
  platform::HttpResponse response;
  EXPECT_FALSE(client.Get(peer.Url("/"), {}, response));
  ExpectFailure(response, CURLE_SSL_CACERT_BADFILE);
  EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(HttpClientTest, ClientsWorkFromSeveralThreadsAtOnce) {
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply echo;
  echo.echo = true;
  peer.SetDefaultReply(echo);
  ASSERT_TRUE(peer.Start(m_folder));

  constexpr int kThreads = 6;
  constexpr int kRequests = 5;
  platform::HttpClient shared;
  // Each thread adds only to its own element, so no lock is needed; the counts are read after the
  // joins.
  std::vector<int> answered(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      platform::HttpClient own;
      // Even threads share one client, odd ones have their own.
      platform::HttpClient& client = t % 2 == 0 ? shared : own;
      for (int i = 0; i < kRequests; ++i) {
        // The text is different for each request, so a reply that reached the wrong thread of the
        // shared client would not be counted.
        const std::string body = "thread " + std::to_string(t) + " request " + std::to_string(i);
        platform::HttpResponse response;
        if (client.Post(peer.Url("/t" + std::to_string(t)), {}, body, response) && response.status == 200 &&
            response.body == body)
          ++answered[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered, std::vector<int>(kThreads, kRequests));
  EXPECT_EQ(peer.Requests().size(), size_t(kThreads * kRequests));
}
