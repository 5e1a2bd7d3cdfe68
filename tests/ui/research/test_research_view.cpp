// The Research screen's window with the real web engine: its panes, the
// Transactions screen's symbol pages, and a broker site's OFX reply taken
// over from the right pane, against a loopback server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/EnumTypes.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "platform/ProgramFolder.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/research/CResearchView.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/transactions/CTransView.h"

namespace {

// How long a wait for the engine goes on before the test gives up: a guard
// against a state that never comes, far beyond what a page load, a script's
// answer or a take-over takes on a machine busy with other work.
constexpr int kGuardMs = 300000;

// Runs the event loop until the state is there; false only when the guard ran
// out first.
bool WaitFor(const std::function<bool()>& done, int ms = kGuardMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

std::string UrlOf(QWebEngineView* pane) {
  return pane ? pane->url().toString(QUrl::FullyEncoded).toStdString() : std::string();
}

std::string TextOf(QWebEngineView* pane) {
  auto text = std::make_shared<std::optional<QString>>();
  pane->page()->toPlainText([text](const QString& t) { *text = t; });
  // A page replaced meanwhile may never answer: the caller then asks again.
  WaitFor([&] { return text->has_value(); }, 5000);
  return text->has_value() ? (*text)->toStdString() : std::string();
}

// Waits until the pane shows a page holding the text.
bool Shows(QWebEngineView* pane, const std::string& text) {
  return WaitFor([&] { return TextOf(pane).find(text) != std::string::npos; });
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int CountRequests(const qmtest::LoopbackPeer& peer, const std::string& method, const std::string& path) {
  int n = 0;
  for (const qmtest::PeerRequest& r : peer.Requests())
    if (r.method == method && r.path.rfind(path, 0) == 0) ++n;
  return n;
}

// A statement of the project's own test files.
std::string FixtureStatement() {
  return ReadBytes((std::filesystem::path(QM_TESTS_DIR) / "import" / "fixtures" / "statement-102.ofx").string());
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

qmtest::PeerReply Html(const std::string& body) {
  qmtest::PeerReply reply;
  reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  reply.body = "<!DOCTYPE html><html><body>" + body + "</body></html>";
  return reply;
}

class ResearchViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    StartWindowTest(false);
    SetWizardPageHost(&m_pages);
  }
  void TearDown() override {
    shelltest::ScreenWindowTest::TearDown();
    m_peer.Stop();
  }

  // Starts the peer with the pages every test uses; more routes first.
  void StartPeer() {
    m_peer.SetReply("GET", "/left", Html("<a id='go' href='cmd:PEER/target'>Go right</a>"));
    m_peer.SetReply("GET", "/target", Html("<p>Target page</p>"));
    m_peer.SetReply("GET", "/chart", Html("<p>Chart page</p>"));
    m_peer.SetReply("GET", "/research", Html("<p>Research page</p>"));
    m_peer.SetReply("GET", "/portal",
                    Html("<form method='post' action='/qm.ofx'><input name='a' value='1'>"
                         "<input type='submit' value='Convert'></form><p>Conversion service</p>"));
    ASSERT_TRUE(m_peer.Start(qmtest::MakeTempFolder("research-peer")));
  }
  std::string Peer(const std::string& path) const { return m_peer.Url(path); }

  // The window on the Research screen; the service page is the peer's
  // portal when asked. The Transactions screen is there too.
  CResearchView* Open(bool withPortal) {
    const std::string portal = withPortal ? Peer("/portal") : std::string();
    return OpenWindow<CResearchView>(CMainFrame::kResearch, QSize(1000, 700), {}, [portal](CMainFrame& frame) {
      CTransView::Register(frame);
      if (portal.empty()) return;
      std::unique_ptr<HTag> info = qmtest::ReadTagText(
          "<brokers><table name=\"help_table\"><element screen_name=\"tradefile_portal\" help_url=\"" + portal +
          "\"/></table></brokers>");
      frame.LoadHelpTable(info.get());
    });
  }

  static void SetPreference(int key, const std::string& value) {
    HSession::Instance()->GetPreferences()->SetString(key, value);
  }

  // Submits the portal's form (as the page's own script would) and waits
  // until the screen has dealt with the reply.
  bool SubmitPortalForm(CResearchView& view) {
    bool done = false;
    view.SetTakeOverDone([&done] { done = true; });
    QWebEngineView* pane = view.RightPane();
    // The portal's page may still be on its way in, or about to be loaded
    // afresh (the screen goes back to it after a refusal): the form is
    // submitted once the pane has a whole page and loads nothing. One
    // question at a time, one left unanswered a while (the page replaced
    // meanwhile) asked again; the page remembers a submission, so the form
    // goes out once from it however late an answer comes. A page loaded
    // afresh after the question drops a submission made from the page it
    // replaced (the engine lets a load begun by the program win over a
    // form): the new page's form is submitted.
    auto sent = std::make_shared<bool>(false);
    auto pending = std::make_shared<bool>(false);
    QElapsedTimer asked;
    std::string from;
    int reloads = 0;
    const QMetaObject::Connection connection = QObject::connect(pane, &QWebEngineView::loadFinished, [&](bool ok) {
      if (ok && !from.empty() && UrlOf(pane) == from) ++reloads;
    });
    WaitFor([&] {
      if (done) return true;
      const bool superseded = *sent && reloads > 0;
      const bool ask = superseded || (!*sent && !*pending) || (*pending && asked.elapsed() > 5000);
      if (!ask || pane->page()->isLoading()) return false;
      *sent = false;
      *pending = true;
      reloads = 0;
      from = UrlOf(pane);
      asked.start();
      pane->page()->runJavaScript(
          "(function(){ if (window.qmSubmitted) return true;"
          " if (document.readyState != 'complete' || !document.forms.length) return false;"
          " window.qmSubmitted = true; document.forms[0].submit(); return true; })()",
          [sent, pending](const QVariant& v) {
            if (v.toBool()) *sent = true;
            *pending = false;
          });
      return false;
    });
    QObject::disconnect(connection);
    view.SetTakeOverDone({});
    return done;
  }

  // The portal shown afresh in the right pane, its load finished.
  bool LoadPortal(CResearchView& view) {
    bool loaded = false;
    const QMetaObject::Connection connection =
        QObject::connect(view.RightPane(), &QWebEngineView::loadFinished, [&](bool ok) {
          if (ok && UrlOf(view.RightPane()) == Peer("/portal")) loaded = true;
        });
    view.RightPane()->setUrl(QUrl(QString::fromStdString(Peer("/portal"))));
    const bool done = WaitFor([&] { return loaded; });
    QObject::disconnect(connection);
    return done;
  }

  // A real click on the page's element of that id.
  // Whether the pane's page has been painted: the engine drops a click that
  // comes before its first paint, which a loaded machine may show well
  // after the page's text is there.
  static bool Painted(QWebEngineView* pane) {
    auto painted = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(false);
    return WaitFor([&] {
      if (!*asking) {
        *asking = true;
        pane->page()->runJavaScript(QStringLiteral("performance.getEntriesByName('first-contentful-paint').length"),
                                    [painted, asking](const QVariant& v) {
                                      *painted = v.toInt() > 0;
                                      *asking = false;
                                    });
      }
      return *painted;
    });
  }

  static bool Click(QWebEngineView* pane, const char* id) {
    if (!Painted(pane)) return false;
    auto centre = std::make_shared<std::optional<QPoint>>();
    pane->page()->runJavaScript(
        QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                       "return [r.left+r.width/2, r.top+r.height/2];})()")
            .arg(QLatin1String(id)),
        [centre](const QVariant& v) {
          const QVariantList xy = v.toList();
          if (xy.size() == 2)
            *centre = QPoint(static_cast<int>(xy[0].toDouble()), static_cast<int>(xy[1].toDouble()));
        });
    QWidget* input = pane->focusProxy();
    if (!WaitFor([&] { return centre->has_value(); }) || !input) return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, **centre);
    return true;
  }

