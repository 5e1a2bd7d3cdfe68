#pragma once
#include <string>
#include <vector>

// Text that comes from outside the program (import files, broker replies,
// downloaded statements) enters as bytes in an unknown character set and with
// any of the usual line ends. Every import reads it through these functions,
// so the rest of the program only ever sees UTF-8:
//
// - a text that is well-formed UTF-8 is kept as it is, without a leading
//   byte-order mark;
// - any other text is taken as Windows-1252 and converted to UTF-8 byte by
//   byte (0x96 becomes the en dash U+2013, 0xE9 "é", ...); the five bytes that
//   Windows-1252 leaves undefined become the control characters of the same
//   number, so no byte is lost;
// - CR LF, LF and a lone CR each end one line.
//
// Nothing here fails on odd input: every byte sequence has a reading.

// The text as UTF-8 by the rules above.
std::string OutsideTextToUtf8(const std::string& bytes);

// Every byte converted from Windows-1252 to UTF-8 (ASCII stays as it is).
std::string Windows1252ToUtf8(const std::string& bytes);

// True when the bytes start with the UTF-8 byte-order mark EF BB BF.
bool HasUtf8Bom(const std::string& bytes);

// Cuts the text into lines at CR LF, LF and lone CR; the line ends are not
// kept. A text that ends with a line end has no empty last line; an empty
// text has no lines. The lines are appended to out.
void SplitOutsideLines(const std::string& text, std::vector<std::string>& out);

// Reads the whole file and converts it by the rules above. False, with text
// empty, when the file cannot be opened or read.
bool ReadOutsideTextFile(const std::string& path, std::string& text);
