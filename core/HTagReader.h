#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "core/HChunkBuffer.h"
#include "core/HTag.h"

// Reads the program's own tag text (what HTag::WriteXml writes) back into a
// tree: start tags with name="value" attributes, end tags, self-closing tags,
// element text, and declarations, processing instructions and comments, which
// are skipped. "&amp;", "&lt;", "&gt;" and "&quot;" in texts and values are
// decoded; text written without them reads as it stands.
//
// The text may come from outside: a truncated or malformed text gives no tree
// (never a partial one), and reading is bounded by the text's size.
class HTagReader {
 public:
  // Elements may nest at most this deep.
  static constexpr std::size_t kMaxDepth = 256;

  HTagReader() = default;
  virtual ~HTagReader() = default;

  // Reads the whole source from position 0. Returns the root, which the
  // caller deletes, or null when the text holds no element or is malformed.
  virtual HTag* Parse(HTextSource& source);
  // The same, reporting the result as true/false.
  bool Parse(HTextSource& source, std::unique_ptr<HTag>& tree);
  // The same tree (or none) as Parse gives, a large text held in one block
  // read in up to `parts` parts on as many threads, each part starting at a
  // "<" and joined in order. A text whose parts do not join into what the
  // whole read gives (a "<" inside a value or comment, a malformed text) is
  // read whole.
  // A text shorter than leastPerPart for each part is read in fewer.
  static constexpr std::size_t kLeastPerPart = 64 * 1024;
  bool ParseInParts(HTextSource& source, std::unique_ptr<HTag>& tree, std::size_t parts,
                    std::size_t leastPerPart = kLeastPerPart);

  virtual int GetFirstStatus() const { return m_FirstStatus; }
  virtual int GetSecondStatus() const { return m_SecondStatus; }

  // After a failed Parse: the position in the text where reading stopped.
  std::size_t GetErrorPosition() const { return m_ErrorPosition; }

 private:
  int m_FirstStatus = 0;
  int m_SecondStatus = 0;
  std::size_t m_ErrorPosition = 0;
};

// The text with "&amp;", "&lt;", "&gt;" and "&quot;" turned back into the
// characters they stand for; anything else is kept as it stands.
std::string DecodeTagText(const std::string& text);
