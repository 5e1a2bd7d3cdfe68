// The Research screen's rules: which address loads in which pane, what the
// right pane hands over for import, and a symbol's page address.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screens/research/ResearchRules.h"

namespace {

TEST(ResearchRules, NavigationDecisions) {
  const std::string service = "https://portal.example:8443/convert/start";
  struct Case {
    const char* address;
    bool leftLoads;
    const char* leftOpensRight;
    research::RightAction right;
    bool download;
  } cases[] = {
      // "cmd:" anywhere in the left pane opens the rest on the right; on the
      // right it only cancels.
      {"cmd:https://a.example/x", false, "https://a.example/x", research::RightAction::kCancel, false},
      {"https://a.example/cmd:y", false, "s://a.example/cmd:y", research::RightAction::kCancel, false},
      {"CMD:https://a.example/", true, "", research::RightAction::kCancel, false},
      // The service origin's replies: "/qm.csv" is intercepted without a
      // download, "/qm.ofx" in any case is taken over.
      {"https://portal.example:8443/qm.csv", true, "", research::RightAction::kIntercept, false},
      {"https://portal.example:8443/QM.OFX", true, "", research::RightAction::kIntercept, true},
      {"https://PORTAL.example:8443/out/qm.ofx?x=1", true, "", research::RightAction::kIntercept, true},
      // Not at the first character.
      {"/qm.ofx", true, "", research::RightAction::kLoad, false},
      // Only the path hands over a reply, not a query or fragment naming it.
      {"https://portal.example:8443/page?next=/qm.ofx", true, "", research::RightAction::kLoad, false},
      {"https://portal.example:8443/page#/qm.ofx", true, "", research::RightAction::kLoad, false},
      // Another origin: another host, port or scheme loads as a page.
      {"https://other.example:8443/qm.ofx", true, "", research::RightAction::kLoad, false},
      {"https://portal.example/qm.ofx", true, "", research::RightAction::kLoad, false},
      {"http://portal.example:8443/qm.ofx", true, "", research::RightAction::kLoad, false},
      {"https://portal.example:8443@evil.example/qm.ofx", true, "", research::RightAction::kLoad, false},
      {"https://a.example/page", true, "", research::RightAction::kLoad, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const research::LeftNavigation left = research::DecideLeft(c.address);
    EXPECT_EQ(left.load, c.leftLoads);
    EXPECT_EQ(left.openRight, c.leftOpensRight);
    const research::RightNavigation right = research::DecideRight(c.address, service);
    EXPECT_EQ(right.action, c.right);
    EXPECT_EQ(right.download, c.download);
  }
  // Without a service page nothing is intercepted.
  EXPECT_EQ(research::DecideRight("https://portal.example:8443/qm.ofx", "").action, research::RightAction::kLoad);
  // The default port counts as written.
  EXPECT_TRUE(research::SameOrigin("https://h.example/qm.ofx", "https://h.example:443/p"));
  EXPECT_FALSE(research::SameOrigin("https://h.example/", "not an address"));
}

// Only the service's own page or the user starts a take-over; a page of
// another origin (or of none) that sends the pane to the service's reply is
// refused and named.
TEST(ResearchRules, OnlyTheServicesPageOrTheUserAsksForTheReply) {
  using research::NavigationKind;
  const std::string service = "https://portal.example:8443/convert/start";
  const std::optional<std::string> unknown;
  const std::string none;
  struct Case {
    const char* what;
    NavigationKind kind;
    std::optional<std::string> initiator;
    std::string redirectedFrom;
    bool asked;
    const char* name;  // how a refused asker is named
  } cases[] = {
      {"the service's form", NavigationKind::kForm, "https://portal.example:8443/", none, true, ""},
      {"the service's link", NavigationKind::kLink, "https://PORTAL.example:8443", none, true, ""},
      {"the service's script", NavigationKind::kOther, "https://portal.example:8443/", none, true, ""},
      {"an address given to the pane", NavigationKind::kTyped, "", none, true, ""},
      {"back or forward", NavigationKind::kHistory, "", none, true, ""},
      {"a reload", NavigationKind::kReload, "", none, true, ""},
      {"not yet named", NavigationKind::kForm, unknown, none, true, ""},
      {"the service's redirect", NavigationKind::kForm, "https://portal.example:8443", "https://portal.example:8443/convert",
       true, ""},
      {"the service's redirect of a typed address", NavigationKind::kTyped, "", "https://portal.example:8443/go", true,
       ""},
      // Another origin's page: its form, link or script, whatever it sends.
      {"another site's form", NavigationKind::kForm, "https://other.example/", none, false, "https://other.example"},
      {"another site's script", NavigationKind::kOther, "http://127.0.0.1:4000/", none, false, "http://127.0.0.1:4000"},
      {"another port", NavigationKind::kLink, "https://portal.example:9443/", none, false, "https://portal.example:9443"},
      {"another scheme", NavigationKind::kLink, "http://portal.example:8443/", none, false, "http://portal.example:8443"},
      {"a typed address of another site's left page", NavigationKind::kTyped, "https://u:p@other.example:8080/left",
       none, false, "https://other.example:8080"},
      // A page without an origin of its own (a sandboxed frame).
      {"an opaque page's form", NavigationKind::kForm, "", none, false, "a page without an address of its own"},
      {"an opaque page's script", NavigationKind::kOther, "", none, false, "a page without an address of its own"},
      // Sent on by another origin, even from an address the user gave.
      {"another site's redirect", NavigationKind::kTyped, "", "https://other.example/go", false, "https://other.example"},
      {"another site's redirect, not yet named", NavigationKind::kLink, unknown, "http://other.example:81/x", false,
       "http://other.example:81"},
      {"a redirect from nowhere", NavigationKind::kRedirect, unknown, none, false, "a redirect from an unknown address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const research::NavigationAsker asker{c.kind, c.initiator, c.redirectedFrom};
    EXPECT_EQ(research::AskedByServiceOrUser(asker, service), c.asked);
    if (!c.asked) EXPECT_EQ(research::AskerName(asker, service), c.name);
    // Without a service page nobody asks for its reply.
    EXPECT_FALSE(research::AskedByServiceOrUser(asker, ""));
  }
  EXPECT_EQ(research::AskerName(research::NavigationAsker{NavigationKind::kForm, unknown, none}, service),
            "a page the web engine did not name");
  EXPECT_EQ(research::OriginOf("https://h.example:443/x?y"), "https://h.example");
  EXPECT_EQ(research::OriginOf("http://[::1]:8080/"), "http://[::1]:8080");
  EXPECT_EQ(research::OriginOf("not an address"), "");
}

TEST(ResearchRules, TheSymbolGoesInByReplacementOnly) {
  const struct {
    const char* pattern;
    const char* symbol;
    const char* address;
  } cases[] = {
      {"https://x/q?s=%s&d=c", "BRK B", "https://x/q?s=BRK%20B&d=c"},
      // The symbol goes in once, encoded once; every other "%" that starts
      // no escape is written "%25" (so the address is never encoded again).
      {"%n-%s", "AAPL", "%25n-AAPL"},
      {"https://x/q?s=%s&t=%s", "A&B", "https://x/q?s=A%26B&t=%25s"},
      {"https://x/q?s=%s&t=%s", "AB C", "https://x/q?s=AB%20C&t=%25s"},
      {"https://x/q?s=%s&n=%n", "AB C", "https://x/q?s=AB%20C&n=%25n"},
      {"https://x/q?a=%20&s=%s&p=100%", "AB C", "https://x/q?a=%20&s=AB%20C&p=100%25"},
      {"https://x/plain", "AAPL", "https://x/plain"},
      {"%s%s%s%s%n%x", "%s", "%25s%25s%25s%25s%25n%25x"},
      {"", "AAPL", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(research::SymbolAddress(c.pattern, c.symbol), c.address) << c.pattern;
}

TEST(ResearchRules, OurPagesAreFoundByFileNameWhateverTheFolder) {
  const struct {
    const char* address;
    const char* page;
  } cases[] = {
      {"res:///old/path/left.htm", "left.htm"},
      {"res://C:/Program Files/QM/qmpro.exe/LEFT.HTM", "left.htm"},
      {"RES:///x/Right.htm?x#y", "right.htm"},
      {"res:///x/other.htm", ""},
      {"https://a.example/left.htm", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(research::ResourcePageName(c.address), c.page) << c.address;
  EXPECT_EQ(research::ResourcePageName(research::LeftPageAddress()), "left.htm");
  EXPECT_EQ(research::ResourcePageName(research::RightPageAddress()), "right.htm");
}

}  // namespace
