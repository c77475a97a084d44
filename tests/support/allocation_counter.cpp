// The replacement operator new behind allocation_counter.h: malloc underneath, with a count on
// the thread that asked for one. Every form is replaced so no allocation of another operator
// new (a sanitizer's) is ever handed to the free() below.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

// GCC pairs the inlined replacement operators below with malloc/free and warns; they match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void* Allocate(std::size_t size) {
  if (tCounting) ++tAllocations;
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

namespace testalloc {

void Count(bool on) { tCounting = on; }

long Allocations() { return tAllocations; }

void Note() {
  if (tCounting) ++tAllocations;
}

}  // namespace testalloc

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
