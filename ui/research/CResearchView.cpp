#include "ui/research/CResearchView.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "ledgerbase/DBQueryResult.h"
#include "import/HTransImporter.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "platform/ProgramFolder.h"
#include "screens/research/ResearchRules.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/research/ResearchWeb.h"
#include "ui/shell/frame/ScreenViewParts.h"

const char* const CResearchView::kNoAccountMessage =
    "Before adding transactions you must first create an account. Select Edit - Add Account.";
const char* const CResearchView::kImportSuccessful = "Import Successful!";
const char* const CResearchView::kForeignReplyMessage =
    "Nothing was imported: the reply came from an address outside the conversion service: ";
const char* const CResearchView::kForeignAskerMessage =
    "Nothing was imported: a page outside the conversion service asked for its reply: ";

namespace {
// How long a taken-over reply may take before it counts as failed.
constexpr int kReplyTimeoutMs = 120000;

QUrl ToUrl(const std::string& address) { return QUrl(QString::fromStdString(address), QUrl::TolerantMode); }

research::NavigationKind KindOf(int type) {
  switch (static_cast<QWebEnginePage::NavigationType>(type)) {
    case QWebEnginePage::NavigationTypeTyped:
      return research::NavigationKind::kTyped;
    case QWebEnginePage::NavigationTypeLinkClicked:
      return research::NavigationKind::kLink;
    case QWebEnginePage::NavigationTypeFormSubmitted:
      return research::NavigationKind::kForm;
    case QWebEnginePage::NavigationTypeBackForward:
      return research::NavigationKind::kHistory;
    case QWebEnginePage::NavigationTypeReload:
      return research::NavigationKind::kReload;
    case QWebEnginePage::NavigationTypeRedirect:
      return research::NavigationKind::kRedirect;
    case QWebEnginePage::NavigationTypeOther:
      break;
  }
  return research::NavigationKind::kOther;
}

bool SameRequest(const QUrl& a, const QUrl& b) {
  return !a.isEmpty() && a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

std::string PreferenceText(int key) {
  if (HSession* session = HSession::Instance())
    if (CClientPreferences* prefs = session->GetPreferences()) return prefs->GetString(key);
  return std::string();
}

bool ClientHasAccount() {
  DBQueryResult rows;
  return AccountsTable().GetAccounts(rows, std::string()) && rows.size() > 0;
}

// The home's own folder for replies being imported (its owner's only).
std::string ReplyFolder() {
  const std::string folder = platform::ProgramHome() + "/tmp";
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

std::string NewReplyName() {
  static std::atomic<int> counter{0};
  return "research-reply-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".ofx";
}
}  // namespace

void CResearchView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kResearch, [](QWidget* parent) { return new CResearchView(parent); });
}

CResearchView::CResearchView(QWidget* parent) : GScreenView(CMainFrame::kResearch, parent) {
  setObjectName(QStringLiteral("ResearchView"));
  UseWhiteBackground();
  // The panes draw through OpenGL, which makes the main window one that is
  // composed through OpenGL too. Were that to begin when the first pane
  // shows, the window would be made anew on the display and stand black,
  // menus and all, until its first frame. A hidden OpenGL child from the
  // start has the window composed so from its first showing. A platform that
  // only draws into images (offscreen) makes no window anew and needs none.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
    auto* composer = new QOpenGLWidget(this);
    composer->setObjectName(QStringLiteral("PaneComposer"));
    composer->hide();
  }
}

CResearchView::~CResearchView() {
  // The pages go before the profile they were made on.
  delete m_Left;
  delete m_Right;
  delete m_Profile;
}

