#include "ui/shell/frame/QuillmarkShell.h"

#include <QApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QElapsedTimer>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "convert/ImpSingleUData.h"
#include "core/AppState.h"
#include "core/HLog.h"
#include "core/HTag.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "import/FileAssociation.h"
#include "import/HTransImporter.h"
#include "model/accounts/HDataManager.h"
#include "import/prices/ServiceUrls.h"
#include "import/sync/OfxSyncEngine.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HBrokers.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSession.h"
#include "platform/InstanceHandOff.h"
#include "platform/MessageBox.h"
#include "platform/MimeDefaults.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/HelpPages.h"
#include "screens/EngineStartup.h"
#include "screens/framework/HPage.h"
#include "screens/framework/UiThread.h"
#include "ui/controls/ButtonLetters.h"
#include "ui/controls/ComboTypeAhead.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/QtMessagePresenter.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/edit/CAddSecurityForm.h"
#include "ui/dialogs/edit/CCorporateActionsForm.h"
#include "ui/dialogs/edit/CAddTransPropForm.h"
#include "ui/shell/frame/TransEditMenu.h"
#include "ui/shell/frame/PositionRepairMenu.h"
#include "ui/dialogs/edit/CExerciseAssignExpireForm.h"
#include "ui/shell/frame/GroupToolsMenu.h"
#include "ui/shell/frame/DiscoveryMenu.h"
#include "ui/shell/frame/OptionEventMenu.h"
#include "ui/shell/frame/AutoOptionEventsMenu.h"
#include "ui/shell/frame/RecordsDialogs.h"
#include "ui/shell/frame/ReconcileMenu.h"
#include "ui/shell/frame/ReconcileWizardMenu.h"
#include "ui/shell/frame/TransSheetMenu.h"
#include "ui/dialogs/edit/COptionsROIEntryForm.h"
#include "ui/shell/frame/EventMenu.h"
#include "ui/shell/frame/SymbolMenu.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/maintenance/CFileBrowseForm.h"
#include "ui/dialogs/maintenance/CSendBackupForm.h"
#include "ui/shell/frame/MoveTradesMenu.h"
#include "ui/dialogs/maintenance/TransTypeChooserForm.h"
#include "ui/controls/UiThread.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/AppStartup.h"
#include "ui/shell/frame/CAboutDlg.h"
#include "ui/shell/frame/BesideWindowLoad.h"
#include "ui/shell/frame/CAcctsView.h"
#include "ui/shell/frame/CTipDlg.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/shell/app/HTipDialog.h"
#include "ui/dialogs/import/SyncCommands.h"
#include "ui/shell/frame/CWelcomeView.h"
#include "ui/shell/frame/FileAssociationSetup.h"
#include "ui/shell/frame/FileDialogs.h"
#include "ui/shell/frame/GSplashWnd.h"
#include "ui/shell/frame/JobCloseGuard.h"
#include "ui/shell/frame/KeyboardReturn.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/research/CResearchView.h"
#include "ui/transactions/CTransView.h"
#include "ui/reports/CReportsView.h"
#include "ui/groups/CTaxView.h"

namespace {
QPrinter* g_printer = nullptr;
}  // namespace

QPrinter* ProgramPrinter() { return g_printer; }

namespace {
// The progress window's caption while the engine starts.
constexpr char kLoadingDataCaption[] = "Loading data";

// How long the exit waits for a cancelled sync's workers to end before it
// joins them.
constexpr qint64 kSyncStopWaitMs = 60000;
// How often a handed-over file waiting for a modal window looks again.
constexpr int kHandOffRetryMs = 200;

// Lets the user-interface thread answer calls handed to it for a moment.
void WaitAMoment() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QThread::msleep(5);
}

// The saved geometry; on a first start four fifths of the screen's available
// area, centred, so that the screens' columns and labels show whole.
void PlaceMainWindow(QWidget& frame, const WindowGeometry& geometry) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (geometry.saved || !screen) {
    frame.setGeometry(geometry.left, geometry.top, geometry.width, geometry.height);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize size(area.width() * 4 / 5, area.height() * 4 / 5);
  frame.resize(size);
  frame.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}
}  // namespace

