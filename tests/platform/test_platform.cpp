#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/StringTable.h"
#include "platform/TimeZone.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

TEST(ProgramFolder, HomeComesFromArgumentThenEnvironment) {
  std::string keep = platform::ProgramHome();
  EXPECT_EQ(keep, qmtest::TestHome());

  std::string other = qmtest::MakeTempFolder("home-arg");
  char a0[] = "qmpro", a1[] = "--home", a3[] = "file.csv";
  std::string dir = other;
  char* argv[] = {a0, a1, dir.data(), a3, nullptr};
  int argc = 4;
  ASSERT_TRUE(platform::TakeHomeArgument(argc, argv));
  EXPECT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "file.csv");
  EXPECT_EQ(platform::ProgramHome(), other);

  char* bad[] = {a0, a1, nullptr};
  int badc = 2;
  EXPECT_FALSE(platform::TakeHomeArgument(badc, bad));
  platform::SetProgramHome(keep);
}

TEST(ProgramFolder, BackslashFoldersBecomePaths) {
  EXPECT_EQ(platform::NativePath("a\\qm_data_files\\Logs"), "a/qm_data_files/Logs");
}

TEST(SettingsStore, ValuesSurviveReloadAndStayInTheirSection) {
  auto& s = platform::SettingsStore::Instance();
  ASSERT_TRUE(s.SetString("Settings", "LastScreen", "Accounts"));
  ASSERT_TRUE(s.SetInt("Settings", "LogLevel", 3));
  ASSERT_TRUE(s.SetString("Login", "LastScreen", "other\nline"));
  s.Reload();
  EXPECT_EQ(s.GetString("Settings", "LastScreen"), "Accounts");
  EXPECT_EQ(s.GetInt("Settings", "LogLevel", 0), 3);
  EXPECT_EQ(s.GetString("Login", "LastScreen"), "otherline");
  EXPECT_EQ(s.GetInt("Settings", "Missing", 7), 7);
  EXPECT_EQ(s.GetInt("Settings", "LastScreen", 9), 9);
  EXPECT_TRUE(std::filesystem::exists(s.FilePath()));
}

TEST(Messages, ScriptedPresenterRecordsAndAnswers) {
  qmtest::Messages().Answer(platform::kIdNo);
  EXPECT_EQ(platform::PresentMessage("Delete?", "Quillmark", platform::kMbYesNo), platform::kIdNo);
  EXPECT_EQ(platform::PresentMessage("Done", "Quillmark", platform::kMbOk), platform::kIdOk);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 2u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Delete?");
}

TEST(StringTable, UnknownIdIsEmpty) {
  platform::RegisterStrings({{61001, "Unable to load data"}});
  EXPECT_EQ(platform::LoadStringById(61001), "Unable to load data");
  EXPECT_EQ(platform::LoadStringById(61002), "");
}

TEST(Process, ArgumentsReachTheProgramUnchangedByAnyShell) {
  std::string dir = qmtest::MakeTempFolder("proc");
  std::string out = dir + "/out.txt";
  // A text a shell would expand or split must arrive as one argument.
  std::string tricky = "a b; $(touch " + dir + "/pwned) `x` *";
  int rc = platform::RunProcess({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out});
  EXPECT_EQ(rc, 0);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, tricky);
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
  EXPECT_EQ(platform::RunProcess({"/nonexistent/program"}), -1);
}

TEST(Process, StandardInputAndEnvironmentReachTheChild) {
  std::string dir = qmtest::MakeTempFolder("proc-stdin");
  std::string out = dir + "/out.txt";
  platform::ProcessOptions o;
  o.feedStdin = true;
  o.stdinText = "secret-pass";
  o.extraEnvironment["QM_USER"] = "admin";
  int rc = platform::RunProcess({"/bin/sh", "-c", "read p; printf '%s:%s' \"$QM_USER\" \"$p\" > \"$1\"", "sh", out}, o);
  EXPECT_EQ(rc, 0);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "admin:secret-pass");
}

TEST(TimeZone, StandardBiasIgnoresDaylightSaving) {
  {
    qmtest::ScopedTz zone("America/New_York");
    EXPECT_EQ(platform::StandardBiasMinutes(), 300);
  }
  {
    qmtest::ScopedTz zone("Europe/Berlin");
    EXPECT_EQ(platform::StandardBiasMinutes(), -60);
  }
  qmtest::ScopedTz zone("UTC");
  EXPECT_EQ(platform::StandardBiasMinutes(), 0);
  platform::SetStandardBiasOverride(480);
  EXPECT_EQ(platform::StandardBiasMinutes(), 480);
  platform::ClearStandardBiasOverride();
}
