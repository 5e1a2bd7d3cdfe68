#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Process.h"

class CFileCommands;
class HTag;
class ISettings;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolBar;

// What an update rule says about a command.
struct CommandState {
  bool enabled = false;
  bool checked = false;
  // For the status panes: the text to show.
  std::string text;
};

// A link of the command route: the active screen, the frame, the
// application. A link that handles an id takes it from the links after it.
class ICommandTarget {
 public:
  virtual ~ICommandTarget() = default;
  // True when the id was handled here.
  virtual bool OnCommand(int id) { return false; }
  // True when this link has the id's update rule (it then filled the state).
  virtual bool OnUpdateCommand(int id, CommandState& state) { return false; }
};

// A screen in the frame: shown one at a time in the client area.
class ScreenView {
 public:
  virtual ~ScreenView() = default;
  // Called on every full refresh of the screens (after an import, a restore).
  virtual void RefreshScreen() {}
  // Called once, right after the frame created the screen.
  virtual void OnInitialUpdate() {}
  // Called when the screen becomes the shown one (true) and when another
  // takes its place (false).
  virtual void OnActivateView(bool active) {}
};

// The program's main window: menu bar, toolbar, status bar and the screens,
// one shown at a time. Commands (menu items, accelerators, toolbar buttons)
// go first to the active screen, then to the frame, then to the application;
// a command that no link handles is disabled.
class CMainFrame : public QMainWindow, public ICommandTarget {
  Q_OBJECT

 public:
  // The screens' view ids.
  static constexpr int kAccounts = 126;
  static constexpr int kTransactions = 127;
  static constexpr int kResearch = 128;
  static constexpr int kGroups = 129;
  static constexpr int kPerformance = 130;
  static constexpr int kWelcome = 131;
  static constexpr int kReports = 137;

  // Command ids of the frame's menus and toolbar.
  enum CommandId : int {
    kCmdViewAccounts = 32774,
    kCmdViewTransactions = 32773,
    kCmdViewPerformance = 32777,
    kCmdViewGroups = 32775,
    kCmdViewReports = 32783,
    kCmdViewResearch = 32776,
    kCmdViewToolbar = 59392,
    kCmdViewStatusBar = 59393,
    kCmdOnlineHelp = 32816,
    kCmdHelpContents = 57670,
    kCmdAbout = 57664,
    kCmdPrintSetup = 57606,
    kCmdExit = 57665,
    kCmdImportFile = 32784,
    kCmdPrint = 32812,
    kCmdPrintPreview = 57609,
    kCmdAddAccount = 32793,
    kCmdAddTransaction = 32794,
    kCmdDelete = 32810,
    kCmdPreferences = 32797,
    kCmdSyncDownload = 32780,
    kCmdSaveClientData = 32792,
    kCmdBack = 32788,
    kCmdForward = 32787,
    kCmdStop = 32791,
    kCmdRefresh = 32790,
    kCmdHome = 32789,
    kCmdHelpfulAdvice = 32884,
    kCmdReconcile = 32851,
    // The Transactions screen's list of every year and period.
    kCmdTransactionsAllDates = 32870,
    // File > Import > Web Browser Data, and the Research screen's loading of
    // the broker-list pages that follows it.
    kCmdImportBrowserData = 32808,
    kCmdWebBrowserData = 32809,
  };
  // The four program status panes.
  static constexpr int kPaneClient = 32834;
  static constexpr int kPaneWashSale = 32836;
  static constexpr int kPaneDatePrefs = 32837;
  static constexpr int kPaneTotal = 32835;

  using ScreenFactory = std::function<QWidget*(QWidget* parent)>;

  // The settings are the application's (not owned).
  explicit CMainFrame(ISettings* settings, QWidget* parent = nullptr);
  ISettings* Settings() const { return m_Settings; }
  // Writes the window's place and size ("Left", "Top", "Width", "Height").
  ~CMainFrame() override;

  // Makes a screen available under its view id (one of the seven); only
  // screens registered here are ever switched to.
  void RegisterScreen(int viewId, ScreenFactory factory);
  bool HasScreen(int viewId) const { return m_Factories.count(viewId) != 0; }

