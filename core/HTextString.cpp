/*
 * Reads one contiguous string through a position that CurrentChar, NextChar and ReadChar share.
 * The position may run past the end; reading there gives 0, the same as a 0 byte inside the text.
 * Methods given a position leave the shared one alone.
 */
#include "core/HTextString.h"


char HTextString::CurrentChar() const { return m_Position < m_Text.size() ? m_Text[m_Position] : 0; }

char HTextString::NextChar() {
  ++m_Position;
  return CurrentChar();
}

char HTextString::ReadChar() {
  const char c = CurrentChar();
  ++m_Position;
  return c;
}

const char* HTextString::GetPointer(std::size_t position) const {
  return position <= m_Text.size() ? m_Text.c_str() + position : nullptr;
}

// At the very end this gives null and count 0, while GetPointer still points at the terminating 0.
const char* HTextString::GetRun(std::size_t position, std::size_t& count) const {
  count = 0;
  if (position >= m_Text.size()) return nullptr;
  count = m_Text.size() - position;
  return m_Text.data() + position;
}

std::string HTextString::Substring(std::size_t position, std::size_t length) const {
  if (length == 0 || position >= m_Text.size()) return std::string();
  return m_Text.substr(position, length);
}

void HTextString::Append(const char* characters, std::size_t count) {
  if (count == 0 || !characters) return;
  m_Text.append(characters, count);
}

void HTextString::WriteTo(std::ostream& out) const { out.write(m_Text.data(), static_cast<std::streamsize>(m_Text.size())); }

void HTextString::Clear() {
  m_Text.clear();
  m_Position = 0;
}