  static int Trades() { return std::stoi(qmtest::ScalarOf("select count(*) from trans_table")); }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }

  shelltest::ScriptedPages m_pages;
  qmtest::LoopbackPeer m_peer;
};

TEST_F(ResearchViewTest, ALeftLinkOpensOnTheRightAndReactivationReloadsOnlyTheLeft) {
  StartPeer();
  // The left page's link names the peer.
  SetPreference(ClientPrefURLResearchPage, Peer("/left"));
  CResearchView* view = Open(false);
  ASSERT_TRUE(view && view->LeftPane() && view->RightPane());
  ASSERT_TRUE(Shows(view->LeftPane(), "Go right"));
  ASSERT_TRUE(Shows(view->RightPane(), "Quillmark Research Page"));
  EXPECT_EQ(view->LeftPane()->geometry(), QRect(0, 20, 180, view->height() - 20));
  EXPECT_EQ(view->RightPane()->geometry(), QRect(180, 20, view->width() - 180, view->height() - 20));

  // The link's own address: replace PEER by the peer's address in the page.
  view->LeftPane()->page()->runJavaScript(QString::fromStdString(
      "var a=document.getElementById('go'); a.href=a.href.replace('PEER','" + Peer("") + "');"));
  ASSERT_TRUE(WaitFor([&] { return TextOf(view->LeftPane()).find("Go right") != std::string::npos; }));
  // A real click on the link.
  auto centre = std::make_shared<std::optional<QPoint>>();
  view->LeftPane()->page()->runJavaScript(
      "(function(){var r=document.getElementById('go').getBoundingClientRect();"
      "return [r.left+r.width/2, r.top+r.height/2];})()",
      [centre](const QVariant& v) {
        const QVariantList xy = v.toList();
        if (xy.size() == 2) *centre = QPoint(static_cast<int>(xy[0].toDouble()), static_cast<int>(xy[1].toDouble()));
      });
  ASSERT_TRUE(WaitFor([&] { return centre->has_value(); }));
  QWidget* input = view->LeftPane()->focusProxy();
  ASSERT_TRUE(input);
  QTest::mouseClick(input, Qt::LeftButton, {}, **centre);
  ASSERT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/target"); })) << UrlOf(view->RightPane());
  ASSERT_TRUE(Shows(view->RightPane(), "Target page"));
  EXPECT_EQ(UrlOf(view->LeftPane()), Peer("/left"));

  // Another screen, then back: the left page loads again, the right stays.
  const int leftLoads = CountRequests(m_peer, "GET", "/left");
  m_frame->SwitchView(CMainFrame::kWelcome);
  m_frame->SwitchView(CMainFrame::kResearch);
  ASSERT_TRUE(WaitFor([&] { return CountRequests(m_peer, "GET", "/left") == leftLoads + 1; }));
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/target"));
  EXPECT_EQ(CountRequests(m_peer, "GET", "/target"), 1);

  // A previous version's stored address of our left page shows our page.
  SetPreference(ClientPrefURLResearchPage, "res:///old/path/left.htm");
  m_frame->SwitchView(CMainFrame::kWelcome);
  m_frame->SwitchView(CMainFrame::kResearch);
  EXPECT_TRUE(Shows(view->LeftPane(), "Portfolio Management"));
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/target"));
}

