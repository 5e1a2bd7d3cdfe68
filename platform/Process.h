#pragma once
#include <map>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
  bool wait = true;                          // wait until the program ends
  std::string workingFolder;                 // empty: the caller's
  std::map<std::string, std::string> extraEnvironment;  // added to the caller's
  bool feedStdin = false;                    // write stdinText to the child's standard input
  std::string stdinText;
};

// Starts a program with an argument vector (argv[0] is the program, looked up
// on PATH when it holds no '/'); no shell is involved. Returns the exit status
// when waited for, 0 when started without waiting, -1 when it could not start.
int RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Full path of a program found on PATH (or the text itself when it holds a '/'
// and is executable); empty when none.
std::string FindProgram(const std::string& name);

// The program that opens web addresses in the user's browser ("xdg-open"),
// and the one that hands a message to the user's mail program ("xdg-email").
std::string DefaultBrowserProgram();
std::string DefaultMailProgram();

// Opens a web address in the user's browser; false when no browser hand-off exists.
bool OpenUrl(const std::string& url);

}  // namespace platform
