#pragma once
#include <cstddef>
#include <ostream>
#include <string>

#include "core/HChunkBuffer.h"

// A text source over one contiguous text it holds (taken over, not copied):
// a text that is whole before it is read, such as a file read at once, is
// read in place rather than copied into blocks. The whole text is one
// storage block, followed by its 0 byte. Appending may move the text, so no
// pointer into it outlives an Append.
class HTextString : public HTextSource {
 public:
  HTextString() = default;
  explicit HTextString(std::string text) : m_Text(std::move(text)) {}

  char NextChar() override;
  char CurrentChar() const override;
  char ReadChar() override;
  std::size_t Tell() const override { return m_Position; }
  void Seek(std::size_t position) override { m_Position = position; }
  std::size_t GetSize() const override { return m_Text.size(); }
  const char* GetPointer(std::size_t position) const override;
  const char* GetRun(std::size_t position, std::size_t& count) const override;
  std::string Substring(std::size_t position, std::size_t length) const override;
  void Append(const char* characters, std::size_t count) override;
  void WriteTo(std::ostream& out) const override;
  void Clear() override;

 private:
  std::string m_Text;
  std::size_t m_Position = 0;
};
