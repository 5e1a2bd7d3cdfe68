// The program under Xvfb, driven as a person would: a split applied at the
// start, then File > Import of a statement whose buy is dated before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// One buy of 40 ACME at 30 on 04/02/2012.
const char* const kEarlierBuy =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20121001120000"
    "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<INVSTMTRS><DTASOF>20121001<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>01234567890"
    "</INVACCTFROM><INVTRANLIST><DTSTART>20120101<DTEND>20121001"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-139<DTTRADE>20120402100000<DTSETTLE>20120405</INVTRAN>"
    "<SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID><UNITS>40<UNITPRICE>30.00<COMMISSION>0.00"
    "<TOTAL>-1200.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
    "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
    "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>000886101<UNIQUEIDTYPE>CUSIP</SECID>"
    "<SECNAME>ACME WIDGETS<TICKER>ACME</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
    "</OFX>\n";

}  // namespace

// The split pending in the home is applied at the start; the imported buy,
// dated before it, is split like the lots held on its date (80 at 15), and
// the import ends with its summary alone.
TEST(ShellProcesses, AnImportedBuyDatedBeforeAnAppliedSplitIsSplitUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("split-import");
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "0"}).rfind("error", 0), std::string::npos);
  ASSERT_EQ(qmtest::RunProbe({home, "split"}), "split applied=0 links=0 reopened=");
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("split-import");
  const std::string statement = walk.files + "/statement.ofx";
  std::ofstream(statement, std::ios::binary) << kEarlierBuy;
  const std::string shot = walk.files + "/split-import.png";

  const shelltest::Run run = walk.Drive(xvfb, "1280x800", home, {
                           "title:Quillmark - Accounts", "main", "keys:ctrl+i", "window:Import Transactions File",
                           "type:" + statement, "accept:Import Transactions File",
                           "window:File Import...", "keys:alt+f", "log:1 trade imported into Harbor Brokerage",
                           "dismiss:Quillmark", "main", "quiet", "shot:" + shot, "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  const std::string told = qmtest::ReadBytes(walk.messages);
  const std::string stderrText = qmtest::ReadBytes(walk.errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  // Ended by File > Exit with status 0.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << shelltest::AllLines(lines);
  EXPECT_EQ(told, "Quillmark: 1 trade imported into Harbor Brokerage\n");
  EXPECT_EQ(stderrText.find("nested job"), std::string::npos) << stderrText;
  EXPECT_EQ(qmtest::RunProbe({home, "splitstate"}), "split applied=1 links=3 reopened=200@20.00,100@22.00,80@15.00");
  EXPECT_TRUE(qmtest::LeaveForLooking(shot, QM_SMOKE_OUT));
}
