#pragma once
// A walk of the program by the window driver on an Xvfb display of its own:
// the folder of the walk, the driver's run in the program's environment and
// what to show when a check of it fails.
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/ShellTestSupport.h"

namespace shelltest {

struct DriveWalk {
  // The walk's own folder: its desktop (an import may make the program the
  // one for its file type there, which other tests' desktops must not see),
  // the program's message log and its standard error.
  std::string files;
  std::string messages;
  std::string errors;

  explicit DriveWalk(const std::string& name)
      : files(qmtest::MakeTempFolder(name + "-files")),
        messages(files + "/messages.log"),
        errors(files + "/qmpro-stderr.log") {}

  // Runs the driver on the home with the steps, on a screen of the size
  // given ("1280x800"), to its end: the lines it printed and its status.
  // The driver's own guard for each step (minutes) ends a hung run first.
  Run Drive(const std::string& xvfb, const std::string& screen, const std::string& home,
            const std::vector<std::string>& steps) const {
    std::vector<std::string> args = {xvfb, "-a", "-s", "-screen 0 " + screen + "x24", QM_SHELL_DRIVE, QM_QMPRO,
                                     home, errors};
    args.insert(args.end(), steps.begin(), steps.end());
    platform::ProcessOptions options;
    options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
    options.extraEnvironment["XDG_DATA_HOME"] = files + "/xdg-data";
    options.extraEnvironment["XDG_CONFIG_HOME"] = files + "/xdg-config";
    options.extraEnvironment["QUILLMARK_MESSAGE_LOG"] = messages;
    options.extraEnvironment["QUILLMARK_CHECK_JOBS"] = "1";
    // The real X platform of the Xvfb display, not the tests' offscreen one.
    options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
    // Walks started together may pick the same free display number; the one
    // that lost the display never started the program and goes again.
    Run run;
    for (int attempt = 0; attempt < 3; ++attempt) {
      run = Run();
      platform::ChildProcess drive;
      if (!drive.Start(args, options)) return run;
      std::string line;
      while (drive.ReadLine(line, 900000)) run.lines.push_back(line);
      run.status = drive.WaitAtMost(shelltest::kEndGuardMs);
      if (!run.lines.empty() && run.lines.front() != "no display or no X test extension") break;
    }
    return run;
  }

  // The driver's lines, the program's messages and its standard error.
  std::string Told(const Run& run) const {
    return AllLines(run.lines) + "\nmessages:\n" + qmtest::ReadBytes(messages) + "\nstderr:\n" +
           qmtest::ReadBytes(errors);
  }
};

}  // namespace shelltest
