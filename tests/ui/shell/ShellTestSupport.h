#pragma once
#include <string>
#include <vector>

namespace shelltest {

// How long a test waits for a driver or program to end once it has closed
// its output: a guard against one that hangs (ending qmpro and its Xvfb on a
// machine busy with other work may take minutes).
inline constexpr int kEndGuardMs = 600000;

// The widgets application object of the test process (offscreen platform),
// made once before the first test.
void EnsureWidgetsApplication();

// Writes a value of section "Settings" of the test home's settings file;
// an empty value removes the key.
void StoreSetting(const std::string& key, const std::string& value);

// The lines a probe or program run printed, and its exit status.
struct Run {
  std::vector<std::string> lines;
  int status = -1;
  // The first line that starts with the prefix; empty when none.
  std::string Line(const std::string& prefix) const;
  bool Has(const std::string& line) const;
};

// Runs the start-up probe on a home to its end.
Run RunProbe(const std::string& home, const std::vector<std::string>& args);
// Runs qmpro itself on a home (offscreen) to its end.
Run RunQmpro(const std::string& home, const std::vector<std::string>& words);

// A fresh folder under the test home.
std::string FreshHome(const std::string& name);

// Every line a driver printed, one a line: a failed run shows the step that
// failed and the windows shown then, however long the walk before it.
std::string AllLines(const std::vector<std::string>& lines);

}  // namespace shelltest
