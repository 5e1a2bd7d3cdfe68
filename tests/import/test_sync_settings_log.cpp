// The "Sync Logging" dialog model: the OFX log channel switched on and off in
// the test home, the e-mail offer through a recording mail hand-off, its
// failures, and the desktop hand-off's argument vector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HLog.h"
#include "import/sync/CSyncLogDialog.h"
#include "import/sync/SyncMailHandOff.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A mail hand-off that records what it was given and fails where told.
class RecordingMailer : public CMapiMailer {
 public:
  // All three start true, so a test that changes none of them sees every step of the hand-off
  // succeed; turning one off makes only that step report failure.
  bool loads = true, logsOn = true, sends = true;
  std::vector<std::string> calls;
  MapiMailMessage sent;

  // IsLoaded follows the outcome set in loads, so a load told to fail also leaves the mailer
  // reporting itself as not loaded.
  bool Load() override {
    calls.push_back("Load");
    loaded = loads;
    return loads;
  }
  bool IsLoaded() const override { return loaded; }
  bool Logon() override {
    calls.push_back("Logon");
    return logsOn;
  }
  bool Send(const MapiMailMessage& message) override {
    calls.push_back("Send");
    // The message is kept before the result is given, so it can be looked at even when the send is
    // told to fail.
    sent = message;
    return sends;
  }
  // Depends on sends alone: a refused logon with sends still true leaves the result at 0, so the
  // logon case is told by Logon's own return value.
  int GetLastResult() const override { return sends ? 0 : 1; }
  void Unload() override {
    calls.push_back("Unload");
    loaded = false;
  }

 private:
  bool loaded = false;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty text instead of an error,
// so a missing file shows up as a failed comparison in the test that reads it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log channels, the recorded messages and the installed mailer are shared by the whole
// process, so each test starts with no OFX channel and no messages, and puts them back afterwards.
class SyncLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::Messages().Clear();
    HLog::Instance()->CloseChannel(kLogOfx);
    // The mailer is a member of the fixture, so TearDown must take it out again before the fixture
    // is destroyed.
    SetMailer(&mailer);
  }
  void TearDown() override {
    SetMailer(nullptr);
    HLog::Instance()->CloseChannel(kLogOfx);
    HLog::Instance()->CloseChannel(kLogSystem);
  }
  // Starts logging through the dialog and writes a line; the log's path.
  static std::string StartLogging() {
    // With the channel closed the dialog preselects Start, so OnOK alone opens the log. The checks
    // are EXPECT and not ASSERT because a function that returns a value cannot use the fatal form.
    CSyncLogDialog dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetSelectedRadio(), CSyncLogDialog::kStartRadio);
    dialog.OnOK();
    EXPECT_TRUE(dialog.HasEnded());
    // This line serves two purposes: it gives the log some content, without which stopping asks no
    // question, and it carries a password whose absence from the file can be checked.
    HLog::Instance()->Write(kLogOfx, "<SIGNONMSGSRQV1><USERPASS>Pa55word\n");
    std::string path;
    EXPECT_TRUE(HLog::Instance()->GetChannelFileName(kLogOfx, path));
    return path;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }
  RecordingMailer mailer;
};

TEST_F(SyncLogTest, StopWithoutALogClosesWithoutAQuestion) {
  CSyncLogDialog dialog;
  EXPECT_EQ(dialog.Caption(), "Sync Logging");
  dialog.OnInitDialog();
  // Start is preselected while no channel is open, so Stop has to be chosen by hand to reach this
  // case.
  dialog.SelectRadio(CSyncLogDialog::kStopRadio);
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), kAnswerOk);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(mailer.calls.empty());
}

TEST_F(SyncLogTest, StopBeforeAnythingWasLoggedStopsWithoutAQuestion) {
  CSyncLogDialog start;
  start.OnInitDialog();
  // Opens the channel but writes no line, unlike StartLogging; that difference alone is why the
  // stop below asks nothing.
  start.OnOK();
  ASSERT_TRUE(HLog::Instance()->HasChannel(kLogOfx));
  CSyncLogDialog dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetSelectedRadio(), CSyncLogDialog::kStopRadio);
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_FALSE(HLog::Instance()->HasChannel(kLogOfx));
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(mailer.calls.empty());
}

