#pragma once
// Starts qmpro on a home for the start benchmarks: the program writes its
// start-up report to `report` (any such setting of the caller's own
// environment is replaced) and its error output is dropped.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qmbench {

// The child's id, or -1 when it could not be started.
inline pid_t SpawnQmpro(const std::string& qmpro, const std::string& home, const std::string& report) {
  std::filesystem::remove(report);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("QUILLMARK_STARTUP_REPORT=", 0) != 0) env.push_back(entry);
  }
  env.push_back("QUILLMARK_STARTUP_REPORT=" + report);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {qmpro, "--home", home};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, qmpro.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Without a display the benchmark runs itself again under xvfb-run, with a
// display of its own as a desktop gives one: this returns only when that
// could not be done (1, with the reason on the error output).
inline int RunUnderXvfb(int argc, char** argv) {
  setenv("QM_BENCH_UNDER_XVFB", "1", 1);
  std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", argv[0]};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  execvp("xvfb-run", cargs.data());
  std::fprintf(stderr, "ERROR: no display and no xvfb-run\n");
  return 1;
}

// True when the benchmark must start a display of its own.
inline bool NeedsXvfb() { return !std::getenv("DISPLAY") && !std::getenv("QM_BENCH_UNDER_XVFB"); }

}  // namespace qmbench
