/*
 * Hands functions to one marked thread. A call made on that thread runs at once; a call from
 * another goes to the installed poster, or waits in a queue while there is none. One mutex guards
 * the mark, the poster and the queue, and the functions handed over run outside it.
 */
#include "screens/framework/UiThread.h"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct State {
  std::mutex mutex;
  bool marked = false;
  std::thread::id uiThread;
  std::function<void(std::function<void()>)> post;
  std::deque<std::function<void()>> pending;
};

State& Ui() {
  static State state;
  return state;
}

}  // namespace

void MarkUiThread() {
  std::lock_guard<std::mutex> guard(Ui().mutex);
  Ui().marked = true;
  Ui().uiThread = std::this_thread::get_id();
}

bool OnUiThread() {
  std::lock_guard<std::mutex> guard(Ui().mutex);
  return !Ui().marked || Ui().uiThread == std::this_thread::get_id();
}

void SetUiThreadPoster(std::function<void(std::function<void()>)> post) {
  std::lock_guard<std::mutex> guard(Ui().mutex);
  Ui().post = std::move(post);
}

void RunOnUiThread(std::function<void()> call) {
  if (!call) return;
  if (OnUiThread()) {
    call();
    return;
  }
  std::function<void(std::function<void()>)> post;
  {
    std::lock_guard<std::mutex> guard(Ui().mutex);
    // The poster is copied here and called after the lock is released, because it may call back
    // into these functions and the mutex is not recursive.
    post = Ui().post;
    if (!post) {
      Ui().pending.push_back(std::move(call));
      return;
    }
  }
  post(std::move(call));
}

int RunPendingUiCalls() {
  if (!OnUiThread()) return 0;
  int ran = 0;
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> guard(Ui().mutex);
      if (Ui().pending.empty()) break;
      call = std::move(Ui().pending.front());
      Ui().pending.pop_front();
    }
    call();
    ++ran;
  }
  return ran;
}
