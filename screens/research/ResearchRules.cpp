/*
 * Decides from the text of an address what the Research screen's two panes do with it, and builds
 * the addresses they load. ParseOrigin breaks an address into scheme, host and port; SameOrigin,
 * OriginOf and HostOf all rest on it, so a missing host or a malformed port makes them answer
 * false or empty. DecideRight picks out a reply of the service page, AskedByServiceOrUser judges
 * who started that navigation, and AskerName words a refusal. Nothing is remembered between calls.
 */
#include "screens/research/ResearchRules.h"

#include <cctype>

#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "platform/ProgramFolder.h"

namespace research {
namespace {

struct Origin {
  std::string scheme, host;
  int port = -1;
};

// Splits "scheme://[user@]host[:port]/..." into its origin; false without a
// host.
bool ParseOrigin(const std::string& address, Origin& origin) {
  const size_t colon = address.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  origin.scheme = ToLower(address.substr(0, colon));
  std::string authority = address.substr(colon + 3);
  const size_t end = authority.find_first_of("/?#");
  if (end != std::string::npos) authority.resize(end);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    // A bracketed IPv6 host holds colons of its own, so the port is looked for only after the
    // bracket: "[::1]:8080" gives host "[::1]" and port "8080".
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < authority.size() && authority[close + 1] == ':') port = authority.substr(close + 2);
    authority.resize(close + 1);
  } else if (const size_t c = authority.rfind(':'); c != std::string::npos) {
    port = authority.substr(c + 1);
    authority.resize(c);
  }
  origin.host = ToLower(authority);
  if (origin.host.empty()) return false;
  // A colon with nothing after it counts as no port written; -1 marks a scheme whose default is
  // not known here.
  if (port.empty()) {
    origin.port = origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : -1;
  } else {
    // Five digits at most keep std::stoi within int, and the digit test keeps it from throwing.
    if (port.size() > 5) return false;
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    origin.port = std::stoi(port);
  }
  return true;
}

bool ContainsAfterFirst(const std::string& text, const char* part) {
  const size_t at = text.find(part);
  return at != std::string::npos && at > 0;
}

