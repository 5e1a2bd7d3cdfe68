#pragma once
#include <QPointer>
#include <QUrl>
#include <functional>
#include <map>
#include <string>

#include "screens/research/ResearchRules.h"
#include "ui/shell/frame/GScreenView.h"

class CProgressDialog;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineUrlRequestInfo;
class QWebEngineView;
class ResearchPage;

// The Research screen (view 128): a link menu in a narrow left pane beside a
// browsing pane, both the program's own web engine. A "cmd:" link of the left
// pane opens its address in the right pane; the Transactions screen asks for
// a symbol's research or chart page here; and File > Import > Web Browser
// Data shows the broker-file conversion service, whose OFX reply is taken
// over from the right pane and imported.
//
// The panes are made on the first showing of the screen (the program makes
// every screen hidden at its start). Which address loads where is decided by
// the research rules; the window only does what they say.
class CResearchView : public GScreenView, public ICommandTarget {
 public:
  static constexpr int kLeftPaneId = 1046;
  static constexpr int kRightPaneId = 1047;
  static constexpr int kLeftPaneWidth = 180;
  static constexpr int kStripHeight = 20;
  // The command that loads the broker-list pages.
  static constexpr int kCmdWebBrowserData = 32809;
  static const char* const kNoAccountMessage;  // 61321
  static const char* const kImportSuccessful;
  // A reply of the take-over that came from outside the service's origin;
  // followed by its address.
  static const char* const kForeignReplyMessage;
  // A navigation toward the service's reply that a page of another origin
  // asked for; followed by that page's origin.
  static const char* const kForeignAskerMessage;

  static void Register(CMainFrame& frame);
  explicit CResearchView(QWidget* parent = nullptr);
  ~CResearchView() override;

  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;
  // The screen keeps no selection of its own.
  void SyncFromCriteria() override {}

  // The left pane loads the research page preference (our left page when it
  // is empty); the right pane our right page the first time only.
  virtual void NavigateHome();
  // The right pane shows the symbol's research or chart page (the client's
  // address patterns).
  void ShowResearchPage(const std::string& symbol);
  void ShowChartPage(const std::string& symbol);
  // Command 32809: our left page, and the service page on the right (our
  // right page when the information file names none).
  void OnWebBrowserData();

  // The panes; null before the screen was first shown.
  QWebEngineView* LeftPane() const { return m_Left; }
  QWebEngineView* RightPane() const { return m_Right; }
  // The broker-file conversion page ("tradefile_portal"); empty without one.
  const std::string& ServicePage() const { return m_ServicePage; }
  // Called each time a taken-over reply was dealt with (imported or not).
  void SetTakeOverDone(std::function<void()> done) { m_TakeOverDone = std::move(done); }

 protected:
  void RegisterControls() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void EnsurePanes();
  void LayoutPanes();
  void Navigate(QWebEngineView* pane, const std::string& address);
  bool OnLeftBeforeNavigate(const QUrl& url);
  bool OnRightBeforeNavigate(const QUrl& url, int type, bool isMainFrame);
  // A request of the right pane about to be sent: a main frame's request
  // toward the service's reply goes only when the service's page or the
  // user asked for it.
  void OnRightRequest(QWebEngineUrlRequestInfo& info);
  // Refuses a navigation toward the service's reply that a page of another
  // origin asked for: said, and the pane back on the service page.
  void RefuseAsker(const research::NavigationAsker& asker);
  void ReturnToService();
  void RunTakeOver();
  void OnDownloadRequested(QWebEngineDownloadRequest* download);
  void OnRightLoading(const QWebEngineLoadingInfo& info);
  // The reply is in (saved at path) or failed (empty path).
  void ReplyReady(const std::string& path);
  // Whether an address is of the service page's origin.
  bool OfService(const QUrl& url) const;
  // Ends the take-over without a reply: something of another origin came
  // instead; the user is told its address.
  void RefuseReply(const QUrl& url);

  std::map<int, QWidget*> m_Buttons;
  std::string m_ServicePage;
  bool m_RightShown = false;
  QWebEngineProfile* m_Profile = nullptr;
  QWebEngineView* m_Left = nullptr;
  QWebEngineView* m_Right = nullptr;
  ResearchPage* m_LeftPage = nullptr;
  ResearchPage* m_RightPage = nullptr;
  // The taken-over reply: waited for while the progress dialog shows.
  bool m_TakingOver = false;
  bool m_DownloadStarted = false;
  bool m_ReplyReady = false;
  std::string m_ReplyPath;
  std::string m_ReplyHost;
  // Why the take-over was refused (empty when it was not).
  std::string m_Refusal;
  // The main frame's latest navigation and who asked for it, as far as the
  // engine has said; while the left pane hands an address over, the address
  // of the left page that handed it (empty for our own page).
  QUrl m_RightTarget;
  research::NavigationAsker m_RightAsker;
  std::optional<std::string> m_HandOffBy;
  // Who asked for the take-over's navigation, and whether the engine has
  // confirmed it was the service's page or the user (no reply is taken
  // before that).
  research::NavigationAsker m_TakeOverAsker;
  bool m_AskerConfirmed = false;
  // Where the main frame was last sent during the take-over (the reply's
  // address, or where the service redirected it): only that page is read as
  // the reply.
  QUrl m_ReplyAddress;
  QPointer<CProgressDialog> m_Progress;
  std::function<void()> m_TakeOverDone;
};