static void InstallTipSteps() {
  HTipDialog::Steps steps;
  steps.syncNow = [] { qmui::RunSyncDownload(); };
  steps.reconcile = [] {
    dialogcommands::DialogOutcome outcome;
    dialogcommands::RunDialog(CMainFrame::kCmdReconcile, outcome);
  };
  steps.canReconcile = [] { return dialogcommands::HasDialog(CMainFrame::kCmdReconcile); };
  HTipDialog::InstallSteps(std::move(steps));
}

CQuillmarkShell::CQuillmarkShell(std::vector<std::string> words) : m_Words(std::move(words)) {}

CQuillmarkShell::~CQuillmarkShell() { ExitInstance(); }

void CQuillmarkShell::InstallServices() {
  m_Presenter = std::make_unique<QtMessagePresenter>();
  platform::SetMessagePresenter(m_OwnPresenter ? m_OwnPresenter : m_Presenter.get());
  platform::SetApplicationTitle(kQuillmarkProduct);
  m_Progress = std::make_unique<CProgressDialog>();
  m_Runner = std::make_unique<platform::WorkerProgressRunner>(m_Progress.get());
  platform::SetProgressRunner(m_Runner.get());
  m_Association = std::make_unique<DesktopFileAssociation>();
  SetFileAssociation(m_Association.get());
  fileassociationsetup::Install(m_Settings.get());
  m_Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  g_printer = m_Printer.get();
  qmui::SetAppPrinter(m_Printer.get());
  // Work handed to the user-interface thread by the screens and the model.
  // While a job runs, its progress dialog's loop runs nothing of it: the work
  // waits and runs once, after the last job has ended.
  PrepareUiThreadPosts();
  // Text typed into a closed drop-down list is one search.
  ComboTypeAhead::Install();
  // A button's letter clicks it before the keys typed after it act.
  ButtonLetters::Install();
  platform::SetKeptWorkPoster([](std::function<void()> fn) { PostToUiThread(std::move(fn)); });
  SetUiThreadPoster([](std::function<void()> fn) { PostWhenNoJob(std::move(fn)); });
  SetChangeFollowUpPoster([](std::function<void()> fn) { PostWhenNoJob(std::move(fn)); });
  // File > Import of the previous version's data converts through the
  // conversion library.
  HDataManager::SetOldDataConverter([] { return ImpSingleUData().getOldAsNewDB(); });
  // Dialog models are shown through their forms; scripted runs keep their
  // own answers (no host: every page answers Cancel unshown).
  if (!m_OwnPresenter) {
    m_PageHost = std::make_unique<qmui::QtPageHost>(nullptr);
    SetWizardPageHost(m_PageHost.get());
    qmui::RegisterAccountForms();
    // The Performance screen's option ROI entry dialog.
    qmui::RegisterOptionsRoiForm();
    // The security dialog, also opened for the Performance screen's symbols.
    qmui::RegisterAddSecurityForm();
    symbolmenu::InstallSecurityDialogs();
    // Edit > Symbol(s) - Corporate Actions.
    qmui::RegisterCorporateActionsForm();
    // The transaction sheet: Edit > Add Transaction and the Performance
    // screen's editing.
    qmui::RegisterAddTransPropForm();
    transsheetmenu::InstallTransactionSheet();
    // "Select Transaction Type", the first step of adding transactions.
    qmui::InstallTransTypeChooser();
    // Edit > Journal Out and Mark to Market; Journal Out also for the
    // Performance screen's editing.
    eventmenu::InstallEventDialogs();
    // Tools > Options - Manual Exercise/Assign Dialog and the Performance
    // screen's exercised, assigned and expired actions.
    qmui::RegisterOptionEventForms();
    optioneventmenu::InstallOptionEventDialog();
    // Tools > Original Lot(s) from Fills Discovery, Lock/Unlock Groups, Smart Time, Reconcile - Best Fit.
    grouptoolsmenu::InstallGroupToolDialogs();
    recordsdialogs::InstallRecordsDialogs();
    // Tools > Sequence Errors Discovery and Long/Short Transaction Discovery.
    discoverymenu::InstallDiscoveryDialogs();
    // Edit > Symbol(s) - Rename/Change Name and Transaction(s) - Move to
    // Account, Tools > Options - Undo Exercise/Assign.
    movetradesmenu::InstallMoveTradesDialogs();
    // The import, sync and price forms, and the import wizard for File > Import.
    qmui::InstallImportUi();
    // The location of the previous version's data, chosen through the Qt
    // file and folder dialogs.
    qmui::RegisterFileBrowseForm();
    // File > Send Backup To.
    qmui::RegisterSendBackupForm();
    // The tips and welcome dialog, and the steps its prompts run.
    CTipDlg::Register();
    InstallTipSteps();
    m_FileDialogs = std::make_unique<QtFileDialogs>(nullptr);
    InstallFileDialogs(m_FileDialogs.get());
  }
  m_ServicesInstalled = true;
}

