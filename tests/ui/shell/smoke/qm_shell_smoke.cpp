// Starts qmpro on an X display (Xvfb) as a person would and looks at it from
// outside: waits for its main window, opens each pop-up of the menu bar with
// its Alt mnemonic through the X test extension (typed keys, as a keyboard
// gives them), opens File > Send Backup To > the support address, shows the
// Transactions screen with F3 and all its trades with View > Transactions of
// All Dates and saves its screenshot, opens a trade's row menu there and the
// trade in the sheet with Enter, the Research screen with F7 and its
// screenshot, goes back with F2, saves a screenshot of the screen and checks
// that the window is not blank there, shows the Reports screen with F6 and
// saves a screenshot of it (the Groups screen with F5 before it), opens
// Help > Helpful Advice there and saves its screenshot, then ends the
// program with Alt+X. The tips dialog that greets at the start is closed
// first (its screenshot: qmpro-welcome.png).
//
// Every step waits for the state it needs, never for a time: each key or
// click is handled by the program (it answers a _NET_WM_PING from its event
// loop twice) before the next, a window or a pop-up is waited for until it
// shows, and a picture is taken once the program has come back to its loop
// with no job's window ("Please Wait") shown. Only the program's own windows
// count (their _NET_WM_PID). The long limits are guards against a program
// that hangs, not measures of its speed.
//
//   qm_shell_smoke QMPRO HOME OUTDIR [KEYS PICTURE]
//
// Prints "window MS" (program start to its titled main window), "popup C ok"
// or "popup C missing" per mnemonic, "send backup dialog ok" (File > Send
// Backup To > the support address), "transactions PATH COLOURS ok",
// "transaction row menu PATH ok", "transaction row menu by key PATH ok",
// "modify sheet ok",
// "research PATH LEFTCOLOURS RIGHTCOLOURS", "screenshot PATH COLOURS",
// "reports PATH COLOURS" (or "reports missing"), "greeting TITLE",
// "advice TITLE COLOURS", "exit CODE";
// ends with "smoke ok" or "smoke failed".
//
// With KEYS and PICTURE it types the key sequence instead (blank-separated
// keys, each a key name with optional "alt+", "ctrl+" or "shift+" in front:
// "alt+e s"; and the states of TypeKeys below: "window:PREFIX",
// "screen:NAME", "gone:PREFIX", "quiet", "click:X,Y"), waits for the window
// that opens, saves the screen as PICTURE in OUTDIR and prints "dialog
// TITLE" and "screenshot PATH COLOURS", closes that window with Escape and
// ends the program as above. KEYS beginning "screen " are typed into the
// main window itself and the screen is saved as PICTURE after them; among
// them "size:W,H" or "size:min" gives the main window that size (its least
// size as it asks of a window manager), "focus" gives it the keyboard back
// and "shot:NAME" saves the screen as NAME in OUTDIR on the way, so that one
// run can picture every screen at several sizes.
// With --menus-during-load it starts qmpro on HOME again and again instead:
//
//   qm_shell_smoke --menus-during-load QMPRO HOME LOG STARTS BUSY [KEYS]
//
// Each start runs with QUILLMARK_STARTUP_REPORT set and its error output
// appended to LOG; its load is held (QUILLMARK_LOAD_GATE) until the window
// has answered: the first menu opened, or the keys typed. From the moment its main window shows until the report's
// second line is written (the start has ended), the File menu is opened with
// Alt+F and closed with Escape, again and again (at least once), each time
// at a person's random pace; each must open and close (the window answers).
// The first start's menu is left open from the moment the window shows until
// the start has ended. With KEYS (as above) those keys are typed into the
// window once it shows instead (a command chosen during the load), and the
// start must end; the window the command opens then is named and closed with
// Escape. BUSY threads spin meanwhile (a CPU load). Each start is ended with
// SIGTERM. Prints per start "start N ended MS menus=K loading=L title=T
// [keys=loading] [dialog=D]" (L: the menus of the K that opened while the
// data still loaded; keys=loading: every key was typed before the start
// ended), or "start N no window", "start N no answer", "start N menu stays
// open", "start N dialog stays open", "start N exited" or "start N not
// ended"; then "menus ok" or "menus failed".

// Qt before Xlib, whose macros (Status, Bool) clash with Qt's names.
#include <QColor>
#include <QImage>
#include <QRect>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <random>

#include "XPictures.h"
#include "XWindows.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
using qmx::Chord;
using qmx::MappedTopWindows;
using qmx::Popups;
using qmx::TopWindow;
using qmx::WindowName;

// How long a state may take to come before the driver gives up on the
// program (a guard against one that hangs, not a measure of its speed).
constexpr int kGuardMs = 180000;
// The same for a start, which on a large home and a machine busy with other
// work takes minutes.
constexpr int kStartGuardMs = 600000;

// The qmpro the driver started: only its windows count.
pid_t g_program = 0;

// The display the driver looks at.
Display* g_display = nullptr;

// The step's outcome; a failed one is named ("step failed WHAT") with the
// windows shown then, so that a failed run shows where it went wrong.
bool Step(bool ok, const char* what) {
  if (!ok) {
    std::printf("step failed %s\n", what);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_display, &focus, &revert);
    for (const TopWindow& w : MappedTopWindows(g_display))
      if (!w.overrideRedirect || w.w > 20)
        std::printf("shown %s (process %d%s%s)\n", w.name.c_str(), static_cast<int>(w.pid),
                    w.overrideRedirect ? ", a pop-up" : "", w.id == focus ? ", has the keyboard" : "");
  }
  std::fflush(stdout);
  return ok;
}

template <class F>
bool WaitFor(F condition, int ms = kGuardMs) {
  return qmx::PollUntil(condition, ms, 50);
}

