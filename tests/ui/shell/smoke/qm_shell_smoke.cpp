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
// "alt+e s"), waits for the window that opens, saves the screen as PICTURE in
// OUTDIR and prints "dialog TITLE" and "screenshot PATH COLOURS", closes that
// window with Escape and ends the program as above. KEYS beginning "screen "
// are typed into the main window itself and the screen is saved as PICTURE
// after them; among them "size:W,H" or "size:min" gives the main window that
// size (its least size as it asks of a window manager), "focus" gives it the
// keyboard back and "shot:NAME" saves the screen as NAME in OUTDIR on the
// way, so that one run can picture every screen at several sizes.
// With --menus-during-load it starts qmpro on HOME again and again instead:
//
//   qm_shell_smoke --menus-during-load QMPRO HOME LOG STARTS BUSY [KEYS]
//
// Each start runs with QUILLMARK_STARTUP_REPORT set and its error output
// appended to LOG. From the moment its main window shows until the report's
// second line is written (the start has ended), the File menu is opened with
// Alt+F and closed with Escape, again and again (at least once); each must
// open and close within 20 s (the window answers). The first start's menu
// is left open from the moment the window shows until the start has ended. With KEYS (as above)
// those keys are typed into the window once it shows instead (a command
// chosen during the load), and the start must end; the window the command
// opens then is named and closed with Escape. BUSY threads spin meanwhile (a
// CPU load). Each start is ended with SIGTERM. Prints per start "start N
// ended MS menus=K title=T [keys=loading] [dialog=D]" (keys=loading: every
// key was typed before the start ended), or "start N no window", "start N no
// answer", "start N menu stays open", "start N exited" or "start N not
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

#include "XWindows.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
using qmx::Chord;
using qmx::FindMainWindow;
using qmx::MappedTopWindows;
using qmx::Popups;
using qmx::TopWindow;
using qmx::WindowName;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <class F>
bool WaitFor(F condition, int ms) {
  return qmx::PollUntil(condition, ms, 50);
}

