#pragma once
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

// Whether two addresses have the same scheme, host and port (the scheme's
// default port when none is written); false when either has no host.
bool SameOrigin(const std::string& a, const std::string& b);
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
