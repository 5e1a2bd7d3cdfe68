#include "core/HeapReuse.h"

#include <malloc.h>

#include <mutex>

void KeepFreedHeapForReuse() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Large blocks (from 128 KB) stay mapped on their own and go back when
    // freed: only the heap's own free space is kept.
    constexpr int kKeep = 1 << 30;
    constexpr int kMapped = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMapped);
    mallopt(M_TRIM_THRESHOLD, kKeep);
  });
}