QImage Screenshot(Display* d) {
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return {};
  QImage out(a.width, a.height, QImage::Format_RGB32);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.setPixel(x, y, XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

// Distinct colours in a part of the picture.
int Colours(const QImage& image, QRect part) {
  std::set<QRgb> seen;
  part = part.intersected(image.rect());
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}
// A click of the first button at a point of the screen; false without the X
// test extension's pointer calls.
bool Click(Display* d, int x, int y) {
  using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  auto button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
  auto motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
  if (!button || !motion) return false;
  motion(d, -1, x, y, 0);
  XSync(d, False);
  Sleep(200);
  button(d, 1, True, 0);
  XSync(d, False);
  Sleep(100);
  button(d, 1, False, 0);
  XSync(d, False);
  return true;
}

// Where "shot:NAME" saves its pictures.
std::string g_out = ".";

// Gives the main window the size, as a person dragging its corner would;
// "min" is the least size the window asks of the window manager.
bool ResizeMainWindow(Display* d, const std::string& size) {
  TopWindow frame{};
  if (!FindMainWindow(d, frame)) return false;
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
  Sleep(1500);
  std::printf("size %s %dx%d\n", size.c_str(), w, h);
  return true;
}

// Types "alt+e s"-style keys ("click:X,Y" clicks there, "wait:MS" waits,
// "size:W,H" or "size:min" sizes the main window, "focus" gives it the
// keyboard, "shot:NAME" saves the screen as NAME in the output folder);
// false for a key name X does not know.
bool TypeKeys(Display* d, const std::string& keys) {
  return qmx::ForEachWord(keys, [d](const std::string& token) {
    // "wait:MS" gives the program time (a window that loads first).
    int waitMs = 0;
    if (std::sscanf(token.c_str(), "wait:%d", &waitMs) == 1) {
      Sleep(waitMs);
      return true;
    }
    if (token.rfind("size:", 0) == 0) return ResizeMainWindow(d, token.substr(5));
    // "focus" gives the main window the keyboard again, as a click on its
    // title would where a window manager runs (a progress window that came
    // and went leaves the keyboard nowhere without one).
    if (token == "focus") {
      TopWindow frame{};
      if (!FindMainWindow(d, frame)) return false;
      XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
      XSync(d, False);
      Sleep(300);
      return true;
    }
    if (token.rfind("shot:", 0) == 0) {
      Sleep(1000);
      const std::string path = g_out + "/" + token.substr(5);
      const QImage shot = Screenshot(d);
      shot.save(QString::fromStdString(path));
      std::printf("screen %s %d\n", path.c_str(), Colours(shot, shot.rect()));
      return true;
    }
    // "click:X,Y" presses the first button at that point of the screen.
    int clickX = 0, clickY = 0;
    if (std::sscanf(token.c_str(), "click:%d,%d", &clickX, &clickY) == 2) {
      if (!Click(d, clickX, clickY)) return false;
      Sleep(600);
      return true;
    }
    if (!qmx::TypeKey(d, token)) return false;
    Sleep(400);
    return true;
  });
}

// Types the keys, waits for a new titled window and saves the screen with it.
bool TypeAndShoot(Display* d, const TopWindow& frame, const std::string& keys, const std::string& path) {
  std::set<Window> before;
  for (const TopWindow& w : MappedTopWindows(d)) before.insert(w.id);
  if (!TypeKeys(d, keys)) {
    std::printf("unknown key in %s\n", keys.c_str());
    return false;
  }
  TopWindow dialog{};
  const bool opened = WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (!w.overrideRedirect && !before.count(w.id) && !w.name.empty() && w.name != frame.name) {
            dialog = w;
            return true;
          }
        return false;
      },
      20000);
  if (!opened) {
    std::printf("no dialog\n");
    return false;
  }
  std::printf("dialog %s\n", dialog.name.c_str());
  Sleep(1500);
  const QImage shot = Screenshot(d);
  shot.save(QString::fromStdString(path));
  const int colours = Colours(shot, QRect(dialog.x, dialog.y, dialog.w, dialog.h));
  std::printf("screenshot %s %d\n", path.c_str(), colours);
  XSetInputFocus(d, dialog.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, 0, XK_Escape);
  const bool closed = WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (w.id == dialog.id) return false;
        return true;
      },
      10000);
  if (!closed) std::printf("dialog still open\n");
  return colours >= 16 && closed;
}
// Types the keys into the main window (a screen switch, a view chosen) and
// saves the screen once it has painted; prints "screen PATH COLOURS".
bool TypeAndShootScreen(Display* d, const TopWindow& frame, const std::string& keys, const std::string& path) {
  if (!TypeKeys(d, keys)) {
    std::printf("unknown key in %s\n", keys.c_str());
    return false;
  }
  Sleep(2500);
  const QImage shot = Screenshot(d);
  shot.save(QString::fromStdString(path));
  const int colours = Colours(shot, QRect(frame.x, frame.y, frame.w, frame.h));
  std::printf("screen %s %d\n", path.c_str(), colours);
  return colours >= 16;
}
// On the Transactions screen: a right click on the first row opens the row
// menu (its picture saved), Escape closes it, the menu key opens it again,
// and Enter opens the row's trade in the sheet ("Modify Transactions"), which
// Escape closes.
bool SmokeTransactionEditing(Display* d, const TopWindow& frame, const std::string& out) {
  using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  auto button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
  auto motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
  if (!button || !motion) return false;
  // The list's first row: below the menu bar, the toolbar, the selectors
  // and the totals over the list's header.
  motion(d, -1, frame.x + frame.w / 3, frame.y + 240, 0);
  XSync(d, False);
  Sleep(200);
  const int before = Popups(d);
  button(d, 3, True, 0);
  XSync(d, False);
  Sleep(100);
  button(d, 3, False, 0);
  XSync(d, False);
  const bool menu = WaitFor([&] { return Popups(d) > before; }, 5000);
  Sleep(500);
  const std::string path = out + "/qmpro-trans-row-menu.png";
  Screenshot(d).save(QString::fromStdString(path));
  std::printf("transaction row menu %s %s\n", path.c_str(), menu ? "ok" : "missing");
  Chord(d, 0, XK_Escape);
  WaitFor([&] { return Popups(d) <= before; }, 3000);
  Sleep(300);
  // The menu key gives the marked row's menu too.
  Chord(d, 0, XK_Menu);
  const bool keyMenu = WaitFor([&] { return Popups(d) > before; }, 5000);
  Sleep(500);
  const std::string keyPath = out + "/qmpro-trans-row-menu-key.png";
  Screenshot(d).save(QString::fromStdString(keyPath));
  std::printf("transaction row menu by key %s %s\n", keyPath.c_str(), keyMenu ? "ok" : "missing");
  Chord(d, 0, XK_Escape);
  WaitFor([&] { return Popups(d) <= before; }, 3000);
  Sleep(300);
  Chord(d, 0, XK_Return);
  TopWindow sheet{};
  const bool opened = WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (!w.overrideRedirect && w.name == "Modify Transactions") {
            sheet = w;
            return true;
          }
        return false;
      },
      10000);
  std::printf("modify sheet %s\n", opened ? "ok" : "missing");
  if (opened) {
    Sleep(1000);
    Screenshot(d).save(QString::fromStdString(out + "/qmpro-trans-modify.png"));
    XSetInputFocus(d, sheet.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Chord(d, 0, XK_Escape);
    WaitFor(
        [&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (w.id == sheet.id) return false;
          return true;
        },
        10000);
  }
  // The keys go to the main window again.
  Sleep(500);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(500);
  return menu && keyMenu && opened;
}

