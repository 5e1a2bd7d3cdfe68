#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "core/HTable.h"

// The output file of one tax or CSV export: created (or emptied) by Open,
// written in binary so every line ends in exactly the CR LF that Line adds.
// Lines are collected in memory and written in large blocks; Flush writes
// what is collected. Every write failure is remembered: Close reports whether
// the whole file reached the disk.
class HTaxFileWriter {
 public:
  HTaxFileWriter() = default;
  ~HTaxFileWriter();
  HTaxFileWriter(const HTaxFileWriter&) = delete;
  HTaxFileWriter& operator=(const HTaxFileWriter&) = delete;

  // Creates or empties the file; false when it cannot.
  bool Open(const std::string& path);
  // Appends the text and CR LF.
  void Line(std::string_view text);
  // The collected text is written; false after any failure so far.
  bool Flush();
  // Flushes and closes; false after any failure.
  bool Close();

 private:
  std::FILE* m_file = nullptr;
  std::string m_buffer;
  bool m_ok = false;
};

// The date acquired that a tax file writes for a gain/loss report row: the
// row's adjusted date (cell 3) where it has one, which for a lot carrying a
// disallowed wash-sale loss is the tacked date its term is measured from,
// else the date acquired (cell 2).
const std::string& DateAcquiredForTax(const HRow& row);