void CResearchView::RegisterControls() {
  auto keep = [this](QWidget* control, int id) {
    SetDialogId(control, id);
    m_Buttons[id] = control;
    return control;
  };
  AddScreenButtons({{1100, "Tax Reports"},
                    {1006, "Transactions"},
                    {1002, "Research"},
                    {1008, "Performance"},
                    {1007, "Groups"},
                    {1290, "Accounts"}},
                   1002, keep);
  for (const auto& [id, text] : kScreenButtonTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
}

void CResearchView::OnInitialUpdate() {
  GScreenView::OnInitialUpdate();
  m_ServicePage.clear();
  if (CMainFrame* frame = Frame()) frame->GetHelpUrl("tradefile_portal", m_ServicePage);
}

void CResearchView::EnsurePanes() {
  if (m_Left) return;
  m_Profile = new QWebEngineProfile(static_cast<QObject*>(nullptr));
  m_Profile->installUrlSchemeHandler("res", new ResSchemeHandler(m_Profile));
  connect(m_Profile, &QWebEngineProfile::downloadRequested, this, &CResearchView::OnDownloadRequested);
  auto makePane = [this](int id, ResearchPage*& page) {
    auto* pane = new QWebEngineView(this);
    page = new ResearchPage(m_Profile, pane);
    pane->setPage(page);
    // Loading a page leaves the keyboard where it is (the frame's keys keep
    // working); a click into the page gives it the keyboard.
    page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    pane->setObjectName(id == kLeftPaneId ? QStringLiteral("LeftPane") : QStringLiteral("RightPane"));
    SetDialogId(pane, id);
    AllowTyping(pane);
    pane->show();
    return pane;
  };
  m_Left = makePane(kLeftPaneId, m_LeftPage);
  m_Right = makePane(kRightPaneId, m_RightPage);
  m_LeftPage->SetBeforeNavigate(
      [this](const QUrl& url, QWebEnginePage::NavigationType, bool) { return OnLeftBeforeNavigate(url); });
  m_RightPage->SetBeforeNavigate([this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    return OnRightBeforeNavigate(url, type, isMainFrame);
  });
  // The engine names the page that asked for a request only as the request
  // is about to go: the take-over waits for that word.
  m_RightPage->setUrlRequestInterceptor(
      new ResearchRequestWatch([this](QWebEngineUrlRequestInfo& info) { OnRightRequest(info); }, m_RightPage));
  connect(m_RightPage, &QWebEnginePage::loadingChanged, this, &CResearchView::OnRightLoading);
  LayoutPanes();
}

void CResearchView::OnActivateView(bool active) {
  GScreenView::OnActivateView(active);
  if (!active) return;
  EnsurePanes();
  NavigateHome();
}

void CResearchView::NavigateHome() {
  // A screen never shown has no panes yet; its first showing goes home. (A
  // preference applied elsewhere starts no web engine behind the dialogs.)
  if (!m_Left && !isVisible()) return;
  EnsurePanes();
  std::string left = PreferenceText(ClientPrefURLResearchPage);
  if (left.empty()) left = research::LeftPageAddress();
  Navigate(m_Left, left);
  if (!m_RightShown) {
    m_RightShown = true;
    Navigate(m_Right, research::RightPageAddress());
  }
}

void CResearchView::ShowResearchPage(const std::string& symbol) {
  EnsurePanes();
  Navigate(m_Right, research::SymbolAddress(PreferenceText(ClientPrefURLTransResearch), symbol));
}

void CResearchView::ShowChartPage(const std::string& symbol) {
  EnsurePanes();
  Navigate(m_Right, research::SymbolAddress(PreferenceText(ClientPrefURLTransChart), symbol));
}

void CResearchView::OnWebBrowserData() {
  EnsurePanes();
  m_RightShown = true;
  Navigate(m_Left, research::LeftPageAddress());
  Navigate(m_Right, m_ServicePage.empty() ? research::RightPageAddress() : m_ServicePage);
}

void CResearchView::Navigate(QWebEngineView* pane, const std::string& address) {
  if (pane == m_Right) m_HandOffBy.reset();
  if (pane && !address.empty()) pane->setUrl(ToUrl(address));
}

// ---------------------------------------------------------------- commands

bool CResearchView::OnCommand(int id) {
  switch (id) {
    case 1002:
      return true;
    case kCmdWebBrowserData:
      OnWebBrowserData();
      return true;
    case CMainFrame::kCmdBack:
      if (m_Right) m_Right->back();
      return true;
    case CMainFrame::kCmdForward:
      if (m_Right) m_Right->forward();
      return true;
    case CMainFrame::kCmdRefresh:
      if (m_Right) m_Right->reload();
      return true;
    case CMainFrame::kCmdStop:
      if (m_Right) m_Right->stop();
      return true;
    case CMainFrame::kCmdHome:
      EnsurePanes();
      Navigate(m_Right, research::HomeAddress());
      return true;
    default:
      return false;
  }
}

bool CResearchView::OnUpdateCommand(int id, CommandState& state) {
  switch (id) {
    case CMainFrame::kCmdBack:
    case CMainFrame::kCmdForward:
    case CMainFrame::kCmdRefresh:
    case CMainFrame::kCmdStop:
    case CMainFrame::kCmdHome:
      state.enabled = true;
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- navigation

bool CResearchView::OnLeftBeforeNavigate(const QUrl& url) {
  const research::LeftNavigation decision = research::DecideLeft(url.toString().toStdString());
  if (decision.load) return true;
  if (!decision.openRight.empty()) {
    const std::string address = decision.openRight;
    // The right pane's navigation is the left page's asking: our own page's
    // link is the user's; any other page is named by its address.
    const QUrl left = m_Left ? m_Left->url() : QUrl();
    const std::string by = left.scheme().compare(QLatin1String("res"), Qt::CaseInsensitive) == 0
                               ? std::string()
                               : left.toString().toStdString();
    QTimer::singleShot(0, this, [this, address, by] {
      Navigate(m_Right, address);
      m_HandOffBy = by;
    });
  }
  return false;
}

bool CResearchView::OnRightBeforeNavigate(const QUrl& url, int type, bool isMainFrame) {
  const std::string address = url.toString().toStdString();
  if (isMainFrame) {
    // Who asked for the main frame's navigation: a redirect (a server's, or
    // a page's script while it loads) keeps what its navigation began as and
    // notes where it was sent on from, and the engine names its page again
    // as its request goes; an address the left pane handed over is its
    // page's asking.
    const research::NavigationKind kind = KindOf(type);
    if (kind == research::NavigationKind::kRedirect) {
      const research::NavigationKind began = m_RightTarget.isEmpty() ? kind : m_RightAsker.kind;
      m_RightAsker = research::NavigationAsker{began, std::nullopt, m_RightTarget.toString().toStdString()};
      if (m_RightAsker.redirectedFrom.empty()) m_RightAsker.kind = research::NavigationKind::kRedirect;
    } else {
      m_RightAsker = research::NavigationAsker{kind, std::nullopt, std::string()};
      if (kind == research::NavigationKind::kTyped && m_HandOffBy) m_RightAsker.initiator = *m_HandOffBy;
      m_HandOffBy.reset();
    }
    m_RightTarget = url;
  }
  const research::RightNavigation decision = research::DecideRight(address, m_ServicePage);
  // While a reply is awaited the main frame goes nowhere but the service's
  // own origin: a redirect or a page's script that leads elsewhere ends the
  // take-over, and nothing of it is taken as the reply.
  if (m_TakingOver && !m_ReplyReady && isMainFrame) {
    if (!OfService(url)) {
      RefuseReply(url);
      return false;
    }
    if (decision.action == research::RightAction::kLoad) m_ReplyAddress = url;
  }
  switch (decision.action) {
    case research::RightAction::kLoad:
      return true;
    case research::RightAction::kCancel:
      return false;
    case research::RightAction::kIntercept:
      break;
  }
  // Only the pane's own page hands over a reply: a frame inside it (another
  // site's page may hold one pointing at the service) loads nothing there.
  if (!isMainFrame) return false;
  // Only the service's own page or the user starts a take-over.
  if (!research::AskedByServiceOrUser(m_RightAsker, m_ServicePage)) {
    const research::NavigationAsker asker = m_RightAsker;
    QTimer::singleShot(0, this, [this, asker] { RefuseAsker(asker); });
    return false;
  }
  if (!ClientHasAccount()) {
    QTimer::singleShot(0, this, [this] {
      ShowMessage(kNoAccountMessage, platform::kMbIconInformation);
      ReturnToService();
    });
    return false;
  }
  if (!decision.download || m_TakingOver) {
    QTimer::singleShot(0, this, [this] { ReturnToService(); });
    return false;
  }
  // The pane's own request goes on; its reply is caught as a download or
  // read from the page, while the progress dialog shows.
  m_TakingOver = true;
  m_DownloadStarted = false;
  m_ReplyReady = false;
  m_ReplyPath.clear();
  m_Refusal.clear();
  m_ReplyAddress = url;
  m_TakeOverAsker = m_RightAsker;
  m_AskerConfirmed = false;
  m_ReplyHost = research::HostOf(address);
  QTimer::singleShot(0, this, [this] { RunTakeOver(); });
  return true;
}

void CResearchView::OnRightRequest(QWebEngineUrlRequestInfo& info) {
  if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
  const QUrl url = info.requestUrl();
  const QUrl origin = info.initiator();
  const std::string initiator = origin.isEmpty() ? std::string() : origin.toString().toStdString();
  if (SameRequest(url, m_RightTarget) && !m_RightAsker.initiator) m_RightAsker.initiator = initiator;
  const bool takeOver = m_TakingOver && !m_ReplyReady && SameRequest(url, m_ReplyAddress);
  if (!takeOver &&
      research::DecideRight(url.toString().toStdString(), m_ServicePage).action != research::RightAction::kIntercept)
    return;
  research::NavigationAsker asker =
      takeOver ? m_TakeOverAsker : SameRequest(url, m_RightTarget) ? m_RightAsker : research::NavigationAsker{};
  if (!asker.initiator) asker.initiator = initiator;
  if (research::AskedByServiceOrUser(asker, m_ServicePage)) {
    if (takeOver) {
      m_TakeOverAsker = asker;
      m_AskerConfirmed = true;
    }
    return;
  }
  // Nothing of it reaches the service.
  info.block(true);
  if (!takeOver) return;
  QPointer<CResearchView> self(this);
  QTimer::singleShot(0, this, [self, asker] {
    if (self) self->RefuseAsker(asker);
  });
}

void CResearchView::RefuseAsker(const research::NavigationAsker& asker) {
  const std::string text = kForeignAskerMessage + research::AskerName(asker, m_ServicePage);
  if (m_TakingOver) {
    if (m_ReplyReady) return;
    m_Refusal = text;
    ReplyReady(std::string());
    return;
  }
  ShowMessage(text, platform::kMbIconWarning);
  ReturnToService();
}

void CResearchView::ReturnToService() {
  Navigate(m_Right, m_ServicePage.empty() ? research::RightPageAddress() : m_ServicePage);
  if (CMainFrame* frame = Frame()) frame->ShowTransactionsView();
}

// ---------------------------------------------------------------- take-over

void CResearchView::RunTakeOver() {
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, this, [this] { ReplyReady(std::string()); });
  timeout.start(kReplyTimeoutMs);
  if (!m_ReplyReady) {
    CProgressDialog progress(window());
    m_Progress = &progress;
    progress.Begin("Downloading");
    progress.SetStatusText("Downloading");
    progress.RunModal();
    m_Progress = nullptr;
  }
  timeout.stop();
  m_TakingOver = false;
  const std::string path = m_ReplyPath;
  if (!m_Refusal.empty()) {
    ShowMessage(m_Refusal, platform::kMbIconWarning);
    m_Refusal.clear();
  }
  if (!path.empty()) {
    if (HTransImporter::ImportOfxFile(path, m_ReplyHost)) ShowMessage(kImportSuccessful, platform::kMbIconInformation);
    std::remove(path.c_str());
  }
  ReturnToService();
  if (m_TakeOverDone) m_TakeOverDone();
}

void CResearchView::ReplyReady(const std::string& path) {
  if (!m_TakingOver || m_ReplyReady) {
    if (!path.empty()) std::remove(path.c_str());
    return;
  }
  m_ReplyReady = true;
  m_ReplyPath = path;
  // A reply is taken only once the engine has said that the service's page
  // or the user asked for it.
  if (!path.empty() && !m_AskerConfirmed) {
    std::remove(path.c_str());
    m_ReplyPath.clear();
    m_Refusal = kForeignAskerMessage + research::AskerName(m_TakeOverAsker, m_ServicePage);
  }
  if (m_Progress) m_Progress->End();
}

bool CResearchView::OfService(const QUrl& url) const {
  return !m_ServicePage.empty() && research::SameOrigin(url.toString().toStdString(), m_ServicePage);
}

void CResearchView::RefuseReply(const QUrl& url) {
  if (!m_TakingOver || m_ReplyReady) return;
  // The address as the user may see it: never a name or password in it.
  m_Refusal = kForeignReplyMessage + url.toString(QUrl::RemoveUserInfo).toStdString();
  ReplyReady(std::string());
}

void CResearchView::OnDownloadRequested(QWebEngineDownloadRequest* download) {
  if (!m_TakingOver || m_ReplyReady || download->page() != m_RightPage) {
    download->cancel();
    return;
  }
  // Only the service's own origin hands over the statement.
  if (!OfService(download->url())) {
    const QUrl refused = download->url();
    download->cancel();
    RefuseReply(refused);
    return;
  }
  m_DownloadStarted = true;
  const std::string folder = ReplyFolder();
  const std::string name = NewReplyName();
  download->setDownloadDirectory(QString::fromStdString(folder));
  download->setDownloadFileName(QString::fromStdString(name));
  const std::string path = folder + "/" + name;
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path] {
    if (!download->isFinished()) return;
    const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
    if (!ok) std::remove(path.c_str());
    ReplyReady(ok ? path : std::string());
  });
  download->accept();
}