// The Transactions screen of all dates with its second row marked: a click
// on the first row, then Down (the keys that follow then act on that row).
bool MarkSecondTransactionRow(Display* d, const TopWindow& frame) {
  using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  auto button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
  auto motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
  if (!button || !motion) return false;
  Chord(d, 0, XK_F3);
  Sleep(1500);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  const int before = Popups(d);
  Chord(d, XK_Alt_L, XK_v);
  WaitFor([&] { return Popups(d) > before; }, 5000);
  Chord(d, 0, XK_d);
  WaitFor([&] { return Popups(d) <= before; }, 3000);
  Sleep(1500);
  motion(d, -1, frame.x + frame.w / 3, frame.y + 240, 0);
  XSync(d, False);
  Sleep(200);
  button(d, 1, True, 0);
  button(d, 1, False, 0);
  XSync(d, False);
  Sleep(300);
  Chord(d, 0, XK_Down);
  Sleep(300);
  return true;
}

// F5 shows the Groups screen with its lots; its screenshot is saved.
bool ShowGroups(Display* d, const TopWindow& frame, const QRect& window, const std::string& out) {
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, 0, XK_F5);
  if (!WaitFor([&] { return WindowName(d, frame.id) == "Quillmark - Groups"; }, 10000)) {
    std::printf("groups missing\n");
    return false;
  }
  Sleep(1500);
  const QImage shot = Screenshot(d);
  const std::string path = out + "/qmpro-groups.png";
  shot.save(QString::fromStdString(path));
  const int colours = Colours(shot, window);
  std::printf("groups %s %d\n", path.c_str(), colours);
  return colours >= 16;
}

