#pragma once
// A loopback HTTP(S) server for the tests of outside exchanges: a Python
// script of tests/peers run as a process of its own, listening on 127.0.0.1.
// It answers from fixture replies and records every request it receives.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"

namespace qmtest {

using PeerHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the peer received it.
struct PeerRequest {
  std::string method;
  std::string path;      // with its query
  PeerHeaders headers;   // in the order received
  std::string body;      // the bytes received
  int clientPort = 0;    // the client's end: equal for requests over one connection
  bool tls = false;

  // The first header of that name (letter case ignored); empty when none.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// One fixture reply.
struct PeerReply {
  int status = 200;
  PeerHeaders headers;
  std::string body;      // any bytes
  bool echo = false;     // the reply's body is the request's
  int stallSeconds = 0;  // wait this long before answering at all
  std::string holdUntil; // answer only once this file exists (the test lets it go)
  bool close = false;    // close the connection after the reply
};

// A test CA and server certificates signed by it, made with openssl.
struct TestCertificates {
  std::string caFile;                     // the CA's certificate (PEM)
  std::string certFile, keyFile;          // for 127.0.0.1 and localhost
  std::string otherCertFile, otherKeyFile;  // for the name "other.invalid" alone
};

// Makes the certificates in the folder (valid for 30 days from now); false
// when openssl is missing or fails.
bool MakeTestCertificates(const std::string& folder, TestCertificates& out);

class LoopbackPeer {
 public:
  // The peer script, a file of tests/peers.
  explicit LoopbackPeer(std::string script = "loopback_peer.py");
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  // The reply to a method and path (query included, or none to match every
  // query). Set again for the same method and path, the replies are given in
  // turn, the last one again once all were used. Set before Start.
  void SetReply(const std::string& method, const std::string& path, const PeerReply& reply);
  // The reply where no route matches (else 404).
  void SetDefaultReply(const PeerReply& reply);

  // Starts the peer with its files in the folder; HTTPS with the certificate
  // and key when given. False when it did not start or announce its port.
  bool Start(const std::string& folder, const std::string& certFile = "", const std::string& keyFile = "");
  // Ends the peer; what it recorded stays readable.
  void Stop();

  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>" (https with TLS) followed by the path.
  std::string Url(const std::string& path) const;
  // The requests received so far, in order. Each is recorded before it is
  // answered, so every request answered is here.
  std::vector<PeerRequest> Requests() const;

  // The folder of the peer scripts.
  static std::string PeersFolder();

 private:
  std::string m_script;
  std::vector<std::pair<std::string, std::vector<PeerReply>>> m_replies;
  std::unique_ptr<PeerReply> m_default;
  std::string m_recordFile;
  bool m_tls = false;
  int m_port = 0;
  platform::ChildProcess m_process;
};

}  // namespace qmtest
