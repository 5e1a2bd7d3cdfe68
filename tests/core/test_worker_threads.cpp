#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/WorkerThreads.h"

TEST(WorkerThreads, EachItemRunsOnceOnAWorkerOfItsOwn) {
  struct Case {
    std::size_t items, workers;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{1000, 4}, Case{50, 1}, Case{7, 0}}) {
    std::vector<std::atomic<int>> runs(c.items);
    std::vector<std::atomic<int>> workerSeen(std::max<std::size_t>(c.workers, 1));
    // A worker runs one item at a time: an item that finds its worker busy
    // shows two threads sharing one worker's state.
    std::vector<std::atomic<bool>> busy(std::max<std::size_t>(c.workers, 1));
    std::atomic<bool> shared{false};
    RunOnWorkers(c.items, c.workers, [&](std::size_t worker, std::size_t item) {
      ASSERT_LT(worker, busy.size());
      if (busy[worker].exchange(true)) shared = true;
      ++runs[item];
      ++workerSeen[worker];
      std::this_thread::yield();
      busy[worker] = false;
    });
    for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(runs[i].load(), 1) << c.items << " item " << i;
    EXPECT_FALSE(shared) << c.items;
  }
}

TEST(WorkerThreads, AFailureStopsTheHandOutAndIsThrownToTheCaller) {
  // One worker: nothing after the failing item runs.
  std::atomic<int> ran{0};
  EXPECT_THROW(RunOnWorkers(100000, 1,
                            [&](std::size_t, std::size_t item) {
                              ++ran;
                              if (item == 10) throw std::runtime_error("item 10");
                            }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 11);
  // Several workers, every item failing: each worker stops at its first
  // failure, however the threads are scheduled.
  ran = 0;
  EXPECT_THROW(RunOnWorkers(100000, 4,
                            [&](std::size_t, std::size_t) {
                              ++ran;
                              throw std::runtime_error("every item");
                            }),
               std::runtime_error);
  EXPECT_GE(ran.load(), 1);
  EXPECT_LE(ran.load(), 4);
  EXPECT_GE(WorkersFor(100), 1u);
  EXPECT_LE(WorkersFor(100), 8u);
  EXPECT_EQ(WorkersFor(1), 1u);
  EXPECT_EQ(WorkersFor(0), 1u);
}

// A process bound to fewer processors than the machine has runs no more
// workers than it may use.
TEST(WorkerThreads, WorkersForCountsOnlyTheProcessorsThisProcessMayUse) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const std::size_t bound = WorkersFor(100);
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  EXPECT_EQ(bound, 1u);
  EXPECT_EQ(WorkersFor(100), std::min<std::size_t>(8, static_cast<std::size_t>(CPU_COUNT(&before))));
}

TEST(WorkerThreads, SideWorkRunsBesideTheCallerAndIsWaitedFor) {
  std::atomic<bool> go{false}, sawGo{false}, done{false};
  {
    SideWork work([&] {
      // Runs on a thread of its own: it sees what the caller does after
      // starting it (the guard only ends the wait of work that, wrongly,
      // runs before its start returns).
      const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!go && std::chrono::steady_clock::now() < guard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawGo = go.load();
      done = true;
    });
    go = true;
    work.Wait();
    EXPECT_TRUE(done);
    EXPECT_TRUE(sawGo);
    work.Wait();  // a second wait returns at once
  }
  done = false;
  {
    SideWork work([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
    });
  }
  EXPECT_TRUE(done);  // the end of the object waited for it
}
