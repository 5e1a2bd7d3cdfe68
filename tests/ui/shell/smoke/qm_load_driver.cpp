// Starts qmpro on an X display (Xvfb) and acts on it from outside while its
// data still load beside the window: opens menus by their Alt mnemonics and
// chooses items by typed keys (the X test extension, as a keyboard gives
// them), starts a second qmpro on the same home, and answers the windows
// that open. Every step waits for the state it needs (a window mapped, a
// pop-up shown, a process ended); the long limits are only guards against a
// program that hangs. A window belongs to the process that made it (its
// _NET_WM_PID): what the first program shows is never taken for the
// second's, however long the second takes to end, and the reverse.
//
//   qm_load_driver QMPRO HOME STEP...
//
// Steps, in order:
//   window            waits for the first program's main window (its title
//                     begins "Quillmark - "); prints "window TITLE"
//   menu:C            gives the main window the keyboard, types Alt+C and
//                     waits for its pop-up; prints "menu C title=TITLE" with
//                     the main window's title while the pop-up shows, or
//                     "menu C blocked by TITLE" when a window of the first
//                     opened instead (which is then closed with Escape, and
//                     the menu opened again)
//   close             asks the main window to close as a window manager does
//                     for its close box (WM_DELETE_WINDOW)
//   key:NAME          types the key (an X key name: "x", "Escape")
//   second:PATH       starts QMPRO --home HOME PATH beside the first and waits
//                     for it to end; a window the second shows meanwhile is
//                     printed "second shows TITLE" and closed with Return
//                     (the first's windows are left to the steps after);
//                     prints "second CODE"
//   slow-second:PATH  as second:, but the second is stopped as it ends (held
//                     at its exit, traced) until the first shows a window
//                     other than its main window: a second that ends late,
//                     as on a busy machine. Prints "second held" when it
//                     reached its end and "second let go at TITLE" with the
//                     first's window that came meanwhile
//   dialog:PREFIX:KEY waits for a new window of the first whose title begins
//                     with PREFIX, prints "dialog TITLE", gives it the
//                     keyboard, types KEY (Return, Escape) and waits for it to
//                     close
//   see:PREFIX        waits for a window of the first whose title begins with
//                     PREFIX and prints "see TITLE" (the window stays)
//   shot:PATH         saves the screen as the picture PATH (PNG)
//   end               waits for the first program to end; a window of the
//                     first that opens meanwhile is printed "seen TITLE" and
//                     closed with Escape; prints "exit CODE"
// Ends with "driver ok", or "driver failed at STEP" (the program is then
// stopped).
// Qt before Xlib, whose macros (Status, Bool) clash with Qt's names.
#include <QImage>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "XPictures.h"
#include "XWindows.h"

extern char** environ;

namespace {
using qmx::Chord;
using qmx::FindMainWindow;
using qmx::IsMainWindow;
using qmx::MappedTopWindows;
using qmx::Popups;
using qmx::TopWindow;
// How long a step waits before it gives up on the program (a guard only: a
// load of a large home on a machine busy with other work takes minutes).
constexpr int kGuardMs = 600000;

// A titled window of the process other than its main window (a dialog, a
// message box).
bool FindOtherWindow(Display* d, const std::string& prefix, pid_t owner, TopWindow& found) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (!w.overrideRedirect && w.pid == owner && !w.name.empty() && !IsMainWindow(w) &&
        w.name.rfind(prefix, 0) == 0) {
      found = w;
      return true;
    }
  return false;
}

// Looks at the display until the condition holds; false once the guard has
// run out.
template <class F>
bool WaitFor(F condition, int ms = kGuardMs) {
  return qmx::PollUntil(condition, ms, 20);
}

void Focus(Display* d, Window w) {
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
}

