#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HTable.h"

// What the corporate-action, symbol and price file imports share: reading the
// chosen file as outside text, the security-type names of the symbol and
// price files, the error file with its folder, and the refresh after an
// import.

// The outcome of reading an import file.
enum class ImportFileRead {
  kRead = 0,        // the text is in the buffer
  kCannotOpen = 1,  // no such file, a folder, or not readable
  kEmpty = 2,       // the file holds no byte
};

// Reads the whole file through the reader of outside text (UTF-8 kept,
// Windows-1252 converted to UTF-8) and appends it to the buffer in blocks of
// 1,024 bytes.
ImportFileRead ReadImportFile(const std::string& path, HChunkBuffer& buffer);

// The security types a symbol or price file may name, by lower-cased name:
// "call index option" and "put index option", then the display texts of the
// SecurityType values 0 to 12 (Currency conversion and Undefined are not
// importable).
void BuildSecurityTypeTable(std::map<std::string, int>& table);

// Writes the error file: its folder is created when missing, the file made
// anew. False when the folder or the file cannot be written.
bool WriteImportErrorFile(const std::string& path, const std::string& text);

// The result message of an import whose rows were not all applied: the
// error file's path when it was written, else that it could not be.
std::string ImportErrorMessage(const std::string& errorFilePath, bool written);

// Joins the fields with "," through the shared CSV field writer (a field
// holding a comma or double quote is quoted) and ends the line.
void AppendErrorLine(std::string& out, const HRow& fields, const char* lineEnd);

