/*
 * Runs a Python HTTP(S) server as a child process and exchanges files with it. SetReply and
 * SetDefaultReply only collect replies in memory; Start writes them out as one JSON file, launches
 * the script and takes the port from the first line it prints. Requests reads the record file
 * afresh at each call, one JSON object per line, so it works both during a run and after Stop.
 * Bodies cross in base64, since JSON text cannot hold arbitrary bytes. MakeTestCertificates stands
 * apart: the paths it fills in can be handed to Start for TLS.
 */
#include "tests/support/LoopbackPeer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qmtest {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes. The casts to unsigned char
// keep bytes from 0x80 up from being sign-extended over their neighbours.
std::string EncodeBase64(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes are left; the missing ones count as zero bits and "=" fills the group to four
  // characters. "Ma" gives v = 0x4D6100, indexes 19, 22 and 4, hence "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string DecodeBase64(const std::string& text) {
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : text) {
    // strchr also finds the terminating zero of the table, which would pass as index 64, so a zero
    // character is sorted out first.
    const char* p = c ? std::strchr(kBase64, c) : nullptr;
    if (!p) continue;  // padding
    // Old bits are never cleared from v; they drift off the top, and the mask below picks out the
    // byte. For "TWE=", T and W give 12 bits and the byte 77 ("M"), 4 bits stay over, E makes them
    // 10 and gives 97 ("a"), and the last 2 bits are dropped.
    v = (v << 6) | static_cast<unsigned>(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

// A JSON string literal of a UTF-8 text.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Compared as unsigned, so that the bytes of a multi-byte UTF-8 character, negative where char
    // is signed, are not taken for control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The optional keys are written only when set, so a stall of zero or less is the same as none. The
// body is written even when echo is set.
std::string ReplyJson(const PeerReply& reply) {
  std::ostringstream out;
  out << "{\"status\": " << reply.status << ", \"headers\": [";
  for (size_t i = 0; i < reply.headers.size(); ++i)
    out << (i ? ", " : "") << "[" << JsonString(reply.headers[i].first) << ", "
        << JsonString(reply.headers[i].second) << "]";
  out << "], \"body_base64\": " << JsonString(EncodeBase64(reply.body));
  if (reply.echo) out << ", \"echo\": true";
  if (reply.stallSeconds > 0) out << ", \"stall\": " << reply.stallSeconds;
  if (!reply.holdUntil.empty()) out << ", \"hold\": " << JsonString(reply.holdUntil);
  if (reply.close) out << ", \"close\": true";
  out << "}";
  return out.str();
}

// The little JSON the peer records: objects, arrays, strings, numbers and
// the three names.
struct Json {
  // Only the field that goes with kind is filled. The others keep their defaults, so reading a
  // value as the wrong kind gives an empty text, zero or false.
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool flag = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // A missing name gives a shared Null value instead of an error, so Requests can read a field
  // straight from the result without checking first.
  const Json& operator[](const std::string& name) const {
    static const Json none;
    auto it = members.find(name);
    return it == members.end() ? none : it->second;
  }
};

// A recursive descent parser whose only state is m_pos. A method that returns false may leave its
// output half filled, so the caller has to drop the value, as Requests does.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : m_text(text) {}

  // Anything but white space after the value makes the read fail.
  bool Read(Json& value) {
    if (!Value(value)) return false;
    Space();
    return m_pos == m_text.size();
  }

 private:
  void Space() {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }
  // The white space stays skipped even when the character does not match; the character itself is
  // then left for the next attempt.
  bool Take(char c) {
    Space();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  bool Word(const char* word) {
    size_t n = std::strlen(word);
    if (m_text.compare(m_pos, n, word) != 0) return false;
    m_pos += n;
    return true;
  }
  // The lead byte carries the top bits and each following byte six more: 0xE9 becomes 0xC3 0xA9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool Hex4(unsigned& code) {
    if (m_pos + 4 > m_text.size()) return false;
    code = static_cast<unsigned>(std::strtoul(m_text.substr(m_pos, 4).c_str(), nullptr, 16));
    m_pos += 4;
    return true;
  }
  // Appends to out, so the caller passes an empty string. A text that ends before the closing
  // quote fails.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_pos >= m_text.size()) return false;
      char e = m_text[m_pos++];
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0) {
            m_pos += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        // Quote, backslash and slash stand for themselves after a backslash.
        default: out += e; break;
      }
    }
    return false;
  }
  // The first character decides the kind; objects and arrays call this method again for what they
  // hold.
  bool Value(Json& v) {
    Space();
    if (m_pos >= m_text.size()) return false;
    char c = m_text[m_pos];
    if (c == '"') {
      v.kind = Json::String;
      return String(v.text);
    }
    if (c == '{') {
      ++m_pos;
      v.kind = Json::Object;
      // Handled ahead of the loop, which expects at least one member.
      if (Take('}')) return true;
      do {
        std::string name;
        Space();
        if (!String(name) || !Take(':')) return false;
        if (!Value(v.members[name])) return false;
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      ++m_pos;
      v.kind = Json::Array;
      if (Take(']')) return true;
      do {
        v.items.emplace_back();
        if (!Value(v.items.back())) return false;
      } while (Take(','));
      return Take(']');
    }
    if (Word("true")) {
      v.kind = Json::Bool;
      v.flag = true;
      return true;
    }
    if (Word("false")) {
      v.kind = Json::Bool;
      return true;
    }
    if (Word("null")) return true;
    const char* start = m_text.c_str() + m_pos;
    char* end = nullptr;
    v.number = std::strtod(start, &end);
    // No number could be read, which is also how a character that starts no value at all ends up
    // failing.
    if (end == start) return false;
    v.kind = Json::Number;
    m_pos += static_cast<size_t>(end - start);
    return true;
  }

  // A reference, not a copy: the text must outlive the reader.
  const std::string& m_text;
  size_t m_pos = 0;
};

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool RunQuietly(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.discardOutput = true;
  return platform::RunProcess(argv, options) == 0;
}

}  // namespace