// A pause between a person's keys, or between two looks at a state that
// comes by itself (a file written); never a wait for the program.
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The program's main window as it is now (a screen with web panes makes the
// window anew).
bool MainWindow(Display* d, TopWindow& frame) { return qmx::FindMainWindow(d, frame, g_program); }

bool Shown(Display* d, Window id) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (w.id == id) return true;
  return false;
}

// Waits until the program has handled what was typed and clicked so far and
// come back to its event loop (with a main window that stays: one made anew
// for a screen replaces it).
bool Handled(Display* d) {
  return WaitFor([&] {
    TopWindow frame{};
    return MainWindow(d, frame) && qmx::Settle(d, frame.id, kGuardMs) && Shown(d, frame.id);
  });
}

// Where a window manager runs it gives the keyboard to the window on top
// when the one that had it closes; here nobody does. Once the program is
// quiet, a keyboard left nowhere (a job's window came and went) goes to the
// program's top window, as a click on it would give it.
bool KeyboardBack(Display* d) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus != None && focus != PointerRoot && focus != DefaultRootWindow(d)) return true;
  Window top = 0;
  for (const TopWindow& w : MappedTopWindows(d))
    if (!w.overrideRedirect && w.pid == g_program && !w.name.empty()) top = w.id;
  return top && qmx::GiveKeyboard(d, top, kGuardMs);
}

// Waits until the program has handled everything so far and no job's
// window of its own shows (what a screen or a dialog loads behind one has
// been loaded); the keyboard is then where a window manager would leave it.
bool Quiet(Display* d) {
  return WaitFor([&] {
    TopWindow frame{};
    return MainWindow(d, frame) && qmx::Quiet(d, frame.id, g_program, kGuardMs) && Shown(d, frame.id);
  }) && KeyboardBack(d) && Handled(d);
}

// Gives the window the keyboard; false when the server does not say so.
bool GiveKeyboard(Display* d, Window w) { return qmx::GiveKeyboard(d, w, kGuardMs); }

// Waits for the window to go, then until nothing loads (closing a window
// may start a job: keys typed meanwhile would go to the job's window).
bool Gone(Display* d, Window id) {
  return WaitFor([&] { return !Shown(d, id); }) && Quiet(d);
}

// A titled window of the program other than its main window whose title
// begins with the prefix (any, for an empty prefix).
bool FindDialog(Display* d, const std::string& prefix, TopWindow& found) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (!w.overrideRedirect && w.pid == g_program && !w.name.empty() && !qmx::IsMainWindow(w) &&
        w.name.rfind(prefix, 0) == 0) {
      found = w;
      return true;
    }
  return false;
}

// A window of the program of exactly that title.
bool FindTitled(Display* d, const std::string& title, TopWindow& found) {
  for (const TopWindow& w : MappedTopWindows(d))
    if (!w.overrideRedirect && w.pid == g_program && w.name == title) {
      found = w;
      return true;
    }
  return false;
}

// Waits until the main window's title is the screen's ("Quillmark - NAME")
// and the window stays shown once the program has handled everything (a
// window made anew for the screen replaces it); then until nothing loads.
// The window then gets the keyboard, as a click on it would give it: a job's
// window that came and went meanwhile leaves it nowhere, with no window
// manager to give it back.
bool AwaitScreen(Display* d, const std::string& title, TopWindow* shown = nullptr) {
  TopWindow frame{};
  const bool settled = WaitFor([&] {
    if (!MainWindow(d, frame) || frame.name != title) return false;
    return qmx::Settle(d, frame.id, kGuardMs) && Shown(d, frame.id);
  });
  if (!settled || !Quiet(d) || !MainWindow(d, frame) || !GiveKeyboard(d, frame.id) || !Handled(d)) return false;
  if (shown) *shown = frame;
  return true;
}

// Waits for a pop-up more than `before`; then until the program has handled
// the key that opened it.
bool AwaitPopup(Display* d, int before) {
  return WaitFor([&] { return Popups(d) > before; }) && Handled(d);
}

// Waits until the pop-ups are back to `before`.
bool AwaitNoPopup(Display* d, int before) {
  return WaitFor([&] { return Popups(d) <= before; }) && Handled(d);
}

// Distinct colours in a part of the picture.
int Colours(const QImage& image, QRect part) {
  std::set<QRgb> seen;
  part = part.intersected(image.rect());
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

// The X test extension's pointer calls; null without them.
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
FakeButton g_button = nullptr;
FakeMotion g_motion = nullptr;
bool LoadPointer() {
  if (g_button && g_motion) return true;
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  g_button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
  g_motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
  return g_button && g_motion;
}

// Moves the pointer there and waits until the program has seen it (the
// widget under it knows it is pointed at).
bool PointAt(Display* d, int x, int y) {
  if (!LoadPointer()) return false;
  g_motion(d, -1, x, y, 0);
  XSync(d, False);
  return Handled(d);
}

// A press and release of the button where the pointer is.
void PressButton(Display* d, unsigned int button) {
  g_button(d, button, True, 0);
  g_button(d, button, False, 0);
  XSync(d, False);
}

// A click of the first button at a point of the screen, once the program
// has handled it and nothing loads; false without the X test extension's
// pointer calls.
bool Click(Display* d, int x, int y) {
  if (!PointAt(d, x, y)) return false;
  PressButton(d, 1);
  return Quiet(d);
}

// Where "shot:NAME" saves its pictures.
std::string g_out = ".";

// Saves the screen as PATH once nothing loads; the picture, null when it
// could not be saved.
QImage Shoot(Display* d, const std::string& path) {
  if (!Quiet(d)) return {};
  const QImage shot = qmx::ScreenImage(d);
  return qmx::SavePicture(shot, path) ? shot : QImage();
}

// Gives the main window the size, as a person dragging its corner would;
// "min" is the least size the window asks of the window manager.
bool ResizeMainWindow(Display* d, const std::string& size) {
  TopWindow frame{};
  if (!MainWindow(d, frame)) return false;
  int w = 0, h = 0;
  if (size == "min") {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(d, frame.id, &hints, &supplied) || !(hints.flags & PMinSize)) return false;
    w = hints.min_width;
    h = hints.min_height;
  } else if (std::sscanf(size.c_str(), "%d,%d", &w, &h) != 2) {
    return false;
  }
  if (w <= 0 || h <= 0) return false;
  XResizeWindow(d, frame.id, static_cast<unsigned int>(w), static_cast<unsigned int>(h));
  XSync(d, False);
  // The server has the size; the program has laid the window out for it.
  const bool sized = WaitFor([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(d, frame.id, &a) && a.width == w && a.height == h;
  });
  if (!sized || !Quiet(d)) return false;
  std::printf("size %s %dx%d\n", size.c_str(), w, h);
  return true;
}

