#include "platform/TerminationWatch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace platform {
namespace {
std::mutex g_mutex;
std::function<void(int)> g_handler;
bool g_watching = false;

// The stop signals the program was not started to ignore (nohup, for one,
// starts it with SIGHUP ignored; that is kept).
sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

void Watch(sigset_t set) {
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  std::function<void(int)> handler;
  {
    std::lock_guard<std::mutex> guard(g_mutex);
    handler = g_handler;
  }
  if (handler) handler(sig);
  _exit(128 + sig);
}
}  // namespace

void WatchTermination(std::function<void(int)> handler) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_handler = std::move(handler);
  if (g_watching) return;
  sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Watch, set).detach();
  g_watching = true;
}

}  // namespace platform
