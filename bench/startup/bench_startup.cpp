// Start-up times: the first start of a home (creating the 32 tables and their
// seed rows) and a later start (reopening them), each in a fresh process, as
// the program meets them. Prints the median of several runs and its ratio to
// the bare database work underneath, each a process of its own that starts
// the embedded server itself with the program's options:
//   creation: the server's first start in an empty folder and a connect, and
//             the same create statements and seed rows (in one transaction)
//             sent straight to it;
//   reopening: the server's start on that folder and a connect.
// Also printed: the create statements and seeds alone, sent to a second
// database of the program's own server.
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

#include <mysql.h>

#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBSeedRows.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/ServerOptions.h"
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

// In the child: the bare server on the home's folder, started and connected
// (and, when the folder is new, given the tables and seeds) with no code of
// the program's between; prints "start all".
int BareChild(const std::string& home) {
  const std::string base = home + "/mysql";
  std::filesystem::create_directories(base + "/data");
  std::filesystem::create_directories(base + "/tmp");
  const bool fresh = !std::filesystem::exists(base + "/data/ibdata1");
  std::vector<std::string> args = DatabaseServerOptions(base);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const char* groups[] = {"embedded", "server", nullptr};
  auto t0 = Clock::now();
  if (mysql_server_init(static_cast<int>(argv.size()), argv.data(), const_cast<char**>(groups)) != 0) {
    std::fprintf(stderr, "ERROR: the bare server did not start\n");
    return 1;
  }
  MYSQL* m = mysql_init(nullptr);
  mysql_options(m, MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
  if (!mysql_real_connect(m, nullptr, "root", nullptr, nullptr, 0, nullptr, 0)) {
    std::fprintf(stderr, "ERROR: the bare server refused the connection: %s\n", mysql_error(m));
    return 1;
  }
  auto t1 = Clock::now();
  if (fresh) {
    std::vector<std::pair<std::string, std::string>> tables;
    DBCreator::CreateStatements(tables);
    std::vector<std::string> statements = {"create database qm_db character set latin1", "use qm_db"};
    for (const auto& [name, sql] : tables) statements.push_back(sql);
    statements.push_back("begin");
    for (const std::string& sql : SeedInsertStatements()) statements.push_back(sql);
    statements.push_back("commit");
    for (const std::string& sql : statements) {
      if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
        std::fprintf(stderr, "ERROR: the bare server refused: %s: %s\n", sql.substr(0, 60).c_str(), mysql_error(m));
        return 1;
      }
      if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    }
  }
  auto t2 = Clock::now();
  std::printf("%.3f %.3f\n", Ms(t0, t1), Ms(t0, t2));
  std::fflush(stdout);
  mysql_close(m);
  mysql_server_end();
  return 0;
}

// Runs this program in the mode on the home; false when it could not be run
// or failed, else its output in text.
bool RunSelf(const std::string& self, const char* mode, const std::string& home, std::string& text) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::string a0 = self, a1 = mode, a2 = home;
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  pid_t pid = -1;
  bool ok = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (ok) waitpid(pid, &status, 0);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunBare(const std::string& self, const std::string& home, double& start, double& all) {
  std::string text;
  return RunSelf(self, "--bare", home, text) && std::sscanf(text.c_str(), "%lf %lf", &start, &all) == 2;
}

bool RunChild(const std::string& self, const std::string& home, double& start, double& checks, double& bare) {
  std::string text;
  return RunSelf(self, "--child", home, text) &&
         std::sscanf(text.c_str(), "%lf %lf %lf", &start, &checks, &bare) == 3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--bare") return BareChild(argv[2]);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string self = platform::ExecutablePath();
  std::string base = std::filesystem::temp_directory_path() / ("qm-bench-startup-" + std::to_string(getpid()));
  std::vector<double> create, createBare, reopen, bareFirst, bareReopen;
  for (int i = 0; i < runs; ++i) {
    std::string home = base + "/" + std::to_string(i);
    std::filesystem::create_directories(home);
    double s = 0, c = 0, b = 0;
    if (!RunChild(self, home, s, c, b)) {
      std::filesystem::remove_all(base);
      std::fprintf(stderr, "ERROR: a first start failed\n");
      return 1;
    }
    create.push_back(s);
    createBare.push_back(b);
    if (!RunChild(self, home, s, c, b)) {
      std::filesystem::remove_all(base);
      std::fprintf(stderr, "ERROR: a reopening failed\n");
      return 1;
    }
    reopen.push_back(s);
    // The floors, on a folder of their own.
    std::string bareHome = base + "/bare-" + std::to_string(i);
    std::filesystem::create_directories(bareHome);
    double serverStart = 0, all = 0;
    if (!RunBare(self, bareHome, serverStart, all)) {
      std::filesystem::remove_all(base);
      std::fprintf(stderr, "ERROR: the bare server's first start was refused\n");
      return 1;
    }
    bareFirst.push_back(all);
    if (!RunBare(self, bareHome, serverStart, all)) {
      std::filesystem::remove_all(base);
      std::fprintf(stderr, "ERROR: the bare server's reopening was refused\n");
      return 1;
    }
    bareReopen.push_back(serverStart);
  }
  std::filesystem::remove_all(base);
  double cr = Median(create), crb = Median(createBare), ro = Median(reopen), bf = Median(bareFirst),
         br = Median(bareReopen);
  std::printf("first start (create + seed): %8.1f ms   floor, the bare server's first start in an empty folder "
              "with the tables and seeds: %7.1f ms   ratio %.2f\n",
              cr, bf, bf > 0 ? cr / bf : 0.0);
  std::printf("  of which the create statements and seeds alone: %.1f ms\n", crb);
  std::printf("reopen:                      %8.1f ms   floor, the bare server's start on that folder and a "
              "connect:          %7.1f ms   ratio %.2f\n",
              ro, br, br > 0 ? ro / br : 0.0);
  std::printf("targets: first start under 1500 ms: %s; reopen under 300 ms: %s (median of %d runs, durable "
              "commits)\n",
              cr < 1500 ? "met" : "NOT met", ro < 300 ? "met" : "NOT met", runs);
  return 0;
}