// The path of an address with a host: what follows the authority, up to the
// query or fragment.
std::string PathOf(const std::string& address) {
  const size_t colon = address.find("://");
  if (colon == std::string::npos) return std::string();
  const size_t start = address.find_first_of("/?#", colon + 3);
  if (start == std::string::npos || address[start] != '/') return std::string();
  const size_t end = address.find_first_of("?#", start);
  return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string LeftPageAddress() { return "res://" + platform::ExecutablePath() + "/left.htm"; }
std::string RightPageAddress() { return "res://" + platform::ExecutablePath() + "/right.htm"; }
std::string HomeAddress() { return g_strHomeUrl; }

std::string ResourcePageName(const std::string& address) {
  const std::string lower = ToLower(address);
  if (lower.rfind("res:", 0) != 0) return std::string();
  std::string path = lower.substr(4);
  const size_t end = path.find_first_of("?#");
  if (end != std::string::npos) path.resize(end);
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name == "left.htm" || name == "right.htm" ? name : std::string();
}

LeftNavigation DecideLeft(const std::string& address) {
  LeftNavigation result;
  if (address.find("cmd:") == std::string::npos) return result;
  result.load = false;
  result.openRight = address.size() > 4 ? address.substr(4) : std::string();
  return result;
}

RightNavigation DecideRight(const std::string& address, const std::string& servicePage) {
  RightNavigation result;
  const std::string lower = ToLower(address);
  // Tested before anything about the service, so "cmd:" in an address of the service's own origin
  // cancels too.
  if (lower.find("cmd:") != std::string::npos) {
    result.action = RightAction::kCancel;
    return result;
  }
  if (!ContainsAfterFirst(lower, "/qm.csv") && !ContainsAfterFirst(lower, "/qm.ofx")) return result;
  if (servicePage.empty() || !SameOrigin(address, servicePage)) return result;
  // Only the service's own reply path hands over a reply; the name in a
  // query or fragment does not.
  const std::string path = PathOf(lower);
  if (path.find("/qm.csv") == std::string::npos && path.find("/qm.ofx") == std::string::npos) return result;
  result.action = RightAction::kIntercept;
  result.download = ContainsAfterFirst(lower, ".ofx");
  return result;
}

bool AskedByServiceOrUser(const NavigationAsker& asker, const std::string& servicePage) {
  if (servicePage.empty()) return false;
  const bool redirected = asker.kind == NavigationKind::kRedirect || !asker.redirectedFrom.empty();
  // A redirect whose sender was not recorded has an empty address, which matches no origin, so it
  // is refused here.
  if (redirected && !SameOrigin(asker.redirectedFrom, servicePage)) return false;
  // True here is provisional: the initiator is still unknown, and the same question can turn out
  // false once it is filled in.
  if (!asker.initiator) return true;
  if (!asker.initiator->empty()) return SameOrigin(*asker.initiator, servicePage);
  switch (asker.kind) {
    case NavigationKind::kTyped:
    case NavigationKind::kHistory:
    case NavigationKind::kReload:
      return true;
    case NavigationKind::kLink:
    case NavigationKind::kForm:
    case NavigationKind::kRedirect:
    case NavigationKind::kOther:
      return false;
  }
  return false;
}

// Tests in the same order as AskedByServiceOrUser, so the name given belongs to the check that
// refused: the redirecting origin first, then the page that started it.
std::string AskerName(const NavigationAsker& asker, const std::string& servicePage) {
  const bool redirected = asker.kind == NavigationKind::kRedirect || !asker.redirectedFrom.empty();
  if (redirected && !SameOrigin(asker.redirectedFrom, servicePage)) {
    const std::string from = OriginOf(asker.redirectedFrom);
    return from.empty() ? "a redirect from an unknown address" : from;
  }
  if (!asker.initiator) return "a page the web engine did not name";
  const std::string origin = OriginOf(*asker.initiator);
  return origin.empty() ? "a page without an address of its own" : origin;
}

std::string OriginOf(const std::string& address) {
  Origin origin;
  if (!ParseOrigin(address, origin)) return std::string();
  const int standard = origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : -1;
  std::string text = origin.scheme + "://" + origin.host;
  if (origin.port >= 0 && origin.port != standard) text += ":" + std::to_string(origin.port);
  return text;
}

bool SameOrigin(const std::string& a, const std::string& b) {
  Origin x, y;
  if (!ParseOrigin(a, x) || !ParseOrigin(b, y)) return false;
  return x.scheme == y.scheme && x.host == y.host && x.port == y.port;
}

std::string HostOf(const std::string& address) {
  Origin origin;
  return ParseOrigin(address, origin) ? origin.host : std::string();
}

std::string PercentEncode(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string encoded;
  // Taken as unsigned so that bytes above 127 still give an index of 0 to 15 into kHex; a space
  // (0x20) becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string SymbolAddress(const std::string& pattern, const std::string& symbol) {
  // The first "%s" becomes the encoded symbol. Every other "%" of the pattern
  // that does not start an escape ("%" and two hex digits) is written as
  // "%25", so the address is well formed and nothing reads it as encoded
  // text that must be encoded again (which would encode the symbol twice).
  std::string address;
  address.reserve(pattern.size() + symbol.size() * 3);
  bool placed = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      address += c;
      continue;
    }
    if (!placed && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      address += PercentEncode(symbol);
      placed = true;
      ++i;
    } else if (i + 2 < pattern.size() && IsHex(pattern[i + 1]) && IsHex(pattern[i + 2])) {
      address += c;
    } else {
      address += "%25";
    }
  }
  return address;
}

}  // namespace research