TEST_F(ResearchViewTest, SymbolPagesAndTheBrowsingCommands) {
  StartPeer();
  SetPreference(ClientPrefURLTransChart, Peer("/chart?s=%s&d=c"));
  SetPreference(ClientPrefURLTransResearch, Peer("/research?s=%s"));
  CResearchView* view = Open(false);
  ASSERT_TRUE(view);
  ASSERT_TRUE(Shows(view->RightPane(), "Quillmark Research Page"));
  // Stop and Refresh on an idle pane are harmless.
  EXPECT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdStop));
  EXPECT_TRUE(m_frame->UpdateCommand(CMainFrame::kCmdBack).enabled);

  view->ShowChartPage("AAPL");
  ASSERT_TRUE(Shows(view->RightPane(), "Chart page"));
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/chart?s=AAPL&d=c"));
  view->ShowResearchPage("BRK B");
  ASSERT_TRUE(Shows(view->RightPane(), "Research page"));
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/research?s=BRK%20B"));

  m_frame->RouteCommand(CMainFrame::kCmdBack);
  EXPECT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/chart?s=AAPL&d=c"); })) << UrlOf(view->RightPane());
  m_frame->RouteCommand(CMainFrame::kCmdForward);
  EXPECT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/research?s=BRK%20B"); }));
  ASSERT_TRUE(Shows(view->RightPane(), "Research page"));
  const int loads = CountRequests(m_peer, "GET", "/research");
  m_frame->RouteCommand(CMainFrame::kCmdRefresh);
  EXPECT_TRUE(WaitFor([&] { return CountRequests(m_peer, "GET", "/research") > loads; }));
  m_frame->RouteCommand(CMainFrame::kCmdStop);
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/research?s=BRK%20B"));
}

