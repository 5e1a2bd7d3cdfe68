#pragma once
#include <string>
#include <string_view>

#include "core/HTable.h"
#include "platform/ReplacingFile.h"

// The output file of one tax or CSV export, written in binary so every line
// ends in exactly the CR LF that Line adds. Lines are collected in memory and
// written in large blocks to a new file beside the chosen one; Close puts it
// in place only when all of it reached the disk. Until then, and after any
// failure, whatever was at the chosen path stays as it was; a writer left
// without Close leaves no file.
class HTaxFileWriter {
 public:
  HTaxFileWriter() = default;
  ~HTaxFileWriter();
  HTaxFileWriter(const HTaxFileWriter&) = delete;
  HTaxFileWriter& operator=(const HTaxFileWriter&) = delete;

  // Starts the file; false when it cannot be made, or when something other
  // than a regular file is at the path.
  bool Open(const std::string& path);
  // Appends the text and CR LF.
  void Line(std::string_view text);
  // Appends the code letters, the text and CR LF.
  void Line(std::string_view code, std::string_view text);
  // The collected text is written; false after any failure so far.
  bool Flush();
  // Flushes and puts the file in place; false after any failure.
  bool Close();
  // Drops what was written; the chosen path stays as it was.
  void Discard();

 private:
  platform::ReplacingFile m_file;
  std::string m_buffer;
  bool m_ok = false;
};

// The date acquired that a tax file writes for a gain/loss report row: the
// row's adjusted date (cell 3) where it has one, which for a lot carrying a
// disallowed wash-sale loss is the tacked date its term is measured from,
// else the date acquired (cell 2).
const std::string& DateAcquiredForTax(const HRow& row);
