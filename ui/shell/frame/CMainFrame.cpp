/*
 * Builds the main window, with its menus, toolbar, status bar and a scrolled stack of screens, and
 * decides which part of the program answers each command. Menu items, toolbar buttons and
 * shortcuts share one QAction per command id where they can, and a trigger goes through
 * RouteCommand to the current screen, then the frame, then the application object. UpdateCommand
 * asks in the same order whether a command is enabled or checked, and an idle timer and opening
 * menus copy its answers into the actions and panes. Screens are made by registered factories on
 * the first switch to them and kept afterwards, so SwitchTo handles both creation and activation.
 * While a loading gate is set, state updates pause and a command first waits for the gate.
 */
#include "ui/shell/frame/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "core/AppState.h"
#include "core/HTag.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "model/accounts/HSession.h"
#include "platform/Process.h"
#include "platform/ProgressJob.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/HPage.h"
#include "screens/framework/UiThread.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/AppStartup.h"
#include "ui/shell/frame/CommandMenus.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/shell/frame/CorporateActionsMenu.h"
#include "ui/shell/frame/FileCommands.h"
#include "ui/shell/frame/EventMenu.h"
#include "ui/shell/frame/PreferencesMenu.h"
#include "ui/shell/frame/ScrollFollowsKeyboard.h"
#include "ui/shell/frame/OptionEventMenu.h"
#include "ui/shell/frame/SymbolMenu.h"
#include "ui/shell/frame/TransEditMenu.h"
#include "ui/shell/frame/TransSheetMenu.h"
#include "ui/shell/frame/SyncMenu.h"

namespace {
// One row per screen: its view id, the caption used in the window title and as help table key, and
// the menu command that shows it. A command of 0 means that no command leads to the screen.
struct ScreenInfo {
  int id;
  const char* caption;
  int command;
};
// The seven screens; id 145 has a caption but never a screen.
constexpr ScreenInfo kScreens[] = {
    {CMainFrame::kAccounts, "Accounts", CMainFrame::kCmdViewAccounts},
    {CMainFrame::kTransactions, "Transactions", CMainFrame::kCmdViewTransactions},
    {CMainFrame::kResearch, "Research", CMainFrame::kCmdViewResearch},
    {CMainFrame::kGroups, "Groups", CMainFrame::kCmdViewGroups},
    {CMainFrame::kPerformance, "Performance", CMainFrame::kCmdViewPerformance},
    {CMainFrame::kWelcome, "Welcome", 0},
    {CMainFrame::kReports, "Reports", CMainFrame::kCmdViewReports},
};

// Decides which ids RegisterScreen accepts. 145 is not in the table, so a factory offered for it
// is dropped even though CaptionOf knows a caption for it.
bool IsScreenId(int id) {
  for (const ScreenInfo& s : kScreens)
    if (s.id == id) return true;
  return false;
}

// Returns 0 for a command that shows no screen, and callers test the result as a condition. The
// check for command 0 matters because Welcome's row holds 0: without it, an action without an id
// would switch to Welcome.
int ScreenOfCommand(int command) {
  for (const ScreenInfo& s : kScreens)
    if (s.command == command && command != 0) return s.id;
  return 0;
}

bool IsWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Our own picture of a toolbar or menu command, for desktops whose icon theme
// has none.
QIcon CommandIcon(const char* theme, const char* fallback) {
  // Without a theme name the command gets an empty icon. Otherwise the fallback is the base name
  // of a picture in the resources, so "home" becomes ":/icons/home.svg".
  if (!theme) return {};
  return QIcon::fromTheme(QString::fromLatin1(theme), QIcon(QStringLiteral(":/icons/%1.svg").arg(fallback)));
}
// The screens, one shown at a time. It asks for the room of the screen
// shown, not of the largest one: a window too small for that screen scrolls
// it rather than squeezing its controls over each other.
class ScreenStack : public QStackedWidget {
 public:
  using QStackedWidget::QStackedWidget;
  // Takes the larger value in each direction: a page with a hint of 300 x 200 and a minimum of 400
  // x 100 asks for 400 x 200. The scroll area does not shrink the stack below this, which is what
  // makes the scroll bars appear. An empty stack asks for nothing.
  QSize minimumSizeHint() const override {
    const QWidget* page = currentWidget();
    return page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QSize(0, 0);
  }
  // Widened to the minimum above, so that the preferred size can't fall below the smallest one.
  QSize sizeHint() const override {
    const QWidget* page = currentWidget();
    return page ? page->sizeHint().expandedTo(minimumSizeHint()) : QSize(0, 0);
  }
};
}  // namespace

