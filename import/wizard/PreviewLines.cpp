#include "import/wizard/PreviewLines.h"

#include <algorithm>

#include "core/HChunkBuffer.h"

namespace {
// The start of the rest, at most kPreviewLineMax bytes, ending on a whole
// character; never empty for a rest that is not.
size_t PieceLength(const std::string& text, size_t pos) {
  size_t length = std::min(kPreviewLineMax, text.size() - pos);
  // Back off from a cut inside a character (onto its lead byte).
  while (length > 0 && pos + length < text.size() && (static_cast<unsigned char>(text[pos + length]) & 0xC0) == 0x80)
    --length;
  return length == 0 ? std::min(kPreviewLineMax, text.size() - pos) : length;
}
}  // namespace

std::vector<std::string> SplitPreviewLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t feed = text.find('\n', pos);
    const size_t end = feed == std::string::npos ? text.size() : feed;
    size_t contentEnd = end;
    if (feed != std::string::npos && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
    if (contentEnd - pos > kPreviewLineMax) {
      // A forced cut: the line goes on in the next piece.
      const size_t length = PieceLength(text, pos);
      lines.push_back(text.substr(pos, length));
      pos += length;
      continue;
    }
    lines.push_back(text.substr(pos, contentEnd - pos));
    if (feed == std::string::npos) break;
    pos = feed + 1;
  }
  return lines;
}

std::vector<std::string> SplitPreviewLines(const HTextSource& source) {
  return SplitPreviewLines(source.Substring(0, source.GetSize()));
}

void AppendPreviewLine(HTextSource& text, const std::string& line) {
  text.Append(line.data(), line.size());
  text.Append("\r\n", 2);
}