TEST_F(ResearchViewTest, TheServicePagesReplyIsImportedAfterTheUsersOk) {
  const std::string source = std::string(QM_TESTDATA_DIR) + "/ofx/beancountimport-investment_buy_sell_income.ofx";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no shared statement at " << source << "; test skipped";
  qmtest::PeerReply statement;
  statement.headers = {{"Content-Type", "application/x-ofx"},
                       {"Content-Disposition", "attachment; filename=\"statement.ofx\""}};
  statement.body = ReadBytes(source);
  m_peer.SetReply("POST", "/qm.ofx", statement);
  StartPeer();
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  CResearchView* view = Open(true);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->ServicePage(), Peer("/portal"));

  // File > Import > Web Browser Data: our left page and the service page.
  m_frame->SwitchView(CMainFrame::kWelcome);
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdImportBrowserData));
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kResearch);
  ASSERT_TRUE(Shows(view->RightPane(), "Conversion service"));
  ASSERT_TRUE(Shows(view->LeftPane(), "Product Help"));

  std::string caption;
  m_pages.play = [&caption](WizardPageModel& page) {
    caption = page.Caption();
    auto* dialog = dynamic_cast<CImportOfxDlg*>(&page);
    if (!dialog) return kAnswerCancel;
    dialog->OnFinish();
    return dialog->HasEnded() ? dialog->EndResult() : kAnswerCancel;
  };
  ASSERT_TRUE(SubmitPortalForm(*view));
  EXPECT_EQ(m_pages.shown, 1);
  EXPECT_EQ(caption, "File Import... - 127.0.0.1");
  EXPECT_GT(Trades(), 0);
  const std::vector<std::string> shown = Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), CResearchView::kImportSuccessful), shown.end())
      << ::testing::PrintToString(shown);
  EXPECT_EQ(CountRequests(m_peer, "POST", "/qm.ofx"), 1);
  // The Transactions screen is shown; the right pane is back on the service
  // page; the saved reply is gone.
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
  EXPECT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/portal"); })) << UrlOf(view->RightPane());
  const std::string replies = platform::ProgramHome() + "/tmp";
  if (std::filesystem::exists(replies))
    for (const auto& e : std::filesystem::directory_iterator(replies))
      EXPECT_EQ(e.path().filename().string().rfind("research-reply-", 0), std::string::npos) << e.path();
}

TEST_F(ResearchViewTest, NoAccountOrAFailedReplyImportsNothing) {
  qmtest::PeerReply failed = Html("<p>Server error</p>");
  failed.status = 500;
  m_peer.SetReply("POST", "/qm.ofx", failed);
  StartPeer();
  CResearchView* view = Open(true);
  ASSERT_TRUE(view);
  m_frame->RouteCommand(CMainFrame::kCmdImportBrowserData);
  ASSERT_TRUE(Shows(view->RightPane(), "Conversion service"));

  // No account: the message, nothing sent.
  view->RightPane()->page()->runJavaScript("document.forms[0].submit();");
  ASSERT_TRUE(WaitFor([&] { return !Shown().empty(); }));
  EXPECT_EQ(Shown(), std::vector<std::string>{CResearchView::kNoAccountMessage});
  EXPECT_TRUE(WaitFor([&] { return m_frame->GetCurrentViewId() == CMainFrame::kTransactions; }));
  // Nor later: the one form sent below is the only one the service ever gets.
  EXPECT_EQ(CountRequests(m_peer, "POST", "/qm.ofx"), 0);

  // With an account, a reply of status 500: nothing imported, nothing shown.
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  qmtest::Messages().Clear();
  m_frame->SwitchView(CMainFrame::kResearch);
  ASSERT_TRUE(Shows(view->RightPane(), "Conversion service"));
  ASSERT_TRUE(SubmitPortalForm(*view));
  EXPECT_EQ(CountRequests(m_peer, "POST", "/qm.ofx"), 1);
  EXPECT_EQ(m_pages.shown, 0);
  EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
  EXPECT_EQ(Trades(), 0);
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
}

