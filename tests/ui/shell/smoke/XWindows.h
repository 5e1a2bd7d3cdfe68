// The X display as the drivers of qmpro see it from outside: the shown
// top-level windows, their titles and the processes that own them, the
// pop-ups among them, and keys typed through the X test extension (loaded
// when the driver starts, so that a machine without it only loses the
// drivers, not the build).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qmx {

using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
inline FakeKey g_fakeKey = nullptr;

// Opens the display with the X test extension's key call loaded; null when
// there is no display or no extension. X errors are ignored from then on: a
// window may go between listing and reading it.
inline Display* OpenDisplay() {
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (xtst) g_fakeKey = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
  Display* d = XOpenDisplay(nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (d && !g_fakeKey) {
    XCloseDisplay(d);
    d = nullptr;
  }
  return d;
}

struct TopWindow {
  Window id = 0;
  bool overrideRedirect = false;  // a pop-up: a menu, a completion list
  int x = 0, y = 0, w = 0, h = 0;
  std::string name;
  // The process that made the window (_NET_WM_PID, which Qt sets on each of
  // its top-level windows before it shows them); 0 when it has none.
  pid_t pid = 0;
};

// The window's title (_NET_WM_NAME), empty when it has none.
inline std::string WindowName(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

// The process that made the window, as it says (_NET_WM_PID); 0 when the
// window does not say.
inline pid_t WindowPid(Display* d, Window w) {
  const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// The top-level windows shown on the screen, bottom first.
inline std::vector<TopWindow> MappedTopWindows(Display* d) {
  std::vector<TopWindow> out;
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    out.push_back({children[i], a.override_redirect != 0, a.x, a.y, a.width, a.height, WindowName(d, children[i]),
                   WindowPid(d, children[i])});
  }
  if (children) XFree(children);
  return out;
}

// The pop-ups shown (menus, completion lists; not the tiny helper windows).
inline int Popups(Display* d) {
  int n = 0;
  for (const TopWindow& w : MappedTopWindows(d))
    if (w.overrideRedirect && w.w > 20 && w.h > 20) ++n;
  return n;
}

// The program's main window: its title begins "Quillmark - ".
inline bool IsMainWindow(const TopWindow& w) { return !w.overrideRedirect && w.name.rfind("Quillmark - ", 0) == 0; }

// The main window shown; of that process alone when owner is not 0 (another
// program on the display has one too).
inline bool FindMainWindow(Display* d, TopWindow& frame, pid_t owner = 0) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (IsMainWindow(w) && (owner == 0 || w.pid == owner)) {
      frame = w;
      return true;
    }
  return false;
}

inline void Key(Display* d, KeySym sym, bool press) {
  g_fakeKey(d, XKeysymToKeycode(d, sym), press ? True : False, 0);
  XFlush(d);
}

// The key, with the modifier held (0: none).
inline void Chord(Display* d, KeySym modifier, KeySym sym) {
  if (modifier) Key(d, modifier, true);
  Key(d, sym, true);
  Key(d, sym, false);
  if (modifier) Key(d, modifier, false);
  XSync(d, False);
}

// Types one key named as X names it, with an optional "alt+", "ctrl+" or
// "shift+" in front ("alt+f", "Return"); false for a name X does not know.
inline bool TypeKey(Display* d, std::string token) {
  KeySym modifier = 0;
  const struct {
    const char* prefix;
    KeySym sym;
  } modifiers[] = {{"alt+", XK_Alt_L}, {"ctrl+", XK_Control_L}, {"shift+", XK_Shift_L}};
  for (const auto& m : modifiers)
    if (token.rfind(m.prefix, 0) == 0) {
      modifier = m.sym;
      token = token.substr(std::strlen(m.prefix));
    }
  const KeySym sym = XStringToKeysym(token.c_str());
  if (sym == NoSymbol) return false;
  Chord(d, modifier, sym);
  return true;
}

// Calls each with every blank-separated word of the text ("alt+e s"), in
// order; false as soon as a call is.
template <class F>
bool ForEachWord(const std::string& text, F each) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!word.empty() && !each(word)) return false;
  }
  return true;
}

// Looks every pollMs until the condition holds; false once ms have passed
// without it (a guard against a program that hangs).
template <class F>
bool PollUntil(F condition, int ms, int pollMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return condition();
}

// Waits until the program that owns the window has handled the X events sent
// to it before now (keys typed) and come back to its event loop after what
// they started: it answers a _NET_WM_PING, which Qt does from its event loop,
// twice in a row (a key's work may only start from the loop's next turn, and
// a job's window is shown before its own loop answers). True at once when the
// window goes meanwhile; false when no answer comes within ms.
inline bool Settle(Display* d, Window w, int ms) {
  static long stamp = 0;
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  const Window root = DefaultRootWindow(d);
  // The answer goes to the root window, to those who listen to its own
  // changes.
  XSelectInput(d, root, StructureNotifyMask);
  for (int round = 0; round < 2; ++round) {
    const long sent = ++stamp;
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = sent;
    e.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    bool gone = false;
    const bool answered = PollUntil(
        [&] {
          while (XPending(d)) {
            XEvent r;
            XNextEvent(d, &r);
            if (r.type == ClientMessage && r.xclient.message_type == protocols &&
                r.xclient.data.l[0] == static_cast<long>(ping) && r.xclient.data.l[1] == sent)
              return true;
          }
          XWindowAttributes a;
          gone = !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable;
          return gone;
        },
        ms, 5);
    if (!answered) return false;
    if (gone) return true;
  }
  return true;
}

// Gives the window the keyboard, as a click on it would where a window
// manager runs, and waits until the server says it has it. Without a window
// manager nobody gives the keyboard back when a program's dialog closes: the
// program may have the X focus left on a window it no longer counts as active
// (it moved it on to a dialog that closed before the move). So the window is
// told anew that it has the keyboard: the focus goes to the root window and
// then to it.
inline bool GiveKeyboard(Display* d, Window w, int ms) {
  Window had = 0;
  int revertTo = 0;
  XGetInputFocus(d, &had, &revertTo);
  if (had == w) {
    XSetInputFocus(d, DefaultRootWindow(d), RevertToParent, CurrentTime);
    XSync(d, False);
  }
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  return PollUntil(
      [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return focus == w;
      },
      ms, 5);
}

// A job's window ("Please Wait") of the process shows (of any, owner 0).
inline bool JobWindowShown(Display* d, pid_t owner) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (!w.overrideRedirect && w.name == "Please Wait" && (owner == 0 || w.pid == owner)) return true;
  return false;
}

// Waits until the program that owns the window has handled what was sent to
// it and no job's window of its own shows: it comes back to its event loop
// (Settle) with none shown, twice in a row (a job that the work started
// shows its window before the program answers; a job that follows another
// starts from the loop's next turns). The window must stay shown (the main
// window); false when the state does not come within ms.
inline bool Quiet(Display* d, Window w, pid_t owner, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
  };
  for (int calm = 0; calm < 2;) {
    if (left() <= 0 || !Settle(d, w, left())) return false;
    if (!JobWindowShown(d, owner)) {
      ++calm;
      continue;
    }
    calm = 0;
    if (!PollUntil([&] { return !JobWindowShown(d, owner); }, left(), 20)) return false;
  }
  return true;
}

}  // namespace qmx
