/*
 * Works out on each call where the program keeps its data and where its shipped files lie. A home
 * set through SetProgramHome, which TakeHomeArgument also uses, is held in a mutex-guarded global
 * and outranks the environment. No result is cached, so the command line has to be taken before
 * the first ProgramHome call for it to count there.
 */
#include "platform/ProgramFolder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {
std::mutex g_homeMutex;
std::string g_home;  // set by --home or SetProgramHome

std::string DefaultHome() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("QUILLMARK_HOME"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/quillmark";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/quillmark";
}
}  // namespace

std::string ProgramHome() {
  std::string dir;
  {
    std::lock_guard<std::mutex> guard(g_homeMutex);
    dir = g_home.empty() ? DefaultHome() : g_home;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  // A failure lands in ec and is dropped, so the path comes back even when the folder could not be
  // made.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

void SetProgramHome(const std::string& dir) {
  std::lock_guard<std::mutex> guard(g_homeMutex);
  g_home = dir;
}

bool TakeHomeArgument(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    int used = 0;
    std::string value;
    if (arg == "--home") {
      if (i + 1 >= argc) return false;
      value = argv[i + 1];
      used = 2;
    } else if (arg.rfind("--home=", 0) == 0) {
      value = arg.substr(7);
      used = 1;
    } else {
      continue;
    }
    if (value.empty()) return false;
    SetProgramHome(value);
    // Moves the terminating null along too: with argc 4 and "--home d" at 1, argv[3] goes to 1 and
    // the null argv[4] to 2, leaving argc 2.
    for (int j = i; j + used <= argc; ++j) argv[j] = argv[j + used];
    argc -= used;
    return true;
  }
  return true;
}

std::string ExecutablePath() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "quillmark";
  // readlink writes no terminator; the buffer's extra byte leaves room for it.
  buf[n] = '\0';
  return buf;
}

std::string SharedDataFolder() {
  if (const char* env = std::getenv("QUILLMARK_SHARE"); env && *env) return env;
  std::filesystem::path exe(ExecutablePath());
  // /usr/bin/quillmark gives /usr/share/quillmark; the bare fallback name gives the relative
  // share/quillmark.
  return (exe.parent_path().parent_path() / "share" / "quillmark").string();
}

std::string NativePath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace platform