// Another site's page (a second loopback server, another port: another
// origin) that holds a hidden frame pointing at the service's reply address
// and then offers its own statement: in the page itself, as a download, as
// text or through a redirect. The frame hands nothing over and nothing of
// the other site is imported. A reply of the service that leads to the
// other site is refused with a message naming that address.
TEST_F(ResearchViewTest, AnotherSitesStatementIsNeverTakenAsTheReply) {
  const std::string statement = FixtureStatement();
  ASSERT_NE(statement.find("<OFX>"), std::string::npos);
  qmtest::PeerReply ofx;
  ofx.headers = {{"Content-Type", "text/plain"}};
  ofx.body = statement;
  qmtest::PeerReply attachment;
  attachment.headers = {{"Content-Type", "application/x-ofx"},
                        {"Content-Disposition", "attachment; filename=\"statement.ofx\""}};
  attachment.body = statement;

  StartPeer();
  qmtest::LoopbackPeer other;
  const std::string frame =
      "<iframe style='display:none' src='" + Peer("/qm.ofx") + "'></iframe>";
  auto then = [](const std::string& path) {
    return "<script>setTimeout(function(){location.href='" + path + "';}, 300);</script>";
  };
  other.SetReply("GET", "/page", Html(frame + "<pre>" + HtmlEscaped(statement) + "</pre>"));
  other.SetReply("GET", "/download", Html(frame + then("/statement.ofx")));
  other.SetReply("GET", "/text", Html(frame + then("/statement.txt")));
  other.SetReply("GET", "/redirect", Html(frame + then("/go")));
  other.SetReply("GET", "/statement.ofx", attachment);
  other.SetReply("GET", "/statement.txt", ofx);
  qmtest::PeerReply go;
  go.status = 302;
  go.headers = {{"Location", "/statement.txt"}};
  other.SetReply("GET", "/go", go);
  ASSERT_TRUE(other.Start(qmtest::MakeTempFolder("research-other")));
  ASSERT_NE(other.Port(), m_peer.Port());

  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  CResearchView* view = Open(true);
  ASSERT_TRUE(view);
  bool done = false;
  view->SetTakeOverDone([&done] { done = true; });
  m_pages.play = [](WizardPageModel& page) {
    auto* dialog = dynamic_cast<CImportOfxDlg*>(&page);
    if (!dialog) return kAnswerCancel;
    dialog->OnFinish();
    return dialog->HasEnded() ? dialog->EndResult() : kAnswerCancel;
  };

  struct Case {
    const char* page;
    const char* fetched;  // what the other site serves last
    bool download;        // offered as a download, else shown in the pane
  };
  for (const Case& c : {Case{"/page", "/page", false}, Case{"/download", "/statement.ofx", true},
                        Case{"/text", "/statement.txt", false}, Case{"/redirect", "/statement.txt", false}}) {
    SCOPED_TRACE(c.page);
    m_frame->SwitchView(CMainFrame::kResearch);
    // The engine has dealt with the last thing the other site sent: shown
    // in the pane, or offered as a download. The screen hears of it first
    // (its own handlers were connected before these), so a take-over would
    // have begun, and run to its end in its dialog's loop, by then.
    const std::string last = other.Url(c.fetched);
    bool dealtWith = false;
    const QMetaObject::Connection shown =
        QObject::connect(view->RightPane(), &QWebEngineView::loadFinished, [&](bool) {
          if (!c.download && UrlOf(view->RightPane()) == last) dealtWith = true;
        });
    const QMetaObject::Connection offered = QObject::connect(
        view->RightPane()->page()->profile(), &QWebEngineProfile::downloadRequested,
        [&](QWebEngineDownloadRequest* download) {
          if (c.download && download->url().toString(QUrl::FullyEncoded).toStdString() == last) dealtWith = true;
        });
    view->RightPane()->setUrl(QUrl(QString::fromStdString(other.Url(c.page))));
    const bool seen = WaitFor([&] { return dealtWith; });
    QObject::disconnect(shown);
    QObject::disconnect(offered);
    ASSERT_TRUE(seen);
    EXPECT_GT(CountRequests(other, "GET", c.fetched), 0);
    EXPECT_FALSE(done);
    EXPECT_EQ(m_pages.shown, 0);
    EXPECT_EQ(Trades(), 0);
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
  }
  // The frames asked the service for nothing.
  EXPECT_EQ(CountRequests(m_peer, "GET", "/qm.ofx"), 0);

  view->SetTakeOverDone({});
}