// View > Properties by mnemonics: the sheet opens on its first page;
// Ctrl+Tab goes through the other nine (each saved beside the first, as
// qmpro-preferences-N.png: 6 Tax Reports, 7 Risk Profile, 8 Associated File
// Types); Escape closes it.
bool ShowPreferencesSheet(Display* d, const TopWindow& frame, const std::string& out) {
  const std::string title = "Quillmark Properties...";
  auto open = [&] {
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && w.name == title) return true;
    return false;
  };
  Chord(d, XK_Alt_L, XK_v);
  Sleep(300);
  Chord(d, 0, XK_o);
  const bool shown = WaitFor(open, 10000);
  std::printf("preferences sheet %s\n", shown ? "ok" : "missing");
  if (!shown) return false;
  Sleep(800);
  const QImage first = Screenshot(d);
  first.save(QString::fromStdString(out + "/qmpro-preferences.png"));
  const int colours = Colours(first, QRect(frame.x, frame.y, frame.w, frame.h));
  for (int page = 1; page < 10; ++page) {
    Chord(d, XK_Control_L, XK_Tab);
    Sleep(400);
    Screenshot(d).save(QString::fromStdString(out + "/qmpro-preferences-" + std::to_string(page) + ".png"));
  }
  Chord(d, 0, XK_Escape);
  const bool closed = WaitFor([&] { return !open(); }, 5000);
  std::printf("preferences %d %s\n", colours, closed ? "closed" : "still open");
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(200);
  return colours >= 16 && closed;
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
  auto titled = [&](const std::string& name) {
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && w.name == name) return true;
    return false;
  };
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  std::string keys = "alt+f i t";
  for (char c : file) keys += c == '/' ? " slash" : c == '.' ? " period" : std::string(" ") + c;
  const bool typed = TypeKeys(d, keys);
  Sleep(500);
  Chord(d, 0, XK_Return);
  const std::string title = "Associate .qif Files";
  const bool shown = typed && WaitFor([&] { return titled(title); }, 20000);
  std::printf("associate question %s\n", shown ? title.c_str() : "missing");
  if (shown) {
    Sleep(1000);
    Screenshot(d).save(QString::fromStdString(out + "/qmpro-associate-file.png"));
  }
  // Escape on every window but the main one until none is left.
  for (int round = 0; round < 20; ++round) {
    TopWindow other{};
    bool any = false;
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && !w.name.empty() && w.id != frame.id && w.name != frame.name &&
          w.name.rfind("Quillmark - ", 0) != 0) {
        other = w;
        any = true;
      }
    if (!any) break;
    XSetInputFocus(d, other.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Chord(d, 0, XK_Escape);
    Sleep(800);
  }
  std::remove(file.c_str());
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(300);
  return shown;
}

// Tools > Duplicate Transaction - Discovery by mnemonics: the preferences
// sheet on its Duplicates page, whose Update (Alt+U) asks for the accounts;
// Enter continues, and "Find/Edit Duplicate Transactions" shows its list,
// saved as duplicates-dialog.png. Escape closes the dialog, then the sheet.
bool ShowDuplicatesDialog(Display* d, const TopWindow& frame, const std::string& out) {
  auto shown = [&](const std::string& title) {
    for (const TopWindow& w : MappedTopWindows(d))
      if (!w.overrideRedirect && w.name == title) return true;
    return false;
  };
  Chord(d, XK_Alt_L, XK_t);
  Sleep(300);
  Chord(d, 0, XK_p);
  const bool sheet = WaitFor([&] { return shown("Quillmark Properties..."); }, 10000);
  Sleep(500);
  Chord(d, XK_Alt_L, XK_u);
  const bool accounts = sheet && WaitFor([&] { return shown("Find Duplicate Transactions"); }, 10000);
  Sleep(500);
  Chord(d, 0, XK_Return);
  const bool dialog = accounts && WaitFor([&] { return shown("Find/Edit Duplicate Transactions"); }, 20000);
  std::printf("duplicates dialog %s\n", dialog ? "ok" : sheet ? (accounts ? "missing" : "no accounts") : "no sheet");
  int colours = 0;
  if (dialog) {
    Sleep(1500);
    const QImage shot = Screenshot(d);
    shot.save(QString::fromStdString(out + "/duplicates-dialog.png"));
    colours = Colours(shot, QRect(frame.x, frame.y, frame.w, frame.h));
    Chord(d, 0, XK_Escape);
    WaitFor([&] { return !shown("Find/Edit Duplicate Transactions"); }, 5000);
  }
  Sleep(300);
  Chord(d, 0, XK_Escape);
  const bool closed = WaitFor([&] { return !shown("Quillmark Properties..."); }, 5000);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(200);
  return dialog && colours >= 16 && closed;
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
        for (const TopWindow& w : MappedTopWindows(d))
          for (const char* title : titles)
            if (!w.overrideRedirect && w.name == title) {
              greeting = w;
              return true;
            }
        return false;
      },
      120000);
  if (!shown) {
    std::printf("greeting missing\n");
    return false;
  }
  std::printf("greeting %s\n", greeting.name.c_str());
  Sleep(1000);
  if (!picture.empty()) Screenshot(d).save(QString::fromStdString(picture));
  XSetInputFocus(d, greeting.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, 0, XK_Escape);
  return WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (w.id == greeting.id) return false;
        return true;
      },
      10000);
}

