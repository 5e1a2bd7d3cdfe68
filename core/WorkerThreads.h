#pragma once
#include <cstddef>
#include <functional>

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
// at least 1, at most the machine's cores, 8 and the items.
std::size_t WorkersFor(std::size_t items);