// The service's reply address, reached by the portal's form in the main
// frame, but leading to another site (a redirect to its text or to its
// download): the take-over ends with a message naming that address and
// nothing is imported. The service's own reply is then imported after the
// user's OK.
TEST_F(ResearchViewTest, AReplyFromAnotherOriginIsRefusedAndTheServicesOwnIsImported) {
  const std::string statement = FixtureStatement();
  ASSERT_NE(statement.find("<OFX>"), std::string::npos);
  qmtest::PeerReply text;
  text.headers = {{"Content-Type", "text/plain"}};
  text.body = statement;
  qmtest::PeerReply attachment;
  attachment.headers = {{"Content-Type", "application/x-ofx"},
                        {"Content-Disposition", "attachment; filename=\"statement.ofx\""}};
  attachment.body = statement;
  qmtest::LoopbackPeer other;
  other.SetReply("GET", "/statement.txt", text);
  other.SetReply("GET", "/statement.ofx", attachment);
  ASSERT_TRUE(other.Start(qmtest::MakeTempFolder("research-other")));
  const std::vector<std::string> elsewhere = {other.Url("/statement.txt"), other.Url("/statement.ofx")};
  for (const std::string& target : elsewhere) {
    qmtest::PeerReply away;
    away.status = 303;
    away.headers = {{"Location", target}};
    m_peer.SetReply("POST", "/qm.ofx", away);
  }
  m_peer.SetReply("POST", "/qm.ofx", attachment);
  StartPeer();
  ASSERT_NE(other.Port(), m_peer.Port());
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  CResearchView* view = Open(true);
  ASSERT_TRUE(view);
  std::string caption;
  m_pages.play = [&caption](WizardPageModel& page) {
    caption = page.Caption();
    auto* dialog = dynamic_cast<CImportOfxDlg*>(&page);
    if (!dialog) return kAnswerCancel;
    dialog->OnFinish();
    return dialog->HasEnded() ? dialog->EndResult() : kAnswerCancel;
  };

  for (const std::string& target : elsewhere) {
    SCOPED_TRACE(target);
    qmtest::Messages().Clear();
    ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdImportBrowserData));
    ASSERT_TRUE(LoadPortal(*view));
    ASSERT_TRUE(SubmitPortalForm(*view));
    EXPECT_EQ(m_pages.shown, 0);
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{CResearchView::kForeignReplyMessage + target});
    EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
  }

  // The service's own reply.
  qmtest::Messages().Clear();
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdImportBrowserData));
  ASSERT_TRUE(LoadPortal(*view));
  ASSERT_TRUE(SubmitPortalForm(*view));
  EXPECT_EQ(m_pages.shown, 1);
  EXPECT_EQ(caption, "File Import... - 127.0.0.1");
  EXPECT_GT(Trades(), 0);
  const std::vector<std::string> shown = Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), CResearchView::kImportSuccessful), shown.end())
      << ::testing::PrintToString(shown);
  EXPECT_EQ(CountRequests(m_peer, "POST", "/qm.ofx"), 3);
  other.Stop();
}