// Types the key into the window and waits for the window to go.
bool CloseWith(Display* d, const TopWindow& window, KeySym key) {
  Focus(d, window.id);
  Chord(d, 0, key);
  return WaitFor([&] {
    for (const TopWindow& w : MappedTopWindows(d))
      if (w.id == window.id) return false;
    return true;
  });
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// A program the driver started, looked at without waiting. One whose end is
// held stops as it ends and stays so until it is let go: traced, its main
// thread stops before its exit is done; where the system refuses the trace,
// its end is seen but not taken (it stays a process that has not ended for
// the driver) until it is let go.
struct Process {
  pid_t pid = -1;
  bool holdEnd = false;
  bool traced = false;
  bool held = false;  // at its end, held
  int code = -1;      // its exit status once ended (a shell's 128 + signal)

  // Holds the process's end from now on.
  void HoldEnd() {
    holdEnd = true;
    traced = ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) == 0;
  }

  // The exit status once the process has ended; -1 while it runs (or is
  // held at its end). A traced process's other stops (a signal sent to it)
  // are passed on.
  int Ended() {
    if (code >= 0) return code;
    if (held) return -1;
    if (holdEnd && !traced) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        held = true;
      return -1;
    }
    int status = 0;
    for (;;) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r != pid) return -1;
      if (WIFEXITED(status)) return code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return code = 128 + WTERMSIG(status);
      if (!WIFSTOPPED(status) || !traced) continue;
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        held = true;
        return -1;
      }
      // A signal for the process (handed on), or a stop of its group (let
      // run on).
      const int signal = status >> 16 == PTRACE_EVENT_STOP ? 0 : WSTOPSIG(status);
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
  }

  // Lets a process held at its end finish it.
  void LetGo() {
    if (traced) ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    traced = false;
    holdEnd = false;
    held = false;
  }

  void Kill() {
    if (code >= 0) return;
    kill(pid, SIGKILL);
    LetGo();
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) code = 128 + SIGKILL;
  }
};

// Waits for the process to end; each titled window of its own that opens
// meanwhile is printed with the label and closed with the key (windows of
// other processes are left alone). A process held at its end is let go once
// a window of `other` (not its main window) shows. The status, or -1.
int AwaitEnd(Display* d, Process& process, const char* label, KeySym answer, pid_t other = 0) {
  int code = -1;
  bool toldHeld = false;
  std::set<Window> answered;
  WaitFor([&] {
    code = process.Ended();
    if (code >= 0) return true;
    if (process.held) {
      if (!toldHeld) {
        std::printf("second held\n");
        std::fflush(stdout);
        toldHeld = true;
      }
      TopWindow shown;
      if (other > 0 && FindOtherWindow(d, "", other, shown)) {
        std::printf("second let go at %s\n", shown.name.c_str());
        std::fflush(stdout);
        process.LetGo();
      }
    }
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && w.pid == process.pid && !w.name.empty() && !IsMainWindow(w) &&
          !answered.count(w.id)) {
        answered.insert(w.id);
        std::printf("%s %s\n", label, w.name.c_str());
        std::fflush(stdout);
        Focus(d, w.id);
        Chord(d, 0, answer);
      }
    return false;
  });
  return code;
}

