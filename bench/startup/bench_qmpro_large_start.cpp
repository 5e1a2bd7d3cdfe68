// The program's start on a home that holds a trader's 100,000 trades, as the
// user meets it on the display, each start a fresh qmpro process:
//   - an ordinary start: from the process start to the main window showing;
//     to the window answering (File opens its menu on Alt+F, typed as a
//     keyboard gives it from the moment the window shows); and, as the
//     program reports it, to the first screen showing its data (the end of
//     its start: the engine started beside the window, its first grouping
//     shown), which is what the user waits for;
//   - the first start of a new version on that home (the data are dumped and
//     loaded back into new tables before the window shows), to the same two
//     moments.
// The home is built before anything is timed: the default client's three
// accounts with the regrouping benchmarks' history (bench/RegroupHistory.h).
// Floors, measured in each round beside the figures, in a process of its own
// on the same home and the same display (bench/startup/LargeStartFloor.h),
// each counted from the process start:
//   window answering:   a bare Qt main window shown and the server's start
//                       on the home (the window answers before the engine's
//                       first select is done);
//   data showing:       that, and a raw select of every trade (the rows the
//                       engine's first grouping reads);
//   a new version's:    each of those and the same trades written again as
//                       prebuilt 1000-row INSERTs in one transaction (the
//                       least work of the reload).
// Every round's ratios are printed with the medians.
// A set-up that fails, a window that never shows or never answers prints
// "ERROR" and ends the run non-zero. Without a display the benchmark runs
// itself under xvfb-run.
//
//   qm_bench_qmpro_large_start [RUNS]
//
// QM_BENCH_DIVISOR divides the number of trades (continuous integration runs
// it small).
// Qt is not used here; Xlib's macros stay in this file.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchSize.h"
#include "bench/RawSelect.h"
#include "bench/RegroupHistory.h"
#include "bench/startup/LargeStartFloor.h"
#include "bench/startup/SpawnQmpro.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"
#include "tests/ui/shell/smoke/XWindows.h"
#include "ui/shell/app/AppStartup.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---------------------------------------------------------------------------
// The children that build the home and measure the floors.

bool OpenHome(const std::string& home, bool& created) {
  platform::SetProgramHome(home);
  RegisterEnumerations();
  Database* db = Database::Instance();
  created = false;
  if (!db->init("qm_db", "", "root", "", 0, created)) {
    std::fprintf(stderr, "ERROR: the server did not start on %s: %s\n", home.c_str(), db->GetStartError().c_str());
    return false;
  }
  return true;
}

// Builds the home: its database and the default client's trades. Prints the
// seconds of the trades' bare insert.
int Fill(const std::string& home, int trades) {
  bool created = false;
  if (!OpenHome(home, created)) return 1;
  if (!created) {
    std::fprintf(stderr, "ERROR: the home to fill was not new\n");
    return 1;
  }
  Database* db = Database::Instance();
  double seconds = 0;
  // Client 1 is the one every new home has ("default"), which qmpro opens.
  if (!qmbench::InsertRegroupSymbols(db, false) ||
      !qmbench::FillRegroupHistory(db, 1, "Trading", 7u, trades, 1, seconds)) {
    std::fprintf(stderr, "ERROR: the trades of the home were refused\n");
    return 1;
  }
  std::printf("%.3f\n", seconds * 1000.0);
  std::fflush(stdout);
  Database::Destruct();
  return 0;
}

// ---------------------------------------------------------------------------
// Processes.

