// The real qmpro under Xvfb on a home of 100,000 trades, acted on while its
// data still load beside the shown window: a second start hands its file
// over and the file is imported once the load has ended; File > Exit and the
// close box end the program once the load has ended, without the rest of
// the start (the greeting, the start's report line).
//
// The File menu is opened first: while a menu is open the start cannot go
// on past the load, so what the test does then happens during the start
// however fast the machine is, as long as the menu opened before the load
// had ended (the window's title is still "Quillmark - Welcome" then). On a
// machine fast enough to end the load before the menu opens, the start's
// greeting opens first; the test closes it as a person would and checks what
// still holds after a start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/ShellTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTrades[] = "100000";
constexpr char kAccount[] = "Harbor Brokerage";
// The window's title while the data load (and the File menu holds the start).
constexpr char kHeldMenu[] = "menu f title=Quillmark - Welcome";

// A statement of one stock purchase for any account.
constexpr char kStatement[] =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\n"
    "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20200701120000<LANGUAGE>ENG"
    "</SONRS></SIGNONMSGSRSV1>\n"
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1001<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<INVSTMTRS><DTASOF>20200630<CURDEF>USD\n"
    "<INVACCTFROM><BROKERID>example.com<ACCTID>X123456</INVACCTFROM>\n"
    "<INVTRANLIST><DTSTART>20200101<DTEND>20200630\n"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-1001<DTTRADE>20200115093000<DTSETTLE>20200117<MEMO>BOUGHT IBM</INVTRAN>\n"
    "<SECID><UNIQUEID>459200101<UNIQUEIDTYPE>CUSIP</SECID><UNITS>100<UNITPRICE>120.50<COMMISSION>7.95"
    "<TOTAL>-12057.95\n"
    "<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>\n"
    "</INVTRANLIST>\n"
    "</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>\n"
    "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>459200101<UNIQUEIDTYPE>CUSIP</SECID>\n"
    "<SECNAME>INTL BUSINESS MACHINES<TICKER>IBM</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1>\n"
    "</OFX>\n";

// The driver lies beside the smoke driver.
std::string LoadDriver() { return (fs::path(QM_SHELL_SMOKE).parent_path() / "qm_load_driver").string(); }

void SetSetting(const std::string& home, const std::string& key, const std::string& value) {
  std::ifstream in(home + "/quillmark.ini");
  std::string text, line;
  bool done = false;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) {
      line = key + "=" + value;
      done = true;
    }
    text += line + "\n";
  }
  if (!done) text += key + "=" + value + "\n";
  std::ofstream(home + "/quillmark.ini") << text;
}

// A home started once (its settings and version in place) whose one account
// holds a trader's long history: its first grouping takes a while.
std::string LargeHome(const std::string& name) {
  const std::string home = shelltest::FreshHome(name);
  const shelltest::Run first = shelltest::RunProbe(home, {});
  EXPECT_EQ(first.status, 0) << testing::PrintToString(first.lines);
  const std::string state = qmtest::RunProbe({home, "history", kAccount, kTrades});
  EXPECT_EQ(state.rfind(std::string("state ") + kAccount + ":" + kTrades + " ", 0), 0u) << state;
  return home;
}

// The number of trades of the account, as the database probe finds them.
long Trades(const std::string& home) {
  const std::string state = qmtest::RunProbe({home, "state"});
  const std::string prefix = std::string("state ") + kAccount + ":";
  if (state.rfind(prefix, 0) != 0) return -1;
  return std::atol(state.c_str() + prefix.size());
}