// Help > Helpful Advice by its mnemonics: the shown screen's advice opens;
// its screen is saved as PATH and Escape closes it. Prints "advice TITLE
// COLOURS" (or "advice missing").
bool OpenHelpfulAdvice(Display* d, const TopWindow& frame, const std::string& path) {
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, XK_Alt_L, XK_h);
  Sleep(400);
  Chord(d, 0, XK_h);
  TopWindow advice{};
  const bool shown = WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (!w.overrideRedirect && w.name == "Helpful Advice/Tip") {
            advice = w;
            return true;
          }
        return false;
      },
      10000);
  if (!shown) {
    std::printf("advice missing\n");
    Chord(d, 0, XK_Escape);
    return false;
  }
  Sleep(1000);
  const QImage shot = Screenshot(d);
  shot.save(QString::fromStdString(path));
  const int colours = Colours(shot, QRect(advice.x, advice.y, advice.w, advice.h));
  std::printf("advice %s %d\n", advice.name.c_str(), colours);
  XSetInputFocus(d, advice.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, 0, XK_Escape);
  const bool closed = WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (w.id == advice.id) return false;
        return true;
      },
      10000);
  return closed && colours >= 16;
}
// Tools > Reconcile Transactions by its mnemonics, then its "User Provided
// 1099 total" link by its own (Alt+L): the 1099 totals window opens over it
// and is saved as PATH; Escape closes both. Prints "reconcile totals TITLE
// COLOURS" (or what is missing).
bool OpenReconcileTotals(Display* d, const TopWindow& frame, const std::string& path) {
  auto find = [&](const char* title, TopWindow& out) {
    return WaitFor(
        [&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (!w.overrideRedirect && w.name == title) {
              out = w;
              return true;
            }
          return false;
        },
        10000);
  };
  auto gone = [&](Window id) {
    return WaitFor(
        [&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (w.id == id) return false;
          return true;
        },
        10000);
  };
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  TopWindow reconcile{}, totals{};
  if (!TypeKeys(d, "alt+t t") || !find("Reconcile Transactions", reconcile)) {
    std::printf("reconcile missing\n");
    return false;
  }
  Sleep(800);
  XSetInputFocus(d, reconcile.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, XK_Alt_L, XK_l);
  const bool shown = find("User Provided 1099 Sale Totals", totals);
  int colours = 0;
  if (shown) {
    Sleep(1000);
    const QImage shot = Screenshot(d);
    shot.save(QString::fromStdString(path));
    colours = Colours(shot, QRect(totals.x, totals.y, totals.w, totals.h));
    std::printf("reconcile totals %s %d\n", totals.name.c_str(), colours);
    XSetInputFocus(d, totals.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Chord(d, 0, XK_Escape);
    gone(totals.id);
  } else {
    std::printf("reconcile totals missing\n");
  }
  Sleep(500);
  XSetInputFocus(d, reconcile.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, 0, XK_Escape);
  const bool closed = gone(reconcile.id);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(300);
  return shown && closed && colours >= 16;
}

// Alt+X ends the program through its exit order; prints "exit CODE" and is
// true when it ended with 0 (a program still running after a minute is
// killed). The keys go to the main window as it is now: a screen with web
// panes makes the window anew.
bool EndProgram(Display* d, TopWindow frame, pid_t pid) {
  FindMainWindow(d, frame);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, XK_Alt_L, XK_x);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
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
// log; -1 when it cannot be started.
pid_t SpawnWithReport(const std::string& qmpro, const std::string& home, const std::string& report,
                      const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QUILLMARK_STARTUP_REPORT=", 25) != 0) env.emplace_back(*e);
  env.push_back("QUILLMARK_STARTUP_REPORT=" + report);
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
  const auto t0 = Clock::now();
  const pid_t pid = SpawnWithReport(qmpro, home, report, log);
  if (pid < 0) {
    std::printf("start %d no window\n", n);
    return false;
  }
  const char* wait = std::getenv("QM_START_DEADLINE_S");
  const auto deadline = t0 + std::chrono::seconds(wait ? std::atoi(wait) : 180);
  TopWindow frame{};
  bool ok = WaitFor([&] { return FindMainWindow(d, frame); }, 120000);
  int menus = 0;
  const char* failure = ok ? nullptr : "no window";
  std::mt19937 random(static_cast<unsigned>(n));
  bool duringLoad = false;
  if (ok && !keys.empty()) {
    XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
    XSync(d, False);
    if (!TypeKeys(d, keys)) failure = "no answer";
    // Every key was typed before the start ended.
    duringLoad = ReportLines(report) < 2;
  }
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
      Sleep(20);
      continue;
    }
    if (const char* every = std::getenv("QM_ALT_F_EVERY_MS")) {
      // By hand: Alt+F alone at a fixed pace, whatever it opened or closed.
      XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
      XSync(d, False);
      Chord(d, XK_Alt_L, XK_f);
      ++menus;
      Sleep(std::atoi(every));
      continue;
    }
    const int before = Popups(d);
    XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Chord(d, XK_Alt_L, XK_f);
    if (!WaitFor([&] { return Popups(d) > before; }, 20000)) {
      failure = "no answer";
      break;
    }
    ++menus;
    if (n == 1) {
      // The first start's menu stays open until the start has ended.
      while (ReportLines(report) < 2 && Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
          exited = true;
          failure = "exited";
          break;
        }
        Sleep(20);
      }
      if (ReportLines(report) < 2) continue;
    }
    Sleep(static_cast<int>(random() % 120));
    Chord(d, 0, XK_Escape);
    if (!WaitFor([&] { return Popups(d) <= before; }, 20000)) {
      failure = "menu stays open";
      break;
    }
    Sleep(static_cast<int>(random() % 120));
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::string title;
  std::string dialog;
  if (!failure) {
    // The first screen's title reaches the display a moment after the
    // report.
    WaitFor(
        [&] {
          TopWindow now{};
          if (FindMainWindow(d, now)) title = now.name;
          return title != "Quillmark - Welcome";
        },
        20000);
  }
  // The command chosen opens its window once the start has ended; Escape
  // closes it.
  if (!failure && !keys.empty()) {
    TopWindow opened{};
    const bool shown = WaitFor(
        [&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (!w.overrideRedirect && !w.name.empty() && w.id != frame.id) {
              opened = w;
              return true;
            }
          return false;
        },
        20000);
    if (shown) {
      dialog = opened.name;
      XSetInputFocus(d, opened.id, RevertToParent, CurrentTime);
      XSync(d, False);
      Chord(d, 0, XK_Escape);
      WaitFor(
          [&] {
            for (const TopWindow& w : MappedTopWindows(d))
              if (w.id == opened.id) return false;
            return true;
          },
          20000);
    }
  }
  if (failure && std::string(failure) == "not ended" && std::getenv("QM_HUNG_BACKTRACE")) {
    const std::string command = "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' > " +
                                std::getenv("QM_HUNG_BACKTRACE") + "." + std::to_string(n) + " 2>&1";
    if (std::system(command.c_str()) != 0) std::printf("no backtrace\n");
  }
  if (!exited) {
    kill(pid, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  if (failure)
    std::printf("start %d %s menus=%d\n", n, failure, menus);
  else
    std::printf("start %d ended %.0f menus=%d title=%s%s%s%s\n", n, ms, menus, title.c_str(),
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
  bool ok = true;
  TopWindow frame{};
  bool found = WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (qmx::IsMainWindow(w)) {
            frame = w;
            return true;
          }
        return false;
      },
      90000);
  if (!found) {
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
  ok = CloseGreeting(d, argc == 4 ? out + "/qmpro-welcome.png" : std::string()) && ok;
  // Let it paint, then give it the keyboard (no window manager runs here).
  Sleep(1500);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(300);

  if (argc == 6) {
    if (std::string(argv[5]) == "apply-reminder.png") ok = MarkSecondTransactionRow(d, frame) && ok;
    // "screen KEYS" types into the main window itself; other keys open a
    // dialog.
    const std::string keys = argv[4];
    ok = (keys.rfind("screen ", 0) == 0 ? TypeAndShootScreen(d, frame, keys.substr(7), out + "/" + argv[5])
                                        : TypeAndShoot(d, frame, keys, out + "/" + argv[5])) &&
         ok;
    // The program ends as soon as its window or screen is pictured: the
    // plain run's rounds are the plain run's.
    Sleep(300);
    ok = EndProgram(d, frame, pid) && ok;
    std::printf(ok ? "smoke ok\n" : "smoke failed\n");
    XCloseDisplay(d);
    return ok ? 0 : 1;
  }
  const KeySym mnemonics[] = {XK_f, XK_e, XK_v, XK_t, XK_s, XK_h};
  const char* letters = "FEVTSH";
  QImage withMenu;
  for (int i = 0; i < 6; ++i) {
    int before = Popups(d);
    Chord(d, XK_Alt_L, mnemonics[i]);
    bool opened = WaitFor([&] { return Popups(d) > before; }, 5000);
    std::printf("popup %c %s\n", letters[i], opened ? "ok" : "missing");
    ok = ok && opened;
    if (opened && i == 0) {
      Sleep(300);
      withMenu = Screenshot(d);
      withMenu.save(QString::fromStdString(out + "/qmpro-file-menu.png"));
    }
    Chord(d, 0, XK_Escape);
    Chord(d, 0, XK_Escape);
    WaitFor([&] { return Popups(d) <= before; }, 3000);
    XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Sleep(200);
  }

  // File > Send Backup To > the support address, by mnemonics: the dialog
  // opens with the address filled in; Escape closes it.
  {
    // Each key waits for the menu the one before it opens (a busy machine
    // may take longer than a fixed pause).
    const int before = Popups(d);
    Chord(d, XK_Alt_L, XK_f);
    WaitFor([&] { return Popups(d) > before; }, 5000);
    Sleep(150);
    Chord(d, 0, XK_d);
    WaitFor([&] { return Popups(d) > before + 1; }, 5000);
    Sleep(150);
    Chord(d, 0, XK_s);
    const bool shown = WaitFor(
        [&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (!w.overrideRedirect && w.name == "Send Backup Preferences") return true;
          return false;
        },
        10000);
    std::printf("send backup dialog %s\n", shown ? "ok" : "missing");
    ok = ok && shown;
    if (shown) {
      Sleep(500);
      Screenshot(d).save(QString::fromStdString(out + "/qmpro-send-backup.png"));
    }
    Chord(d, 0, XK_Escape);
    WaitFor(
        [&] {
          for (const TopWindow& w : MappedTopWindows(d))
            if (w.name == "Send Backup Preferences") return false;
          return true;
        },
        5000);
    XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
    XSync(d, False);
    Sleep(200);
  }
  ok = ShowPreferencesSheet(d, frame, out) && ok;
  ok = ShowAssociationQuestion(d, frame, out) && ok;
  ok = ShowDuplicatesDialog(d, frame, out) && ok;
  ok = OpenReconcileTotals(d, frame, out + "/qmpro-reconcile-totals.png") && ok;
  // F3 shows the Transactions screen; View > Transactions of All Dates lists
  // every year's trades. Then F2 goes back to the Accounts screen.
  Chord(d, 0, XK_F3);
  Sleep(1500);
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Sleep(300);
  const int menusBefore = Popups(d);
  Chord(d, XK_Alt_L, XK_v);
  const bool viewMenu = WaitFor([&] { return Popups(d) > menusBefore; }, 5000);
  Chord(d, 0, XK_d);
  WaitFor([&] { return Popups(d) <= menusBefore; }, 3000);
  Sleep(1500);
  const QImage transactions = Screenshot(d);
  const std::string transactionsPath = out + "/qmpro-transactions.png";
  transactions.save(QString::fromStdString(transactionsPath));
  const int transactionColours = Colours(transactions, QRect(frame.x, frame.y, frame.w, frame.h));
  std::printf("transactions %s %d %s\n", transactionsPath.c_str(), transactionColours, viewMenu ? "ok" : "no menu");
  ok = ok && viewMenu && transactionColours >= 16;
  ok = SmokeTransactionEditing(d, frame, out) && ok;
  // F7 shows the Research screen: our link menu at the left, our page at
  // the right, once the web engine has drawn them.
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  Chord(d, 0, XK_F7);
  Sleep(4000);
  // The browsing panes made the main window anew (a window of another
  // surface kind): the keys go to the new one from now on.
  WaitFor(
      [&] {
        for (const TopWindow& w : MappedTopWindows(d))
          if (!w.overrideRedirect && w.name == "Quillmark - Research") {
            frame = w;
            return true;
          }
        return false;
      },
      10000);
  // Below the menu bar, toolbar and screen buttons: the left pane's and
  // the right pane's own drawing, as soon as the engine has drawn both (a
  // busy machine takes longer).
  QImage research;
  int leftColours = 0, rightColours = 0;
  WaitFor(
      [&] {
        research = Screenshot(d);
        const int paneTop = frame.y + frame.h / 4;
        leftColours = Colours(research, QRect(frame.x, paneTop, 170, frame.h / 2));
        rightColours = Colours(research, QRect(frame.x + 190, paneTop - frame.h / 8, frame.w - 200, frame.h / 2));
        return leftColours >= 4 && rightColours >= 4;
      },
      30000);
  const std::string researchPath = out + "/qmpro-research.png";
  research.save(QString::fromStdString(researchPath));
  std::printf("research %s %d %d\n", researchPath.c_str(), leftColours, rightColours);
  ok = ok && leftColours >= 4 && rightColours >= 4;
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  Chord(d, 0, XK_F2);
  Sleep(1000);

  const QImage shot = Screenshot(d);
  const std::string shotPath = out + "/qmpro-smoke.png";
  shot.save(QString::fromStdString(shotPath));
  // The window's own area, and the strip of its menu bar.
  const QRect window(frame.x, frame.y, frame.w, frame.h);
  const int colours = Colours(shot, window);
  const int menuColours = Colours(shot, QRect(frame.x, frame.y, frame.w, 24));
  std::printf("screenshot %s %d %d\n", shotPath.c_str(), colours, menuColours);
  ok = ok && colours >= 16 && menuColours >= 4;

  ok = ShowGroups(d, frame, window, out) && ok;
  // F6 shows the Reports screen with its Schedule D.
  XSetInputFocus(d, frame.id, RevertToParent, CurrentTime);
  XSync(d, False);
  Chord(d, 0, XK_F6);
  const bool reports = WaitFor([&] { return WindowName(d, frame.id) == "Quillmark - Reports"; }, 10000);
  if (reports) {
    Sleep(1500);
    const QImage reportsShot = Screenshot(d);
    const std::string reportsPath = out + "/qmpro-reports.png";
    reportsShot.save(QString::fromStdString(reportsPath));
    const int reportsColours = Colours(reportsShot, window);
    std::printf("reports %s %d\n", reportsPath.c_str(), reportsColours);
    ok = ok && reportsColours >= 16;
  } else {
    std::printf("reports missing\n");
    ok = false;
  }

  // Help > Helpful Advice on the Reports screen.
  ok = OpenHelpfulAdvice(d, frame, out + "/qmpro-helpful-advice.png") && ok;

  ok = EndProgram(d, frame, pid) && ok;
  std::printf(ok ? "smoke ok\n" : "smoke failed\n");
  XCloseDisplay(d);
  return ok ? 0 : 1;
}
