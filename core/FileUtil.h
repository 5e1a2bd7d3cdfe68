#pragma once
#include <string>
#include <vector>

// The program's home folder (see platform::ProgramHome), without a trailing '/'.
std::string GetProgramFolder();

// Creates one folder; true when it was created.
bool MakeDirectory(const std::string& path);
// True when the path exists and is a folder.
bool DirectoryExists(const std::string& path);
// True when at least one file or folder matches the path; its last component
// may hold the wildcards '*' and '?'.
bool FindFileExists(const std::string& path);

// The program that opens web addresses in the default browser; empty when none.
std::string GetDefaultBrowserPath();

// Starts folder/program with the given arguments and waits until it ends. The
// arguments are handed over as they are, one entry each, never through a shell.
// Returns the program's exit status, or -1 when it could not start.
int RunProgram(const std::string& folder, const std::string& program,
               const std::vector<std::string>& arguments);

// Checks of number texts typed into dialogs, by the one number rule
// (NumberText): an amount of money, a percentage and a bare number. An
// amount or a percentage that passes is rewritten plainly ("0.00" for an
// empty text).
bool IsValidAmountText(std::string& text, bool negativeAllowed);
bool IsValidPercentText(std::string& text);
bool IsNumericText(const std::string& text, bool negativeAllowed);