struct Driven {
  std::vector<std::string> lines;
  int status = -1;
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // Lines that begin with the prefix.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// Runs qmpro on the home under Xvfb through the load driver's steps; the
// start's report (QUILLMARK_STARTUP_REPORT) goes to `report`.
Driven Drive(const std::string& home, const std::string& report, const std::vector<std::string>& steps) {
  Driven run;
  const std::string xvfb = platform::FindProgram("xvfb-run");
  EXPECT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  if (xvfb.empty()) return run;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  // A desktop of its own: an import may make the program the default for
  // its file type there, which the other tests' desktop must not see.
  const std::string desktop = qmtest::MakeTempFolder(fs::path(home).filename().string() + "-desktop");
  options.extraEnvironment["XDG_DATA_HOME"] = desktop + "/data";
  options.extraEnvironment["XDG_CONFIG_HOME"] = desktop + "/config";
  options.extraEnvironment["QUILLMARK_STARTUP_REPORT"] = report;
  // The real X platform of the Xvfb display, not the tests' offscreen one.
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  std::vector<std::string> args{xvfb, "-a", "-s", "-screen 0 1280x800x24", LoadDriver(), QM_QMPRO, home};
  args.insert(args.end(), steps.begin(), steps.end());
  platform::ChildProcess driver;
  EXPECT_TRUE(driver.Start(args, options));
  std::string line;
  // The driver's own step guard (ten minutes) ends a hung run first.
  while (driver.ReadLine(line, 900000)) run.lines.push_back(line);
  run.status = driver.WaitAtMost(shelltest::kEndGuardMs);
  return run;
}

// The lines of the start's report: the first once the window answered, the
// second once the start had ended (the first screen, the greeting, the
// command-line file).
int ReportLines(const std::string& report) {
  std::ifstream in(report);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += !line.empty();
  return n;
}

// A second start during the load hands its file over and ends with success;
// the file is imported once, after the load. The second may end at once, or
// late (as on a machine busy with other work): then it is held at its end
// until the first has opened the import of the file it handed over, and the
// first's windows shown meanwhile are the first's: the second showed none.
TEST(ShellProcesses, ASecondStartDuringTheLoadHandsItsFileOverAndItIsImportedOnceTheLoadHasEnded) {
  struct Case {
    const char* name;
    bool late;
    std::vector<std::string> steps;  // the statement's path follows "second:"
  } cases[] = {
      // The File menu holds the start; the second start hands the file over
      // meanwhile and ends at once. Once the menu has closed, the load's end
      // lets the start go on, and the import opens: its account is chosen
      // with Finish, its summary closed; then File > Exit.
      {"load-handoff",
       false,
       {"window", "menu:f", "second:", "key:Escape", "dialog:File Import:Return", "dialog:Quillmark:Return", "menu:f",
        "key:x", "end"}},
      // No menu holds the start: the file handed over during the load is
      // imported once the start has ended, while the second is still held.
      {"load-handoff-slow",
       true,
       {"window", "slow-second:", "dialog:File Import:Return", "dialog:Quillmark:Return", "menu:f", "key:x", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = LargeHome(c.name);
    // No greeting: the file is opened as soon as the start has ended.
    SetSetting(home, "startup_tip", "0");
    const std::string files = qmtest::MakeTempFolder(std::string(c.name) + "-files");
    const std::string statement = files + "/statement.ofx";
    std::ofstream(statement, std::ios::binary) << kStatement;
    const std::string report = files + "/report.txt";
    std::vector<std::string> steps = c.steps;
    for (std::string& step : steps)
      if (step == "second:" || step == "slow-second:") step += statement;

    const Driven run = Drive(home, report, steps);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(run.lines);
    EXPECT_TRUE(run.Has("driver ok")) << testing::PrintToString(run.lines);
    if (c.late) {
      // The second reached its end and was held there until the first's
      // import opened.
      EXPECT_TRUE(run.Has("second held")) << testing::PrintToString(run.lines);
      EXPECT_EQ(run.Count("second let go at File Import"), 1) << testing::PrintToString(run.lines);
    } else {
      EXPECT_TRUE(run.Has("window Quillmark - Welcome")) << testing::PrintToString(run.lines);
      if (!run.Has(kHeldMenu))
        std::printf("note: the load had ended before the File menu opened; the hand-over came after the start\n");
    }
    // Taken, not refused as busy (a refusal shows its message and ends with 1).
    EXPECT_TRUE(run.Has("second 0")) << testing::PrintToString(run.lines);
    EXPECT_EQ(run.Count("second shows"), 0) << testing::PrintToString(run.lines);
    // The import opened for the file, once, after the load.
    EXPECT_EQ(run.Count("dialog File Import"), 1) << testing::PrintToString(run.lines);
    EXPECT_EQ(run.Count("seen "), 0) << testing::PrintToString(run.lines);
    EXPECT_TRUE(run.Has("exit 0")) << testing::PrintToString(run.lines);
    // The start ended (its report's second line) and the statement was
    // stored.
    EXPECT_EQ(ReportLines(report), 2);
    EXPECT_GT(Trades(home), std::atol(kTrades));
  }
}

TEST(ShellProcesses, FileExitOrTheCloseBoxDuringTheLoadEndsTheProgramWithoutTheRestOfTheStart) {
  struct Case {
    const char* name;
    std::vector<std::string> close;
  } cases[] = {
      // File > Exit by its mnemonic, chosen in the menu that holds the start.
      {"load-exit", {"key:x"}},
      // The close box, as a window manager asks for it, with the menu open.
      {"load-close", {"close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = LargeHome(c.name);
    // The greeting is on (as on every new home): it would open once the
    // engine had started.
    SetSetting(home, "startup_tip", "1");
    const std::string report = qmtest::MakeTempFolder(std::string(c.name) + "-files") + "/report.txt";
    std::vector<std::string> steps{"window", "menu:f"};
    steps.insert(steps.end(), c.close.begin(), c.close.end());
    steps.push_back("end");
    const Driven run = Drive(home, report, steps);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(run.lines);
    EXPECT_TRUE(run.Has("driver ok")) << testing::PrintToString(run.lines);
    EXPECT_TRUE(run.Has("exit 0")) << testing::PrintToString(run.lines);
    if (run.Has(kHeldMenu)) {
      // Chosen during the start: no greeting, no question, and the start
      // never ended (its report has only the window's line).
      EXPECT_EQ(run.Count("seen "), 0) << testing::PrintToString(run.lines);
      EXPECT_EQ(ReportLines(report), 1);
    } else {
      // The load had ended before the menu opened: the greeting came first
      // and was closed; the exit then ended the program.
      EXPECT_EQ(run.Count("menu f blocked by "), 1) << testing::PrintToString(run.lines);
      std::printf("note: the load had ended before the File menu opened (%s)\n", c.name);
    }
    // The data are whole for the next start.
    EXPECT_EQ(Trades(home), std::atol(kTrades));
  }
}

}  // namespace