TEST_F(SyncLogTest, StartOpensTheOfxChannelAtLevelFive) {
  const std::string path = StartLogging();
  EXPECT_TRUE(HLog::Instance()->HasChannel(kLogOfx));
  EXPECT_EQ(HLog::Instance()->GetLevel(), 5);
  // rfind with position 0 can only match at the start, so this checks that the path begins with
  // the log folder.
  EXPECT_EQ(path.rfind(HLog::GetLogFolder(), 0), 0u) << path;
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("<SIGNONMSGSRQV1><USERPASS>"), std::string::npos) << text;
  // The tag is still in the file but the value written after it is not, so the password was
  // dropped and not the whole line.
  EXPECT_EQ(text.find("Pa55word"), std::string::npos) << text;
  // Shown again, the dialog offers to stop.
  CSyncLogDialog again;
  again.OnInitDialog();
  EXPECT_EQ(again.GetSelectedRadio(), CSyncLogDialog::kStopRadio);
}

TEST_F(SyncLogTest, StopAnsweredNoStopsLoggingWithoutMail) {
  StartLogging();
  // The answer is set before OnOK, because the question is asked and answered within that call.
  qmtest::Messages().Answer(platform::kIdNo);
  CSyncLogDialog dialog;
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_FALSE(HLog::Instance()->HasChannel(kLogOfx));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, CSyncLogDialog::MailQuestion());
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags,
            static_cast<unsigned>(platform::kMbYesNo | platform::kMbIconQuestion));
  EXPECT_TRUE(mailer.calls.empty());
}

TEST_F(SyncLogTest, StopAnsweredYesMailsTheLogToSupport) {
  // The path is kept from the time the channel was open; after the stop there is no channel left
  // to ask for it.
  const std::string path = StartLogging();
  qmtest::Messages().Answer(platform::kIdYes);
  CSyncLogDialog dialog;
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_FALSE(HLog::Instance()->HasChannel(kLogOfx));
  // The order matters as well as the set: the mailer is loaded before the logon, and unloaded once
  // the message is sent.
  EXPECT_EQ(mailer.calls, (std::vector<std::string>{"Load", "Logon", "Send", "Unload"}));
  EXPECT_EQ(mailer.sent.to, std::vector<std::string>{CSyncLogDialog::kSupportAddress});
  EXPECT_EQ(mailer.sent.subject, "OFX download Log file");
  EXPECT_EQ(mailer.sent.body, "");
  EXPECT_EQ(mailer.sent.attachments, std::vector<std::string>{path});
  // The attachment is given by its full path, but its shown name is the file name without the
  // folder.
  EXPECT_EQ(mailer.sent.attachmentNames, std::vector<std::string>{std::filesystem::path(path).filename().string()});
  // The question is the only message, so a successful hand-off is not confirmed by a second one.
  EXPECT_EQ(Shown(), std::vector<std::string>{CSyncLogDialog::MailQuestion()});
}

