// Starts qmpro on an X display (Xvfb) and plays a script of steps on it as a
// person would, each step waiting for the state it needs (a window shown or
// gone, a menu open, a line of the program's message log) rather than for a
// time; a state that does not come within five minutes fails the step.
//
//   qm_shell_drive QMPRO HOME ERRFILE STEP...
//
// The program's standard error goes to ERRFILE. Its message log (each
// message box it shows) is the file QUILLMARK_MESSAGE_LOG names in the
// environment, which the program inherits. Steps:
//   window:PREFIX   a shown window whose title starts with PREFIX becomes the
//                   one the keys go to (it is given the keyboard)
//   main            the main window (title "Quillmark - ...") becomes it
//   keyboard:PREFIX waits until the program itself has given the keyboard to
//                   a shown window whose title starts with PREFIX ("main":
//                   the main window), which then becomes the one the keys go
//                   to; the driver gives it nothing
//   keys:KEYS       types blank-separated keys into it ("alt+f", "Return")
//   type:TEXT       types the text, character by character
//   pace:MS         from here on, "keys" and "type" wait MS milliseconds
//                   after each key they type, as a typist's fingers do (0,
//                   the start: at once); the pace of the typing, not a wait
//                   for a state
//   menus:N         waits until N menus (pop-ups: menus, completion lists)
//                   are open
//   nomenus         waits until none is
//   accept:TITLE    presses Return in the window of exactly that title until
//                   it has gone, each time waiting until the program has
//                   handled it: a file chooser's completion list may open
//                   again by itself when its folder's reading ends and take
//                   a Return (which only closes it), so a person presses
//                   Return again (never Escape, which would close the
//                   chooser once the list has gone); it fails after four
//                   Returns pressed with no list open
//   log:TEXT        waits until a line of the message log holds TEXT
//   dismiss:TITLE   waits for a window of exactly that title, presses Enter
//                   in it and waits until it has gone
//   gone:TITLE      waits until no window of exactly that title is shown
//   closed          waits until the window the keys go to has gone (a
//                   question answered, before the next of the same title)
//   title:TITLE     waits until the main window's title is TITLE
//   quiet           waits until the program has handled the keys typed (and
//                   shown the job's window they started) and has come back
//                   to its event loop twice with no job's window ("Please
//                   Wait") shown; then gives the window the keys went to
//                   the keyboard back
//   handled         as quiet, but the keyboard is left where the program put
//                   it (a window the keys went to is not given it back)
//   geometry:PREFIX prints where a shown window whose title starts with
//                   PREFIX lies ("main": the main window), "geometry TITLE X
//                   Y WIDTH HEIGHT"
//   shot:PATH       saves the screen as the picture PATH (PNG)
//   pointer:X,Y     moves the pointer to X,Y of the screen (off every window,
//                   keys go only where the program gave the keyboard)
//   exit            Alt+X in the main window, then waits for the program's
//                   end
// Prints one line per step ("window TITLE", "log LINE", "dismissed TITLE",
// "gone TITLE", "title TITLE", "exit CODE", ...), then "drive ok", or "failed STEP" and
// "drive failed" (the program is then ended).
// Qt before Xlib, whose macros (Status, Bool) clash with Qt's names.
#include <QImage>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "XPictures.h"
#include "XWindows.h"

extern char** environ;

namespace {
using qmx::Chord;
using qmx::MappedTopWindows;
using qmx::Popups;
using qmx::TopWindow;
// A guard against a state that never comes (a program that hangs), not a
// measure of its speed.
constexpr int kStateMs = 300000;

bool WaitFor(const std::function<bool()>& condition, int ms = kStateMs) {
  return qmx::PollUntil(condition, ms, 50);
}

// The program the driver started: only its windows count.
pid_t g_program = 0;

bool FindWindow(Display* d, const std::function<bool(const std::string&)>& match, TopWindow& found) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (!w.overrideRedirect && w.pid == g_program && match(w.name)) {
      found = w;
      return true;
    }
  return false;
}

// The time between two keys typed ("pace:MS").
int g_paceMs = 0;

