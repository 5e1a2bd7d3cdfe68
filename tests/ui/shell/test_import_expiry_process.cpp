// The program under Xvfb, driven as a person would: File > Import of an OFX
// statement for an account that holds a call past its expiry, still open.
#include <gtest/gtest.h>

#include <algorithm>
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

// A statement of one bought ACME stock.
const char* const kStatement =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20250320120000"
    "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<INVSTMTRS><DTASOF>20250320<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>01234567890"
    "</INVACCTFROM><INVTRANLIST><DTSTART>20250101<DTEND>20250320"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-1<DTTRADE>20250310093000<DTSETTLE>20250312</INVTRAN>"
    "<SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>20.00<COMMISSION>1.00"
    "<TOTAL>-201.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
    "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
    "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID>"
    "<SECNAME>ACME WIDGETS<TICKER>ACME</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
    "</OFX>\n";

}  // namespace

// The import ends with its summary; then the call is expired behind a
// progress window of its own and a message names it; the program answers
// afterwards (the dialog to undo it opens) and ends normally. Nothing
// ran a window's loop off its thread or one job inside another: the
// program's standard error says nothing of it, and with the job check on it
// would have refused such a start and ended with a failure.
TEST(ShellProcesses, AnOfxImportExpiresTheAccountsExpiredCallAfterItAndNamesItUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("import-expiry");
  // An account with a call on ACME bought in January 2024, expiring in June
  // 2024, still open.
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "0"}).rfind("error", 0), std::string::npos);
  ASSERT_EQ(qmtest::RunProbe({home, "call", "ACMEC20", "2024"}), "state Harbor Brokerage:1 seeds=whole");
  // No greeting at the start.
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const std::string files = qmtest::MakeTempFolder("import-expiry-files");
  const std::string statement = files + "/statement.ofx";
  std::ofstream(statement, std::ios::binary) << kStatement;
  const std::string messages = files + "/messages.log";
  const std::string errors = files + "/qmpro-stderr.log";

  platform::ChildProcess drive;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  // The import makes the program the one for ".ofx" files: in folders of
  // this test's own, not those the other tests look at.
  options.extraEnvironment["XDG_DATA_HOME"] = files + "/xdg-data";
  options.extraEnvironment["XDG_CONFIG_HOME"] = files + "/xdg-config";
  options.extraEnvironment["QUILLMARK_MESSAGE_LOG"] = messages;
  options.extraEnvironment["QUILLMARK_CHECK_JOBS"] = "1";
  // The real X platform of the Xvfb display, not the tests' offscreen one.
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  const std::string expiry =
      "Quillmark: 1 option position closed after the import: 1 expired.|Expired: ACMEC20||To undo it, use Tools > "
      "Options - Undo Exercise/Assign.";
  ASSERT_TRUE(drive.Start({xvfb, "-a", "-s", "-screen 0 1280x800x24", QM_SHELL_DRIVE, QM_QMPRO, home, errors,
                           // Once the start has ended, File > Import > Transactions File by its
                           // accelerator, Ctrl+I, and the statement typed into the file dialog: the
                           // completion of its name shows (the text has arrived), Escape closes that
                           // list and Enter opens the file.
                           "title:Quillmark - Accounts", "main", "keys:ctrl+i", "window:Import Transactions File",
                           "type:" + statement, "menus:1", "keys:Escape", "nomenus", "keys:Return",
                           // The account is the home's only one: Finish.
                           "window:File Import...", "keys:alt+f",
                           // The import's summary, then the expiry's message.
                           "log:1 trade imported into Harbor Brokerage", "dismiss:Quillmark",
                           "log:Expired: ACMEC20", "dismiss:Quillmark",
                           // The program answers: Tools > Options - Undo Exercise/Assign
                           // opens its dialog, and Escape closes it.
                           "main", "keys:alt+t", "menus:1", "keys:d", "window:Undo Exercise/Assign/Expire Events",
                           "keys:Escape", "gone:Undo Exercise/Assign/Expire Events", "exit"},
                          options));
  std::vector<std::string> lines;
  std::string line;
  // The driver's own guard for each step (minutes) ends a hung run first.
  while (drive.ReadLine(line, 900000)) lines.push_back(line);
  EXPECT_EQ(drive.WaitAtMost(60000), 0) << shelltest::AllLines(lines);
  const std::string told = qmtest::ReadBytes(messages);
  const std::string stderrText = qmtest::ReadBytes(errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << shelltest::AllLines(lines) << "\nmessages:\n"
                                      << told << "\nstderr:\n"
                                      << stderrText;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end());
  // Told in this order: what the import stored, then what the expiry did.
  EXPECT_EQ(told, "Quillmark: 1 trade imported into Harbor Brokerage\n" + expiry + "\n");
  for (const char* fault : {"Recursive call detected", "Timers cannot be started from another thread",
                            "nested job", "QObject::startTimer", "Cannot create children for a parent"})
    EXPECT_EQ(stderrText.find(fault), std::string::npos) << fault << "\n" << stderrText;
  // The statement's trade and the call's expiry are stored.
  EXPECT_EQ(qmtest::RunProbe({home, "state"}), "state Harbor Brokerage:3 seeds=whole");
}
