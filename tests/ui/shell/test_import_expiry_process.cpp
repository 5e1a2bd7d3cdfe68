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
#include "tests/ui/shell/DriveWalk.h"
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
  const shelltest::DriveWalk walk("import-expiry");
  const std::string statement = walk.files + "/statement.ofx";
  std::ofstream(statement, std::ios::binary) << kStatement;

  const std::string expiry =
      "Quillmark: 1 option position closed after the import: 1 expired.|Expired: ACMEC20||To undo it, use Tools > "
      "Options - Undo Exercise/Assign.";
  const shelltest::Run run = walk.Drive(xvfb, "1280x800", home, {
                           // Once the start has ended, File > Import > Transactions File by its
                           // accelerator, Ctrl+I, and the statement typed into the file dialog: the
                           // completion of its name shows (the text has arrived), Escape closes that
                           // list and Enter opens the file.
                           "title:Quillmark - Accounts", "main", "keys:ctrl+i", "window:Import Transactions File",
                           "type:" + statement, "accept:Import Transactions File",
                           // The account is the home's only one: Finish.
                           "window:File Import...", "keys:alt+f",
                           // The import's summary, then the expiry's message.
                           "log:1 trade imported into Harbor Brokerage", "dismiss:Quillmark",
                           "log:Expired: ACMEC20", "dismiss:Quillmark",
                           // The program answers: Tools > Options - Undo Exercise/Assign
                           // opens its dialog, and Escape closes it.
                           "main", "keys:alt+t", "menus:1", "keys:d", "window:Undo Exercise/Assign/Expire Events",
                           "keys:Escape", "gone:Undo Exercise/Assign/Expire Events", "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  const std::string told = qmtest::ReadBytes(walk.messages);
  const std::string stderrText = qmtest::ReadBytes(walk.errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end());
  // Told in this order: what the import stored, then what the expiry did.
  EXPECT_EQ(told, "Quillmark: 1 trade imported into Harbor Brokerage\n" + expiry + "\n");
  for (const char* fault : {"Recursive call detected", "Timers cannot be started from another thread",
                            "nested job", "QObject::startTimer", "Cannot create children for a parent"})
    EXPECT_EQ(stderrText.find(fault), std::string::npos) << fault << "\n" << stderrText;
  // The statement's trade and the call's expiry are stored.
  EXPECT_EQ(qmtest::RunProbe({home, "state"}), "state Harbor Brokerage:3 seeds=whole");
}
