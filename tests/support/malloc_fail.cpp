// A malloc that refuses from the Nth call on, for process tests: loaded with
// LD_PRELOAD, it counts calls of malloc, calloc, realloc and the aligned
// allocators from 1 and, when ZEPH_MALLOC_FAIL_FROM=N is set, makes call N
// and every later one fail with ENOMEM. Without the variable it only counts.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

long calls = 0;  // the tests' programs allocate from one thread
long fail_from = -1;

bool refuse() {
  if (fail_from < 0) {
    const char* setting = std::getenv("ZEPH_MALLOC_FAIL_FROM");  // getenv does not allocate
    fail_from = setting == nullptr ? 0 : std::atol(setting);
  }
  ++calls;
  if (fail_from <= 0 || calls < fail_from) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return refuse() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return refuse() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* block, std::size_t size) { return refuse() ? nullptr : __libc_realloc(block, size); }
void* memalign(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (refuse()) return ENOMEM;
  *block = __libc_memalign(alignment, size);
  return *block == nullptr ? ENOMEM : 0;
}
}