// m_OpenUrl starts out as HandHelpOver and is called through the member, so another opener can
// take its place. The order in the body counts: the scroller exists before the stack it holds, and
// BuildMenus runs before BuildToolBar, which looks up actions that must already be in m_Actions.
CMainFrame::CMainFrame(ISettings* settings, QWidget* parent)
    : QMainWindow(parent), m_Settings(settings), m_OpenUrl([this](const std::string& url) { return HandHelpOver(url); }) {
  setObjectName(QStringLiteral("QuillmarkProMainFrame"));
  setWindowTitle(QString::fromLatin1(kQuillmarkProduct));
  setWindowIcon(QIcon(QStringLiteral(":/icons/quillmark.svg")));
  m_Scroll = new QScrollArea(this);
  m_Scroll->setObjectName(QStringLiteral("ScreenScroller"));
  m_Scroll->setFrameShape(QFrame::NoFrame);
  // Lets the stack grow with the window; when the window is smaller than the stack's minimum, the
  // area scrolls instead.
  m_Scroll->setWidgetResizable(true);
  // The screens keep the keyboard; the scroller only follows the focus,
  // and a list's current cell.
  m_Scroll->setFocusPolicy(Qt::NoFocus);
  new ScrollFollowsKeyboard(*m_Scroll);
  m_Stack = new ScreenStack(m_Scroll);
  m_Scroll->setWidget(m_Stack);
  setCentralWidget(m_Scroll);
  connect(m_Stack, &QStackedWidget::currentChanged, this, [this] {
    // The scroll bars follow the room of the screen now shown.
    m_Stack->updateGeometry();
    // Sent directly rather than posted, so the scroll bars are right before setCurrentWidget
    // returns and before SwitchTo repaints the scroller.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_Scroll, &request);
  });
  m_FileCommands = std::make_unique<CFileCommands>(*this, m_Settings);
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  // The menu commands that open the preferences sheet on one of its pages.
  dialogcommands::FrameServices().showPreferences = [this](int page) { ShowPreferences(page); };
  // The toolbar's and the panes' states follow while the program is idle;
  // not while a job runs, whose worker may be changing what they read.
  m_IdleTimer = new QTimer(this);
  // Four rounds a second: a changed state shows on the toolbar and in the panes after about a
  // quarter of a second at most when idle. Menus don't depend on this, as they are brought up to
  // date when they open.
  m_IdleTimer->setInterval(250);
  connect(m_IdleTimer, &QTimer::timeout, this, [this] {
    if (!platform::IsJobRunning()) UpdateAllCommands();
  });
  m_IdleTimer->start();
}

CMainFrame::~CMainFrame() {
  // The hook captured this frame, so it has to be emptied before the frame is gone; a later call
  // through it would reach a destroyed object.
  dialogcommands::FrameServices().showPreferences = nullptr;
  // The window's place and size, for the next start.
  const QRect r = geometry();
  WriteWindowGeometry({r.left(), r.top(), r.width(), r.height()});
}

// Makes the action for an id once and returns the same one from then on. The first call fixes
// text, shortcut and icon; later arguments for that id are ignored, which lets the toolbar name a
// command again without making a second action. The action is also added to the window itself, so
// its shortcut works even when no menu or toolbar shows it.
QAction* CMainFrame::MakeAction(int id, const QString& text, const QKeySequence& key, const char* theme,
                                const char* fallback) {
  auto it = m_Actions.find(id);
  if (it != m_Actions.end()) return it->second;
  QAction* action = new QAction(text, this);
  // The id travels with the action, as UpdateMenu and UpdateAllCommands read it back from there.
  action->setData(id);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  if (theme) action->setIcon(CommandIcon(theme, fallback));
  connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
  addAction(action);
  m_Actions[id] = action;
  return action;
}

