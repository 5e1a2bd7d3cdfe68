/*
 * Runs the UTF-8 helpers over tables of cases: counting and validating text that may be malformed,
 * then cutting well-formed text to a limit in characters or bytes. Expectations print the row's
 * text or limit on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/TextConv.h"

namespace {

// "é" (2 bytes), "✓" (3 bytes) and "😀" (4 bytes).
const std::string kE = "\xC3\xA9";
const std::string kCheck = "\xE2\x9C\x93";
const std::string kSmile = "\xF0\x9F\x98\x80";

TEST(Utf8Text, LengthCountsCharactersAndEachStrayByteAsOne) {
  const struct {
    std::string text;
    // Characters, not bytes, plus one for each byte outside a valid sequence: "a" and three of
    // kSmile's four bytes give 1 + 3 = 4.
    size_t length;
    bool valid;
  } cases[] = {
      {"", 0, true},
      {"Joe's \"Fun\" Account", 19, true},
      {"caf" + kE, 4, true},
      {kCheck + kSmile + "a", 3, true},
      {std::string("\xE9t\xE9"), 3, false},         // Windows-1252 bytes
      {"a" + kSmile.substr(0, 3), 4, false},       // a sequence cut short
      {std::string("\x80\x80"), 2, false},          // continuation bytes alone
      {std::string("\xC0\xAF"), 2, false},          // overlong form of "/"
      {std::string("\xED\xA0\x80"), 3, false},      // a surrogate
      {std::string("\xF4\x90\x80\x80"), 4, false},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
  }
}

TEST(Utf8Text, CutsEndOnAWholeCharacter) {
  const std::string text = "a" + kE + kCheck + kSmile + "b";  // bytes: 1, 2, 3, 4, 1
  const struct {
    size_t limit;
    std::string byChars;
    // Longest run of whole characters within limit bytes. Characters end at bytes 1, 3, 6, 10 and
    // 11, so limit 5 stops at byte 3.
    std::string byBytes;
  } cases[] = {
      {0, "", ""},
      {1, "a", "a"},
      {2, "a" + kE, "a"},
      {3, "a" + kE + kCheck, "a" + kE},
      {4, "a" + kE + kCheck + kSmile, "a" + kE},
      {5, text, "a" + kE},
      {6, text, "a" + kE + kCheck},
      {9, text, "a" + kE + kCheck},
      {10, text, "a" + kE + kCheck + kSmile},
      {11, text, text},
      {50, text, text},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Left(text, c.limit), c.byChars) << c.limit;
    EXPECT_EQ(Utf8LeftBytes(text, c.limit), c.byBytes) << c.limit;
    // Catches a split sequence even if a row's expected text were wrong too.
    EXPECT_TRUE(IsValidUtf8(Utf8Left(text, c.limit))) << c.limit;
    EXPECT_TRUE(IsValidUtf8(Utf8LeftBytes(text, c.limit))) << c.limit;
  }
}

}  // namespace
