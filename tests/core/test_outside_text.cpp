/*
 * Checks how text from outside the program becomes UTF-8 and is cut into lines. Conversion works
 * on bytes alone: valid UTF-8 passes through without its byte-order mark, and other text is read
 * as Windows-1252. The last test takes the same conversion through a file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/OutsideText.h"
#include "core/TextConv.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The choice is made for the whole text, never byte by byte. In the mixed case the final E9 is not
// valid UTF-8, so the earlier pair C3 A9 is also read as two Windows-1252 characters and comes out
// as four bytes.
TEST(OutsideText, Utf8IsKeptAnythingElseIsReadAsWindows1252) {
  const struct {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "OFXHEADER:100\r\n", "OFXHEADER:100\r\n"},
      {"UTF-8", "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", ""},
      {"the en dash of Windows-1252", "A \x96 B", "A \xE2\x80\x93 B"},
      {"Latin-1 letters", "caf\xE9 Z\xFCrich", "caf\xC3\xA9 Z\xC3\xBCrich"},
      {"the euro, quotes and the trade mark", "\x80\x93q\x94\x99", "\xE2\x82\xAC\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x84\xA2"},
      {"undefined bytes keep their number", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"a mark before Windows-1252 text", "\xEF\xBB\xBF" "caf\xE9", "caf\xC3\xA9"},
      {"UTF-8 mixed with a stray byte", "caf\xC3\xA9 \xE9", "caf\xC3\x83\xC2\xA9 \xC3\xA9"},
      {"a zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"the top of the range", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = OutsideTextToUtf8(c.bytes);
    EXPECT_EQ(out, c.utf8);
    EXPECT_TRUE(IsValidUtf8(out));
  }
  EXPECT_TRUE(HasUtf8Bom("\xEF\xBB\xBFx"));
  EXPECT_FALSE(HasUtf8Bom("\xEF\xBB"));
}

TEST(OutsideText, EveryWindows1252ByteBecomesOneCharacter) {
  for (int b = 0; b < 256; ++b) {
    const std::string out = Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_TRUE(IsValidUtf8(out)) << b;
    // One character may take several bytes, so the length is counted in characters.
    EXPECT_EQ(Utf8Length(out), 1u) << b;
  }
}

TEST(OutsideText, LinesEndAtCrLfLfAndLoneCr) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"one line without an end", "abc", {"abc"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed, with empty lines", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR", "a\n\rb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    // CR LF counts as one line end, so CR CR LF holds two and gives an empty line between them. A
    // line end that closes the text does not start another line.
    SplitOutsideLines(c.text, lines);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(OutsideText, FilesAreReadWholeAndConverted) {
  const std::string folder = qmtest::MakeTempFolder("outside_text");
  const std::string path = folder + "/statement.ofx";
  {
    // Binary mode keeps the CR LF as given on every platform, and the block closes the file before
    // it is read.
    std::ofstream out(path, std::ios::binary);
    out << "CHARSET:1252\r\n<NAME>A \x96 B\r\n";
  }
  std::string text = "unchanged";
  ASSERT_TRUE(ReadOutsideTextFile(path, text));
  EXPECT_EQ(text, "CHARSET:1252\r\n<NAME>A \xE2\x80\x93 B\r\n");
  // A failed read empties the text, so the result of the previous read cannot be mistaken for this
  // one.
  EXPECT_FALSE(ReadOutsideTextFile(folder + "/missing.ofx", text));
  EXPECT_EQ(text, "");
}

}  // namespace