void CMainFrame::BuildMenus() {
  QMenuBar* bar = menuBar();
  // Each top-level menu refreshes its items just before it shows, so the user sees current states
  // without waiting for the idle timer.
  auto popup = [&](const QString& title, const char* name) {
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    m_Popups.push_back(menu);
    return menu;
  };
  BuildFileMenu(popup(tr("&File"), "FileMenu"));

  // The frame's own actions; the menus below place them in their order.
  MakeAction(kCmdAddAccount, tr("&Account(s) - Add"), QKeySequence(Qt::CTRL | Qt::Key_E));
  MakeAction(kCmdAddTransaction, tr("&Transaction(s) - Add/Modify"), QKeySequence(Qt::CTRL | Qt::Key_T));
  MakeAction(kCmdDelete, tr("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D));
  const std::pair<int, Qt::Key> views[] = {{kCmdViewAccounts, Qt::Key_F2},    {kCmdViewTransactions, Qt::Key_F3},
                                           {kCmdViewPerformance, Qt::Key_F4}, {kCmdViewGroups, Qt::Key_F5},
                                           {kCmdViewReports, Qt::Key_F6},     {kCmdViewResearch, Qt::Key_F7}};
  // Made without text here, only with key and check mark. OnUpdateCommand checks the one whose
  // screen is the current view.
  for (const auto& [id, key] : views) MakeAction(id, QString(), QKeySequence(key))->setCheckable(true);
  MakeAction(kCmdPreferences, tr("Pr&operties"), {}, "document-properties", "properties");
  MakeAction(kCmdForward, tr("Forward"), {}, "go-next", "forward");
  MakeAction(kCmdBack, tr("Back"), {}, "go-previous", "back");
  MakeAction(kCmdHome, tr("Home"), {}, "go-home", "home");
  MakeAction(kCmdRefresh, tr("Refresh"), {}, "view-refresh", "refresh");
  MakeAction(kCmdStop, tr("Stop"), {}, "process-stop", "stop");
  MakeAction(kCmdTransactionsAllDates, tr("Transactions of All &Dates"));
  MakeAction(kCmdViewToolbar, tr("Too&lbar"))->setCheckable(true);
  MakeAction(kCmdViewStatusBar, tr("Stat&us Bar"))->setCheckable(true);
  MakeAction(kCmdHelpContents, tr("&Contents"), QKeySequence(Qt::Key_F1));
  MakeAction(kCmdOnlineHelp, tr("&Online Help"));
  MakeAction(kCmdHelpfulAdvice, tr("Helpful Advice"));
  MakeAction(kCmdAbout, tr("&About Quillmark"), {}, "help-about", "about");

  QMenu* edit = popup(tr("&Edit"), "EditMenu");
  commandmenus::FillEditMenu(*this, edit);
  transeditmenu::AddTransEditMenuItems(*this, edit);
  commandmenus::FillViewMenu(*this, popup(tr("&View"), "ViewMenu"));
  commandmenus::FillToolsMenu(*this, popup(tr("&Tools"), "ToolsMenu"));

  QMenu* sync = popup(tr("&Sync"), "SyncMenu");
  sync->addAction(MakeAction(kCmdSyncDownload, tr("Sync &Download"), QKeySequence(Qt::CTRL | Qt::Key_S)));
  syncmenu::AddSyncMenuItems(*this, sync);

  commandmenus::FillHelpMenu(*this, popup(tr("&Help"), "HelpMenu"));
  MakeAction(kCmdSaveClientData, tr("&Save Client Data"), QKeySequence(Qt::Key_F12));
  BuildAccelerators();
}

void CMainFrame::BuildToolBar() {
  m_ToolBar = addToolBar(tr("Standard"));
  m_ToolBar->setObjectName(QStringLiteral("ToolBar103"));
  m_ToolBar->addAction(Action(kCmdPrintPreview));
  m_ToolBar->addAction(Action(kCmdPrint));
  m_ToolBar->addSeparator();
  // These return the actions BuildMenus has already made, so a button and its menu item are
  // enabled and disabled together.
  m_ToolBar->addAction(MakeAction(kCmdBack, tr("Back"), {}, "go-previous", "back"));
  m_ToolBar->addAction(MakeAction(kCmdForward, tr("Forward"), {}, "go-next", "forward"));
  m_ToolBar->addAction(MakeAction(kCmdStop, tr("Stop"), {}, "process-stop", "stop"));
  m_ToolBar->addAction(MakeAction(kCmdRefresh, tr("Refresh"), {}, "view-refresh", "refresh"));
  m_ToolBar->addAction(MakeAction(kCmdHome, tr("Home"), {}, "go-home", "home"));
  m_ToolBar->addSeparator();
  m_ToolBar->addAction(Action(kCmdPreferences));
  m_ToolBar->addSeparator();
  m_ToolBar->addAction(Action(kCmdAbout));
  m_ToolBar->addSeparator();
  // An action of its own, outside m_Actions: MakeAction would hand back the existing online help
  // action with its menu text instead of "FAQ". It carries and routes the same command id.
  QAction* faq = m_ToolBar->addAction(tr("FAQ"));
  faq->setData(static_cast<int>(kCmdOnlineHelp));
  connect(faq, &QAction::triggered, this, [this] { RouteCommand(kCmdOnlineHelp); });
  m_ToolBar->addSeparator();
  m_ToolBar->addAction(MakeAction(kCmdHelpfulAdvice, tr("Helpful Advice")));
  m_ToolBar->addSeparator();
  m_ToolBar->addAction(MakeAction(kCmdReconcile, tr("Reconcile Gain/Loss")));
  // Pictures only, but Print Preview and Print with their texts, and the
  // three text buttons with their texts alone.
  m_ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // widgetForAction gives the button the toolbar made for an action, and the cast skips anything
  // that is not a tool button. This has to follow the toolbar-wide style set above, which would
  // otherwise replace the single settings.
  auto style = [this](QAction* a, Qt::ToolButtonStyle s) {
    if (auto* b = qobject_cast<QToolButton*>(m_ToolBar->widgetForAction(a))) b->setToolButtonStyle(s);
  };
  style(Action(kCmdPrintPreview), Qt::ToolButtonTextBesideIcon);
  style(Action(kCmdPrint), Qt::ToolButtonTextBesideIcon);
  for (QAction* a : {Action(kCmdHelpfulAdvice), Action(kCmdReconcile), faq}) style(a, Qt::ToolButtonTextOnly);
  AttachPrintMenus();
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  // The texts are samples for measuring and are never shown. Each pane is as wide as its sample in
  // the label's font plus 8, so "Total Transactions:" has room for eight digits.
  const std::pair<int, const char*> panes[] = {{kPaneClient, "CLIENT      "},
                                               {kPaneWashSale, "Wash Sale Adjust: OFF"},
                                               {kPaneDatePrefs, "Date Preferences: OFF"},
                                               {kPaneTotal, "Total Transactions: 99999999"}};
  int panesWidth = 0;
  for (const auto& [id, sample] : panes) {
    QLabel* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("Pane%1").arg(id));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 8);
    label->setFrameShape(QFrame::StyledPanel);
    bar->addPermanentWidget(label);
    m_Panes[id] = label;
    // With the bar's spacing beside each pane.
    panesWidth += label->minimumWidth() + 12;
  }
  // The window keeps room for the panes side by side (with the size grip),
  // which would otherwise run over each other; the screen scrolls instead.
  setMinimumWidth(panesWidth + 24);
}

