// Runs the program's start-up and exit in a process of its own, on the
// offscreen platform, with messages and questions answered from its command
// line, and prints what it found, so tests can start it (and the real qmpro
// beside it) on one home.
//
//   qm_shell_probe HOME [--answer TEXT]... [--answer-when FILE] [--hold FILE]
//                  [--modal-until FILE] [--greeting-until FILE]
//                  [--set-password TEXT] [--beside [--command ID] [--hand-over FILE]]
//                  [--statements DIR]
//                  [-- WORDS...]
//
// --set-password gives the administrator that password once started.
// --statements DIR, once started, adds three accounts, turns wash sales on
// and imports three investment statements of the OFX folder DIR into them,
// one each, as File > Import stores them; it prints "statements N" (the
// trades stored) or "statements failed".
// --answer-when keeps every question open (its loop running) until FILE
// exists. --modal-until shows a modal window once the program is ready,
// until FILE exists. --greeting-until keeps every page the start shows (the
// greeting) open, its loop running, until FILE exists.
//
// WORDS are the program's command line after its name. Prints, one per line:
//   "handed-off"                      a program already ran on HOME and took over
//   "busy"                            a program runs on HOME but could not take it
//   "modal open" / "modal closed"     with --modal-until
//   "page open CAPTION" / "page closed"  with --greeting-until
//   "message TEXT" / "asked PROMPT"   what the start showed and asked (line
//                                     ends in the text shown as "|")
//   "loading view=V title=T loading=L"  with --beside, once InitInstance
//                                     returned (L: still loading)
//   "command ID handled=H view=V engine=E loading=L"
//                                     with --command, once the route returned
//   "second taken|busy|nobody"        with --hand-over: FILE handed over as a
//                                     second start does, during the load
//   "started state=S view=V title=T trans_cur=C rpt_cur=R engine=E"
//   "failed"                          the start ended the program
//   "ready"                           with --hold, once the window is up; then
//   "handoff PATH"                    each hand-over from a second start,
//                                     until FILE exists
//   "ended engine=E"                  after the exit order
#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"
#include "model/accounts/UserPassword.h"
#include "platform/InstanceHandOff.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "platform/WizardPage.h"
#include "screens/EngineStartup.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/controls/GuardedApplication.h"
#include "ui/research/ResearchWeb.h"
#include "ui/shell/frame/QuillmarkShell.h"

namespace {
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '|';
  return text;
}

