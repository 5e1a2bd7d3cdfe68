#pragma once
#include <cstddef>
#include <new>

// Memory for the small objects a grouping is made of (its pairs, their
// items, the nodes of its indexes). They are made by the hundred thousand on
// several threads at once and mostly let go of together, when the grouping
// is replaced. Each thread takes them one after another from a slab of its
// own, without a lock; the memory of one object is not used again on its
// own: its slab goes back to the heap once every object made in it is gone
// (from whatever thread). Objects larger than kLargestObject, and objects
// made while a thread ends, come from the heap, one by one. In a build with
// the address sanitizer every object comes from the heap, so that it checks
// each one.
namespace slabheap {

constexpr std::size_t kLargestObject = 1024;
// Objects are placed on 8-byte boundaries.
constexpr std::size_t kAlignment = 8;

// Memory for an object of that many bytes; throws std::bad_alloc when the
// heap has none.
void* Allocate(std::size_t bytes);
// Lets go of what Allocate gave (null is ignored).
void Free(void* object) noexcept;
// The slabs handed out and not yet given back, over all threads.
std::size_t SlabsInUse() noexcept;
// False in a build where every object comes from the heap.
bool UsesSlabs() noexcept;

}  // namespace slabheap

// A standard container's allocator over the slab heap. Stateless: any two
// are equal, so nodes move between containers that use it.
template <typename T>
struct SlabAllocator {
  static_assert(alignof(T) <= slabheap::kAlignment, "the slab heap aligns objects on 8 bytes");
  using value_type = T;
  SlabAllocator() noexcept = default;
  template <typename U>
  SlabAllocator(const SlabAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(slabheap::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { slabheap::Free(p); }
  template <typename U>
  bool operator==(const SlabAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const SlabAllocator<U>&) const noexcept {
    return false;
  }
};

// Gives a class slab-heap memory for its objects made with new: in the
// class, QM_SLAB_HEAP_OBJECTS(ClassName).
#define QM_SLAB_HEAP_OBJECTS(Class)                                                                    \
  static void* operator new(std::size_t bytes) { return slabheap::Allocate(bytes); }                 \
  static void operator delete(void* object) noexcept { slabheap::Free(object); }                     \
  static void* operator new[](std::size_t) = delete;                                                  \
  static void operator delete[](void*) noexcept = delete;                                             \
  static_assert(true, "")