// Null for an id that MakeAction has not seen yet, so callers that use the result directly depend
// on the action having been made before.
QAction* CMainFrame::Action(int id) const {
  auto it = m_Actions.find(id);
  return it == m_Actions.end() ? nullptr : it->second;
}

// Unknown ids and empty factories are ignored silently. Registering an id again replaces its
// factory, but a view already made stays in m_Views and goes on being used.
void CMainFrame::RegisterScreen(int viewId, ScreenFactory factory) {
  if (IsScreenId(viewId) && factory) m_Factories[viewId] = std::move(factory);
}

QWidget* CMainFrame::GetView(int viewId) const {
  auto it = m_Views.find(viewId);
  return it == m_Views.end() ? nullptr : it->second;
}

std::string CMainFrame::CaptionOf(int viewId) {
  if (viewId == 145) return "Choose Client";
  for (const ScreenInfo& s : kScreens)
    if (s.id == viewId) return s.caption;
  return "";
}

void CMainFrame::SwitchView(int viewId) { SwitchTo(viewId, false); }

// For a caller that has already set the report criteria the screen should open with. SwitchTo
// saves them first and puts them back between leaving the old screen and activating the new one.
void CMainFrame::SwitchViewForCriteria(int viewId) { SwitchTo(viewId, true); }

