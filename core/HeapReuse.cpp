#include "core/HeapReuse.h"

#include <malloc.h>

#include <mutex>

void KeepFreedHeapForReuse() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Blocks from 1 MB stay mapped on their own and go back when freed; the
    // smaller ones come from the kept heap. The database's result and
    // statement buffers grow through blocks of a few hundred KB: mapped on
    // their own, every read and every statement faulted them in afresh
    // (a 100,000-row select took twice as long that way).
    constexpr int kKeep = 1 << 30;
    constexpr int kMapped = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMapped);
    mallopt(M_TRIM_THRESHOLD, kKeep);
  });
}
