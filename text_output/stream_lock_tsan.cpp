// A stream's own lock under the thread sanitizer: flockfile and
// ftrylockfile, as on every POSIX system, and the sanitizer told of the
// order they make. The lock is the C library's own, inside code the
// sanitizer does not see, so without this every record a stream's holder
// changes would look unguarded.
#include "stream_write.hpp"

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace zeph {

void stream_lock(std::FILE* stream) noexcept {
  flockfile(stream);
  __tsan_acquire(stream);
}

bool stream_try_lock(std::FILE* stream) noexcept {
  if (ftrylockfile(stream) != 0) return false;
  __tsan_acquire(stream);
  return true;
}

void stream_unlock(std::FILE* stream) noexcept {
  __tsan_release(stream);
  funlockfile(stream);
}

}  // namespace zeph