// A header present with an empty value looks the same as a missing one here; HasHeader tells them
// apart.
std::string PeerRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return "";
}

bool PeerRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers)
    if (SameName(header.first, name)) return true;
  return false;
}

// The CA comes first because its key signs both server certificates. The paths in out are set only
// after every step succeeded; on failure, files already made stay in the folder.
bool MakeTestCertificates(const std::string& folder, TestCertificates& out) {
  const std::string openssl = platform::FindProgram("openssl");
  if (openssl.empty()) return false;
  namespace fs = std::filesystem;
  const std::string dir = fs::path(folder).string() + "/";
  // "-nodes" leaves the keys unencrypted, so openssl asks for no passphrase.
  const std::vector<std::string> newKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

  std::vector<std::string> ca = {openssl, "req", "-x509"};
  ca.insert(ca.end(), newKey.begin(), newKey.end());
  ca.insert(ca.end(), {"-keyout", dir + "ca.key", "-out", dir + "ca.pem", "-days", "30", "-subj",
                       "/CN=Quillmark Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"});
  if (!RunQuietly(ca)) return false;

  // Makes a key with a signing request, then signs it with the CA. The extensions go through a
  // file of their own, given at the signing step.
  auto leaf = [&](const std::string& name, const std::string& altNames, int serial) {
    std::ofstream ext(dir + name + ".ext");
    ext << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n"
        << "subjectAltName=" << altNames << "\n";
    // Closing flushes the file, so a failed write shows in the stream's state and openssl finds
    // the full text.
    ext.close();
    if (!ext) return false;
    std::vector<std::string> request = {openssl, "req", "-new"};
    request.insert(request.end(), newKey.begin(), newKey.end());
    request.insert(request.end(), {"-keyout", dir + name + ".key", "-out", dir + name + ".csr", "-subj",
                                   "/CN=" + name});
    if (!RunQuietly(request)) return false;
    return RunQuietly({openssl, "x509", "-req", "-in", dir + name + ".csr", "-CA", dir + "ca.pem", "-CAkey",
                       dir + "ca.key", "-set_serial", std::to_string(serial), "-days", "30", "-out",
                       dir + name + ".pem", "-extfile", dir + name + ".ext"});
  };
  // Both forms are needed: a client that connects by address, as with Url, checks the IP entry,
  // not the DNS one.
  if (!leaf("localhost", "IP:127.0.0.1,DNS:localhost", 2)) return false;
  // Signed by the same CA but for another name, so a client that trusts the CA can still refuse it
  // for the host name alone.
  if (!leaf("other.invalid", "DNS:other.invalid", 3)) return false;

  out.caFile = dir + "ca.pem";
  out.certFile = dir + "localhost.pem";
  out.keyFile = dir + "localhost.key";
  out.otherCertFile = dir + "other.invalid.pem";
  out.otherKeyFile = dir + "other.invalid.key";
  return true;
}