void CResearchView::OnRightLoading(const QWebEngineLoadingInfo& info) {
  if (!m_TakingOver || m_ReplyReady || m_DownloadStarted) return;
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
  // A page of another origin is never the reply, whatever it holds; a load
  // of the service other than the one the take-over sent the pane to (an
  // earlier load ending late) is not it either.
  if (info.url().adjusted(QUrl::RemoveFragment) != m_ReplyAddress.adjusted(QUrl::RemoveFragment)) {
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) return;
    if (!OfService(info.url())) {
      RefuseReply(info.url());
      return;
    }
    // Another page of the service took the pane's place: the reply's load
    // was given up and no download of it began.
    ReplyReady(std::string());
    return;
  }
  if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
    const bool httpOk =
        info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain || info.errorCode() == 200;
    if (!httpOk) {
      ReplyReady(std::string());
      return;
    }
    // Shown in the pane: its text is the reply.
    QPointer<CResearchView> self(this);
    m_RightPage->toPlainText([self](const QString& text) {
      if (!self) return;
      const std::string path = ReplyFolder() + "/" + NewReplyName();
      QFile file(QString::fromStdString(path));
      if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        self->ReplyReady(std::string());
        return;
      }
      file.close();
      self->ReplyReady(path);
    });
    return;
  }
  // Stopped or failed: an HTTP error or no connection ends it. An aborted
  // load is the start of a download: the engine hands its request over once
  // it has looked at the file to be, which on a busy machine may come long
  // after the load's end; the reply's own time limit ends a wait for one
  // that never comes.
  const auto domain = info.errorDomain();
  if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
      domain == QWebEngineLoadingInfo::ConnectionErrorDomain || domain == QWebEngineLoadingInfo::DnsErrorDomain ||
      domain == QWebEngineLoadingInfo::CertificateErrorDomain)
    ReplyReady(std::string());
}

// ---------------------------------------------------------------- looks

void CResearchView::LayoutPanes() {
  PlaceScreenButtons({1290, 1006, 1008, 1007, 1100, 1002}, [this](int id) { return FindViewControl(m_Buttons, id); });
  const int h = std::max(0, height() - kStripHeight);
  if (m_Left) m_Left->setGeometry(0, kStripHeight, kLeftPaneWidth, h);
  if (m_Right) m_Right->setGeometry(kLeftPaneWidth, kStripHeight, std::max(0, width() - kLeftPaneWidth), h);
}

void CResearchView::resizeEvent(QResizeEvent* event) {
  GScreenView::resizeEvent(event);
  LayoutPanes();
}

void CResearchView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.fillRect(QRect(0, 0, width(), kStripHeight), Qt::black);
}