// A page of another origin (a second loopback server on another port) that
// sends the pane to the service's reply address itself: by posting its own
// statement there, by setting the top window's address, by a link of its
// own, through a redirect of its own server, or as the left pane's page
// handing the address over. The service converts whatever it is sent, so a
// take-over would import; each is refused with a message naming the other
// origin, and the service hears nothing. The service's own page, through its
// form, its own redirect, and an address the user gives, still imports.
TEST_F(ResearchViewTest, APageOfAnotherOriginCannotStartTheTakeOver) {
  const std::string statement = FixtureStatement();
  ASSERT_NE(statement.find("<OFX>"), std::string::npos);
  qmtest::PeerReply attachment;
  attachment.headers = {{"Content-Type", "application/x-ofx"},
                        {"Content-Disposition", "attachment; filename=\"statement.ofx\""}};
  attachment.body = statement;
  m_peer.SetReply("POST", "/qm.ofx", attachment);
  m_peer.SetReply("GET", "/qm.ofx", attachment);
  qmtest::PeerReply toReply;
  toReply.status = 302;
  toReply.headers = {{"Location", "/qm.ofx?from=convert"}};
  m_peer.SetReply("POST", "/convert", toReply);
  m_peer.SetReply("GET", "/portal2",
                  Html("<form method='post' action='/convert'><input name='a' value='1'></form>"
                       "<p>Conversion service, second form</p>"));
  StartPeer();

  const std::string reply = Peer("/qm.ofx");
  const std::string escaped = HtmlEscaped(statement);
  auto onLoad = [](const std::string& script) {
    return "<script>window.addEventListener('load', function(){ setTimeout(function(){" + script +
           "}, 50); });</script>";
  };
  qmtest::LoopbackPeer other;
  other.SetReply("GET", "/post",
                 Html("<form id='f' method='post' action='" + reply + "'><textarea name='statement'>" + escaped +
                      "</textarea></form>" + onLoad("document.getElementById('f').submit();")));
  other.SetReply("GET", "/top", Html("<p>Other</p>" + onLoad("top.location = '" + reply + "?statement=1';")));
  other.SetReply("GET", "/link",
                 Html("<a id='a' target='_top' href='" + reply + "?x=2'>Get</a>" +
                      onLoad("document.getElementById('a').click();")));
  other.SetReply("GET", "/redirect", Html("<p>Other</p>" + onLoad("location.href = '/go';")));
  qmtest::PeerReply go;
  go.status = 307;
  go.headers = {{"Location", reply}};
  other.SetReply("GET", "/go", go);
  // The engine follows a "cmd:" address only from a click; the user clicks.
  other.SetReply("GET", "/left", Html("<a id='go' href='cmd:" + reply + "?x=3'>Other menu</a>"));
  ASSERT_TRUE(other.Start(qmtest::MakeTempFolder("research-other")));
  ASSERT_NE(other.Port(), m_peer.Port());
  const std::string otherOrigin = research::OriginOf(other.Url("/"));

  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  CResearchView* view = Open(true);
  ASSERT_TRUE(view);
  std::string caption;
  m_pages.play = [&caption](WizardPageModel& page) {
    caption = page.Caption();
    auto* dialog = dynamic_cast<CImportOfxDlg*>(&page);
    if (!dialog) return kAnswerCancel;
    dialog->OnFinish();
    return dialog->HasEnded() ? dialog->EndResult() : kAnswerCancel;
  };
  auto serviceHeard = [&] { return CountRequests(m_peer, "POST", "/qm.ofx") + CountRequests(m_peer, "GET", "/qm.ofx"); };

  struct Case {
    const char* what;
    const char* page;
    bool left;  // shown in the left pane (as the research page)
  } cases[] = {
      {"its own statement posted", "/post", false},
      {"the top window sent", "/top", false},
      {"its link followed", "/link", false},
      {"its server's redirect", "/redirect", false},
      {"handed over from the left pane", "/left", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qmtest::Messages().Clear();
    m_frame->SwitchView(CMainFrame::kResearch);
    QWebEngineView* pane = c.left ? view->LeftPane() : view->RightPane();
    pane->setUrl(QUrl(QString::fromStdString(other.Url(c.page))));
    if (c.left) {
      ASSERT_TRUE(Shows(pane, "Other menu"));
      ASSERT_TRUE(Click(pane, "go"));
    }
    ASSERT_TRUE(WaitFor([&] { return !Shown().empty(); }));
    EXPECT_EQ(Shown(), std::vector<std::string>{CResearchView::kForeignAskerMessage + otherOrigin});
    EXPECT_EQ(m_pages.shown, 0);
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(serviceHeard(), 0);
    // As the other refusals: the pane back on the service page, the
    // Transactions screen shown.
    EXPECT_TRUE(WaitFor([&] { return m_frame->GetCurrentViewId() == CMainFrame::kTransactions; }));
    EXPECT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/portal"); })) << UrlOf(view->RightPane());
  }
  EXPECT_EQ(CountRequests(m_peer, "POST", "/convert"), 0);

  // The service's own page leading to its reply: its form, its form through
  // its own redirect, and the reply's address given to the pane.
  int imports = 0;
  for (const char* portal : {"/portal", "/portal2", ""}) {
    SCOPED_TRACE(portal);
    qmtest::Messages().Clear();
    m_frame->SwitchView(CMainFrame::kResearch);
    if (*portal) {
      bool loaded = false;
      const QMetaObject::Connection connection =
          QObject::connect(view->RightPane(), &QWebEngineView::loadFinished, [&](bool ok) {
            if (ok && UrlOf(view->RightPane()) == Peer(portal)) loaded = true;
          });
      view->RightPane()->setUrl(QUrl(QString::fromStdString(Peer(portal))));
      ASSERT_TRUE(WaitFor([&] { return loaded; }));
      QObject::disconnect(connection);
      ASSERT_TRUE(SubmitPortalForm(*view));
    } else {
      bool done = false;
      view->SetTakeOverDone([&done] { done = true; });
      view->RightPane()->setUrl(QUrl(QString::fromStdString(reply + "?typed=1")));
      ASSERT_TRUE(WaitFor([&] { return done; }));
      view->SetTakeOverDone({});
    }
    ++imports;
    EXPECT_EQ(m_pages.shown, imports);
    EXPECT_EQ(caption, "File Import... - 127.0.0.1");
    EXPECT_GT(Trades(), 0);
    const std::vector<std::string> shown = Shown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), CResearchView::kImportSuccessful), shown.end())
        << ::testing::PrintToString(shown);
    EXPECT_EQ(serviceHeard(), imports);
  }
  EXPECT_EQ(CountRequests(m_peer, "POST", "/convert"), 1);
  other.Stop();
}

