/*
 * Gives the shell tests one widgets application for the whole test process and runs other programs
 * as children whose printed lines the tests check. A global test environment, registered during
 * static initialization, makes the application before the first test's fixture is set up. RunProbe
 * and RunQmpro differ only in the argument list they build; both go through RunChild, and the Run
 * it returns is searched with Line and Has.
 */
#include "tests/ui/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/ProgramGlobals.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestEnvironment.h"
#include "ui/controls/ButtonLetters.h"
#include "ui/controls/ComboTypeAhead.h"
#include "ui/controls/GuardedApplication.h"
#include "ui/controls/UiThread.h"
#include "ui/research/ResearchWeb.h"

namespace shelltest {

void EnsureWidgetsApplication() {
  // A repeated call ends here, so a fixture such as ScreenWindowTest may call this after the
  // environment has.
  if (QCoreApplication::instance()) return;
  // Qt reads the platform when the application is constructed, so this must come first; a value
  // already set is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt refers to argc and argv for as long as the application lives, so they must outlast this
  // call.
  static int argc = 1;
  static char name[] = "test_ui_shell";
  static char* argv[] = {name, nullptr};
  researchweb::PrepareWebEngine();
  new GuardedApplication(argc, argv);
  // As the program does at its start.
  PrepareUiThreadPosts();
  ComboTypeAhead::Install();
  ButtonLetters::Install();
}

namespace {
// The widgets application exists before any test, so every test of this
// program shares it.
class WidgetsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { EnsureWidgetsApplication(); }
};
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

Run RunChild(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.extraEnvironment["QT_QPA_PLATFORM"] = "offscreen";
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  // The child's own desktop entries go to its home, not the user's.
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["XDG_CONFIG_HOME"] = qmtest::TestHome() + "/xdg-config";
  platform::ChildProcess child;
  Run run;
  // A child that does not start gives no lines and status -1.
  if (!child.Start(argv, options)) return run;
  std::string line;
  // A guard against a run that hangs (a start on a busy machine takes long).
  while (child.ReadLine(line, 600000)) run.lines.push_back(line);
  run.status = child.Wait();
  return run;
}
}  // namespace

std::string Run::Line(const std::string& prefix) const {
  // Searching backwards from position 0 can match only at the start: "started " finds "started
  // state=1", not "not started ".
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

bool Run::Has(const std::string& line) const {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

void StoreSetting(const std::string& key, const std::string& value) {
  if (value.empty())
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, key);
  else
    platform::SettingsStore::Instance().SetString(g_strSettingsSection, key, value);
}

Run RunProbe(const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QM_SHELL_PROBE, home};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunChild(argv);
}

Run RunQmpro(const std::string& home, const std::vector<std::string>& words) {
  std::vector<std::string> argv = {QM_QMPRO, "--home", home};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunChild(argv);
}

std::string FreshHome(const std::string& name) { return qmtest::MakeTempFolder(name); }

std::string AllLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

}  // namespace shelltest
