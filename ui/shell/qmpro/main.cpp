// qmpro: the Quillmark program.
//
//   qmpro [--home DIR] [Qt options] [-user NAME] [FILE...]
//
// A file named on the command line (its words joined by single blanks) is
// imported once the program has started; when the program already runs on the
// same home, the file is handed to it and this start ends.
//
// With QUILLMARK_CHECK_JOBS=1 set, a job started inside another job is
// refused, told on standard error, and the program ends with status 3.
//
// With QUILLMARK_STARTUP_REPORT=FILE set, the program writes into FILE the
// milliseconds from its process start to a usable main window (its event
// loop's first turn), and on a second line those to the end of its start
// (the engine started and the first screen showing its data).
//
// With QUILLMARK_HANDOFF_WAIT_MS=N set, a second start waits up to N
// milliseconds (not five seconds) for the running program's answer.
//
// With QUILLMARK_LOAD_GATE=FILE set, the data's load beside the window begins
// only once FILE exists (or the window has closed): a start can be held in
// its load, the window answering meanwhile, until whoever watches it lets
// it go on.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ledgerbase/Database.h"
#include "platform/InstanceHandOff.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "platform/TerminationWatch.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/AppStartup.h"
#include "ui/controls/GuardedApplication.h"
#include "ui/research/ResearchWeb.h"
#include "ui/shell/frame/QuillmarkShell.h"

namespace {
// Milliseconds since this process started (the system's record of its start,
// in clock ticks since boot).
double MsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Field 22 (starttime); the text after ") " starts at field 3.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const double ticks = std::strtod(field.c_str(), nullptr);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  return nowMs - ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}
}  // namespace

int main(int argc, char** argv) {
  // Stop signals close the database in order, whatever thread gets them.
  platform::WatchTermination([](int) { Database::CloseAtExit(); });
  if (!platform::TakeHomeArgument(argc, argv)) {
    std::fprintf(stderr, "qmpro: --home needs a folder\n");
    return 2;
  }
  // The database server starts while the window system is made ready.
  BeginDatabaseStart();
  researchweb::PrepareWebEngine();
  GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmark"));
  QApplication::setDesktopFileName(QStringLiteral("quillmark"));
  QApplication::setQuitOnLastWindowClosed(true);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  // The program already runs on this home: it takes the file (or only comes
  // forward) and this start ends once it has; when it cannot take it in time,
  // this start says so and ends.
  switch (platform::HandOffToRunning(platform::ProgramHome(), CommandLineFile(words), platform::SecondStartWaitMs())) {
    case platform::HandOffResult::kTaken:
      AwaitDatabaseStart();
      return 0;
    case platform::HandOffResult::kBusy:
      std::fprintf(stderr, "qmpro: %s\n", platform::kHandOffBusyMessage);
      QMessageBox::warning(nullptr, QStringLiteral("Quillmark"), QString::fromUtf8(platform::kHandOffBusyMessage));
      AwaitDatabaseStart();
      return 1;
    case platform::HandOffResult::kNobody:
      break;
  }

  int code = 1;
  {
    const char* reportSetting = std::getenv("QUILLMARK_STARTUP_REPORT");
    const std::string report = reportSetting ? reportSetting : "";
    // The report's second line: when the start had ended (the first screen
    // shows its data), written once the first line is.
    double startedMs = -1;
    bool firstWritten = false;
    const auto writeStarted = [&] {
      if (std::FILE* f = std::fopen(report.c_str(), "a")) {
        std::fprintf(f, "%.0f\n", startedMs);
        std::fclose(f);
      }
    };
    CQuillmarkShell shell(words);
    // The window answers while the engine's first grouping runs.
    shell.LoadBesideWindow(true);
    if (const char* gate = std::getenv("QUILLMARK_LOAD_GATE"); gate && *gate) {
      const std::string file = gate;
      shell.SetLoadGate([file](const std::function<bool()>& closed) {
        while (!closed() && !std::filesystem::exists(file))
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
    }
    if (!report.empty())
      shell.SetStartedObserver([&] {
        startedMs = MsSinceProcessStart();
        if (firstWritten) writeStarted();
      });
    if (shell.InitInstance()) {
      if (!report.empty()) {
        // Written once the event loop has shown and painted the window.
        QTimer::singleShot(0, [&] {
          if (std::FILE* f = std::fopen(report.c_str(), "w")) {
            std::fprintf(f, "%.0f\n", MsSinceProcessStart());
            std::fclose(f);
          }
          firstWritten = true;
          if (startedMs >= 0) writeStarted();
        });
      }
      code = app.exec();
    }
    shell.ExitInstance();
  }
  AwaitDatabaseStart();
  // With the job check on (as under the tests), a job started inside
  // another one ends the program with a failure.
  if (platform::IsJobNestingRefused() && platform::JobNestingReports() > 0) {
    std::fprintf(stderr, "qmpro: %d nested job start(s) refused\n", platform::JobNestingReports());
    if (code == 0) code = 3;
  }
  return code;
}