void Pace() {
  if (g_paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_paceMs));
}

bool TypeKeys(Display* d, const std::string& keys) {
  return qmx::ForEachWord(keys, [d](const std::string& key) {
    const bool typed = qmx::TypeKey(d, key);
    Pace();
    return typed;
  });
}

// The text's characters as keys of a US keyboard: capitals and the
// underscore with Shift.
bool TypeText(Display* d, const std::string& text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    KeySym modifier = 0;
    KeySym sym = NoSymbol;
    if (std::isalnum(u)) {
      if (std::isupper(u)) modifier = XK_Shift_L;
      const char lower[2] = {static_cast<char>(std::tolower(u)), 0};
      sym = XStringToKeysym(lower);
    } else {
      switch (c) {
        case '/': sym = XK_slash; break;
        case '.': sym = XK_period; break;
        case '-': sym = XK_minus; break;
        case '_': sym = XK_minus, modifier = XK_Shift_L; break;
        case ' ': sym = XK_space; break;
        default: return false;
      }
    }
    if (sym == NoSymbol) return false;
    Chord(d, modifier, sym);
    Pace();
  }
  return true;
}

bool Focus(Display* d, const TopWindow& w) { return qmx::GiveKeyboard(d, w.id, kStateMs); }

bool LogHolds(const std::string& path, const std::string& text, std::string& line) {
  std::ifstream in(path);
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: qm_shell_drive QMPRO HOME ERRFILE STEP...\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Display* d = qmx::OpenDisplay();
  if (!d) {
    std::printf("no display or no X test extension\ndrive failed\n");
    return 1;
  }
  const char* logSetting = std::getenv("QUILLMARK_MESSAGE_LOG");
  const std::string log = logSetting ? logSetting : "";

  std::vector<std::string> args = {argv[1], "--home", argv[2]};
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[1], &actions, nullptr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::printf("qmpro did not start\ndrive failed\n");
    return 1;
  }
  g_program = pid;
  bool ended = false;
  int status = 0;

  TopWindow current{};
  auto mainWindow = [&](TopWindow& w) { return qmx::FindMainWindow(d, w, pid); };
  bool ok = true;
  for (int i = 4; i < argc && ok; ++i) {
    const std::string step = argv[i];
    const size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    if (verb == "window") {
      ok = WaitFor([&] {
        return FindWindow(d, [&](const std::string& name) { return name.rfind(value, 0) == 0; }, current);
      }) && Focus(d, current);
      if (ok) std::printf("window %s\n", current.name.c_str());
    } else if (verb == "main") {
      ok = WaitFor([&] { return mainWindow(current); }) && Focus(d, current);
      if (ok) std::printf("main %s\n", current.name.c_str());
    } else if (verb == "keyboard") {
      ok = WaitFor([&] {
        TopWindow w{};
        const bool found = value == "main" ? mainWindow(w)
                                           : FindWindow(
                                                 d, [&](const std::string& name) { return name.rfind(value, 0) == 0; }, w);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (!found || focus != w.id) return false;
        current = w;
        return true;
      });
      if (ok) std::printf("keyboard %s\n", current.name.c_str());
    } else if (verb == "keys") {
      ok = TypeKeys(d, value);
    } else if (verb == "type") {
      ok = TypeText(d, value);
    } else if (verb == "pace") {
      g_paceMs = std::atoi(value.c_str());
      ok = g_paceMs >= 0;
    } else if (verb == "menus") {
      const int n = std::atoi(value.c_str());
      ok = WaitFor([&] { return Popups(d) >= n; });
    } else if (verb == "nomenus") {
      ok = WaitFor([&] { return Popups(d) == 0; });
    } else if (verb == "accept") {
      TopWindow frame{};
      ok = mainWindow(frame);
      // A window that stays after a few Returns pressed with no list open
      // does not take them; a Return into an open completion list only
      // closes it, however often the list opens again.
      for (int pressed = 0, lists = 0; ok;) {
        TopWindow w{};
        if (!FindWindow(d, [&](const std::string& name) { return name == value; }, w)) break;
        if (pressed == 4 || lists == 100) {
          ok = false;
          break;
        }
        const bool listOpen = Popups(d) > 0;
        Chord(d, 0, XK_Return);
        ok = qmx::Quiet(d, frame.id, pid, kStateMs);
        ++(listOpen ? lists : pressed);
      }
      if (ok) std::printf("accepted %s\n", value.c_str());
    } else if (verb == "log") {
      std::string line;
      ok = !log.empty() && WaitFor([&] { return LogHolds(log, value, line); });
      if (ok) std::printf("log %s\n", line.c_str());
    } else if (verb == "dismiss") {
      TopWindow box{};
      ok = WaitFor([&] { return FindWindow(d, [&](const std::string& name) { return name == value; }, box); }) &&
           Focus(d, box);
      if (ok) {
        Chord(d, 0, XK_Return);
        ok = WaitFor([&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (w.id == box.id) return false;
          return true;
        });
      }
      if (ok) std::printf("dismissed %s\n", value.c_str());
    } else if (verb == "closed") {
      const Window closing = current.id;
      ok = closing != 0 && WaitFor([&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (w.id == closing) return false;
        return true;
      });
      if (ok) std::printf("closed %s\n", current.name.c_str());
    } else if (verb == "gone") {
      ok = WaitFor([&] {
        TopWindow w{};
        return !FindWindow(d, [&](const std::string& name) { return name == value; }, w);
      });
      if (ok) std::printf("gone %s\n", value.c_str());
    } else if (verb == "title") {
      TopWindow frame{};
      ok = WaitFor([&] { return mainWindow(frame) && frame.name == value; });
      if (ok) std::printf("title %s\n", frame.name.c_str());
    } else if (verb == "quiet" || verb == "handled") {
      // The keys are handled and the program came back to its loop twice
      // with no job's window shown; then, for "quiet", the window the keys
      // went to has the keyboard again (a closed window gives it back to
      // nobody).
      TopWindow frame{};
      ok = mainWindow(frame) && qmx::Quiet(d, frame.id, pid, kStateMs);
      if (ok && current.id && verb == "quiet") {
        bool shown = false;
        for (const TopWindow& w : MappedTopWindows(d)) shown = shown || w.id == current.id;
        if (shown) ok = Focus(d, current);
      }
    } else if (verb == "geometry") {
      TopWindow w{};
      ok = WaitFor([&] {
        return value == "main" ? mainWindow(w)
                               : FindWindow(d, [&](const std::string& name) { return name.rfind(value, 0) == 0; }, w);
      });
      if (ok) std::printf("geometry %s %d %d %d %d\n", w.name.c_str(), w.x, w.y, w.w, w.h);
    } else if (verb == "pointer") {
      int x = 0, y = 0;
      ok = std::sscanf(value.c_str(), "%d,%d", &x, &y) == 2;
      if (ok) {
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
        XSync(d, False);
        std::printf("pointer %d,%d\n", x, y);
      }
    } else if (verb == "shot") {
      ok = qmx::SavePicture(qmx::ScreenImage(d), value);
      if (ok) std::printf("shot %s\n", value.c_str());
    } else if (verb == "exit") {
      TopWindow frame{};
      ok = WaitFor([&] { return mainWindow(frame); }) && Focus(d, frame);
      if (ok) {
        Chord(d, XK_Alt_L, XK_x);
        ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        ok = ended && WIFEXITED(status);
        std::printf("exit %d\n", ok ? WEXITSTATUS(status) : -1);
        ok = ok && WEXITSTATUS(status) == 0;
      }
    } else {
      ok = false;
    }
    if (!ok) {
      std::printf("failed %s\n", step.c_str());
      for (const TopWindow& w : MappedTopWindows(d))
        if (!w.overrideRedirect) std::printf("shown %s\n", w.name.c_str());
    }
  }
  if (!ended) {
    kill(pid, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  XCloseDisplay(d);
  std::printf(ok ? "drive ok\n" : "drive failed\n");
  return ok ? 0 : 1;
}
