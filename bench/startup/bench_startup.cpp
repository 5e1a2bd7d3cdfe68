// Start-up times: the first start of a home (creating the 32 tables and their
// seed rows) and a later start (reopening them), each in a fresh process, as
// the program meets them. Prints the median of several runs and its ratio to
// the bare database work underneath:
//   creation: the same create statements and seed rows sent straight to a
//             second database of the same server;
//   reopening: the server start and connect alone (the start minus the
//             read check of every table, which is timed on its own).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBSeedRows.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// In the child: one start of the home; prints "start checks bare".
int Child(const std::string& home) {
  platform::SetProgramHome(home);
  Database* db = Database::Instance();
  bool created = false;
  auto t0 = Clock::now();
  if (!db->init("qm_db", "", "root", "", 0, created)) {
    std::fprintf(stderr, "start failed: %s\n", db->GetStartError().c_str());
    return 1;
  }
  auto t1 = Clock::now();
  for (const std::string& t : DBCreator::CreationOrder()) db->Execute("select * from " + t + " limit 1");
  auto t2 = Clock::now();
  double bare = 0;
  if (created) {
    std::vector<std::pair<std::string, std::string>> tables;
    DBCreator::CreateStatements(tables);
    auto b0 = Clock::now();
    db->Execute("create database bench_bare character set latin1");
    db->Execute("use bench_bare");
    for (const auto& [name, sql] : tables) db->Execute(sql);
    db->BeginTransaction();
    for (const std::string& sql : SeedInsertStatements()) db->Execute(sql);
    db->EndTransaction(1);
    bare = Ms(b0, Clock::now());
    db->Execute("drop database bench_bare");
  }
  std::printf("%.3f %.3f %.3f\n", Ms(t0, t1), Ms(t1, t2), bare);
  return 0;
}

bool RunChild(const std::string& self, const std::string& home, double& start, double& checks, double& bare) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::string a0 = self, a1 = "--child", a2 = home;
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  pid_t pid = -1;
  bool ok = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (ok) waitpid(pid, &status, 0);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(text.c_str(), "%lf %lf %lf", &start, &checks, &bare) == 3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2]);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string self = platform::ExecutablePath();
  std::string base = std::filesystem::temp_directory_path() / ("qm-bench-startup-" + std::to_string(getpid()));
  std::vector<double> create, createBare, reopen, reopenChecks;
  for (int i = 0; i < runs; ++i) {
    std::string home = base + "/" + std::to_string(i);
    std::filesystem::create_directories(home);
    double s = 0, c = 0, b = 0;
    if (!RunChild(self, home, s, c, b)) return 1;
    create.push_back(s);
    createBare.push_back(b);
    if (!RunChild(self, home, s, c, b)) return 1;
    reopen.push_back(s);
    reopenChecks.push_back(c);
  }
  std::filesystem::remove_all(base);
  double cr = Median(create), crb = Median(createBare), ro = Median(reopen), roc = Median(reopenChecks);
  std::printf("first start (create + seed): %8.1f ms   bare create statements and seeds: %7.1f ms   ratio %.2f\n",
              cr, crb, crb > 0 ? cr / crb : 0.0);
  std::printf("reopen:                      %8.1f ms   bare server start and connect:    %7.1f ms   ratio %.2f\n",
              ro, ro - roc, ro - roc > 0 ? ro / (ro - roc) : 0.0);
  std::printf("targets: first start under 1000 ms, reopen under 300 ms (median of %d runs, durable commits)\n", runs);
  return 0;
}