void CQuillmarkShell::RemoveServices() {
  if (!m_ServicesInstalled) return;
  SetServiceUrlLookup({});
  SetHelpUrlLookup({});
  HTransImporter::SetRefreshHooks({}, {});
  SetRefreshHooks({}, {});
  SetChangeFollowUpPoster({});
  SetUiThreadPoster({});
  platform::SetKeptWorkPoster({});
  qmui::RemoveImportUi();
  if (m_FileDialogs && InstalledFileDialogs() == m_FileDialogs.get()) InstallFileDialogs(nullptr);
  m_FileDialogs.reset();
  symbolmenu::RemoveSecurityDialogs();
  transsheetmenu::RemoveTransactionSheet();
  transeditmenu::RemoveTransactionEditing();
  positionrepairmenu::RemovePositionRepairDialogs();
  reconcilemenu::RemoveReconcileDialog();
  qmui::RemoveTransTypeChooser();
  eventmenu::RemoveEventDialogs();
  HTipDialog::InstallSteps({});
  optioneventmenu::RemoveOptionEventDialog();
  autooptionsmenu::RemoveAutoOptionDialogs();
  recordsdialogs::RemoveRecordsDialogs();
  discoverymenu::RemoveDiscoveryDialogs();
  movetradesmenu::RemoveMoveTradesDialogs();
  reconwizardmenu::RemoveReconcileWizard();
  HDataManager::SetOldDataConverter(nullptr);
  if (GetWizardPageHost() == m_PageHost.get()) SetWizardPageHost(nullptr);
  m_PageHost.reset();
  g_printer = nullptr;
  qmui::SetAppPrinter(nullptr);
  SetFileAssociation(nullptr);
  fileassociationsetup::Remove();
  platform::SetProgressRunner(nullptr);
  platform::SetMessagePresenter(nullptr);
  m_ServicesInstalled = false;
}

bool CQuillmarkShell::Fail(const std::string& message) {
  if (GSplashWnd::GetInstance()) GSplashWnd::Hide();
  if (!message.empty()) ShowMessage(message, platform::kMbOk | platform::kMbIconError);
  return false;
}

