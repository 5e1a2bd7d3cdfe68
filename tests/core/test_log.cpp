/*
 * Checks the log from its text rules up to whole files on disk. The LogFormat tests call pure
 * functions for names, prefixes, headers and masking. The LogTest tests drive the one shared HLog,
 * which opens channels, drops lines above its level and writes one file per channel into the data
 * folder. Because that logger, its files and its settings outlive a single test, the fixture
 * clears them before and after each one. The LogFile tests use HLogFile on its own, in temporary
 * folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/HLog.h"
#include "core/ProgramGlobals.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, because both iterators are then at the
// end. Binary mode keeps line ends exactly as they were written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log files in the data folder.
std::vector<std::string> LogFiles() {
  std::vector<std::string> out;
  // With an error code the iterator of a missing folder is simply empty, where the plain form
  // would throw. The paths are collected first, so a caller can delete the files without changing
  // a folder that is still being walked.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(GetDataFolderPath(), ec))
    if (entry.path().extension() == ".log") out.push_back(entry.path().string());
  return out;
}

// Every test starts without a logger, log files or log settings.
class LogTest : public ::testing::Test {
 protected:
  // Resetting before as well as after protects a test from files or settings left by an earlier
  // run that ended halfway.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    // The logger goes first, so none stays alive that was opened with the files and settings
    // removed below.
    HLog::Destroy();
    for (const std::string& f : LogFiles()) fs::remove(f);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingLogType);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingLogLevel);
  }
  static std::string ChannelFile(int channel) {
    std::string path;
    // A failed lookup is recorded but does not stop the test, since an ASSERT cannot be used in a
    // function that returns a value. The caller then goes on with whatever is in path.
    EXPECT_TRUE(HLog::Instance()->GetChannelFileName(channel, path));
    return path;
  }
};

// Hour 0 becomes 12 AM, hour 12 stays 12 PM and hour 15 becomes 3 PM. Minutes and seconds are
// padded to two digits, while day and hour are not. Dots separate the time parts, as a colon is
// not allowed in file names on every platform.
TEST(LogFormat, FileNamesFollowTheTwelveHourClock) {
  struct Case {
    HDateTime at;
    const char* kind;
    const char* name;
  };
  const Case cases[] = {
      {HDateTime(2009, 3, 5, 15, 7, 9), "System", "System - Mar 5, 2009 3.07.09 PM.log"},
      {HDateTime(2010, 12, 31, 0, 0, 0), "OFX", "OFX - Dec 31, 2010 12.00.00 AM.log"},
      {HDateTime(2011, 1, 15, 12, 30, 5), "System", "System - Jan 15, 2011 12.30.05 PM.log"},
      {HDateTime(2011, 7, 4, 11, 59, 59), "OFX", "OFX - Jul 4, 2011 11.59.59 AM.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(HLog::MakeFileName("/logs", c.kind, c.at), std::string("/logs/") + c.name);
  // Folder texts joined with a backslash become a path.
  EXPECT_EQ(HLog::MakeFileName("\\home\\qm", "OFX", HDateTime(2009, 3, 5, 15, 7, 9)),
            "/home/qm/OFX - Mar 5, 2009 3.07.09 PM.log");
}

// Unlike the file names, the prefix uses the 24-hour clock, has no seconds and pads nothing, so
// five past nine reads 9:5.
TEST(LogFormat, LinePrefixAndHeader) {
  EXPECT_EQ(HLog::MakeLinePrefix(HDateTime(2009, 3, 5, 9, 5, 0), 3), "[9:5 Level:3] ");
  EXPECT_EQ(HLog::MakeLinePrefix(HDateTime(2009, 3, 5, 23, 59, 59), 0), "[23:59 Level:0] ");
  EXPECT_EQ(HLog::MakeHeader(4), "Log Level is set to 4\n---------------------\n\n");
}

// A value runs from its tag to the next tag, the line end or the end of the text, and any
// non-empty value becomes seven stars: the three letters of n3w and the six of s3cret look alike,
// so the length does not show. Tag names match in either case and keep their spelling. An empty
// value stays empty, and a name without its opening bracket is not a tag.
TEST(LogFormat, SignOnSecretsAreMasked) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<SONRQ><USERID>joe<USERPASS>s3cret<LANGUAGE>ENG", "<SONRQ><USERID>joe<USERPASS>*******<LANGUAGE>ENG"},
      {"<USERPASS>s3cret</USERPASS>", "<USERPASS>*******</USERPASS>"},
      {"\t<userpass>s3cret\r\n\t<APPID>Money\n", "\t<userpass>*******\r\n\t<APPID>Money\n"},
      {"<PINCHRQ><USERID>joe<NEWUSERPASS>n3w</PINCHRQ>", "<PINCHRQ><USERID>joe<NEWUSERPASS>*******</PINCHRQ>"},
      {"<USERKEY>k<USERCRED1>a<USERCRED2>b<AUTHTOKEN>t<ACCESSKEY>x",
       "<USERKEY>*******<USERCRED1>*******<USERCRED2>*******<AUTHTOKEN>*******<ACCESSKEY>*******"},
      {"<USERPASS>last", "<USERPASS>*******"},
      {"<USERPASS></USERPASS>", "<USERPASS></USERPASS>"},
      {"no tags, USERPASS>plain", "no tags, USERPASS>plain"},
      {"<DTCLIENT>20090305<USERID>joe", "<DTCLIENT>20090305<USERID>joe"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskLogSecrets(c.in), c.out) << c.in;
}

TEST_F(LogTest, DefaultSettingsLogNothing) {
  // The fixture has removed both settings, so this opens with the defaults: level 0 and no
  // channel.
  HLog::Instance()->OpenFromSettings();
  EXPECT_EQ(HLog::Instance()->GetLevel(), 0);
  EXPECT_FALSE(HLog::Instance()->HasChannel(kLogSystem));
  EXPECT_FALSE(HLog::Instance()->HasChannel(kLogOfx));
  HLog::Instance()->Log(kLogSystem | kLogOfx, 0, "dropped\n");

  // The first argument decides whether channels are opened and the second sets the level. With 0
  // and 5 the level would let the line through, but there is no channel to take it, so no file
  // appears.
  HLog::Instance()->Open(0, 5);
  EXPECT_EQ(HLog::Instance()->GetLevel(), 5);
  HLog::Instance()->Write(kLogSystem | kLogOfx, "dropped too\n");
  std::string path;
  EXPECT_FALSE(HLog::Instance()->GetChannelFileName(kLogSystem, path));
  EXPECT_TRUE(LogFiles().empty());
}

TEST_F(LogTest, SettingsOpenBothLogsInTheDataFolder) {
  platform::SettingsStore::Instance().SetInt(g_strSettingsSection, g_strSettingLogType, 1);
  platform::SettingsStore::Instance().SetInt(g_strSettingsSection, g_strSettingLogLevel, 3);
  HLog::Instance()->OpenFromSettings();
  EXPECT_EQ(HLog::Instance()->GetLevel(), 3);
  ASSERT_TRUE(HLog::Instance()->HasChannel(kLogSystem));
  ASSERT_TRUE(HLog::Instance()->HasChannel(kLogOfx));

  // The names carry the moment of opening, which the test cannot know, so only their shape is
  // compared.
  const std::regex systemName(R"(System - [A-Z][a-z]{2} \d{1,2}, \d{4} \d{1,2}\.\d{2}\.\d{2} [AP]M\.log)");
  const std::regex ofxName(R"(OFX - [A-Z][a-z]{2} \d{1,2}, \d{4} \d{1,2}\.\d{2}\.\d{2} [AP]M\.log)");
  fs::path system(ChannelFile(kLogSystem));
  fs::path ofx(ChannelFile(kLogOfx));
  EXPECT_EQ(system.parent_path(), fs::path(GetDataFolderPath()));
  EXPECT_TRUE(std::regex_match(system.filename().string(), systemName)) << system;
  EXPECT_TRUE(std::regex_match(ofx.filename().string(), ofxName)) << ofx;
  // Files appear with their first line.
  EXPECT_FALSE(fs::exists(system));
  // Level 3 equals the opened level and still passes. Only the channel that got the line has a
  // file; the other log is open but has nothing on disk yet.
  HLog::Instance()->Log(kLogSystem, 3, "started\n");
  EXPECT_TRUE(fs::exists(system));
  EXPECT_FALSE(fs::exists(ofx));
}

TEST_F(LogTest, LinesAtOrBelowTheLevelGoToTheSelectedChannels) {
  HLog* log = HLog::Instance();
  log->Open(1, 4);
  // Write takes no level and counts as level 5, so with level 4 open this line must be missing
  // from both files.
  log->Write(kLogSystem | kLogOfx, "level five is above four\n");
  log->Log(kLogSystem, 4, "system only\n");
  log->Log(kLogOfx, 0, "ofx only\n");
  log->Log(kLogSystem | kLogOfx, 2, "both\n");

  // The time comes from the running clock, so any one or two digits are accepted. The match covers
  // the whole file, which also proves that the header comes once, the lines keep their order and
  // the dropped line left no trace.
  const std::string time = R"(\[\d{1,2}:\d{1,2} Level:)";
  EXPECT_TRUE(std::regex_match(
      ReadFile(ChannelFile(kLogSystem)),
      std::regex("Log Level is set to 4\n-{21}\n\n" + time + R"(4\] system only\n)" + time + R"(2\] both\n)")))
      << ReadFile(ChannelFile(kLogSystem));
  EXPECT_TRUE(std::regex_match(
      ReadFile(ChannelFile(kLogOfx)),
      std::regex("Log Level is set to 4\n-{21}\n\n" + time + R"(0\] ofx only\n)" + time + R"(2\] both\n)")))
      << ReadFile(ChannelFile(kLogOfx));
}

TEST_F(LogTest, SecretsNeverReachTheFile) {
  HLog* log = HLog::Instance();
  log->Open(1, 5);
  // Masking has to hold on both routes into the file: a string given to Write and a whole buffer
  // given to WriteText. Both secrets begin with the same word, so one search below finds either of
  // them.
  log->Write(kLogOfx, "*** Ofx Query ***\n<SONRQ><USERID>joe<USERPASS>hunter2<LANGUAGE>ENG</SONRQ>\n");
  HChunkBuffer reply;
  reply.Append("<SONRQ>\n<USERPASS>hunter3\n</SONRQ>\n");
  log->WriteText(kLogOfx, reply);
  std::string text = ReadFile(ChannelFile(kLogOfx));
  EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
  EXPECT_NE(text.find("<USERID>joe<USERPASS>*******<LANGUAGE>ENG"), std::string::npos) << text;
}

TEST_F(LogTest, ObjectsWriteThemselvesWithoutThePrefix) {
  HLog* log = HLog::Instance();
  log->Open(1, 3);
  HChunkBuffer text;
  text.Append("whole text of a source\n");
  log->WriteObject(kLogSystem, text);  // level 5: above 3
  log->LogObject(kLogSystem, 3, text);
  // LogObject also accepts a function that writes to the stream. Neither form gets a time and
  // level prefix, so the file is exactly the header followed by the two texts.
  log->LogObject(kLogSystem, 1, [](std::ostream& out) { out << "written by a function\n"; });
  EXPECT_EQ(ReadFile(ChannelFile(kLogSystem)), HLog::MakeHeader(3) + "whole text of a source\nwritten by a function\n");
}

TEST_F(LogTest, ClosingTheOfxChannelLeavesTheSystemLog) {
  HLog* log = HLog::Instance();
  // Type 2 opens both channels too, as type 1 does in the other tests.
  log->Open(2, 5);
  // The path must be fetched while the channel is open, because the lookup fails once it is
  // closed.
  std::string ofxPath = ChannelFile(kLogOfx);
  log->Write(kLogOfx, "before\n");
  EXPECT_TRUE(log->CloseChannel(kLogOfx));
  EXPECT_FALSE(log->HasChannel(kLogOfx));
  EXPECT_FALSE(log->CloseChannel(kLogOfx));
  std::string path;
  EXPECT_FALSE(log->GetChannelFilePath(kLogOfx, path));
  // The level still answers for the closed channel.
  EXPECT_TRUE(log->IsEnabled(kLogOfx, 5));
  EXPECT_FALSE(log->IsEnabled(kLogOfx, 6));

  // The closed channel is skipped without holding back the open one named in the same call.
  log->Write(kLogSystem | kLogOfx, "after\n");
  std::string ofx = ReadFile(ofxPath);
  EXPECT_NE(ofx.find("before"), std::string::npos);
  EXPECT_EQ(ofx.find("after"), std::string::npos);
  EXPECT_NE(ReadFile(ChannelFile(kLogSystem)).find("after"), std::string::npos);
}

TEST(LogFile, ConfiguresOnceAndReplacesAFileOfTheSameName) {
  std::string folder = qmtest::MakeTempFolder("log_file");
  std::string path = folder + "/same.log";
  {
    // The inner block destroys the first file object before the second one takes the same path, so
    // the two never write to it together.
    HLogFile first;
    EXPECT_FALSE(first.WriteText("not configured\n"));
    EXPECT_TRUE(first.Configure(path, "header one\n"));
    // A second Configure is refused and changes nothing: the first path and header stay in use,
    // and other.log is never created.
    EXPECT_FALSE(first.Configure(folder + "/other.log", "other\n"));
    EXPECT_EQ(first.GetFileName(), path);
    EXPECT_TRUE(first.WriteText("one\n"));
  }
  HLogFile second;
  second.Configure(path, "header two\n");
  EXPECT_TRUE(second.WriteText("two\n"));
  // The earlier header and line are gone, so the second object started the file afresh instead of
  // appending to it.
  EXPECT_EQ(ReadFile(path), "header two\ntwo\n");
  EXPECT_FALSE(fs::exists(folder + "/other.log"));
}

TEST(LogFile, AFileThatCannotBeOpenedDropsLinesAndTriesAgain) {
  std::string folder = qmtest::MakeTempFolder("log_file_retry");
  std::string path = folder + "/later/x.log";
  HLogFile file;
  file.Configure(path, "header\n");
  // The result says only that the file is configured, not that the line was stored: the folder
  // does not exist yet, so the text is dropped and the call still returns true.
  EXPECT_TRUE(file.WriteText("lost\n"));
  EXPECT_FALSE(file.IsOpened());
  fs::create_directories(folder + "/later");
  // The next write tries to open the file again. The header was not used up by the failed attempt,
  // so it still comes first, while the lost line does not return.
  EXPECT_TRUE(file.WriteText("kept\n"));
  EXPECT_TRUE(file.IsOpened());
  EXPECT_EQ(ReadFile(path), "header\nkept\n");
}

TEST_F(LogTest, ThreadsWriteWholeLines) {
  HLog* log = HLog::Instance();
  log->Open(1, 5);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  // The lambda copies t, because the loop changes it while the threads are already running.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([log, t] {
      for (int i = 0; i < kLines; ++i)
        log->Write(kLogSystem, "thread " + std::to_string(t) + " line " + std::to_string(i) + " end\n");
    });
  for (std::thread& t : threads) t.join();

  std::istringstream in(ReadFile(ChannelFile(kLogSystem)));
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(in, line);  // the header
  // Each line must match from start to end, so text from two threads mixed within a line would
  // fail. The thread number is matched as a single digit, which limits kThreads to ten.
  const std::regex whole(R"(\[\d{1,2}:\d{1,2} Level:5\] thread \d line \d+ end)");
  int count = 0;
  while (std::getline(in, line)) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    ++count;
  }
  // Four threads with 200 lines each must give 800. The count catches lost lines, which the
  // pattern alone would not notice.
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