// Types "alt+e s"-style keys, each once the program has handled the one
// before and nothing loads (no job's window shows); among them "click:X,Y" clicks there, "size:W,H" or "size:min" sizes the
// main window, "focus" gives it the keyboard, "shot:NAME" saves the screen as
// NAME in the output folder, "screen:NAME" waits until the main window shows
// that screen (its title "Quillmark - NAME") and nothing loads,
// "window:PREFIX" waits for a window of the program whose title begins with
// PREFIX (its first words, up to a blank) and gives it the keyboard,
// "gone:PREFIX" waits until no such window shows, and "quiet" waits until
// nothing loads (no job's window shows). False for a key name X does not
// know or a state that does not come.
bool TypeKey(Display* d, const std::string& token);

bool TypeKeys(Display* d, const std::string& keys) {
  return qmx::ForEachWord(keys, [d](const std::string& token) { return Step(TypeKey(d, token), token.c_str()); });
}

// One of TypeKeys' words.
bool TypeKey(Display* d, const std::string& token) {
  {
    if (token.rfind("size:", 0) == 0) return ResizeMainWindow(d, token.substr(5));
    // "focus" gives the main window the keyboard again, as a click on its
    // title would where a window manager runs (a progress window that came
    // and went leaves the keyboard nowhere without one).
    if (token == "focus") {
      TopWindow frame{};
      return Quiet(d) && MainWindow(d, frame) && GiveKeyboard(d, frame.id) && Handled(d);
    }
    if (token.rfind("shot:", 0) == 0) {
      const std::string path = g_out + "/" + token.substr(5);
      const QImage shot = Shoot(d, path);
      std::printf("screen %s %d\n", path.c_str(), shot.isNull() ? 0 : Colours(shot, shot.rect()));
      return !shot.isNull();
    }
    if (token.rfind("screen:", 0) == 0) return AwaitScreen(d, "Quillmark - " + token.substr(7));
    if (token.rfind("window:", 0) == 0) {
      TopWindow window{};
      const auto find = [&] { return FindDialog(d, token.substr(7), window); };
      return WaitFor(find) && Quiet(d) && find() && GiveKeyboard(d, window.id) && Handled(d);
    }
    if (token.rfind("gone:", 0) == 0) {
      TopWindow window{};
      return WaitFor([&] { return !FindDialog(d, token.substr(5), window); }) && Quiet(d);
    }
    if (token == "quiet") return Quiet(d);
    // "click:X,Y" presses the first button at that point of the screen.
    int clickX = 0, clickY = 0;
    if (std::sscanf(token.c_str(), "click:%d,%d", &clickX, &clickY) == 2) return Click(d, clickX, clickY);
    // Each key once the program has handled the one before and nothing
    // loads (a key typed at a job's window is not for it).
    return qmx::TypeKey(d, token) && Quiet(d);
  }
}

// Types the keys, waits for a new titled window (not a job's, which may come
// first) and saves the screen with it once nothing loads.
bool TypeAndShoot(Display* d, const std::string& keys, const std::string& path) {
  std::set<Window> before;
  for (const TopWindow& w : MappedTopWindows(d)) before.insert(w.id);
  if (!TypeKeys(d, keys)) {
    std::printf("unknown key or no state in %s\n", keys.c_str());
    return false;
  }
  TopWindow dialog{};
  const bool opened = WaitFor([&] {
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && w.pid == g_program && !before.count(w.id) && !w.name.empty() &&
          !qmx::IsMainWindow(w) && w.name != "Please Wait") {
        dialog = w;
        return true;
      }
    return false;
  });
  if (!opened) {
    std::printf("no dialog\n");
    return false;
  }
  std::printf("dialog %s\n", dialog.name.c_str());
  const QImage shot = Shoot(d, path);
  const int colours = shot.isNull() ? 0 : Colours(shot, QRect(dialog.x, dialog.y, dialog.w, dialog.h));
  std::printf("screenshot %s %d\n", path.c_str(), colours);
  const bool closed = GiveKeyboard(d, dialog.id) && (Chord(d, 0, XK_Escape), Gone(d, dialog.id));
  if (!closed) std::printf("dialog still open\n");
  return colours >= 16 && closed;
}
// Types the keys into the main window (a screen switch, a view chosen) and
// saves the screen once it has painted and nothing loads; prints "screen
// PATH COLOURS".
bool TypeAndShootScreen(Display* d, const std::string& keys, const std::string& path) {
  if (!TypeKeys(d, keys)) {
    std::printf("unknown key or no state in %s\n", keys.c_str());
    return false;
  }
  TopWindow frame{};
  const QImage shot = Shoot(d, path);
  const int colours = shot.isNull() || !MainWindow(d, frame) ? 0 : Colours(shot, QRect(frame.x, frame.y, frame.w, frame.h));
  std::printf("screen %s %d\n", path.c_str(), colours);
  return colours >= 16;
}
// On the Transactions screen: a right click on the first row opens the row
// menu (its picture saved), Escape closes it, the menu key opens it again,
// and Enter opens the row's trade in the sheet ("Modify Transactions"), which
// Escape closes.
bool SmokeTransactionEditing(Display* d, const TopWindow& frame, const std::string& out) {
  // The list's first row: below the menu bar, the toolbar, the selectors
  // and the totals over the list's header.
  if (!PointAt(d, frame.x + frame.w / 3, frame.y + 240)) return false;
  const int before = Popups(d);
  PressButton(d, 3);
  const bool menu = AwaitPopup(d, before);
  const std::string path = out + "/qmpro-trans-row-menu.png";
  qmx::SavePicture(qmx::ScreenImage(d), path);
  std::printf("transaction row menu %s %s\n", path.c_str(), menu ? "ok" : "missing");
  Chord(d, 0, XK_Escape);
  if (!AwaitNoPopup(d, before)) return false;
  // The menu key gives the marked row's menu too.
  Chord(d, 0, XK_Menu);
  const bool keyMenu = AwaitPopup(d, before);
  const std::string keyPath = out + "/qmpro-trans-row-menu-key.png";
  qmx::SavePicture(qmx::ScreenImage(d), keyPath);
  std::printf("transaction row menu by key %s %s\n", keyPath.c_str(), keyMenu ? "ok" : "missing");
  Chord(d, 0, XK_Escape);
  if (!AwaitNoPopup(d, before)) return false;
  Chord(d, 0, XK_Return);
  TopWindow sheet{};
  const bool opened = WaitFor([&] { return FindTitled(d, "Modify Transactions", sheet); });
  std::printf("modify sheet %s\n", opened ? "ok" : "missing");
  if (opened) {
    Shoot(d, out + "/qmpro-trans-modify.png");
    if (!GiveKeyboard(d, sheet.id)) return false;
    Chord(d, 0, XK_Escape);
    if (!Gone(d, sheet.id)) return false;
  }
  // The keys go to the main window again.
  return GiveKeyboard(d, frame.id) && Handled(d) && menu && keyMenu && opened;
}

