#pragma once
#include <string>

namespace platform {

// The program's home, where its data lives: "--home DIR" on the command line,
// else $QUILLMARK_HOME, else $XDG_DATA_HOME/quillmark (~/.local/share/quillmark).
// The folder is created when missing.
std::string ProgramHome();

// Takes "--home DIR" (or "--home=DIR") out of the argument list when present and
// makes DIR the home for the rest of the run. Returns false when --home has no value.
bool TakeHomeArgument(int& argc, char** argv);

// Sets the home directly (tests, tools); an empty text goes back to the default rule.
void SetProgramHome(const std::string& dir);

// Where the files shipped with the program live: share/quillmark beside the
// executable's prefix, or $QUILLMARK_SHARE when set.
std::string SharedDataFolder();

// The full path of the running program file.
std::string ExecutablePath();

// Joins folder texts written with backslashes into a '/' path.
std::string NativePath(const std::string& path);

}  // namespace platform