bool CQuillmarkShell::InitInstance() {
  GSplashWnd::Enable(true);
  m_Settings = std::make_unique<AppSettings>();
  m_App = std::make_unique<CQuillmarkApp>();
  SetQuillmarkApp(m_App.get());
  InstallServices();

  m_Settings->Load();
  GSplashWnd::Show();
  qApp->processEvents();

  if (!StartDatabase(*m_Settings, "")) {
    std::string why = Database::Instance()->GetStartError();
    if (why.empty()) why = DataUpgradeFailure();
    return Fail("Unable to Initialize new Database." + (why.empty() ? std::string() : "\n" + why));
  }
  // Later starts on this home hand their file over here.
  m_HandOff = std::make_unique<platform::HandOffServer>();
  std::string handOffError;
  if (!m_HandOff->Start(platform::ProgramHome(),
                        [this](const std::string& path) -> platform::HandOffServer::Take {
                          // Until the window is up (the user may still be
                          // signing in), and once it has closed, the second
                          // start is told the program is busy.
                          std::lock_guard<std::mutex> guard(m_HandOffLock);
                          if (m_Exiting || !m_TakesHandOffs) return nullptr;
                          // Taken once the second start has confirmed it.
                          return [this, path] {
                            std::lock_guard<std::mutex> taking(m_HandOffLock);
                            if (m_Exiting) return;
                            // Until it is carried out the file is waiting: a
                            // load that fails meanwhile names it.
                            if (!path.empty()) m_WaitingHandOffs.push_back(path);
                            PostToUiThread([this, path] { TakeHandOff(path); });
                          };
                        },
                        handOffError)) {
    // The program runs on without it; a second start is then refused.
    std::fprintf(stderr, "%s\n", handOffError.c_str());
    m_HandOff.reset();
  }
  if (CClientPreferences* prefs = HSession::Instance()->GetPreferences()) prefs->ResetToDefaults();

  GSplashWnd::Hide();
  if (!LoginUser(HSession::Instance()->GetUserId())) return false;

  HTag* tree = nullptr;
  if (!BrokerTable::ReadBrokerInfoFile(tree) || !tree) return false;
  std::unique_ptr<HTag> info(tree);

  const WindowGeometry geometry = ReadWindowGeometry();
  HLog::Instance()->OpenFromSettings();

  // The switches are read (the user and place are not used; a password given
  // on the command line is dropped).
  QmCommandLineInfo commandLine;
  commandLine.Parse(m_Words);

  m_Frame = std::make_unique<CMainFrame>(m_Settings.get());
  m_Frame->SetApplicationTarget(this);
  // Once the window has closed the program is ending: no hand-over is taken
  // and nothing of the start runs any more.
  m_Frame->SetClosedObserver([this] { m_Exiting = true; });
  m_CloseGuard = JobCloseGuard::Install(m_Frame.get());
  m_KeyboardReturn = std::make_unique<KeyboardReturn>(m_Frame.get());
  // The close box during the load beside the window closes it at once, as
  // File > Exit does; under a job's modal window it asks as for any job.
  if (m_CloseGuard)
    m_CloseGuard->SetClosesAtOnce([this] { return IsLoading() && !QApplication::activeModalWidget(); });
  if (m_PageHost) m_PageHost->SetParent(m_Frame.get());
  CWelcomeView::Register(*m_Frame);
  CPerformanceView::Register(*m_Frame);
  CTransView::Register(*m_Frame);
  if (!m_OwnPresenter) transeditmenu::InstallTransactionEditing(*m_Frame);
  if (!m_OwnPresenter) positionrepairmenu::InstallPositionRepairDialogs(*m_Frame);
  // Tools > Options - Automatic Exercise/Assign Dialog, and Apply Reminder.
  if (!m_OwnPresenter) autooptionsmenu::InstallAutoOptionDialogs(*m_Frame);
  // Tools > Reconcile Transactions.
  if (!m_OwnPresenter) reconcilemenu::InstallReconcileDialog(*m_Frame);
  CReportsView::Register(*m_Frame);
  CTaxView::Register(*m_Frame);
  CResearchView::Register(*m_Frame);
  CAcctsView::Register(*m_Frame);
  reconwizardmenu::InstallReconcileWizard(*m_Frame);

  Database::Instance()->loadBrokerData(info.get());
  m_Frame->LoadHelpTable(info.get());
  m_Frame->LoadServiceTable(info.get());
  info.reset();
  CMainFrame* frame = m_Frame.get();
  SetServiceUrlLookup([frame](const std::string& key, std::string* url) {
    std::string found;
    if (!frame->GetServiceUrl(key, found)) return false;
    *url = found;
    return true;
  });
  SetHelpUrlLookup([frame](const std::string& topic, std::string* url) {
    std::string found;
    if (!frame->GetHelpUrl(topic, found)) return false;
    *url = found;
    return true;
  });
  // Every change of stored data ends in one refresh of every open screen,
  // through the frame; the pages made below register without replacing it.
  MarkUiThread();
  RefreshScreensThrough(frame);

  LoadAppCriteria(*m_App);
  for (int id : {CMainFrame::kReports, CMainFrame::kPerformance, CMainFrame::kGroups, CMainFrame::kResearch,
                 CMainFrame::kTransactions, CMainFrame::kAccounts})
    m_Frame->SwitchView(id);
  m_Frame->SetStarted(true);
  m_Frame->SwitchView(CMainFrame::kWelcome);

  HSecurityTypeRules::Instance();
  if (m_LoadBesideWindow) {
    // The window shows at once, on the Welcome screen, and answers (its
    // menus open) while the engine starts beside it: on a home with a long
    // history its first grouping takes a while. The screens that show the
    // data come once it has started.
    m_Frame->UpdateAllCommands();
    PlaceMainWindow(*m_Frame, geometry);
    m_Load = std::make_unique<BesideWindowLoad>(
        m_Frame->centralWidget(), kLoadingDataCaption,
        [this] {
          if (m_LoadGate) m_LoadGate([this] { return m_Exiting.load(); });
          return StartEngine(kDefaultDataSet);
        },
        [this](bool started) { EngineLoaded(started); });
    CMainFrame* loadingFrame = m_Frame.get();
    BesideWindowLoad* load = m_Load.get();
    loadingFrame->SetLoadingGate([load] { return load->Wait(); });
    loadingFrame->statusBar()->showMessage(QString::fromLatin1(kLoadingDataCaption));
    loadingFrame->show();
    // A second start hands its file over from now on; the file waits for the
    // load (a running job) and for the start after it, as for any job.
    m_TakesHandOffs = true;
    WriteDesktopEntry();
    m_Load->Start();
    return true;
  }
  // The engine starts as a job behind the progress window before the main
  // window shows.
  if (!platform::RunWithProgress(kLoadingDataCaption,
                                 [](const platform::ProgressReport&) { return StartEngine(kDefaultDataSet); }))
    return Fail("Unable to load data");
  // The screens take the loaded data set here, on this thread.
  SendHandedOverPageMessages();
  ShowFirstScreen();
  PlaceMainWindow(*m_Frame, geometry);
  m_Frame->show();
  WriteDesktopEntry();
  FinishStart();
  return true;
}