TEST_F(SyncLogTest, AFailedHandOffKeepsLoggingOnAndTheDialogOpen) {
  struct Case {
    bool loads, logsOn, sends;
    std::string message;
    unsigned int icon;
  };
  // Each case fails exactly one step, in the order the hand-off takes them, so each message can be
  // traced to its step.
  const std::vector<Case> cases = {
      {false, true, true,
       "QM can not send this file because it appears your computer does not have E-mail installed.\nPlease notify "
       "your system administrator to add this feature.",
       platform::kMbIconWarning},
      {true, false, true, "Unable to login to email client.", platform::kMbIconError},
      {true, true, false, "Unable to send data by Email.", platform::kMbIconError},
  };
  for (const Case& c : cases) {
    StartLogging();
    // Drops the messages of the case before, so that index 0 is this case's question and index 1
    // its failure.
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    mailer.loads = c.loads;
    mailer.logsOn = c.logsOn;
    mailer.sends = c.sends;
    CSyncLogDialog dialog;
    dialog.OnInitDialog();
    dialog.OnOK();
    EXPECT_FALSE(dialog.HasEnded()) << c.message;
    EXPECT_TRUE(HLog::Instance()->HasChannel(kLogOfx)) << c.message;
    ASSERT_EQ(qmtest::Messages().Messages().size(), 2u) << c.message;
    EXPECT_EQ(qmtest::Messages().Messages()[1].text, c.message);
    // The mask keeps the icon bits only, so the buttons of the message are not part of the
    // comparison.
    EXPECT_EQ(qmtest::Messages().Messages()[1].flags & 0xF0u, c.icon) << c.message;
    // The failed hand-off left the channel open; without closing it the next StartLogging would
    // find Stop preselected and fail.
    HLog::Instance()->CloseChannel(kLogOfx);
  }
}

TEST_F(SyncLogTest, CancelChangesNothing) {
  StartLogging();
  CSyncLogDialog dialog;
  dialog.OnInitDialog();
  dialog.OnCancel();
  EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
  EXPECT_TRUE(HLog::Instance()->HasChannel(kLogOfx));
  EXPECT_TRUE(Shown().empty());
}

// The desktop hand-off started for real: a stand-in "xdg-email" first on
// PATH records the arguments it was given, one per line.
TEST_F(SyncLogTest, TheDesktopHandOffPassesTheLogAsOneArgument) {
  const std::string folder = qmtest::MakeTempFolder("sync-mail");
  const std::string record = folder + "/args.txt";
  const std::string program = folder + "/xdg-email";
  {
    // The stream lives in a block of its own, so the script is written out and closed before it is
    // started.
    std::ofstream script(program);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record << "'; done\nexit 0\n";
  }
  // A newly written file has no execute permission, and without it the script could not be run as
  // a program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);

  const std::string path = StartLogging();
  // Takes out the recording mailer that SetUp installed, so the desktop hand-off runs instead.
  SetMailer(nullptr);
  qmtest::Messages().Answer(platform::kIdYes);
  CSyncLogDialog dialog;
  dialog.OnInitDialog();
  // The stand-in ends at once: its end is waited for as long as a machine
  // busy with other work may take, so it has written what it was given.
  DesktopMailer::SetWaitLimit(qmtest::kStateGuardMs);
  dialog.OnOK();
  // The wait limit and PATH outlast this test, so both are put back before the checks.
  DesktopMailer::SetWaitLimit(DesktopMailer::kDefaultWaitMs);
  ::setenv("PATH", savedPath.c_str(), 1);

  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_FALSE(HLog::Instance()->HasChannel(kLogOfx));
  // The log's name holds blanks and a comma; it arrives whole.
  EXPECT_NE(path.find(' '), std::string::npos);
  // One line for each argument: a path split at its blanks would take several lines and fail the
  // comparison. The address comes last, with no option before it.
  EXPECT_EQ(ReadFile(record), "--utf8\n--subject\nOFX download Log file\n--attach\n" + path + "\n" +
                                  CSyncLogDialog::kSupportAddress + "\n");
}

// Only builds the list and starts nothing, so it needs no fixture. The semicolon, blanks and $(x)
// would mean something to a shell; here each text stays a single element, unquoted and unchanged.
// The copy address follows --cc, while the main recipient stands bare at the end.
TEST(SyncMailArguments, EachPieceIsAnArgumentOfItsOwn) {
  MapiMailMessage message;
  message.to = {"a@example.com"};
  message.cc = {"b@example.com"};
  message.subject = "Log; rm -rf ~";
  message.attachments = {"/tmp/My Log $(x).log"};
  EXPECT_EQ(DesktopMailer::BuildArguments("xdg-email", message),
            (std::vector<std::string>{"xdg-email", "--utf8", "--cc", "b@example.com", "--subject", "Log; rm -rf ~",
                                      "--attach", "/tmp/My Log $(x).log", "a@example.com"}));
}

}  // namespace
