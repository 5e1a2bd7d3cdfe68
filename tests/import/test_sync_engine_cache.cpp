// The download workers share the symbol cache: inserts, questions and
// reloads from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/EnumTypes.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/import/OfxTestSupport.h"

namespace {

using SyncSymbolCacheTest = ofxtest::OfxDatabaseTest;

// Each worker inserts names of its own, so no two threads add the same symbol, while lookups and
// reloads cross between them.
TEST_F(SyncSymbolCacheTest, WorkersInsertAskAndReloadAtOnce) {
  constexpr int kWorkers = 6;
  constexpr int kSymbols = 40;
  // Asked for here first, so the test stops on null before a thread exists to dereference it.
  ASSERT_NE(HSymbolCache::Instance(), nullptr);
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([w, &failures] {
      for (int i = 0; i < kSymbols; ++i) {
        const std::string name = "W" + std::to_string(w) + "S" + std::to_string(i);
        HSymbolCache* cache = HSymbolCache::Instance();
        if (!cache->AddNewSymbol(name, SecurityTypeStock)) ++failures;
        // Questions about this worker's and the others' symbols meanwhile.
        if (!cache->HasSymbol(name)) ++failures;
        // Half of i keeps to names this worker already added; another worker may not have got that
        // far, so the price goes unchecked.
        for (int o = 0; o < kWorkers; ++o) cache->GetPrice("W" + std::to_string(o) + "S" + std::to_string(i / 2));
        // Runs at i = 5, 15, 25 and 35: four reloads per worker, 24 in all.
        if (i % 10 == 5) HSymbolCache::Invalidate(1, {});
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(failures.load(), 0);
  HSymbolCache* cache = HSymbolCache::Instance();
  // All 240 symbols must still be found after the last reload.
  for (int w = 0; w < kWorkers; ++w)
    for (int i = 0; i < kSymbols; ++i) EXPECT_TRUE(cache->HasSymbol("W" + std::to_string(w) + "S" + std::to_string(i)));
}

}  // namespace