  // Switches to the screen of the id: a screen not created yet is created
  // (and, before the start-up is complete, left hidden, with nothing else
  // done); an existing one is shown (hidden before the start), the id written
  // to "last_screen", and once started the caption, the title "Quillmark -
  // <caption>" and the shown screen follow. An id without a registered
  // screen, or the screen already active, changes nothing.
  void SwitchView(int viewId);
  // Switches to the screen for the shared criteria as they stand, as a
  // dialog that has just set them wants: the screen left behind puts its own
  // chosen symbol into them as it goes, which here does not replace the
  // caller's.
  void SwitchViewForCriteria(int viewId);
  void ShowAccountsView() { SwitchView(kAccounts); }
  void ShowTransactionsView() { SwitchView(kTransactions); }
  void ShowResearchView() { SwitchView(kResearch); }
  void ShowGroupsView() { SwitchView(kGroups); }
  void ShowPerformanceView() { SwitchView(kPerformance); }
  void ShowReportsView() { SwitchView(kReports); }
  void ShowTransactionsViewForCriteria() { SwitchViewForCriteria(kTransactions); }
  // The screen of the id, or null when it was never created.
  QWidget* GetView(int viewId) const;
  // The id switched to last (0 before the first switch).
  int GetCurrentViewId() const { return m_CurrentViewId; }
  // Set once every screen exists; from then on switching shows.
  void SetStarted(bool started) { m_bStarted = started; }
  bool IsStarted() const { return m_bStarted; }
  const std::string& GetCaption() const { return m_Caption; }
  // The caption of a view id; empty for an id without one.
  static std::string CaptionOf(int viewId);

  // The information file's tables: help pages by screen name ("help_table":
  // "screen_name" -> "help_url") and service addresses by key ("qm_services":
  // "qm_service" -> "qm_service_url"); the first of equal keys holds.
  void LoadHelpTable(HTag* tree);
  void LoadServiceTable(HTag* tree);
  bool GetHelpUrl(const std::string& screenName, std::string& url) const;
  bool GetServiceUrl(const std::string& key, std::string& url) const;

  // The address Online Help opens: the setting "help_url" when set, else the
  // user guide installed with the program ("help/index.html" of the shared
  // data folder, at the current screen's section), else the help page of the
  // current screen; empty when there is none or a set address is not an
  // http(s) address.
  std::string CurrentHelpUrl() const;
  // Opens CurrentHelpUrl in the browser; nothing when it is empty. When no
  // browser can take it, a message shows the address: at once when there is
  // no hand-off to the browser, or as soon as the hand-off fails, however
  // late (it is watched for up to kHelpWatchMs without holding the window).
  void OnOnlineHelp();
  static constexpr int kHelpWatchMs = 60000;
  // How an address reaches the browser (tests record it), true when it was
  // handed over; by default a platform::BrowserHandOff that the frame
  // watches.
  void SetUrlOpener(std::function<bool(const std::string&)> opener) { m_OpenUrl = std::move(opener); }

  // The application's link of the command route (not owned; may be null).
  void SetApplicationTarget(ICommandTarget* app) { m_App = app; }
  // Sends the command along the route; false when no link handled it.
  bool RouteCommand(int id);
  // While the data still load beside the shown window: a command first
  // waits for them (`wait` shows the progress window until they have loaded
  // and answers whether they did) and then runs only when its state allows
  // it; the states are not asked meanwhile (menus and toolbar keep the ones
  // they had). An empty function ends this.
  // File > Exit does not wait: the window closes at once, as by its close
  // box, and the program ends once the load has (nothing of the start that
  // follows the load runs then).
  void SetLoadingGate(std::function<bool()> wait) { m_LoadingGate = std::move(wait); }
  bool IsLoading() const { return static_cast<bool>(m_LoadingGate); }
  // Told once the window has accepted a close (File > Exit, its close box):
  // the program is ending.
  void SetClosedObserver(std::function<void()> observer) { m_ClosedObserver = std::move(observer); }
  // The command's state along the route; disabled when no link has a rule.
  CommandState UpdateCommand(int id);
  // Runs the update rules of every action and pane now.
  void UpdateAllCommands();
  // The action of a command id, or null.
  QAction* Action(int id) const;