// The Transactions screen of all dates with its second row marked: a click
// on the first row, then Down (the keys that follow then act on that row).
bool MarkSecondTransactionRow(Display* d, TopWindow& frame) {
  if (!LoadPointer()) return false;
  Chord(d, 0, XK_F3);
  if (!AwaitScreen(d, "Quillmark - Transactions", &frame) || !GiveKeyboard(d, frame.id)) return false;
  const int before = Popups(d);
  Chord(d, XK_Alt_L, XK_v);
  if (!AwaitPopup(d, before)) return false;
  Chord(d, 0, XK_d);
  if (!AwaitNoPopup(d, before) || !Quiet(d)) return false;
  if (!Click(d, frame.x + frame.w / 3, frame.y + 240)) return false;
  Chord(d, 0, XK_Down);
  return Handled(d);
}

// F5 shows the Groups screen with its lots; its screenshot is saved.
bool ShowGroups(Display* d, const TopWindow& frame, const QRect& window, const std::string& out) {
  if (!GiveKeyboard(d, frame.id)) return false;
  Chord(d, 0, XK_F5);
  if (!AwaitScreen(d, "Quillmark - Groups")) {
    std::printf("groups missing\n");
    return false;
  }
  const std::string path = out + "/qmpro-groups.png";
  const QImage shot = Shoot(d, path);
  const int colours = shot.isNull() ? 0 : Colours(shot, window);
  std::printf("groups %s %d\n", path.c_str(), colours);
  return colours >= 16;
}

// View > Properties by mnemonics: the sheet opens on its first page;
// Ctrl+Tab goes through the other nine (each saved beside the first, as
// qmpro-preferences-N.png: 6 Tax Reports, 7 Risk Profile, 8 Associated File
// Types); Escape closes it.
bool ShowPreferencesSheet(Display* d, const TopWindow& frame, const std::string& out) {
  const std::string title = "Quillmark Properties...";
  TopWindow sheet{};
  const int before = Popups(d);
  Chord(d, XK_Alt_L, XK_v);
  if (!AwaitPopup(d, before)) return false;
  Chord(d, 0, XK_o);
  const bool shown = WaitFor([&] { return FindTitled(d, title, sheet); });
  std::printf("preferences sheet %s\n", shown ? "ok" : "missing");
  if (!shown) return false;
  const QImage first = Shoot(d, out + "/qmpro-preferences.png");
  const int colours = first.isNull() ? 0 : Colours(first, QRect(frame.x, frame.y, frame.w, frame.h));
  for (int page = 1; page < 10; ++page) {
    Chord(d, XK_Control_L, XK_Tab);
    Shoot(d, out + "/qmpro-preferences-" + std::to_string(page) + ".png");
  }
  Chord(d, 0, XK_Escape);
  const bool closed = Gone(d, sheet.id);
  std::printf("preferences %d %s\n", colours, closed ? "closed" : "still open");
  return GiveKeyboard(d, frame.id) && Handled(d) && colours >= 16 && closed;
}

// File > Import > Transactions File by mnemonics with a QIF file of its own
// typed into the file dialog: the question "Associate .qif Files" opens (a
// fresh home asks about ".qif"); its screen is saved as
// qmpro-associate-file.png and Escape answers No. Whatever the import shows
// next is closed with Escape. Prints "associate question TITLE" (or
// "associate question missing").
bool ShowAssociationQuestion(Display* d, const TopWindow& frame, const std::string& out) {
  const std::string file = "/tmp/qmsmoke" + std::to_string(getpid()) + ".qif";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs("!Type:Invst\nD01/02/2012\nNBuy\nYIBM\nI100\nQ10\nT1000\n^\n", f);
    std::fclose(f);
  }
  if (!GiveKeyboard(d, frame.id)) return false;
  std::string keys = "alt+f i t";
  for (char c : file) keys += c == '/' ? " slash" : c == '.' ? " period" : std::string(" ") + c;
  const bool typed = TypeKeys(d, keys);
  Chord(d, 0, XK_Return);
  const std::string title = "Associate .qif Files";
  TopWindow question{};
  const bool shown = typed && WaitFor([&] { return FindTitled(d, title, question); });
  std::printf("associate question %s\n", shown ? title.c_str() : "missing");
  if (shown) Shoot(d, out + "/qmpro-associate-file.png");
  // Escape on every window of the program but the main one until none is
  // left (each closed before the next is looked for).
  bool closed = true;
  for (int round = 0; round < 20 && closed; ++round) {
    TopWindow other{};
    if (!Quiet(d) || !FindDialog(d, "", other)) break;
    closed = GiveKeyboard(d, other.id) && (Chord(d, 0, XK_Escape), Gone(d, other.id));
  }
  std::remove(file.c_str());
  return GiveKeyboard(d, frame.id) && Handled(d) && shown && closed;
}

