/*
 * Turns bytes of unknown encoding into UTF-8 and cuts text into lines. ReadOutsideTextFile loads a
 * file whole and passes it to OutsideTextToUtf8, which falls back to Windows-1252 when the bytes
 * are not valid UTF-8. Splitting is a separate step, left to the caller.
 */
#include "core/OutsideText.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "core/TextConv.h"

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252; the undefined
// bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own value.
const std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Writes one to three bytes, enough for code points below 0x10000, which covers all that the table
// and single bytes yield. 0x2013 becomes E2 80 93.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool HasUtf8Bom(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
         static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

std::string Windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else if (b < 0xA0) {
      AppendUtf8(out, kHighControls[b - 0x80]);
    } else {
      // From 0xA0 up, the byte value is the code point itself: 0xE9 becomes C3 A9.
      AppendUtf8(out, b);
    }
  }
  return out;
}

// The mark is cut off before the check, so it is dropped even when the rest turns out to be
// Windows-1252.
std::string OutsideTextToUtf8(const std::string& bytes) {
  const std::string::size_type start = HasUtf8Bom(bytes) ? 3 : 0;
  std::string rest = bytes.substr(start);
  if (IsValidUtf8(rest)) return rest;
  return Windows1252ToUtf8(rest);
}

void SplitOutsideLines(const std::string& text, std::vector<std::string>& out) {
  std::string::size_type start = 0;
  const std::string::size_type n = text.size();
  for (std::string::size_type i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    out.push_back(text.substr(start, i - start));
    // Skips the LF of a CR LF pair, which would otherwise add an empty line. "a\r\n\r\nb" gives
    // "a", "" and "b".
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) out.push_back(text.substr(start));
}

bool ReadOutsideTextFile(const std::string& path, std::string& text) {
  text.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  text = OutsideTextToUtf8(bytes);
  return true;
}