bool CQuillmarkShell::IsLoading() const { return m_Load && m_Load->Loading(); }

void CQuillmarkShell::EngineLoaded(bool started) {
  // The window was closed during the load (File > Exit, its close box): the
  // program ends without the rest of the start.
  if (!m_Frame || m_Exiting) return;
  m_Frame->SetLoadingGate({});
  m_Frame->statusBar()->clearMessage();
  if (!started) {
    // As a start that ends before its window: the program ends, with a
    // failure. No second start hands a file over from now on (it is told
    // the program is busy), and the files handed over during the load,
    // which are not imported now, are named.
    std::vector<std::string> waiting;
    {
      std::lock_guard<std::mutex> guard(m_HandOffLock);
      m_Exiting = true;
      m_TakesHandOffs = false;
      waiting.swap(m_WaitingHandOffs);
    }
    std::string message = "Unable to load data";
    if (!waiting.empty())
      message += waiting.size() == 1 ? "\nThe file handed over by another start was not imported:"
                                     : "\nThe files handed over by other starts were not imported:";
    for (const std::string& path : waiting) message += "\n" + path;
    Fail(message);
    QCoreApplication::exit(1);
    return;
  }
  // The load's thread left the screens' part of the new data set to this
  // thread: they take it before the first of them shows.
  SendHandedOverPageMessages();
  ShowFirstScreen();
  FinishStart();
}

void CQuillmarkShell::ShowFirstScreen() {
  LoadAppCriteria(*m_App);
  m_LastScreen = m_Settings->GetInt(g_strSettingLastScreen);
  m_StartupState = StartupAdvisor().State();
  if (m_LastScreen <= 0)
    m_Frame->ShowAccountsView();
  else
    m_Frame->SwitchView(m_LastScreen);
}

void CQuillmarkShell::WriteDesktopEntry() {
  // The desktop learns of the program (no file type is made its default).
  std::vector<std::string> types;
  for (const char* ext : {".qmqif", ".qmqfx", ".qmofx", ".qif", ".qfx", ".ofx"})
    types.push_back(DesktopFileAssociation::MimeTypeOf(ext));
  platform::WriteDesktopEntry(DesktopFileAssociation::kDesktopId, kQuillmarkProduct, platform::ExecutablePath(),
                              types);
}