// Tools > Duplicate Transaction - Discovery by mnemonics: the preferences
// sheet on its Duplicates page, whose Update (Alt+U) asks for the accounts;
// Enter continues, and "Find/Edit Duplicate Transactions" shows its list,
// saved as duplicates-dialog.png. Escape closes the dialog, then the sheet.
bool ShowDuplicatesDialog(Display* d, const TopWindow& frame, const std::string& out) {
  TopWindow sheet{}, accounts{}, dialog{};
  const int before = Popups(d);
  Chord(d, XK_Alt_L, XK_t);
  if (!AwaitPopup(d, before)) return false;
  Chord(d, 0, XK_p);
  const bool sheetShown = WaitFor([&] { return FindTitled(d, "Quillmark Properties...", sheet); }) && Quiet(d);
  if (sheetShown) Chord(d, XK_Alt_L, XK_u);
  const bool accountsShown =
      sheetShown && WaitFor([&] { return FindTitled(d, "Find Duplicate Transactions", accounts); }) && Quiet(d);
  if (accountsShown) Chord(d, 0, XK_Return);
  const bool dialogShown =
      accountsShown && WaitFor([&] { return FindTitled(d, "Find/Edit Duplicate Transactions", dialog); });
  std::printf("duplicates dialog %s\n",
              dialogShown ? "ok" : sheetShown ? (accountsShown ? "missing" : "no accounts") : "no sheet");
  int colours = 0;
  bool closed = true;
  if (dialogShown) {
    const QImage shot = Shoot(d, out + "/duplicates-dialog.png");
    colours = shot.isNull() ? 0 : Colours(shot, QRect(frame.x, frame.y, frame.w, frame.h));
    closed = GiveKeyboard(d, dialog.id) && (Chord(d, 0, XK_Escape), Gone(d, dialog.id)) && Handled(d);
  }
  if (sheetShown) closed = GiveKeyboard(d, sheet.id) && (Chord(d, 0, XK_Escape), Gone(d, sheet.id)) && closed;
  return GiveKeyboard(d, frame.id) && Handled(d) && dialogShown && colours >= 16 && closed;
}

// The tips dialog the start greets with: waits for it, saves the screen as
// PICTURE when one is named, closes it with Escape. Prints "greeting TITLE"
// (or "greeting missing") and false when none came or it stayed open.
bool CloseGreeting(Display* d, const std::string& picture) {
  const char* titles[] = {"Welcome to Quillmark",   "Create Another Account?", "Sync Account Now?",
                          "Import File Now?",       "Reconcile Account Now?",  "Tip of the Day",
                          "Helpful Advice/Tip"};
  TopWindow greeting{};
  const bool shown = WaitFor(
      [&] {
        for (const char* title : titles)
          if (FindTitled(d, title, greeting)) return true;
        return false;
      },
      kStartGuardMs);
  if (!shown) {
    std::printf("greeting missing\n");
    return false;
  }
  std::printf("greeting %s\n", greeting.name.c_str());
  if (!picture.empty()) Shoot(d, picture);
  return GiveKeyboard(d, greeting.id) && (Chord(d, 0, XK_Escape), Gone(d, greeting.id));
}

// Help > Helpful Advice by its mnemonics: the shown screen's advice opens;
// its screen is saved as PATH and Escape closes it. Prints "advice TITLE
// COLOURS" (or "advice missing").
bool OpenHelpfulAdvice(Display* d, const TopWindow& frame, const std::string& path) {
  if (!GiveKeyboard(d, frame.id)) return false;
  const int before = Popups(d);
  Chord(d, XK_Alt_L, XK_h);
  if (!AwaitPopup(d, before)) return false;
  Chord(d, 0, XK_h);
  TopWindow advice{};
  if (!WaitFor([&] { return FindTitled(d, "Helpful Advice/Tip", advice); })) {
    std::printf("advice missing\n");
    return false;
  }
  const QImage shot = Shoot(d, path);
  const int colours = shot.isNull() ? 0 : Colours(shot, QRect(advice.x, advice.y, advice.w, advice.h));
  std::printf("advice %s %d\n", advice.name.c_str(), colours);
  const bool closed = GiveKeyboard(d, advice.id) && (Chord(d, 0, XK_Escape), Gone(d, advice.id));
  return closed && colours >= 16;
}
// Tools > Reconcile Transactions by its mnemonics, then its "User Provided
// 1099 total" link by its own (Alt+L): the 1099 totals window opens over it
// and is saved as PATH; Escape closes both. Prints "reconcile totals TITLE
// COLOURS" (or what is missing).
bool OpenReconcileTotals(Display* d, const TopWindow& frame, const std::string& path) {
  if (!GiveKeyboard(d, frame.id)) return false;
  TopWindow reconcile{}, totals{};
  if (!TypeKeys(d, "alt+t t") || !WaitFor([&] { return FindTitled(d, "Reconcile Transactions", reconcile); }) ||
      !Quiet(d)) {
    std::printf("reconcile missing\n");
    return false;
  }
  if (!GiveKeyboard(d, reconcile.id)) return false;
  Chord(d, XK_Alt_L, XK_l);
  const bool shown = WaitFor([&] { return FindTitled(d, "User Provided 1099 Sale Totals", totals); });
  int colours = 0;
  bool closed = true;
  if (shown) {
    const QImage shot = Shoot(d, path);
    colours = shot.isNull() ? 0 : Colours(shot, QRect(totals.x, totals.y, totals.w, totals.h));
    std::printf("reconcile totals %s %d\n", totals.name.c_str(), colours);
    closed = GiveKeyboard(d, totals.id) && (Chord(d, 0, XK_Escape), Gone(d, totals.id)) && Quiet(d);
  } else {
    std::printf("reconcile totals missing\n");
  }
  closed = GiveKeyboard(d, reconcile.id) && (Chord(d, 0, XK_Escape), Gone(d, reconcile.id)) && closed;
  return GiveKeyboard(d, frame.id) && Handled(d) && shown && closed && colours >= 16;
}

