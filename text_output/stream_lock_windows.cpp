// A stream's own lock in the C run-time of Windows: _lock_file, which the
// run-time's calls on the stream take too. The run-time has no way to try
// the lock, so a try takes it, waiting where another thread holds it.
#include "stream_write.hpp"

namespace zeph {

void stream_lock(std::FILE* stream) noexcept { _lock_file(stream); }

bool stream_try_lock(std::FILE* stream) noexcept {
  _lock_file(stream);
  return true;
}

void stream_unlock(std::FILE* stream) noexcept { _unlock_file(stream); }

}  // namespace zeph
