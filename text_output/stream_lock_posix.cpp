// A stream's own lock on POSIX systems: flockfile, which the C library's
// calls on the stream take too.
#include "stream_write.hpp"

namespace zeph {

void stream_lock(std::FILE* stream) noexcept { flockfile(stream); }

void stream_unlock(std::FILE* stream) noexcept { funlockfile(stream); }

}  // namespace zeph