bool RunStep(Display* d, const std::string& qmpro, const std::string& home, Process& first, const std::string& step) {
  if (step == "window") {
    TopWindow frame;
    if (!WaitFor([&] { return FindMainWindow(d, frame, first.pid); })) return false;
    std::printf("window %s\n", frame.name.c_str());
    return true;
  }
  if (step.rfind("menu:", 0) == 0 && step.size() == 6) {
    TopWindow frame;
    if (!FindMainWindow(d, frame, first.pid)) return false;
    // No window manager runs here: the window gets the keyboard from us.
    Focus(d, frame.id);
    const int before = Popups(d);
    const KeySym letter = XStringToKeysym(step.substr(5).c_str());
    if (letter == NoSymbol) return false;
    Chord(d, XK_Alt_L, letter);
    TopWindow blocker;
    bool blocked = false;
    if (!WaitFor([&] {
          if (Popups(d) > before) return true;
          blocked = FindOtherWindow(d, "", first.pid, blocker);
          return blocked;
        }))
      return false;
    if (blocked) {
      // The start went on first (its greeting shows): closed as a person
      // would, and the menu opened again.
      std::printf("menu %s blocked by %s\n", step.substr(5).c_str(), blocker.name.c_str());
      std::fflush(stdout);
      return CloseWith(d, blocker, XK_Escape) && RunStep(d, qmpro, home, first, step);
    }
    // The title the window has while the pop-up shows (the program asked
    // for both in this order).
    FindMainWindow(d, frame, first.pid);
    std::printf("menu %s title=%s\n", step.substr(5).c_str(), frame.name.c_str());
    return true;
  }
  if (step == "close") {
    TopWindow frame;
    if (!FindMainWindow(d, frame, first.pid)) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = frame.id;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, frame.id, False, NoEventMask, &event);
    XSync(d, False);
    return true;
  }
  if (step.rfind("key:", 0) == 0) {
    const KeySym sym = XStringToKeysym(step.substr(4).c_str());
    if (sym == NoSymbol) return false;
    Chord(d, 0, sym);
    return true;
  }
  const bool slow = step.rfind("slow-second:", 0) == 0;
  if (slow || step.rfind("second:", 0) == 0) {
    Process second;
    second.pid = Spawn({qmpro, "--home", home, step.substr(step.find(':') + 1)});
    if (second.pid < 0) return false;
    if (slow) second.HoldEnd();
    const int code = AwaitEnd(d, second, "second shows", XK_Return, slow ? first.pid : 0);
    if (code < 0) {
      second.Kill();
      return false;
    }
    std::printf("second %d\n", code);
    return true;
  }
  if (step.rfind("dialog:", 0) == 0) {
    const size_t colon = step.find(':', 7);
    if (colon == std::string::npos) return false;
    const std::string prefix = step.substr(7, colon - 7);
    const KeySym key = XStringToKeysym(step.substr(colon + 1).c_str());
    if (key == NoSymbol) return false;
    TopWindow dialog;
    if (!WaitFor([&] { return FindOtherWindow(d, prefix, first.pid, dialog); })) return false;
    std::printf("dialog %s\n", dialog.name.c_str());
    std::fflush(stdout);
    return CloseWith(d, dialog, key);
  }
  if (step.rfind("see:", 0) == 0) {
    TopWindow window;
    if (!WaitFor([&] { return FindOtherWindow(d, step.substr(4), first.pid, window); })) return false;
    std::printf("see %s\n", window.name.c_str());
    return true;
  }
  if (step.rfind("shot:", 0) == 0) return qmx::SavePicture(qmx::ScreenImage(d), step.substr(5));
  if (step == "end") {
    const int code = AwaitEnd(d, first, "seen", XK_Escape);
    if (code < 0) return false;
    std::printf("exit %d\n", code);
    return true;
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qm_load_driver QMPRO HOME STEP...\n");
    return 2;
  }
  Display* d = qmx::OpenDisplay();
  if (!d) {
    std::printf("no display or no X test extension\ndriver failed at start\n");
    return 1;
  }
  const std::string qmpro = argv[1], home = argv[2];
  Process first;
  first.pid = Spawn({qmpro, "--home", home});
  if (first.pid < 0) {
    std::printf("qmpro did not start\ndriver failed at start\n");
    return 1;
  }
  bool ended = false;
  for (int i = 3; i < argc; ++i) {
    const std::string step = argv[i];
    std::fflush(stdout);
    if (!RunStep(d, qmpro, home, first, step)) {
      std::printf("driver failed at %s\n", step.c_str());
      for (const TopWindow& w : MappedTopWindows(d))
        if (!w.overrideRedirect) std::printf("shown %s (process %d)\n", w.name.c_str(), static_cast<int>(w.pid));
      if (first.Ended() < 0) {
        kill(first.pid, SIGTERM);
        waitpid(first.pid, nullptr, 0);
      }
      XCloseDisplay(d);
      return 1;
    }
    ended = ended || step == "end";
    std::fflush(stdout);
  }
  if (!ended) {
    kill(first.pid, SIGTERM);
    waitpid(first.pid, nullptr, 0);
  }
  std::printf("driver ok\n");
  XCloseDisplay(d);
  return 0;
}