  // The screen whose print preview was opened last and whose job has not
  // ended: a print started from the preview's toolbar goes to it. Null when
  // there is none (or the screen is gone).
  void SetPrintPreviewView(QWidget* view) { m_PrintPreviewView = view; }
  QWidget* GetPrintPreviewView() const { return m_PrintPreviewView; }

  // The menu bar's pop-ups in order.
  const std::vector<QMenu*>& Popups() const { return m_Popups; }
  QToolBar* ToolBar() const { return m_ToolBar; }

  // A file handed over by a second start: imported as from the command line
  // (an empty path does nothing).
  void OnCopyData(const std::string& path);
  // Brings the window to the front (a second start asked for it).
  void RaiseWindow();
  // Tells every created screen to refresh, once: every registered page's
  // model (RequestRefreshAllOnAllPages), then every screen window. The one
  // refresh of a change of stored data (the shell's refresh hook).
  void RefreshAllScreens();

  // The File menu's commands (see FileCommands.h), handled after the
  // frame's own.
  CFileCommands& FileCommands() { return *m_FileCommands; }

  // Runs the preferences sheet on the page of the number, then carries the
  // changed preferences into the program (PreferencesMenu).
  void ShowPreferences(int startPage);

  // The frame's own link of the route.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The switch; with keepCriteria the shared criteria are put back as they
  // were before the screen left behind is told it is no longer active.
  void SwitchTo(int viewId, bool keepCriteria);
  void BuildMenus();
  void BuildFileMenu(QMenu* file);
  void BuildAccelerators();
  void AttachPrintMenus();
  void BuildToolBar();
  void BuildStatusBar();
  QAction* MakeAction(int id, const QString& text, const QKeySequence& key = {}, const char* theme = nullptr,
                      const char* fallback = nullptr);
  void UpdateMenu(QMenu* menu);
  ICommandTarget* ActiveTarget() const;

  ISettings* m_Settings;
  ICommandTarget* m_App = nullptr;
  QScrollArea* m_Scroll = nullptr;
  QStackedWidget* m_Stack = nullptr;
  QToolBar* m_ToolBar = nullptr;
  QTimer* m_IdleTimer = nullptr;
  bool m_bStarted = false;
  int m_CurrentViewId = 0;
  // The screen last told it is the shown one; null before the start.
  QPointer<QWidget> m_ActiveView;
  QPointer<QWidget> m_PrintPreviewView;
  std::string m_Caption;
  std::map<int, ScreenFactory> m_Factories;
  std::map<int, QWidget*> m_Views;
  std::map<int, QAction*> m_Actions;
  std::map<int, QLabel*> m_Panes;
  std::vector<QMenu*> m_Popups;
  std::map<std::string, std::string> m_HelpTable;
  std::map<std::string, std::string> m_ServiceTable;
  // The default opener: the address handed to the browser and the hand-off
  // watched; false when it could not start.
  bool HandHelpOver(const std::string& url);
  void TellNoBrowser(const std::string& url);

  std::function<bool(const std::string&)> m_OpenUrl;
  std::unique_ptr<platform::BrowserHandOff> m_HelpHandOff;
  QTimer* m_HelpWatch = nullptr;
  int m_HelpWatched = 0;
  std::function<bool()> m_LoadingGate;
  std::function<void()> m_ClosedObserver;
  bool m_Closed = false;
  std::unique_ptr<CFileCommands> m_FileCommands;
};

// Makes the frame the one target of the refresh that follows every change of
// stored data: the model's refresh hook (SetRefreshHooks) ends in one
// RefreshAllScreens on the user-interface thread, handed over from a worker
// (RunOnUiThread). Null removes the hook. A frame that has gone meanwhile is
// not called.
void RefreshScreensThrough(CMainFrame* frame);