// Shows a screen, making it on first use. Before the frame has started, it only makes the view and
// records the id; title, focus and activation are left out. Does nothing for an id without a
// screen or for the view already current.
void CMainFrame::SwitchTo(int viewId, bool keepCriteria) {
  if (!HasScreen(viewId)) return;
  // Copied before any screen code runs, since making the new view or deactivating the old one may
  // change the program's criteria.
  const HReportCriteria kept = GetQuillmarkApp()->GetCriteria();
  QWidget* active = GetView(m_CurrentViewId);
  QWidget* view = GetView(viewId);
  if (view && view == active) return;
  if (!view) {
    view = m_Factories[viewId](m_Stack);
    // A factory that gives no view leaves everything as it was: the old screen stays current and
    // nothing is stored, so the next switch asks the factory again.
    if (!view) return;
    // Stored and put in the stack before OnInitialUpdate, so code running there already finds the
    // view through GetView.
    m_Views[viewId] = view;
    m_Stack->addWidget(view);
    if (auto* screen = dynamic_cast<ScreenView*>(view)) screen->OnInitialUpdate();
  } else {
    // Reached only when the view already exists; the switch that creates a view writes no last
    // screen.
    if (m_Settings) m_Settings->SetInt(g_strSettingLastScreen, viewId);
  }
  if (m_bStarted) {
    const std::string caption = CaptionOf(viewId);
    if (!caption.empty()) m_Caption = caption;
    m_Stack->setCurrentWidget(view);
    view->setFocus();
    // Compares with the view last activated, not with the current id: a switch before the start
    // moves the id without activating anything, so the two can differ.
    if (view != m_ActiveView) {
      QWidget* previous = m_ActiveView;
      m_ActiveView = view;
      // The old screen is told first, while the shared criteria are still its own. Then the kept
      // criteria go back in, and only then does the new screen activate and read them. Restoring
      // earlier would let the old screen overwrite them. On the first activation there is no
      // previous view, and the cast of null yields null.
      if (auto* screen = dynamic_cast<ScreenView*>(previous)) screen->OnActivateView(false);
      if (keepCriteria) GetQuillmarkApp()->SetCriteria(kept);
      if (auto* screen = dynamic_cast<ScreenView*>(view)) screen->OnActivateView(true);
    }
    // The screen is drawn whole, as its activation left it, before the title
    // names it: a screen that takes a while to open never shows the one
    // before under its name.
    if (isVisible()) m_Scroll->repaint();
    setWindowTitle(QString::fromStdString(std::string(kQuillmarkProduct) + " - " + m_Caption));
  }
  // Set last, so during the activation calls above ActiveTarget and CurrentHelpUrl still go by the
  // former screen.
  m_CurrentViewId = viewId;
}

// Reaches only screens that have been made; one not opened yet has no entry in m_Views.
void CMainFrame::RefreshAllScreens() {
  // The screens' models first, then the windows that show more than their
  // model.
  RequestRefreshAllOnAllPages();
  for (auto& [id, view] : m_Views)
    if (auto* screen = dynamic_cast<ScreenView*>(view)) screen->RefreshScreen();
}

void RefreshScreensThrough(CMainFrame* frame) {
  // Passing null takes the hooks away again, for when no frame is there to refresh.
  if (!frame) {
    SetRefreshHooks({}, {});
    return;
  }
  // The hook can outlive the frame, so it holds a QPointer, which turns null when the frame is
  // destroyed. The test is made inside the function run on the UI thread, where the frame lives,
  // because the frame may go between the request and its turn there.
  QPointer<CMainFrame> target(frame);
  SetRefreshHooks({}, [target] {
    RunOnUiThread([target] {
      if (target) target->RefreshAllScreens();
    });
  });
}

// Replaces the whole table with the rows of the tables named "help_table", from screen name to
// address. A null tree leaves it empty, so GetHelpUrl then finds nothing.
void CMainFrame::LoadHelpTable(HTag* tree) {
  m_HelpTable.clear();
  if (!tree) return;
  for (HTag* table : tree->GetChildren("table")) {
    if (table->GetAttribute("name") != "help_table") continue;
    for (HTag* e : table->GetChildren("element"))
      m_HelpTable.emplace(e->GetAttribute("screen_name"), e->GetAttribute("help_url"));
  }
}

