#include "model/tax/HTaxFileWriter.h"

namespace {
constexpr std::size_t kBlock = 1 << 16;
}

HTaxFileWriter::~HTaxFileWriter() { Close(); }

bool HTaxFileWriter::Open(const std::string& path) {
  Close();
  m_buffer.clear();
  m_file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  m_ok = m_file != nullptr;
  return m_ok;
}

void HTaxFileWriter::Line(std::string_view text) {
  m_buffer.append(text);
  m_buffer.append("\r\n", 2);
  if (m_buffer.size() >= kBlock) Flush();
}

bool HTaxFileWriter::Flush() {
  if (!m_file) {
    m_buffer.clear();
    return false;
  }
  if (!m_buffer.empty()) {
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size()) m_ok = false;
    m_buffer.clear();
  }
  if (std::fflush(m_file) != 0) m_ok = false;
  return m_ok;
}

bool HTaxFileWriter::Close() {
  if (!m_file) return false;
  Flush();
  if (std::fclose(m_file) != 0) m_ok = false;
  m_file = nullptr;
  return m_ok;
}

const std::string& DateAcquiredForTax(const HRow& row) { return row[3].empty() ? row[2] : row[3]; }
