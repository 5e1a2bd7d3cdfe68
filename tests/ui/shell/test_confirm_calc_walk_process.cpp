// The program under Xvfb, driven as a person would: a statement whose two
// buys' amounts disagree with their quantities and prices, then Tools >
// Confirm Amount Calculations: Find, Quantity, both rows ticked, Update, OK.
// The rows go, the Transactions screen reloads behind its job's window while
// the dialog's list repaints, and the next job (another Find) still starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/DriveWalk.h"
#include "tests/ui/shell/ShellTestSupport.h"

namespace {

// Two buys of ACME: 100.5 shares at 50.00 stated as 100 shares for 5,025.00,
// and 10.5 at 20.00 stated as 10 shares for 210.00.
const char* const kDisagreeingBuys =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20121001120000"
    "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<INVSTMTRS><DTASOF>20121001<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>01234567890"
    "</INVACCTFROM><INVTRANLIST><DTSTART>20120101<DTEND>20121001"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-1<DTTRADE>20120402100000<DTSETTLE>20120405</INVTRAN>"
    "<SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID><UNITS>100<UNITPRICE>50.00<COMMISSION>0.00"
    "<TOTAL>-5025.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-2<DTTRADE>20120502100000<DTSETTLE>20120505</INVTRAN>"
    "<SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>20.00<COMMISSION>0.00"
    "<TOTAL>-210.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
    "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
    "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID>"
    "<SECNAME>ACME WIDGETS<TICKER>ACME</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
    "</OFX>\n";

const char* const kDialog = "Recalculate Missing or Inconsistent Data Fields";

}  // namespace

TEST(ShellProcesses, ConfirmAmountCalculationsUpdatesEveryRowAndTheNextJobStartsUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("confirm-calc");
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "0"}).rfind("error", 0), std::string::npos);
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("confirm-calc");
  const std::string statement = walk.files + "/statement.ofx";
  std::ofstream(statement, std::ios::binary) << kDisagreeingBuys;
  const std::string shot = walk.files + "/confirm-calc-updated.png";
  const std::string dialog = std::string("window:") + kDialog;

  const shelltest::Run run = walk.Drive(
      xvfb, "1280x800", home,
      {"title:Quillmark - Accounts", "main", "keys:ctrl+i", "window:Import Transactions File", "type:" + statement,
       "accept:Import Transactions File", "window:File Import...", "keys:alt+f",
       "log:2 trades imported into Harbor Brokerage", "dismiss:Quillmark", "main", "quiet",
       // Tools > Confirm Amount Calculations: Find for every account lists
       // both buys.
       "main", "keys:alt+t", "menus:1", "keys:c", dialog, "keys:alt+f", "window:Find Math Errors", "keys:alt+o",
       "quiet", dialog,
       // Quantity; each row ticked from the keyboard (the list's first
       // column), then Update and OK: every row of the list is stored.
       "keys:alt+q", "keys:Tab", "keys:Down", "keys:space", "keys:Down", "keys:space", "keys:alt+u",
       "log:about to apply changes", "dismiss:Quillmark", "quiet", "quiet", dialog, "shot:" + shot,
       // The next job starts: Find again finds nothing left.
       "keys:alt+f", "window:Find Math Errors", "keys:alt+o", "log:No transactions were found", "dismiss:Quillmark",
       "quiet", dialog, "keys:alt+c", std::string("gone:") + kDialog, "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  const std::string told = qmtest::ReadBytes(walk.messages);
  const std::string stderrText = qmtest::ReadBytes(walk.errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  // Ended by File > Exit with status 0: nothing was thrown, no job refused.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << shelltest::AllLines(lines);
  for (const char* fault : {"nested job", "Qt has caught an exception", "did not finish", "the window failed"})
    EXPECT_EQ(stderrText.find(fault), std::string::npos) << fault << "\n" << stderrText;
  // The question, and no error after it: Find then finds nothing left.
  EXPECT_EQ(told,
            "Quillmark: 2 trades imported into Harbor Brokerage\n"
            "Quillmark: QM is about to apply changes to the transactions | you have designated. Select \"OK\" to "
            "proceed.\n"
            "Quillmark: No transactions were found\n");
  EXPECT_TRUE(qmtest::LeaveForLooking(shot, QM_SMOKE_OUT));
}