LoopbackPeer::LoopbackPeer(std::string script) : m_script(std::move(script)) {}

LoopbackPeer::~LoopbackPeer() { Stop(); }

std::string LoopbackPeer::PeersFolder() {
  if (const char* env = std::getenv("QM_TEST_PEERS")) return env;
  return (std::filesystem::path(QM_TESTS_DIR) / "peers").string();
}

// Routes are keyed as in "GET /path", and a repeated key extends its list. The replies reach the
// peer only through the file Start writes, so later changes wait for the next Start.
void LoopbackPeer::SetReply(const std::string& method, const std::string& path, const PeerReply& reply) {
  const std::string key = method + " " + path;
  for (auto& [k, replies] : m_replies) {
    if (k == key) {
      replies.push_back(reply);
      return;
    }
  }
  m_replies.push_back({key, {reply}});
}

void LoopbackPeer::SetDefaultReply(const PeerReply& reply) { m_default = std::make_unique<PeerReply>(reply); }

// The file names in the folder are fixed, so two peers running at once need a folder each.
bool LoopbackPeer::Start(const std::string& folder, const std::string& certFile, const std::string& keyFile) {
  Stop();
  const std::string python = platform::FindProgram("python3");
  if (python.empty()) return false;
  const std::string dir = std::filesystem::path(folder).string() + "/";
  const std::string repliesFile = dir + "peer-replies.json";
  m_recordFile = dir + "peer-requests.jsonl";
  std::error_code ec;
  // Requests of an earlier run would otherwise be read as this one's. The error is ignored, since
  // there is often no such file.
  std::filesystem::remove(m_recordFile, ec);

  std::ofstream replies(repliesFile, std::ios::binary | std::ios::trunc);
  replies << "{\"routes\": {";
  for (size_t i = 0; i < m_replies.size(); ++i) {
    replies << (i ? ",\n" : "\n") << JsonString(m_replies[i].first) << ": [";
    for (size_t j = 0; j < m_replies[i].second.size(); ++j)
      replies << (j ? ", " : "") << ReplyJson(m_replies[i].second[j]);
    replies << "]";
  }
  replies << "}";
  if (m_default) replies << ",\n\"default\": " << ReplyJson(*m_default);
  replies << "}\n";
  // The peer may read the file as soon as it runs, so it has to be complete before the process
  // starts.
  replies.close();
  if (!replies) return false;

  // "-B" keeps Python from writing bytecode files beside the scripts.
  std::vector<std::string> argv = {python, "-B", PeersFolder() + "/" + m_script, "--record", m_recordFile,
                                   "--replies", repliesFile};
  // The certificate alone decides on TLS, and Url picks its scheme from the same flag.
  m_tls = !certFile.empty();
  if (m_tls) argv.insert(argv.end(), {"--cert", certFile, "--key", keyFile});
  if (!m_process.Start(argv)) return false;
  std::string line;
  // A generous bound: only a peer that never starts runs into it.
  if (!m_process.ReadLine(line, 120000)) {
    Stop();
    return false;
  }
  char* end = nullptr;
  long port = std::strtol(line.c_str(), &end, 10);
  // The whole line must be a port number: "8080x" stops at the "x" and is refused, as are an empty
  // line and 0.
  if (end == line.c_str() || *end != '\0' || port <= 0 || port > 65535) {
    Stop();
    return false;
  }
  m_port = static_cast<int>(port);
  return true;
}

// Leaves m_recordFile set, which is what keeps Requests working. Harmless when nothing runs, so
// Start and the destructor call it freely.
void LoopbackPeer::Stop() {
  if (m_process.Running()) m_process.Terminate();
  m_port = 0;
}

std::string LoopbackPeer::Url(const std::string& path) const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<PeerRequest> LoopbackPeer::Requests() const {
  std::vector<PeerRequest> out;
  std::ifstream in(m_recordFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Json entry;
    // Skips a line that does not parse, such as a last one the running peer has only half written.
    if (!JsonReader(line).Read(entry) || entry.kind != Json::Object) continue;
    PeerRequest r;
    r.method = entry["method"].text;
    r.path = entry["path"].text;
    for (const Json& header : entry["headers"].items)
      if (header.items.size() == 2) r.headers.emplace_back(header.items[0].text, header.items[1].text);
    r.body = DecodeBase64(entry["body_base64"].text);
    r.clientPort = static_cast<int>(entry["client_port"].number);
    r.tls = entry["tls"].flag;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace qmtest
