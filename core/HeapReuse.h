#pragma once
#include <cstdint>
#include <functional>

// Keeps the memory a job frees for the jobs after it. The engine regroups,
// reads and lets go of whole histories over and over; by default the heap
// gives freed memory back to the system soon, and the next job gets it
// again page by page, each page costing a fault, which on virtual machines
// costs many times the work done in it. Once set, freed memory stays in the
// process for the next allocations (with jemalloc, for about a second, then
// it decays back on the allocator's own thread; with the C library's heap,
// until GiveBackFreedHeap or an explicit malloc_trim, its threads kept to
// an arena for every two workers a job runs, and at least two). Safe to
// call more than once; only the first call counts.
void KeepFreedHeapForReuse();

// Asks for the memory the heap holds freed to go back to the system, on a
// thread of its own, so that the caller does not wait for it. Called when a
// job has ended: what the job let go of (its read's blocks, its buffers,
// the grouping it replaced) is then no longer held beside what the next
// job takes, and a session holds the memory of its largest job rather than
// the sum of its jobs. Never throws: when the thread cannot be started the
// give-back is left out, and the next call tries again.
void GiveBackFreedHeap() noexcept;

// The same on the calling thread, given back before it returns, however
// little is held freed.
void GiveBackFreedHeapNow();

// Waits until every give-back asked for so far has been done; the number of
// times since the process started that freed memory was given back (a
// give-back is passed over when little is held freed).
std::uint64_t WaitForFreedHeapGivenBack();

// For tests: ends the give-back thread once it has done what was asked, and
// has the next one started by the given function (which runs its argument on
// a new thread, or throws as a refused thread start does); empty for a
// detached std::thread again.
void SetFreedHeapThreadStarter(std::function<void(std::function<void()>)> starter);
