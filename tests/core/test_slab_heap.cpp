#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/SlabHeap.h"

namespace {

// Objects of `bytes` made on a thread of their own, each filled with its
// number; the thread has ended when this returns.
std::vector<void*> MadeOnAThread(std::size_t count, std::size_t bytes) {
  std::vector<void*> made;
  std::thread([&] {
    for (std::size_t i = 0; i < count; ++i) {
      void* p = slabheap::Allocate(bytes);
      std::memset(p, static_cast<int>(i & 0xff), bytes);
      made.push_back(p);
    }
  }).join();
  return made;
}

bool Intact(const std::vector<void*>& made, std::size_t bytes) {
  for (std::size_t i = 0; i < made.size(); ++i) {
    const auto* p = static_cast<const unsigned char*>(made[i]);
    for (std::size_t b = 0; b < bytes; ++b)
      if (p[b] != (i & 0xff)) return false;
  }
  return true;
}

struct Pair {
  QM_SLAB_HEAP_OBJECTS(Pair);
  explicit Pair(int v) : value(v), text("pair " + std::to_string(v)) {}
  int value;
  std::string text;
};

}  // namespace

TEST(SlabHeap, ObjectsOutliveTheThreadThatMadeThemAndTheirSlabsGoWithTheLastOfThem) {
  const std::size_t before = slabheap::SlabsInUse();
  constexpr std::size_t kBytes = 200, kCount = 5000;
  std::vector<void*> made = MadeOnAThread(kCount, kBytes);
  for (void* p : made) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % slabheap::kAlignment, 0u);
  // Nothing overlaps: every object still holds what was written into it.
  EXPECT_TRUE(Intact(made, kBytes));
  if (slabheap::UsesSlabs()) {
    // About 300 objects of 200 bytes to a slab.
    EXPECT_GE(slabheap::SlabsInUse() - before, kCount * kBytes / (64 * 1024));
    EXPECT_LE(slabheap::SlabsInUse() - before, kCount / 100);
  }
  // Let go of, half on another thread, half here.
  std::thread([&] {
    for (std::size_t i = 0; i < kCount; i += 2) slabheap::Free(made[i]);
  }).join();
  for (std::size_t i = 1; i < kCount; i += 2) slabheap::Free(made[i]);
  EXPECT_EQ(slabheap::SlabsInUse(), before);
}

TEST(SlabHeap, ASlabStaysWhileAnyObjectMadeInItLives) {
  if (!slabheap::UsesSlabs()) GTEST_SKIP() << "every object comes from the heap in this build";
  const std::size_t before = slabheap::SlabsInUse();
  std::vector<void*> made = MadeOnAThread(3, 64);
  ASSERT_EQ(slabheap::SlabsInUse(), before + 1);
  slabheap::Free(made[0]);
  slabheap::Free(made[2]);
  EXPECT_EQ(slabheap::SlabsInUse(), before + 1);
  slabheap::Free(made[1]);
  EXPECT_EQ(slabheap::SlabsInUse(), before);
  slabheap::Free(nullptr);
}

TEST(SlabHeap, LargeObjectsComeFromTheHeapOneByOne) {
  const std::size_t before = slabheap::SlabsInUse();
  std::vector<void*> made = MadeOnAThread(10, slabheap::kLargestObject + 1);
  EXPECT_EQ(slabheap::SlabsInUse(), before);
  EXPECT_TRUE(Intact(made, slabheap::kLargestObject + 1));
  for (void* p : made) slabheap::Free(p);
}

TEST(SlabHeap, ClassObjectsAndContainerNodesMoveBetweenThreadsAndContainers) {
  using Map = std::unordered_map<std::string, Pair*, std::hash<std::string>, std::equal_to<std::string>,
                                 SlabAllocator<std::pair<const std::string, Pair*>>>;
  const std::size_t before = slabheap::SlabsInUse();
  {
    Map a, b;
    // Each map filled on a thread of its own, its nodes and objects made
    // there.
    std::thread([&] {
      for (int i = 0; i < 3000; ++i) a.emplace("a" + std::to_string(i), new Pair(i));
    }).join();
    std::thread([&] {
      for (int i = 0; i < 3000; ++i) b.emplace("b" + std::to_string(i), new Pair(-i));
    }).join();
    a.merge(b);
    EXPECT_TRUE(b.empty());
    ASSERT_EQ(a.size(), 6000u);
    EXPECT_EQ(a.at("a2999")->text, "pair 2999");
    EXPECT_EQ(a.at("b17")->value, -17);
    // Half let go of here, the rest with the map.
    for (auto it = a.begin(); it != a.end();) {
      if (it->second->value % 2 == 0) {
        delete it->second;
        it = a.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [key, pair] : a) delete pair;
  }
  EXPECT_EQ(slabheap::SlabsInUse(), before);
}

TEST(SlabHeap, ThreadsMakeAndLetGoOfEachOthersObjectsAtOnce) {
  const std::size_t before = slabheap::SlabsInUse();
  constexpr int kThreads = 8, kEach = 20000;
  // Each thread makes its objects, then lets go of those the thread before
  // it made while that one may still be making them.
  std::vector<std::vector<Pair*>> made(kThreads, std::vector<Pair*>(kEach, nullptr));
  std::vector<std::atomic<int>> ready(kThreads);
  std::vector<std::thread> threads;
  std::atomic<long> sum{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        made[t][i] = new Pair(i);
        ready[t].store(i + 1, std::memory_order_release);
      }
      const int other = (t + kThreads - 1) % kThreads;
      long seen = 0;
      for (int i = 0; i < kEach; ++i) {
        while (ready[other].load(std::memory_order_acquire) <= i) std::this_thread::yield();
        seen += made[other][i]->value;
        delete made[other][i];
      }
      sum += seen;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(sum.load(), static_cast<long>(kThreads) * kEach * (kEach - 1) / 2);
  EXPECT_EQ(slabheap::SlabsInUse(), before);
}