class PrintingPresenter : public platform::MessagePresenter {
 public:
  std::deque<std::string> answers;
  std::string answerWhen;
  int Show(const std::string& text, const std::string&, unsigned int flags) override {
    std::printf("message %s\n", OneLine(text).c_str());
    std::fflush(stdout);
    return platform::DefaultAnswer(flags);
  }
  bool AskText(const std::string& prompt, const std::string&, bool, std::string& answer) override {
    std::printf("asked %s\n", OneLine(prompt).c_str());
    std::fflush(stdout);
    // The question stays open, its loop running, as a dialog's would.
    std::error_code ec;
    while (!answerWhen.empty() && !std::filesystem::exists(answerWhen, ec)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(20);
    }
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
  }
};
// Keeps each page open, its loop running as a dialog's would, until a file
// exists; then answers Cancel.
class HeldPages : public WizardPageHost {
 public:
  std::string until;
  int ShowPage(WizardPageModel& page) override {
    std::printf("page open %s\n", page.Caption().c_str());
    std::fflush(stdout);
    QDialog modal;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
      std::error_code ec;
      if (std::filesystem::exists(until, ec)) modal.reject();
    });
    close.start(50);
    // Told as the page closes: a file waiting for it may be taken in the
    // same turn of the loop, before exec() returns.
    QObject::connect(&modal, &QDialog::finished, [] {
      std::printf("page closed\n");
      std::fflush(stdout);
    });
    modal.exec();
    return kAnswerCancel;
  }
};
// Three accounts named for the statements' account numbers, wash sales on,
// and each statement imported into its own account; the trades stored, or -1.
int ImportStatements(const std::string& folder) {
  struct Statement {
    const char* file;
    const char* number;
    const char* name;
  };
  static const Statement kStatements[] = {
      {"beancountimport-investment_buy_sell_income.ofx", "123456789", "Beancount Brokerage Account"},
      {"asgrimofxparser-ofxdata-google.ofx", "StockersTest", "Google Stockers Test Account"},
      {"ofxparse-fidelity.ofx", "01234567890", "Fidelity Retirement Brokerage"},
  };
  Database* db = Database::Instance();
  for (int i = 0; i < 3; ++i) {
    const std::string id = std::to_string(i + 1);
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_num, acct_sync_sch, acct_sync_mthd, acct_tax, "
                     "brok_id, client_id, acct_start_cash) values (" +
                     id + ", '" + kStatements[i].name + "', '" + kStatements[i].number + "', 0, 0, 1, 1010, 1, 0)") ||
        !AcctRptPrefTable::Instance()->AddAccountDefaults(id))
      return -1;
  }
  CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  if (!prefs) return -1;
  prefs->SetString(ClientPrefWashSale, "true");
  if (!prefs->Save()) return -1;
  GetGroupManager()->SetWashSale(true);
  for (const Statement& s : kStatements) {
    CImportOfxDlg dialog;
    if (!dialog.LoadFile(folder + "/" + s.file)) return -1;
    dialog.OnFinish();
    if (!dialog.HasEnded()) return -1;
    dialog.ImportTransactions();
  }
  HTransImporter::ReloadAllManagers();
  GetGroupManager()->ReloadAndRegroup();
  NotifyAllPages();
  int id = -1;
  if (!db->Query(id, "select count(*) from trans_table", false, false, false)) return -1;
  DBQueryResult result;
  db->GetQueryResult(id, result);
  db->DeleteQuery(id);
  return result.size() > 0 && !result[0].empty() ? std::atoi(result[0][0].c_str()) : -1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  platform::SetProgramHome(argv[1]);
  PrintingPresenter presenter;
  std::string hold;
  std::string modalUntil;
  std::string newPassword;
  std::string statements;
  HeldPages heldPages;
  bool beside = false;
  int command = 0;
  std::string handOver;
  std::vector<std::string> words;
  int i = 2;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--answer" && i + 1 < argc)
      presenter.answers.push_back(argv[++i]);
    else if (a == "--set-password" && i + 1 < argc)
      newPassword = argv[++i];
    else if (a == "--hold" && i + 1 < argc)
      hold = argv[++i];
    else if (a == "--answer-when" && i + 1 < argc)
      presenter.answerWhen = argv[++i];
    else if (a == "--beside")
      beside = true;
    else if (a == "--statements" && i + 1 < argc)
      statements = argv[++i];
    else if (a == "--command" && i + 1 < argc)
      command = std::atoi(argv[++i]);
    else if (a == "--hand-over" && i + 1 < argc)
      handOver = argv[++i];
    else if (a == "--modal-until" && i + 1 < argc)
      modalUntil = argv[++i];
    else if (a == "--greeting-until" && i + 1 < argc)
      heldPages.until = argv[++i];
    else if (a == "--") {
      ++i;
      break;
    }
  }
  for (; i < argc; ++i) words.emplace_back(argv[i]);
  int qtArgc = 1;
  researchweb::PrepareWebEngine();
  GuardedApplication app(qtArgc, argv);
  switch (platform::HandOffToRunning(platform::ProgramHome(), CommandLineFile(words), platform::SecondStartWaitMs())) {
    case platform::HandOffResult::kTaken:
      std::printf("handed-off\n");
      return 0;
    case platform::HandOffResult::kBusy:
      std::printf("busy\n");
      return 1;
    case platform::HandOffResult::kNobody:
      break;
  }
  int code = 0;
  {
    CQuillmarkShell shell(words);
    shell.UsePresenter(&presenter);
    if (!heldPages.until.empty()) SetWizardPageHost(&heldPages);
    shell.SetHandOffObserver([](const std::string& path) {
      std::printf("handoff %s\n", path.c_str());
      std::fflush(stdout);
    });
    shell.LoadBesideWindow(beside);
    bool started = shell.InitInstance();
    if (started && beside) {
      CMainFrame* frame = shell.MainFrame();
      std::printf("loading view=%d title=%s loading=%d\n", frame->GetCurrentViewId(),
                  frame->windowTitle().toStdString().c_str(), shell.IsLoading() ? 1 : 0);
      std::fflush(stdout);
      if (command) {
        const bool handled = frame->RouteCommand(command);
        std::printf("command %d handled=%d view=%d engine=%d loading=%d\n", command, handled ? 1 : 0,
                    frame->GetCurrentViewId(), IsEngineStarted() ? 1 : 0, shell.IsLoading() ? 1 : 0);
        std::fflush(stdout);
      }
      if (!handOver.empty()) {
        // Before this thread's event loop has run again: the load has not
        // ended for the program yet, whatever its thread has done.
        const platform::HandOffResult result = platform::HandOffToRunning(platform::ProgramHome(), handOver, platform::SecondStartWaitMs());
        std::printf("second %s\n", result == platform::HandOffResult::kTaken  ? "taken"
                                   : result == platform::HandOffResult::kBusy ? "busy"
                                                                              : "nobody");
        std::fflush(stdout);
      }
      // The engine's start ends on this thread's event loop.
      while (shell.IsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (!IsEngineStarted()) started = false;
    }
    if (started) {
      CMainFrame* frame = shell.MainFrame();
      std::printf("started state=%d view=%d title=%s trans_cur=%s rpt_cur=%s engine=%d\n", shell.StartupState(),
                  frame->GetCurrentViewId(), frame->windowTitle().toStdString().c_str(),
                  shell.App()->GetValue("trans_cur").c_str(), shell.App()->GetReportCurrency().c_str(),
                  IsEngineStarted() ? 1 : 0);
      std::fflush(stdout);
      if (!newPassword.empty() && SetUserPassword("1", newPassword)) std::printf("password set\n");
      if (!statements.empty()) {
        const int trades = ImportStatements(statements);
        if (trades < 0)
          std::printf("statements failed\n");
        else
          std::printf("statements %d\n", trades);
        std::fflush(stdout);
      }
      if (!hold.empty()) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
          std::error_code ec;
          if (std::filesystem::exists(hold, ec)) {
            poll.stop();
            frame->close();
          }
        });
        poll.start(50);
        std::printf("ready\n");
        std::fflush(stdout);
        if (!modalUntil.empty()) {
          QTimer::singleShot(0, [&] {
            QDialog modal(frame);
            QTimer close;
            QObject::connect(&close, &QTimer::timeout, [&] {
              std::error_code ec;
              if (std::filesystem::exists(modalUntil, ec)) modal.accept();
            });
            close.start(50);
            QTimer::singleShot(0, [] {
              std::printf("modal open\n");
              std::fflush(stdout);
            });
            // Told as the window closes: a file waiting for it may be taken
            // in the same turn of the loop, before exec() returns.
            QObject::connect(&modal, &QDialog::finished, [] {
              std::printf("modal closed\n");
              std::fflush(stdout);
            });
            modal.exec();
          });
        }
        app.exec();
      }
    } else {
      std::printf("failed\n");
      code = 1;
    }
    shell.ExitInstance();
  }
  // A job started inside another one fails the run (the check is on).
  if (platform::IsJobNestingRefused() && platform::JobNestingReports() > 0) {
    std::printf("nested jobs %d\n", platform::JobNestingReports());
    if (code == 0) code = 3;
  }
  std::printf("ended engine=%d\n", IsEngineStarted() ? 1 : 0);
  return code;
}