// Works as LoadHelpTable does, for the tables named "qm_services", with the service name as key.
void CMainFrame::LoadServiceTable(HTag* tree) {
  m_ServiceTable.clear();
  if (!tree) return;
  for (HTag* table : tree->GetChildren("table")) {
    if (table->GetAttribute("name") != "qm_services") continue;
    for (HTag* e : table->GetChildren("element"))
      m_ServiceTable.emplace(e->GetAttribute("qm_service"), e->GetAttribute("qm_service_url"));
  }
}

// On false, url keeps the value the caller gave it.
bool CMainFrame::GetHelpUrl(const std::string& screenName, std::string& url) const {
  auto it = m_HelpTable.find(screenName);
  if (it == m_HelpTable.end()) return false;
  url = it->second;
  return true;
}

bool CMainFrame::GetServiceUrl(const std::string& key, std::string& url) const {
  auto it = m_ServiceTable.find(key);
  if (it == m_ServiceTable.end()) return false;
  url = it->second;
  return true;
}

std::string CMainFrame::CurrentHelpUrl() const {
  std::string url = platform::SettingsStore::Instance().GetString(g_strSettingsSection, "help_url", "");
  if (url.empty()) {
    // The guide installed with the program, at the section of the screen.
    const std::filesystem::path guide = std::filesystem::path(platform::SharedDataFolder()) / "help" / "index.html";
    std::error_code error;
    if (std::filesystem::is_regular_file(guide, error)) {
      const char* section = m_CurrentViewId == kAccounts ? "#accounts" : (m_bStarted ? "#screens" : "#starting");
      return QUrl::fromLocalFile(QString::fromStdString(guide.string())).toString().toStdString() + section;
    }
  }
  // The table is keyed by screen caption, such as "Groups", so the lookup needs a current view
  // that has one. A caption without a row leaves url empty.
  if (url.empty() && m_bStarted) {
    const std::string name = CaptionOf(m_CurrentViewId);
    if (!name.empty()) GetHelpUrl(name, url);
  }
  return IsWebAddress(url) ? url : std::string();
}

// Two kinds of failure lead to the same message: one known at once comes back as false here, while
// one found only after the hand-off began is reported by the timer in HandHelpOver.
void CMainFrame::OnOnlineHelp() {
  const std::string url = CurrentHelpUrl();
  if (url.empty() || !m_OpenUrl) return;
  if (!m_OpenUrl(url)) TellNoBrowser(url);
}

void CMainFrame::TellNoBrowser(const std::string& url) {
  ShowMessage("No browser could be started to show the help. Open this address in a browser:\n" + url,
              platform::kMbOk | platform::kMbIconWarning);
}

// Returns true once the hand-off has started, not once the page is open. A timer then polls every
// 100 ms until it ends or kHelpWatchMs has passed.
bool CMainFrame::HandHelpOver(const std::string& url) {
  // A hand-off still watched is left to run; the new one is watched.
  m_HelpHandOff = std::make_unique<platform::BrowserHandOff>();
  if (!m_HelpHandOff->Start(url)) {
    m_HelpHandOff.reset();
    return false;
  }
  // One timer serves all hand-offs and is connected only once; a second connection would count and
  // poll twice per tick.
  if (!m_HelpWatch) {
    m_HelpWatch = new QTimer(this);
    m_HelpWatch->setInterval(100);
    connect(m_HelpWatch, &QTimer::timeout, this, [this] {
      // Counts ticks rather than real time, so the limit is approximate when the event loop is
      // busy.
      m_HelpWatched += m_HelpWatch->interval();
      // The hand-off can be missing here: when a new one fails to start, it is reset while the
      // timer of an earlier one may still be running. That counts as opened, so the timer just
      // stops.
      const platform::BrowserHandOff::State state =
          m_HelpHandOff ? m_HelpHandOff->Poll() : platform::BrowserHandOff::State::kOpened;
      if (state == platform::BrowserHandOff::State::kRunning && m_HelpWatched < kHelpWatchMs) return;
      // Ended, or running on with the browser it started: no more watching.
      m_HelpWatch->stop();
      // The address is copied before the reset below destroys the object that holds it. kFailed
      // can only come from Poll, so the pointer is set whenever it is used here.
      const std::string failed =
          state == platform::BrowserHandOff::State::kFailed ? m_HelpHandOff->Url() : std::string();
      m_HelpHandOff.reset();
      // The message waits until no job runs, and the frame may be gone by then, hence the guarded
      // pointer.
      QPointer<CMainFrame> self(this);
      if (!failed.empty())
        platform::RunWhenNoJob([self, failed] {
          if (self) self->TellNoBrowser(failed);
        });
    });
  }
  // Each new hand-off gets the full watching time, even if the timer was already running for an
  // earlier one.
  m_HelpWatched = 0;
  m_HelpWatch->start();
  return true;
}

