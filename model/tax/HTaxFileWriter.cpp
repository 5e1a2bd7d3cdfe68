/*
 * Buffers the lines of an export and writes them through a ReplacingFile. The order is Open, Line,
 * Close. Line reports no failure itself, but a failed write leaves m_ok false until the next Open,
 * so Close then drops the file.
 */
#include "model/tax/HTaxFileWriter.h"

namespace {
constexpr std::size_t kBlock = 1 << 16;
}

HTaxFileWriter::~HTaxFileWriter() { Discard(); }

bool HTaxFileWriter::Open(const std::string& path) {
  Discard();
  m_ok = m_file.Open(path);
  return m_ok;
}

void HTaxFileWriter::Line(std::string_view text) {
  m_buffer.append(text);
  m_buffer.append("\r\n", 2);
  if (m_buffer.size() >= kBlock) Flush();
}

void HTaxFileWriter::Line(std::string_view code, std::string_view text) {
  m_buffer.append(code);
  Line(text);
}

bool HTaxFileWriter::Flush() {
  if (!m_file.IsOpen()) {
    // Text collected without an open file is dropped, not kept for a later Open.
    m_buffer.clear();
    return false;
  }
  if (!m_buffer.empty()) {
    if (!m_file.Write(m_buffer)) m_ok = false;
    m_buffer.clear();
  }
  return m_ok;
}

bool HTaxFileWriter::Close() {
  if (!m_file.IsOpen()) return false;
  Flush();
  if (!m_ok) {
    Discard();
    return false;
  }
  m_ok = m_file.Commit();
  return m_ok;
}

void HTaxFileWriter::Discard() {
  m_file.Discard();
  m_buffer.clear();
  m_ok = false;
}

const std::string& DateAcquiredForTax(const HRow& row) { return row[3].empty() ? row[2] : row[3]; }
