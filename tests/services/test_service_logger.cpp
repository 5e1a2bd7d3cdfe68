/*
 * Checks the service log: the layout and numbering of its lines, the one logger that callers
 * share, and what happens when there is no file to write. The tests write through the pointer from
 * Instance, then read the file back and match its lines against a pattern. Instance returns the
 * existing logger until Release is called, so a new path or name takes effect only after a
 * Release.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "services/ServiceLogger.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Binary mode keeps a carriage return in the line, where it would fail the match. A missing file
// gives an empty list, so the tests check the size before they index.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The text as a pattern that matches only itself.
std::string Escaped(const std::string& text) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string out;
  for (char c : text) {
    // An unescaped dot would match any character; with the backslash, qmDao.init matches only
    // itself.
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// "name" + number, tab, "YYYYMMDD HH:MM:SS", tab, level, tab, record part,
// tab, text.
std::regex LinePattern(const std::string& name, const std::string& number, const std::string& level,
                       const std::string& record, const std::string& text) {
  // Only the text is escaped, so name, level and record must hold no pattern characters. An empty
  // record leaves two tabs side by side.
  return std::regex("^" + name + number + "\\t[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}\\t" + level + "\\t" + record +
                    "\\t" + Escaped(text) + "$");
}

class ServiceLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { ServiceLogger::Release(); }
  void TearDown() override { ServiceLogger::Release(); }
};

}  // namespace

TEST_F(ServiceLoggerTest, LinesCarryNameNumberStampLevelRecordAndText) {
  struct Case {
    void (ServiceLogger::*write)(const std::string&, int);
    // Zero-based, but printed one higher with at least four digits: 0 gives Record 0001 and 12345
    // gives Record 12346. The value -1 leaves the part empty.
    int record;
    const char* level;
    const char* recordPart;
    const char* text;
  };
  const Case cases[] = {
      {&ServiceLogger::Info, -1, "Info", "", "Import started"},
      {&ServiceLogger::Info, 0, "Info", "Record 0001", "first record"},
      {&ServiceLogger::Warning, 41, "Warning", "Record 0042", "odd line"},
      {&ServiceLogger::Error, 12345, "Error", "Record 12346", "bad amount"},
      {&ServiceLogger::Fatal, -1, "Fatal", "", "Failed qmDao.init in QmServices::ImportPensonTrans2008."},
  };
  const std::string path = qmtest::MakeTempFolder("logger") + "/import.log";
  ServiceLogger* log = ServiceLogger::Instance(path, "FileImporter");
  ASSERT_TRUE(log->IsOpen());
  for (const Case& c : cases) (log->*c.write)(c.text, c.record);
  // The logger has not been released yet, so its lines must reach the file without waiting for
  // that.
  std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    char number[8];
    // Numbers start at 0000, so the last of the five lines is 0004 while the line count is 5.
    std::snprintf(number, sizeof number, "%04zu", i);
    EXPECT_TRUE(std::regex_match(lines[i], LinePattern("FileImporter", number, cases[i].level,
                                                       cases[i].recordPart, cases[i].text)));
  }
  EXPECT_EQ(log->GetLineCount(), std::size(cases));
}

TEST_F(ServiceLoggerTest, ASecondInstanceKeepsTheFirstFileAndName) {
  const std::string folder = qmtest::MakeTempFolder("logger2");
  ServiceLogger* first = ServiceLogger::Instance(folder + "/first.log", "FileImporter");
  ServiceLogger* again = ServiceLogger::Instance(folder + "/second.log", "Other");
  EXPECT_EQ(again, first);
  EXPECT_EQ(ServiceLogger::Instance(), first);
  again->Info("from the second caller");
  first->BlankLine();
  // The blank line before takes no number, so this one is 0001. Its own line end is kept and the
  // logger adds another, hence the empty fourth line.
  first->Info("ends with a line end\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/second.log"));
  std::vector<std::string> lines = ReadLines(folder + "/first.log");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0], LinePattern("FileImporter", "0000", "Info", "", "from the second caller")));
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(std::regex_match(lines[2], LinePattern("FileImporter", "0001", "Info", "", "ends with a line end")));
  EXPECT_EQ(lines[3], "");
}

TEST_F(ServiceLoggerTest, WithoutAFileNothingIsWrittenButLinesCountAndANewLoggerStartsAgain) {
  const std::string folder = qmtest::MakeTempFolder("logger3");
  ServiceLogger* quiet = ServiceLogger::Instance("", "FileImporter");
  EXPECT_FALSE(quiet->IsOpen());
  quiet->Info("one");
  quiet->Error("two", 3);
  quiet->BlankLine();
  EXPECT_EQ(quiet->GetLineCount(), 2u);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // Without this the next Instance call would return the quiet logger and ignore the new path.
  ServiceLogger::Release();

  // A file that cannot be opened is no error either.
  ServiceLogger* unopened = ServiceLogger::Instance(folder + "/missing/folder/x.log", "FileImporter");
  EXPECT_FALSE(unopened->IsOpen());
  unopened->Info("lost");
  ServiceLogger::Release();

  ServiceLogger* fresh = ServiceLogger::Instance(folder + "/fresh.log", "Next");
  EXPECT_EQ(fresh->GetLineCount(), 0u);
  fresh->Info("again");
  std::vector<std::string> lines = ReadLines(folder + "/fresh.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], LinePattern("Next", "0000", "Info", "", "again")));
}