// Runs this program with the arguments; its output, or false on a failure.
bool RunSelf(const std::vector<std::string>& words, std::string& out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
  std::string self = platform::ExecutablePath();
  std::vector<std::string> args = {self};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFds[1]);
  out.clear();
  char buf[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (spawned) waitpid(pid, &status, 0);
  return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---------------------------------------------------------------------------
// The display, looked at from outside as the smoke driver does.

using qmx::Chord;
using qmx::MappedTopWindows;
using qmx::Popups;
using qmx::TopWindow;

// One start of qmpro on the home: milliseconds from the process start to the
// main window showing and to its File menu opening, and the program's own
// report of its first event-loop turn and of the end of its start; false
// when the window does not show, does not answer or the start does not end
// within two minutes.
struct StartTimes {
  double shown = -1, answered = -1, reported = -1, started = -1;
  double peakMb = -1;  // the process's largest resident memory
};

// The program's report: its event loop's first turn and, once its start has
// ended (the engine started, the first screen showing its data), that time.
bool ReadReport(const std::string& report, StartTimes& times) {
  std::ifstream in(report);
  double first = -1, second = -1;
  if (!(in >> first)) return false;
  times.reported = first;
  if (!(in >> second)) return false;
  times.started = second;
  return true;
}

bool StartOnce(Display* d, const std::string& home, StartTimes& times) {
  const std::string report = home + "/../start-report.txt";
  const int before = Popups(d);
  const auto t0 = Clock::now();
  const pid_t pid = qmbench::SpawnQmpro(QM_QMPRO, home, report);
  if (pid < 0) return false;
  const auto deadline = t0 + std::chrono::seconds(std::getenv("QM_BENCH_START_WAIT") ? std::atoi(std::getenv("QM_BENCH_START_WAIT")) : 120);
  Window frame = 0;
  while (!frame && Clock::now() < deadline) {
    for (const TopWindow& w : MappedTopWindows(d))
      if (qmx::IsMainWindow(w)) frame = w.id;
    if (!frame) Sleep(5);
  }
  if (frame) times.shown = Ms(t0, Clock::now());
  // Alt+F, typed at the window as soon as it shows and no other window (the
  // progress window of the engine's start) stands over it; typed again when
  // no menu opened within a second (keys that reach a window blocked by a
  // modal one are lost).
  while (frame && times.answered < 0 && Clock::now() < deadline) {
    bool covered = false;
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && w.id != frame) covered = true;
    if (covered) {
      Sleep(5);
      continue;
    }
    XSetInputFocus(d, frame, RevertToParent, CurrentTime);
    Chord(d, XK_Alt_L, XK_f);
    const auto typed = Clock::now();
    while (times.answered < 0 && Clock::now() - typed < std::chrono::seconds(1)) {
      if (Popups(d) > before) times.answered = Ms(t0, Clock::now());
      else Sleep(5);
    }
  }
  if (times.answered >= 0) {
    Chord(d, 0, XK_Escape);
    for (int i = 0; i < 100 && Popups(d) > before; ++i) Sleep(10);
  }
  if (times.answered < 0) {
    // What the display shows instead, for the error.
    for (const TopWindow& w : MappedTopWindows(d))
      std::fprintf(stderr, "window on the display: \"%s\" %dx%d%s\n", w.name.c_str(), w.w, w.h,
                   w.overrideRedirect ? " (pop-up)" : "");
  }
  // The start goes on beside the window: its end is waited for.
  while (times.answered >= 0 && !ReadReport(report, times) && Clock::now() < deadline) Sleep(5);
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid) times.peakMb = usage.ru_maxrss / 1024.0;
  return frame && times.answered >= 0 && times.started >= 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

const char* Met(bool met) { return met ? "met" : "NOT met"; }

