#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/shell/frame/CMainFrame.h"

class AppSettings;
class BesideWindowLoad;
class CProgressDialog;
class CQuillmarkApp;
class DesktopFileAssociation;
class JobCloseGuard;
class KeyboardReturn;
class QPrinter;
class QtFileDialogs;
class QtMessagePresenter;
namespace qmui {
class QtPageHost;
}  // namespace qmui
namespace platform {
class HandOffServer;
class MessagePresenter;
class WorkerProgressRunner;
}  // namespace platform

// The program as a whole: the start-up that leads to the main window, the
// application's link of the command route, and the exit.
class CQuillmarkShell : public ICommandTarget {
 public:
  // words: the command line after the program name, without "--home DIR"
  // and Qt's own options.
  explicit CQuillmarkShell(std::vector<std::string> words);
  ~CQuillmarkShell() override;
  CQuillmarkShell(const CQuillmarkShell&) = delete;
  CQuillmarkShell& operator=(const CQuillmarkShell&) = delete;

  // The start-up, in order; false ends the program (ExitInstance still runs
  // and undoes what exists). The failure was shown to the user.
  bool InitInstance();
  // Set before InitInstance: the engine starts (its first grouping of the
  // data runs) beside the shown main window instead of before it
  // (BesideWindowLoad). The window shows the Welcome screen meanwhile and
  // its menus open; a command waits for the engine behind the progress
  // window. A second start hands its file over from the moment the window
  // shows; it is opened once the start has ended. Once the engine has
  // started, the start goes on as it does otherwise (first screen,
  // greeting, command-line file, currencies); when it cannot start, "Unable
  // to load data" shows and the event loop ends with 1. When the window was
  // closed meanwhile (File > Exit, its close box), nothing of that runs and
  // the exit waits for the engine.
  void LoadBesideWindow(bool beside) { m_LoadBesideWindow = beside; }
  // True while the engine still starts beside the window.
  bool IsLoading() const;
  // Told once when the start has ended: the first screen shows with the
  // data, the greeting has closed and the command-line file was imported.
  void SetStartedObserver(std::function<void()> observer) { m_StartedObserver = std::move(observer); }
  // Run on the load's thread before the engine starts beside the window,
  // with whether the window has been closed meanwhile: the load begins once
  // it returns (a start whose load is held while its window answers).
  void SetLoadGate(std::function<void(const std::function<bool()>& closed)> gate) { m_LoadGate = std::move(gate); }
  // The exit order; safe after a failed or partial start. Runs once.
  void ExitInstance();

  CMainFrame* MainFrame() const { return m_Frame.get(); }
  AppSettings* Settings() const { return m_Settings.get(); }
  CQuillmarkApp* App() const { return m_App.get(); }
  // The data state found at start (StartupAdvisor::State).
  int StartupState() const { return m_StartupState; }
  // The printer jobs draw on ("the default printer").
  QPrinter* Printer() const { return m_Printer.get(); }

  // Messages and questions go to this presenter (not owned) instead of the
  // window boxes; set before InitInstance (scripted runs).
  void UsePresenter(platform::MessagePresenter* presenter) { m_OwnPresenter = presenter; }
  // Told of every hand-over from a second start, before the frame takes it
  // (path empty: only "come forward").
  void SetHandOffObserver(std::function<void(const std::string& path)> observer) {
    m_HandOffObserver = std::move(observer);
  }

  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;

 private:
  void InstallServices();
  void RemoveServices();
  bool Fail(const std::string& message);
  // The steps of the start after the engine's: the criteria and the first
  // screen; the desktop entry; hand-overs, the greeting, the command-line
  // file and the currencies.
  void ShowFirstScreen();
  void WriteDesktopEntry();
  void FinishStart();
  // The end of a load beside the window.
  void EngineLoaded(bool started);
  // Carries out a hand-over on the user-interface thread once no job and no
  // modal window is running.
  void TakeHandOff(const std::string& path);

  std::vector<std::string> m_Words;
  std::unique_ptr<AppSettings> m_Settings;
  std::unique_ptr<CQuillmarkApp> m_App;
  std::unique_ptr<QtMessagePresenter> m_Presenter;
  std::unique_ptr<CProgressDialog> m_Progress;
  std::unique_ptr<platform::WorkerProgressRunner> m_Runner;
  std::unique_ptr<DesktopFileAssociation> m_Association;
  std::unique_ptr<QPrinter> m_Printer;
  std::unique_ptr<platform::HandOffServer> m_HandOff;
  std::unique_ptr<qmui::QtPageHost> m_PageHost;
  std::unique_ptr<QtFileDialogs> m_FileDialogs;
  std::unique_ptr<CMainFrame> m_Frame;
  std::unique_ptr<BesideWindowLoad> m_Load;
  bool m_LoadBesideWindow = false;
  int m_LastScreen = 0;
  // Answers the window manager's close request while a job runs (X11 only).
  JobCloseGuard* m_CloseGuard = nullptr;
  // Gives the keyboard back to the window below when a dialog closes.
  std::unique_ptr<KeyboardReturn> m_KeyboardReturn;
  platform::MessagePresenter* m_OwnPresenter = nullptr;
  std::function<void(const std::string&)> m_HandOffObserver;
  std::function<void()> m_StartedObserver;
  std::function<void(const std::function<bool()>&)> m_LoadGate;
  bool m_ServicesInstalled = false;
  bool m_Exited = false;
  // The program is ending: the window has closed or the exit order runs.
  std::atomic<bool> m_Exiting{false};
  // The window is up: hand-overs are taken.
  std::atomic<bool> m_TakesHandOffs{false};
  // Guards the taking of hand-overs (the server's thread) against its end.
  std::mutex m_HandOffLock;
  // The files handed over and not carried out yet.
  std::vector<std::string> m_WaitingHandOffs;
  int m_StartupState = -1;
};

// The program's printer ("the default printer"), on which print jobs make
// their HPrintDevice; null while the program does not run.
QPrinter* ProgramPrinter();
