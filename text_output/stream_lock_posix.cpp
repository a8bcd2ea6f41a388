// A stream's own lock on POSIX systems: flockfile, which the C library's
// calls on the stream take too, and ftrylockfile, which takes a lock that
// is free, or the caller's already, in fewer steps than flockfile.
#include "stream_write.hpp"

namespace zeph {

void stream_lock(std::FILE* stream) noexcept { flockfile(stream); }

bool stream_try_lock(std::FILE* stream) noexcept { return ftrylockfile(stream) == 0; }

void stream_unlock(std::FILE* stream) noexcept { funlockfile(stream); }

}  // namespace zeph
