#pragma once
// The shell's event loop for a test: installed as the user-interface
// thread's poster, it keeps what is handed over until the test runs it.
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "screens/framework/UiThread.h"

namespace qmtest {

class PostedUiCalls {
 public:
  // Becomes the poster; SetUiThreadPoster(nullptr) takes it off again.
  void Install() {
    SetUiThreadPoster([this](std::function<void()> call) {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_posted.push_back(std::move(call));
    });
  }

  // Runs what was posted, and what those calls post in turn; how many ran.
  int Run() {
    int ran = 0;
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_posted.empty()) return ran;
        call = std::move(m_posted.front());
        m_posted.pop_front();
      }
      call();
      ++ran;
    }
  }

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_posted;
};

}  // namespace qmtest