void CQuillmarkShell::FinishStart() {
  // From here on (beside the window: from the moment it showed) a second
  // start hands its file over; one that comes while the greeting (or any
  // later dialog) is open waits until it has closed.
  m_TakesHandOffs = true;
  m_Frame->UpdateAllCommands();
  // What the corporate-action engine found while the data loaded (trades
  // it brought up to date, an action it could not apply again) is told now
  // that the window is up, not after the user's next change.
  ShowCorporateActionNotices();
  // The greeting: the next step to take, or the advice of the screen.
  GreetAtStart(*m_Settings, m_StartupState, m_LastScreen);

  ImportStartupFile(CommandLineFile(m_Words));
  SetStartupCurrencies(*m_App);
  m_Frame->UpdateAllCommands();
  if (m_StartedObserver) m_StartedObserver();
}

void CQuillmarkShell::TakeHandOff(const std::string& path) {
  if (m_Exiting || !m_Frame) return;
  // A job's progress dialog, another modal window or a menu is open, or the
  // data still load beside the window (a running job): the file waits until
  // it has closed or ended, so nothing it shows or changes is changed under
  // it.
  if (platform::IsJobRunning() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    QTimer::singleShot(kHandOffRetryMs, m_Frame.get(), [this, path] { TakeHandOff(path); });
    return;
  }
  {
    std::lock_guard<std::mutex> guard(m_HandOffLock);
    auto waiting = std::find(m_WaitingHandOffs.begin(), m_WaitingHandOffs.end(), path);
    if (waiting != m_WaitingHandOffs.end()) m_WaitingHandOffs.erase(waiting);
  }
  if (m_HandOffObserver) m_HandOffObserver(path);
  m_Frame->RaiseWindow();
  m_Frame->OnCopyData(path);
}

void CQuillmarkShell::ExitInstance() {
  if (m_Exited) return;
  m_Exited = true;
  m_Exiting = true;
  // No more hand-overs: a second start now finds nobody and is refused by
  // the home's lock until this process has ended.
  if (m_HandOff) m_HandOff->Stop();
  // A start still loading beside the window is waited for; what follows it
  // no longer runs.
  if (m_Frame) m_Frame->SetLoadingGate({});
  m_Load.reset();
  // A running sync is cancelled; its workers may still ask this thread
  // something before they end, so it keeps answering meanwhile.
  if (m_App) {
    OfxSyncEngine::Instance()->Cancel();
    QElapsedTimer waited;
    waited.start();
    while (!OfxSyncEngine::Instance()->IsIdle() && waited.elapsed() < kSyncStopWaitMs) WaitAMoment();
  }
  // Nothing reaches the frame once it is gone.
  if (m_ServicesInstalled) {
    SetServiceUrlLookup({});
    SetHelpUrlLookup({});
    HTransImporter::SetRefreshHooks({}, {});
    SetRefreshHooks({}, {});
  }
  if (m_PageHost) m_PageHost->SetParent(nullptr);
  JobCloseGuard::Uninstall(m_CloseGuard);
  m_CloseGuard = nullptr;
  m_KeyboardReturn.reset();
  m_Frame.reset();
  if (m_App) RunExitSequence(*m_App, m_Settings.get());
  RemoveServices();
  SetQuillmarkApp(nullptr);
  m_Progress.reset();
  m_Printer.reset();
}

bool CQuillmarkShell::OnCommand(int id) {
  switch (id) {
    case CMainFrame::kCmdAbout: {
      CAboutDlg about(m_Frame.get());
      about.exec();
      return true;
    }
    case CMainFrame::kCmdPrintSetup:
      qmui::RunPrintSetup(m_Frame.get());
      return true;
    default:
      return false;
  }
}

bool CQuillmarkShell::OnUpdateCommand(int id, CommandState& state) {
  if (id == CMainFrame::kCmdAbout || id == CMainFrame::kCmdPrintSetup) {
    state.enabled = true;
    return true;
  }
  return false;
}
