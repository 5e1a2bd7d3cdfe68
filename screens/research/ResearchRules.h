#pragma once
#include <optional>
#include <string>

// The Research screen's rules, apart from its browser panes: what happens to
// an address the left (link menu) or the right (content) pane is about to
// load, the address of a symbol's research or chart page, and the program's
// own pages. No user interface; the window asks and does what it is told.
namespace research {

// The program's own link menu and content page, served by the window from
// its resources: "res://<program path>/left.htm" and ".../right.htm".
std::string LeftPageAddress();
std::string RightPageAddress();
// The program's home address (the Home button of the right pane).
std::string HomeAddress();

// For a "res:" address: which of our pages it names, by its file name
// whatever its folder or letter case ("left.htm" or "right.htm"); empty for
// any other.
std::string ResourcePageName(const std::string& address);

// The left pane: an address holding "cmd:" (exact case, anywhere) does not
// load there; the rest after its first four characters opens in the right
// pane.
struct LeftNavigation {
  bool load = true;
  std::string openRight;  // empty: nothing for the right pane
};
LeftNavigation DecideLeft(const std::string& address);

// The right pane.
enum class RightAction {
  kLoad,      // loads as a page
  kCancel,    // a "cmd:" address: nothing happens
  kIntercept  // a reply of the service page: not shown as a page
};
struct RightNavigation {
  RightAction action = RightAction::kLoad;
  // For kIntercept: the reply is an OFX statement to download and import;
  // otherwise the navigation only returns to the service page.
  bool download = false;
};
// servicePage is the broker-file conversion page ("tradefile_portal"); only
// an address of its origin (scheme, host and port) can hand over a reply,
// one whose path holds "/qm.csv" or "/qm.ofx" (letter case ignored). Without
// a service page nothing is intercepted. The window takes a reply over only
// for its main frame.
RightNavigation DecideRight(const std::string& address, const std::string& servicePage);

// How the engine says a navigation of the right pane came about.
enum class NavigationKind {
  kTyped,     // an address given to the pane: the user's or the program's own command
  kLink,      // a link of a page
  kForm,      // a form of a page
  kHistory,   // back or forward
  kReload,    // reload
  kRedirect,  // sent on by a server, with nothing known of how it began
  kOther      // a page's script, or anything else
};
// Who asked for a navigation toward the service's reply; only a page of the
// service's own origin or the user may start a take-over.
struct NavigationAsker {
  // How the navigation began (before any redirect).
  NavigationKind kind = NavigationKind::kOther;
  // The origin of the page that started it, once the engine has said it:
  // empty when no page started it or the page's origin is opaque (a
  // sandboxed frame, a "data:" page); absent while not yet known.
  std::optional<std::string> initiator;
  // When a server sent it on: the address it was sent on from.
  std::string redirectedFrom;
};
// Whether the reply of a navigation toward the service may be taken over:
// - a page that started it must be of the service's origin, whatever its kind
//   (a link, a form or a script of another site's page never is);
// - with no page known to have started it: an address given to the pane, a
//   history move or a reload is the user's; a link, form or script whose page
//   has no origin is nobody's the program trusts;
// - a redirect counts only when the service's own origin sent it on.
// While the initiator is not known yet, only what is known is judged.
bool AskedByServiceOrUser(const NavigationAsker& asker, const std::string& servicePage);
// How a refused asker is named to the user: the origin that sent the
// navigation on from outside the service, or the origin of the page that
// started it ("scheme://host[:port]", never a name or password); for a page
// without an origin, or one the engine did not name, words saying so.
std::string AskerName(const NavigationAsker& asker, const std::string& servicePage);

// Whether two addresses have the same scheme, host and port (the scheme's
// default port when none is written); false when either has no host.
bool SameOrigin(const std::string& a, const std::string& b);
// "scheme://host[:port]" of an address, the port only when it is not the
// scheme's default; empty when it has no host.
std::string OriginOf(const std::string& address);
// The host of an address; empty when it has none.
std::string HostOf(const std::string& address);

// A symbol's page: the first "%s" of the pattern becomes the symbol,
// percent-encoded, once; nothing else of the pattern is read as a format.
// Any other "%" that starts no escape ("%" and two hex digits), a second
// "%s" or a "%n" among them, is written "%25", so the address is read as it
// stands and the symbol is never encoded again.
std::string SymbolAddress(const std::string& pattern, const std::string& symbol);
// Percent-encodes every byte but letters, digits and "-_.~".
std::string PercentEncode(const std::string& text);

}  // namespace research