// A research pattern with a second "%s" or a "%n": the symbol goes in once,
// encoded once.
TEST_F(ResearchViewTest, ASecondPlaceholderLeavesTheSymbolEncodedOnce) {
  StartPeer();
  SetPreference(ClientPrefURLTransResearch, Peer("/research?s=%s&t=%s"));
  SetPreference(ClientPrefURLTransChart, Peer("/chart?s=%s&n=%n"));
  CResearchView* view = Open(false);
  ASSERT_TRUE(view);
  ASSERT_TRUE(Shows(view->RightPane(), "Quillmark Research Page"));
  view->ShowResearchPage("AB C");
  ASSERT_TRUE(Shows(view->RightPane(), "Research page"));
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/research?s=AB%20C&t=%25s"));
  view->ShowChartPage("AB C");
  ASSERT_TRUE(Shows(view->RightPane(), "Chart page"));
  EXPECT_EQ(UrlOf(view->RightPane()), Peer("/chart?s=AB%20C&n=%25n"));
  bool asked = false;
  for (const qmtest::PeerRequest& r : m_peer.Requests())
    if (r.path.rfind("/research?", 0) == 0) {
      asked = true;
      EXPECT_EQ(r.path, "/research?s=AB%20C&t=%25s");
    }
  EXPECT_TRUE(asked);
}

}  // namespace

namespace {

TEST_F(ResearchViewTest, TheTransactionsScreensButtonsShowTheMarkedSymbolsPages) {
  StartPeer();
  SetPreference(ClientPrefURLTransChart, Peer("/chart?s=%s&d=c"));
  SetPreference(ClientPrefURLTransResearch, Peer("/research?s=%s"));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                           "('BRK B', 'BRK B', 0, 'berkshire')"));
  TransRecord trade = qmtest::TradeRecord("BRK B", TransActionBuy, 10, 300, "2009-01-05 10:00:00", 1);
  qmtest::StoreTrade(trade);
  ASSERT_TRUE(StartEngine());
  ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
  CTransView* trans = OpenWindow<CTransView>(CMainFrame::kTransactions, QSize(1200, 760), {},
                                             [](CMainFrame& frame) { CResearchView::Register(frame); });
  ASSERT_TRUE(trans);
  Settle();
  GViewListCtrl* list = trans->List();
  ASSERT_GT(list->GetCount(), 0);
  auto* research = dynamic_cast<QAbstractButton*>(trans->Control(CTransView::kResearch));
  auto* charts = dynamic_cast<QAbstractButton*>(trans->Control(CTransView::kCharts));
  ASSERT_TRUE(research && charts);
  EXPECT_FALSE(research->isEnabled());
  list->setFocus();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
  Settle();
  ASSERT_TRUE(research->isEnabled());
  ASSERT_TRUE(charts->isEnabled());

  research->click();
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kResearch);
  auto* view = dynamic_cast<CResearchView*>(m_frame->GetView(CMainFrame::kResearch));
  ASSERT_TRUE(view && view->RightPane());
  EXPECT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/research?s=BRK%20B"); }))
      << UrlOf(view->RightPane());

  // Back on the list, the row marked again.
  m_frame->SwitchView(CMainFrame::kTransactions);
  Settle();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
  Settle();
  ASSERT_TRUE(charts->isEnabled());
  charts->click();
  EXPECT_TRUE(WaitFor([&] { return UrlOf(view->RightPane()) == Peer("/chart?s=BRK%20B&d=c"); }))
      << UrlOf(view->RightPane());
}

}  // namespace