// Null when there is no current view or when it takes no commands; callers then go straight on to
// the frame.
ICommandTarget* CMainFrame::ActiveTarget() const {
  return dynamic_cast<ICommandTarget*>(GetView(m_CurrentViewId));
}

// Returns true when the command was dealt with, which includes one dropped because the wait failed
// or the command turned out to be disabled.
bool CMainFrame::RouteCommand(int id) {
  if (m_LoadingGate && id == kCmdExit) {
    // Nothing to wait for: the exit waits for the load, and the start that
    // would follow it does not run.
    close();
    return true;
  }
  if (m_LoadingGate) {
    // The gate ends once the data have loaded; its copy runs the wait.
    const std::function<bool()> wait = m_LoadingGate;
    // Updates are paused while the gate is set, so the action's state may be out of date. It is
    // asked again after the load, and a command that needs a client, for example, is dropped if
    // there is none.
    if (!wait() || !UpdateCommand(id).enabled) return true;
  }
  if (ICommandTarget* view = ActiveTarget(); view && view->OnCommand(id)) return true;
  if (OnCommand(id)) return true;
  return m_App && m_App->OnCommand(id);
}

// The first target to claim the id decides. The state is reset between targets, so values written
// by one that then declines don't leak into the next answer. If nobody claims the id, the default
// state is returned.
CommandState CMainFrame::UpdateCommand(int id) {
  CommandState state;
  if (ICommandTarget* view = ActiveTarget(); view && view->OnUpdateCommand(id, state)) return state;
  state = CommandState();
  if (OnUpdateCommand(id, state)) return state;
  state = CommandState();
  if (m_App && m_App->OnUpdateCommand(id, state)) return state;
  return CommandState();
}

void CMainFrame::UpdateMenu(QMenu* menu) {
  if (m_LoadingGate) return;
  for (QAction* a : menu->actions()) {
    // A sub-menu's items follow their rules when it opens.
    if (a->isSeparator() || a->menu()) continue;
    CommandState s = UpdateCommand(a->data().toInt());
    a->setEnabled(s.enabled);
    if (a->isCheckable()) a->setChecked(s.checked);
  }
}

void CMainFrame::UpdateAllCommands() {
  if (m_LoadingGate) return;
  // Disabling an action also switches off its shortcut, so these rules hold for the keys as well
  // as for the buttons.
  for (auto& [id, action] : m_Actions) {
    CommandState s = UpdateCommand(id);
    action->setEnabled(s.enabled);
    if (action->isCheckable()) action->setChecked(s.checked);
  }
  if (m_ToolBar)
    for (QAction* a : m_ToolBar->actions())
      if (!a->isSeparator() && !Action(a->data().toInt()))
        a->setEnabled(UpdateCommand(a->data().toInt()).enabled);
  // Panes are asked like commands: a screen that claims a pane's id supplies its text, otherwise
  // the frame's own answer leaves it blank.
  for (auto& [id, label] : m_Panes) {
    CommandState s = UpdateCommand(id);
    label->setEnabled(s.enabled);
    label->setText(QString::fromStdString(s.text));
  }
}

