#pragma once
#include <cstddef>
#include <functional>
#include <thread>

// Runs work over the items 0 .. items-1 on up to `workers` threads (the
// calling thread is one of them); each item runs once, on one thread, and
// names the worker that runs it (0 .. workers-1), so that a worker can keep
// state of its own between items. Items are handed out in ascending order
// as threads come free. An exception thrown by the work stops the hand-out
// and is thrown again here once every thread has ended; a thread that cannot
// be made leaves its share to the others.
void RunOnWorkers(std::size_t items, std::size_t workers,
                  const std::function<void(std::size_t worker, std::size_t item)>& work);

// The number of threads worth running for that many items on this machine:
// at least 1, at most the cores this process may run on, 8 and the items.
std::size_t WorkersFor(std::size_t items);

// Work run on a thread of its own beside the caller's, from construction
// until Wait or the end of the object, which waits for it; it runs in the
// constructor instead when no thread can be made. The work must not throw.
class SideWork {
 public:
  explicit SideWork(std::function<void()> work);
  ~SideWork() { Wait(); }
  SideWork(const SideWork&) = delete;
  SideWork& operator=(const SideWork&) = delete;
  void Wait();

 private:
  std::thread m_thread;
};