// Alt+X ends the program through its exit order; prints "exit CODE" and is
// true when it ended with 0 (a program still running after the guard is
// killed). The keys go to the main window as it is now: a screen with web
// panes makes the window anew.
bool EndProgram(Display* d, pid_t pid) {
  TopWindow frame{};
  if (MainWindow(d, frame)) GiveKeyboard(d, frame.id);
  Chord(d, XK_Alt_L, XK_x);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const int code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::printf("exit %d\n", code);
  return code == 0;
}

// The start report's lines: the event loop's first turn and the end of the
// start.
int ReportLines(const std::string& report) {
  std::ifstream in(report);
  int lines = 0;
  double value = 0;
  while (in >> value) ++lines;
  return lines;
}

// qmpro on the home with its start report, its error output appended to the
// log, its load held until the gate file exists; -1 when it cannot be
// started.
pid_t SpawnWithReport(const std::string& qmpro, const std::string& home, const std::string& report,
                      const std::string& gate, const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QUILLMARK_STARTUP_REPORT=", 25) != 0 && std::strncmp(*e, "QUILLMARK_LOAD_GATE=", 20) != 0)
      env.emplace_back(*e);
  env.push_back("QUILLMARK_STARTUP_REPORT=" + report);
  env.push_back("QUILLMARK_LOAD_GATE=" + gate);
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  std::vector<std::string> args = {qmpro, "--home", home};
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, qmpro.c_str(), &actions, nullptr, cargs.data(), cenv.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return spawned ? pid : -1;
}