bool CMainFrame::OnCommand(int id) {
  if (int screen = ScreenOfCommand(id)) {
    SwitchView(screen);
    return true;
  }
  switch (id) {
    case kCmdOnlineHelp:
    case kCmdHelpContents:
      OnOnlineHelp();
      return true;
    case kCmdExit:
      close();
      return true;
    case kCmdViewToolbar:
      m_ToolBar->setVisible(!m_ToolBar->isVisible());
      return true;
    case kCmdViewStatusBar:
      statusBar()->setVisible(!statusBar()->isVisible());
      return true;
    case kCmdSaveClientData:
      HSession::Instance()->SaveClientData();
      return true;
    // The command is given directly to the Transactions view, whose OnCommand does the work. False
    // lets RouteCommand go on to the application object.
    case kCmdTransactionsAllDates:
      // From another screen: the Transactions screen is shown and takes it.
      if (!HasScreen(kTransactions)) return false;
      SwitchView(kTransactions);
      if (auto* target = dynamic_cast<ICommandTarget*>(GetView(kTransactions))) return target->OnCommand(id);
      return false;
    case kCmdImportBrowserData:
      // The Research screen shows the broker-list pages.
      if (!HasScreen(kResearch)) return false;
      SwitchView(kResearch);
      // The Research screen knows this task under another id, so the command is translated as it
      // is passed on.
      if (auto* target = dynamic_cast<ICommandTarget*>(GetView(kResearch))) return target->OnCommand(kCmdWebBrowserData);
      return false;
    default:
      // The first module that returns true ends the chain, so the order decides if two ever claim
      // the same id.
      return syncmenu::OnSyncCommand(*this, id) || prefsmenu::OnPreferencesCommand(*this, id) || symbolmenu::OnSymbolCommand(*this, id) ||
             corpactionsmenu::OnCorporateActionsCommand(*this, id) ||
             transsheetmenu::OnTransSheetCommand(*this, id) || eventmenu::OnEventCommand(*this, id) ||
             optioneventmenu::OnOptionEventCommand(*this, id) ||
             m_FileCommands->OnCommand(id) ||
             commandmenus::OnCommand(*this, id);
  }
}

bool CMainFrame::OnUpdateCommand(int id, CommandState& state) {
  if (int screen = ScreenOfCommand(id)) {
    // A screen command: with a client, and only for a screen that exists.
    state.enabled = HSession::Instance()->HasClient() && HasScreen(screen);
    state.checked = m_CurrentViewId == screen;
    return true;
  }
  switch (id) {
    case kCmdOnlineHelp:
    case kCmdHelpContents:
    case kCmdExit:
      state.enabled = true;
      return true;
    case kCmdViewToolbar:
      state.enabled = true;
      state.checked = m_ToolBar->isVisible();
      return true;
    case kCmdTransactionsAllDates:
      state.enabled = HSession::Instance()->HasClient() && HasScreen(kTransactions);
      return true;
    case kCmdImportBrowserData:
      state.enabled = HSession::Instance()->HasClient() && HasScreen(kResearch);
      return true;
    case kCmdViewStatusBar:
      state.enabled = true;
      state.checked = statusBar()->isVisible();
      return true;
    case kCmdSaveClientData:
      // Only with a client.
      state.enabled = HSession::Instance()->HasClient();
      return true;
    case kPaneClient:
    case kPaneWashSale:
    case kPaneDatePrefs:
    case kPaneTotal:
      state.enabled = true;
      state.text.clear();
      return true;
    default:
      return syncmenu::OnUpdateSyncCommand(id, state) || prefsmenu::OnUpdatePreferencesCommand(id, state) || symbolmenu::OnUpdateSymbolCommand(id, state) ||
             corpactionsmenu::OnUpdateCorporateActionsCommand(id, state) ||
             transsheetmenu::OnUpdateTransSheetCommand(*this, id, state) ||
             transeditmenu::OnUpdateTransEditCommand(id, state) || eventmenu::OnUpdateEventCommand(id, state) ||
             optioneventmenu::OnUpdateOptionEventCommand(id, state) ||
             m_FileCommands->OnUpdateCommand(id, state) ||
             commandmenus::OnUpdateCommand(*this, id, state);
  }
}

void CMainFrame::ShowPreferences(int startPage) { prefsmenu::ShowPreferences(*this, startPage); }

// An empty path does nothing, not even raise the window. Otherwise the window comes to the front
// before the import begins.
void CMainFrame::OnCopyData(const std::string& path) {
  if (path.empty()) return;
  RaiseWindow();
  ImportStartupFile(path);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // A refused close changes nothing. m_Closed makes sure the observer is told only once, even if
  // close is called again on a closed window.
  if (!event->isAccepted() || m_Closed) return;
  m_Closed = true;
  if (m_ClosedObserver) m_ClosedObserver();
}

void CMainFrame::RaiseWindow() {
  // show() alone would leave a minimized window minimized, so it is restored first. raise() puts
  // it above the other windows and activateWindow() asks for the keyboard.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}
