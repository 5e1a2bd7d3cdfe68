#include "core/SlabHeap.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QM_SLAB_HEAP_EACH_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_SLAB_HEAP_EACH_FROM_HEAP 1
#endif
#endif

namespace slabheap {
namespace {

// Under the size from which the C library's heap maps a block on its own, so
// that a slab given back is there for the next one.
constexpr std::size_t kSlabBytes = 64 * 1024 - 64;

struct Slab {
  // The objects made in it and not yet let go of, plus one while a thread
  // still makes objects in it.
  std::atomic<std::size_t> live{1};
};
// Where a slab's objects begin.
constexpr std::size_t kSlabHead = (sizeof(Slab) + kAlignment - 1) / kAlignment * kAlignment;
// Before each object, its slab (null: the object came from the heap alone).
constexpr std::size_t kObjectHead = sizeof(Slab*);
static_assert(kObjectHead % kAlignment == 0, "objects stay on their boundary");

std::atomic<std::size_t> g_slabs{0};

void Release(Slab* slab) noexcept {
  if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    slab->~Slab();
    std::free(slab);
    g_slabs.fetch_sub(1, std::memory_order_relaxed);
  }
}

// The calling thread's slab and the part of it still free. Plain data, so it
// may be read while the thread's other objects are being destroyed.
struct ThreadSlab {
  Slab* slab;
  char* next;
  char* end;
  bool ended;
};
thread_local ThreadSlab t_slab{nullptr, nullptr, nullptr, false};

// Let go of the thread's slab when the thread ends; objects made after that
// come from the heap.
struct ThreadEnd {
  ~ThreadEnd() {
    t_slab.ended = true;
    if (Slab* slab = t_slab.slab) {
      t_slab.slab = nullptr;
      t_slab.next = t_slab.end = nullptr;
      Release(slab);
    }
  }
};

void* FromHeap(std::size_t size) {
  char* block = static_cast<char*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<Slab**>(block) = nullptr;
  return block + kObjectHead;
}

void NewSlab() {
  static thread_local ThreadEnd end;
  (void)&end;
  char* block = static_cast<char*>(std::malloc(kSlabBytes));
  if (!block) throw std::bad_alloc();
  Slab* slab = new (block) Slab;
  g_slabs.fetch_add(1, std::memory_order_relaxed);
  if (Slab* old = t_slab.slab) Release(old);
  t_slab.slab = slab;
  t_slab.next = block + kSlabHead;
  t_slab.end = block + kSlabBytes;
}

}  // namespace

void* Allocate(std::size_t bytes) {
  const std::size_t size = (bytes + kAlignment - 1) / kAlignment * kAlignment + kObjectHead;
#ifdef QM_SLAB_HEAP_EACH_FROM_HEAP
  return FromHeap(size);
#else
  if (bytes > kLargestObject || t_slab.ended) return FromHeap(size);
  if (!t_slab.slab || static_cast<std::size_t>(t_slab.end - t_slab.next) < size) NewSlab();
  char* block = t_slab.next;
  t_slab.next += size;
  t_slab.slab->live.fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<Slab**>(block) = t_slab.slab;
  return block + kObjectHead;
#endif
}

void Free(void* object) noexcept {
  if (!object) return;
  char* block = static_cast<char*>(object) - kObjectHead;
  if (Slab* slab = *reinterpret_cast<Slab**>(block))
    Release(slab);
  else
    std::free(block);
}

std::size_t SlabsInUse() noexcept { return g_slabs.load(std::memory_order_relaxed); }

bool UsesSlabs() noexcept {
#ifdef QM_SLAB_HEAP_EACH_FROM_HEAP
  return false;
#else
  return true;
#endif
}

}  // namespace slabheap