// One start of --menus-during-load; true when it ended and answered.
bool StartWithMenus(Display* d, const std::string& qmpro, const std::string& home, const std::string& log,
                    const std::string& keys, int n) {
  // Beside the home, so that runs on other homes keep their own.
  const std::string report = home + "-start-report.txt";
  std::remove(report.c_str());
  // The load waits until the window has answered (the first menu opened, or
  // the keys typed), so that it is still running then however fast the
  // machine loads; then it goes on while the menus open and close.
  const std::string gate = home + "-load-gate";
  std::remove(gate.c_str());
  const auto release = [&gate] { std::ofstream(gate).put('\n'); };
  const auto t0 = Clock::now();
  const pid_t pid = SpawnWithReport(qmpro, home, report, gate, log);
  if (pid < 0) {
    std::printf("start %d no window\n", n);
    return false;
  }
  g_program = pid;
  // A guard against a start that hangs (a large home on a machine busy with
  // other work takes minutes).
  const char* wait = std::getenv("QM_START_DEADLINE_S");
  const auto deadline = t0 + std::chrono::seconds(wait ? std::atoi(wait) : kStartGuardMs / 1000);
  TopWindow frame{};
  bool ok = WaitFor([&] { return MainWindow(d, frame); }, kStartGuardMs);
  // The menus opened, and those of them that opened while the data still
  // loaded (the window answered during the load).
  int menus = 0, menusLoading = 0;
  const char* failure = ok ? nullptr : "no window";
  std::mt19937 random(static_cast<unsigned>(n));
  bool duringLoad = false;
  if (ok && !keys.empty()) {
    // Each key handled before the next, without waiting for a job's window
    // to go: the command they choose waits for the held load behind one.
    const auto type = [d](const std::string& token) { return Step(qmx::TypeKey(d, token) && Handled(d), token.c_str()); };
    if (!GiveKeyboard(d, frame.id) || !qmx::ForEachWord(keys, type)) failure = "no answer";
    // Every key was typed before the start ended.
    duringLoad = ReportLines(report) < 2;
  }
  if (!keys.empty() || std::getenv("QM_ALT_F_EVERY_MS")) release();
  int status = 0;
  bool exited = false;
  // The menu opens at least once, as soon as the window shows.
  bool first = true;
  while (!failure && (first || ReportLines(report) < 2)) {
    first = false;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      failure = "exited";
      break;
    }
    if (Clock::now() > deadline) {
      failure = "not ended";
      break;
    }
    if (!keys.empty()) {
      Pause(20);
      continue;
    }
    if (const char* every = std::getenv("QM_ALT_F_EVERY_MS")) {
      // By hand: Alt+F alone at a fixed pace, whatever it opened or closed.
      XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
      XSync(d, False);
      Chord(d, XK_Alt_L, XK_f);
      ++menus;
      Pause(std::atoi(every));
      continue;
    }
    const int before = Popups(d);
    XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Chord(d, XK_Alt_L, XK_f);
    if (!WaitFor([&] { return Popups(d) > before; })) {
      failure = "no answer";
      break;
    }
    ++menus;
    menusLoading += ReportLines(report) < 2;
    release();
    if (n == 1) {
      // The first start's menu stays open until the start has ended.
      while (ReportLines(report) < 2 && Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
          exited = true;
          failure = "exited";
          break;
        }
        Pause(20);
      }
      if (ReportLines(report) < 2) continue;
    }
    Pause(static_cast<int>(random() % 120));
    Chord(d, 0, XK_Escape);
    if (!WaitFor([&] { return Popups(d) <= before; })) {
      failure = "menu stays open";
      break;
    }
    Pause(static_cast<int>(random() % 120));
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::string title;
  std::string dialog;
  if (!failure) {
    // The first screen's title reaches the display a moment after the
    // report.
    WaitFor([&] {
      TopWindow now{};
      if (MainWindow(d, now)) title = now.name;
      return title != "Quillmark - Welcome";
    });
  }
  // The command chosen opens its window once the start has ended; Escape
  // closes it.
  if (!failure && !keys.empty()) {
    TopWindow opened{};
    if (WaitFor([&] { return FindDialog(d, "", opened); })) {
      dialog = opened.name;
      if (!GiveKeyboard(d, opened.id) || (Chord(d, 0, XK_Escape), !Gone(d, opened.id))) failure = "dialog stays open";
    }
  }
  if (failure && std::string(failure) == "not ended" && std::getenv("QM_HUNG_BACKTRACE")) {
    const std::string command = "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' > " +
                                std::getenv("QM_HUNG_BACKTRACE") + "." + std::to_string(n) + " 2>&1";
    if (std::system(command.c_str()) != 0) std::printf("no backtrace\n");
  }
  release();
  if (!exited) {
    kill(pid, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  if (failure)
    std::printf("start %d %s menus=%d\n", n, failure, menus);
  else
    std::printf("start %d ended %.0f menus=%d loading=%d title=%s%s%s%s\n", n, ms, menus, menusLoading, title.c_str(),
                duringLoad ? " keys=loading" : "", dialog.empty() ? "" : " dialog=", dialog.c_str());
  std::fflush(stdout);
  return !failure;
}

int MenusDuringLoad(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: qm_shell_smoke --menus-during-load QMPRO HOME LOG STARTS BUSY [KEYS]\n");
    return 2;
  }
  Display* d = qmx::OpenDisplay();
  if (!d) {
    std::printf("no display or no X test extension\nmenus failed\n");
    return 1;
  }
  const int starts = std::atoi(argv[5]);
  const int busy = std::atoi(argv[6]);
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (int i = 0; i < busy; ++i)
    spinners.emplace_back([&stop] {
      volatile unsigned long spin = 0;
      while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  bool ok = true;
  for (int n = 1; n <= starts; ++n)
    ok = StartWithMenus(d, argv[2], argv[3], argv[4], argc == 8 ? argv[7] : "", n) && ok;
  stop = true;
  for (std::thread& t : spinners) t.join();
  XCloseDisplay(d);
  std::printf("%s\n", ok ? "menus ok" : "menus failed");
  return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--menus-during-load") return MenusDuringLoad(argc, argv);
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: qm_shell_smoke QMPRO HOME OUTDIR [KEYS PICTURE]\n");
    return 2;
  }
  Display* d = qmx::OpenDisplay();
  if (!d) {
    std::printf("no display or no X test extension\nsmoke failed\n");
    return 1;
  }
  g_display = d;
  const std::string out = argv[3];
  g_out = out;
  std::vector<std::string> args = {argv[1], "--home", argv[2]};
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, cargs.data(), environ) != 0) {
    std::printf("qmpro did not start\nsmoke failed\n");
    return 1;
  }
  g_program = pid;
  bool ok = true;
  TopWindow frame{};
  if (!WaitFor([&] { return MainWindow(d, frame); }, kStartGuardMs)) {
    std::printf("no main window\nsmoke failed\n");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  std::printf("window %lld %s\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()),
              frame.name.c_str());
  std::printf("frame %dx%d\n", frame.w, frame.h);
  // The greeting of the start, closed as a person would.
  ok = Step(CloseGreeting(d, argc == 4 ? out + "/qmpro-welcome.png" : std::string()), "greeting") && ok;
  // Once it has painted, the main window gets the keyboard (no window
  // manager runs here).
  ok = Step(Quiet(d) && MainWindow(d, frame) && GiveKeyboard(d, frame.id), "after the greeting") && ok;

  if (argc == 6) {
    if (std::string(argv[5]) == "apply-reminder.png") ok = Step(MarkSecondTransactionRow(d, frame), "second row") && ok;
    // "screen KEYS" types into the main window itself; other keys open a
    // dialog.
    const std::string keys = argv[4];
    ok = (keys.rfind("screen ", 0) == 0 ? TypeAndShootScreen(d, keys.substr(7), out + "/" + argv[5])
                                        : TypeAndShoot(d, keys, out + "/" + argv[5])) &&
         ok;
    // The program ends as soon as its window or screen is pictured: the
    // plain run's rounds are the plain run's.
    ok = Step(Handled(d), "pictured") && ok;
    ok = EndProgram(d, pid) && ok;
    std::printf(ok ? "smoke ok\n" : "smoke failed\n");
    XCloseDisplay(d);
    return ok ? 0 : 1;
  }
  const KeySym mnemonics[] = {XK_f, XK_e, XK_v, XK_t, XK_s, XK_h};
  const char* letters = "FEVTSH";
  for (int i = 0; i < 6; ++i) {
    int before = Popups(d);
    Chord(d, XK_Alt_L, mnemonics[i]);
    bool opened = AwaitPopup(d, before);
    std::printf("popup %c %s\n", letters[i], opened ? "ok" : "missing");
    ok = ok && opened;
    if (opened && i == 0) qmx::SavePicture(qmx::ScreenImage(d), out + "/qmpro-file-menu.png");
    // The first Escape closes the pop-up, the second leaves the menu bar.
    Chord(d, 0, XK_Escape);
    Chord(d, 0, XK_Escape);
    ok = Step(AwaitNoPopup(d, before) && GiveKeyboard(d, frame.id) && Handled(d), "menu closed") && ok;
  }

  // File > Send Backup To > the support address, by mnemonics: the dialog
  // opens with the address filled in; Escape closes it.
  {
    // Each key waits for the menu the one before it opens.
    const int before = Popups(d);
    Chord(d, XK_Alt_L, XK_f);
    AwaitPopup(d, before);
    Chord(d, 0, XK_d);
    AwaitPopup(d, before + 1);
    Chord(d, 0, XK_s);
    TopWindow backup{};
    const bool shown = WaitFor([&] { return FindTitled(d, "Send Backup Preferences", backup); });
    std::printf("send backup dialog %s\n", shown ? "ok" : "missing");
    ok = ok && shown;
    if (shown) {
      Shoot(d, out + "/qmpro-send-backup.png");
      ok = Step(GiveKeyboard(d, backup.id) && (Chord(d, 0, XK_Escape), Gone(d, backup.id)), "send backup closed") && ok;
    }
    ok = Step(GiveKeyboard(d, frame.id) && Handled(d), "after send backup") && ok;
  }
  ok = Step(ShowPreferencesSheet(d, frame, out), "preferences") && ok;
  ok = Step(ShowAssociationQuestion(d, frame, out), "associate") && ok;
  ok = Step(ShowDuplicatesDialog(d, frame, out), "duplicates") && ok;
  ok = Step(OpenReconcileTotals(d, frame, out + "/qmpro-reconcile-totals.png"), "reconcile totals") && ok;
  // F3 shows the Transactions screen; View > Transactions of All Dates lists
  // every year's trades. Then F2 goes back to the Accounts screen.
  Chord(d, 0, XK_F3);
  ok = Step(AwaitScreen(d, "Quillmark - Transactions", &frame) && GiveKeyboard(d, frame.id), "transactions") && ok;
  const int menusBefore = Popups(d);
  Chord(d, XK_Alt_L, XK_v);
  const bool viewMenu = AwaitPopup(d, menusBefore);
  Chord(d, 0, XK_d);
  ok = Step(AwaitNoPopup(d, menusBefore), "all dates") && ok;
  const std::string transactionsPath = out + "/qmpro-transactions.png";
  const QImage transactions = Shoot(d, transactionsPath);
  const int transactionColours =
      transactions.isNull() ? 0 : Colours(transactions, QRect(frame.x, frame.y, frame.w, frame.h));
  std::printf("transactions %s %d %s\n", transactionsPath.c_str(), transactionColours, viewMenu ? "ok" : "no menu");
  ok = ok && viewMenu && transactionColours >= 16;
  ok = Step(SmokeTransactionEditing(d, frame, out), "transaction editing") && ok;
  // F7 shows the Research screen: our link menu at the left, our page at
  // the right, once the web engine has drawn them. The browsing panes make
  // the main window anew (a window of another surface kind): the keys go to
  // the new one from now on.
  ok = Step(GiveKeyboard(d, frame.id), "keyboard for F7") && ok;
  Chord(d, 0, XK_F7);
  ok = Step(AwaitScreen(d, "Quillmark - Research", &frame) && GiveKeyboard(d, frame.id), "research") && ok;
  // Below the menu bar, toolbar and screen buttons: the left pane's and
  // the right pane's own drawing, as soon as the engine has drawn both.
  QImage research;
  int leftColours = 0, rightColours = 0;
  WaitFor([&] {
    research = qmx::ScreenImage(d);
    const int paneTop = frame.y + frame.h / 4;
    leftColours = Colours(research, QRect(frame.x, paneTop, 170, frame.h / 2));
    rightColours = Colours(research, QRect(frame.x + 190, paneTop - frame.h / 8, frame.w - 200, frame.h / 2));
    return leftColours >= 4 && rightColours >= 4;
  });
  const std::string researchPath = out + "/qmpro-research.png";
  qmx::SavePicture(research, researchPath);
  std::printf("research %s %d %d\n", researchPath.c_str(), leftColours, rightColours);
  ok = ok && leftColours >= 4 && rightColours >= 4;
  Chord(d, 0, XK_F2);
  ok = Step(AwaitScreen(d, "Quillmark - Accounts", &frame), "accounts") && ok;

  const std::string shotPath = out + "/qmpro-smoke.png";
  const QImage shot = Shoot(d, shotPath);
  // The window's own area, and the strip of its menu bar.
  const QRect window(frame.x, frame.y, frame.w, frame.h);
  const int colours = shot.isNull() ? 0 : Colours(shot, window);
  const int menuColours = shot.isNull() ? 0 : Colours(shot, QRect(frame.x, frame.y, frame.w, 24));
  std::printf("screenshot %s %d %d\n", shotPath.c_str(), colours, menuColours);
  ok = ok && colours >= 16 && menuColours >= 4;

  ok = Step(ShowGroups(d, frame, window, out), "groups") && ok;
  // F6 shows the Reports screen with its Schedule D.
  ok = Step(GiveKeyboard(d, frame.id), "keyboard for F6") && ok;
  Chord(d, 0, XK_F6);
  if (AwaitScreen(d, "Quillmark - Reports", &frame)) {
    const std::string reportsPath = out + "/qmpro-reports.png";
    const QImage reportsShot = Shoot(d, reportsPath);
    const int reportsColours = reportsShot.isNull() ? 0 : Colours(reportsShot, window);
    std::printf("reports %s %d\n", reportsPath.c_str(), reportsColours);
    ok = ok && reportsColours >= 16;
  } else {
    std::printf("reports missing\n");
    ok = false;
  }

  // Help > Helpful Advice on the Reports screen.
  ok = Step(OpenHelpfulAdvice(d, frame, out + "/qmpro-helpful-advice.png"), "advice") && ok;

  ok = EndProgram(d, pid) && ok;
  std::printf(ok ? "smoke ok\n" : "smoke failed\n");
  XCloseDisplay(d);
  return ok ? 0 : 1;
}
