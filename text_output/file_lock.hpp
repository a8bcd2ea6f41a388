// Holds one file's lock for one operation, so that its placement check, its
// bytes and its counter updates never interleave with another thread's
// operation on the same file. The lock is the stream's own, so files that
// share a stream, and the C library's own writes to it, serialise too. A
// single-threaded process takes no lock.
#pragma once

#include <cstdio>

#include "afcb.hpp"
#include "hooks.hpp"

namespace zeph {

class file_lock {
 public:
  /// Locks `file`'s stream; nothing for a null file (the operation's own
  /// check then fails) or while the process has one thread.
  explicit file_lock(const afcb* file) noexcept
      : stream_(file != nullptr && !detail::single_threaded() ? file->stream : nullptr) {
    if (stream_ != nullptr) detail::lock_stream(stream_);
  }
  ~file_lock() {
    if (stream_ != nullptr) detail::unlock_stream(stream_);
  }
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

 private:
  std::FILE* stream_;
};

}  // namespace zeph