// The home's settings: no tips at the start, and the version that last ran
// (the program's own, or an earlier one, which makes the start an upgrade).
void WriteSettings(const std::string& home, const std::string& version) {
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n"
                                         << g_strSettingCurrentVersion << "=" << version << "\n";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--fill") return Fill(argv[2], std::atoi(argv[3]));
  if (argc == 5 && std::string(argv[1]) == "--floor")
    return qmbench::RunLargeStartFloor(argc, argv, argv[2], std::atoll(argv[3]), std::atoi(argv[4]));
  if (qmbench::NeedsXvfb()) return qmbench::RunUnderXvfb(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int trades = qmbench::Size(100000, 400);

  Display* d = qmx::OpenDisplay();
  if (!d) return qmbench::PlainError("no display or no X test extension");

  const std::string base =
      std::filesystem::temp_directory_path() / ("qm-bench-large-start-" + std::to_string(getpid()));
  const std::string home = base + "/home";
  std::filesystem::create_directories(home);
  struct Cleanup {
    std::string folder;
    ~Cleanup() { std::filesystem::remove_all(folder); }
  } cleanup{base};

  std::string out;
  double insertMs = 0;
  if (!RunSelf({"--fill", home, std::to_string(trades)}, out) || std::sscanf(out.c_str(), "%lf", &insertMs) != 1)
    return qmbench::PlainError("the home of trades could not be built");
  // The fill made the database with no version recorded: the first qmpro
  // start after it is the one of a new version.
  const char* kEarlierVersion = "3.6.00";

  std::vector<double> upgradePeak, upgradeAnswered, upgradeShown, upgradeStarted, started, shown, answered, reported,
      floorServer, floorStart, floorSelect, floorShown, floorInsert, answerRatios, dataRatios, upgradeAnswerRatios,
      upgradeDataRatios;
  for (int i = 0; i < runs; ++i) {
    WriteSettings(home, kEarlierVersion);
    StartTimes upgrade;
    if (!StartOnce(d, home, upgrade))
      return qmbench::PlainError(upgrade.shown < 0      ? "qmpro's window did not show after the upgrade"
                                 : upgrade.answered < 0 ? "qmpro's window did not answer after the upgrade"
                                                        : "qmpro's start did not end after the upgrade");
    upgradeShown.push_back(upgrade.shown);
    upgradePeak.push_back(upgrade.peakMb);
    upgradeAnswered.push_back(upgrade.answered);
    upgradeStarted.push_back(upgrade.started);
    WriteSettings(home, kQuillmarkVersion);
    StartTimes start;
    if (!StartOnce(d, home, start))
      return qmbench::PlainError(start.shown < 0      ? "qmpro's window did not show"
                                 : start.answered < 0 ? "qmpro's window did not answer"
                                                      : "qmpro's start did not end");
    shown.push_back(start.shown);
    answered.push_back(start.answered);
    reported.push_back(start.reported);
    started.push_back(start.started);
    // The floors of this round, on the same display.
    double windowMs = 0, serverMs = 0, doneMs = 0, selectMs = 0, copyMs = 0;
    long long rows = 0;
    const long long spawnedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    if (!RunSelf({"--floor", home, std::to_string(spawnedAt), std::to_string(trades)}, out) ||
        std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf %lld", &windowMs, &serverMs, &doneMs, &selectMs, &copyMs,
                    &rows) != 6)
      return qmbench::PlainError("the floor's window, server start, select or insert was refused");
    if (rows != trades) return qmbench::PlainError("the home does not hold the trades it was built with");
    if (serverMs <= 0 || doneMs <= 0) return qmbench::PlainError("the floor's times were not counted");
    floorShown.push_back(windowMs);
    floorServer.push_back(serverMs);
    floorStart.push_back(doneMs);
    floorSelect.push_back(selectMs);
    floorInsert.push_back(copyMs);
    answerRatios.push_back(start.answered / serverMs);
    dataRatios.push_back(start.started / doneMs);
    upgradeAnswerRatios.push_back(upgrade.answered / (serverMs + copyMs));
    upgradeDataRatios.push_back(upgrade.started / (doneMs + copyMs));
  }
  XCloseDisplay(d);

  auto each = [](const std::vector<double>& v) {
    std::string text;
    char one[32];
    for (double x : v) {
      std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? "" : " ", x);
      text += one;
    }
    return text;
  };
  auto sum = [](const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> v;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) v.push_back(a[i] + b[i]);
    return v;
  };
  const double sh = Median(shown), an = Median(answered), data = Median(started);
  const double up = Median(upgradeAnswered), upData = Median(upgradeStarted);
  std::printf("qmpro start on a home of %d trades (median of %d): window shows %.0f ms; event loop's first turn "
              "%.0f ms\n",
              trades, runs, sh, Median(reported));
  std::printf("  window answering (File menu opens): %.0f ms, %.0f ms after showing; floor (a bare Qt window shown "
              "(%.0f ms) and the server started on the home) %.0f ms; ratio %.2f (median of the rounds' ratios; "
              "each round %s)\n",
              an, an - sh, Median(floorShown), Median(floorServer), Median(answerRatios), each(answerRatios).c_str());
  std::printf("  first screen showing its data (the start ended: engine started, first grouping shown): %.0f ms; "
              "floor (the bare window, the server's start and a raw select of every trade (select %.0f ms)) %.0f "
              "ms; ratio %.2f (median of the rounds' ratios; each round %s)\n",
              data, Median(floorSelect), Median(floorStart), Median(dataRatios), each(dataRatios).c_str());
  std::printf("  targets: answers under 2000 ms after the process starts: %s; under 500 ms after showing: %s; data "
              "showing under 2000 ms: %s\n",
              Met(an < 2000), Met(an - sh < 500), Met(data < 2000));
  std::printf("first start of a new version on that home (dump and reload; median of %d): window shows %.0f ms\n",
              runs, Median(upgradeShown));
  std::printf("  window answering: %.0f ms; floor (the start's window-answering floor and the trades' bare 1000-row "
              "INSERTs in one transaction (%.0f ms)) %.0f ms; ratio %.2f (median of the rounds' ratios; each round "
              "%s)\n",
              up, Median(floorInsert), Median(sum(floorServer, floorInsert)), Median(upgradeAnswerRatios),
              each(upgradeAnswerRatios).c_str());
  std::printf("  first screen showing its data: %.0f ms; floor (the start's data-showing floor and those INSERTs) "
              "%.0f ms; ratio %.2f (median of the rounds' ratios; each round %s)\n",
              upData, Median(sum(floorStart, floorInsert)), Median(upgradeDataRatios),
              each(upgradeDataRatios).c_str());
  const double peak = Median(upgradePeak);
  std::printf("  peak memory of that start: %.0f MB (median; each round %s)\n", peak, each(upgradePeak).c_str());
  std::printf("  target: answers under 8000 ms: %s; peak memory under 600 MB: %s\n", Met(up < 8000),
              Met(peak > 0 && peak < 600));
  return 0;
}
