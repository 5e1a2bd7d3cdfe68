#pragma once
#include <string>
#include <vector>

class HTextSource;

// The longest preview line; a longer line is cut into pieces of this many
// bytes (never inside a UTF-8 character), with no character lost.
inline constexpr size_t kPreviewLineMax = 300;

// Cuts a text into the preview lines that the profile pages show and that a
// profile's rows and columns count in. A line ends at a line feed; the
// carriage return of a CR LF end is dropped (no other character is), an empty
// line is an empty preview line, and a last part without a line break is the
// last line. A text ending with a line break has no empty last line.
std::vector<std::string> SplitPreviewLines(const std::string& text);
std::vector<std::string> SplitPreviewLines(const HTextSource& source);

// Appends the line and CR LF to the text.
void AppendPreviewLine(HTextSource& text, const std::string& line);
