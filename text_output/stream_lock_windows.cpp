// A stream's own lock in the C run-time of Windows: _lock_file, which the
// run-time's calls on the stream take too.
#include "stream_write.hpp"

namespace zeph {

void stream_lock(std::FILE* stream) noexcept { _lock_file(stream); }

void stream_unlock(std::FILE* stream) noexcept { _unlock_file(stream); }

}  // namespace zeph
