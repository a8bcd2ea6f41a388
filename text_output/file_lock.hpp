// Holds one file's lock for one operation, so that its placement check, its
// bytes and its counter updates never interleave with another thread's
// operation on the same file. A file's lock is its stream's own recursive
// lock, which the C library takes in its calls anyway: one lock per
// operation, and the stream's buffer is the holder's to build in. A
// single-threaded process takes none.
//
// The current output is resolved and locked as one step: between reading
// it and holding its stream's lock a thread counts itself as a reader, and
// closing a file waits until no reader is left before it touches the
// stream, so a record read as the current output is locked while it still
// lives (each item lands in the old file or the new one).
#pragma once

#include "afcb.hpp"
#include "recursive_lock.hpp"
#include "stream_write.hpp"

namespace zeph {

class file_lock {
 public:
  /// Locks `file`; nothing for a null file (the operation's own check then
  /// fails) or while the process has one thread.
  explicit file_lock(text_afcb* file) noexcept
      : record_(file), stream_(file == nullptr || detail::single_threaded() ? nullptr : file->stream) {
    if (stream_ != nullptr) take(file);
  }

  /// Locks `file`, which the caller has checked to be open for writing:
  /// such a file always has a stream, so there is nothing to test first.
  /// Nothing while the process has one thread.
  struct checked_tag {};
  file_lock(text_afcb* file, checked_tag) noexcept
      : record_(file), stream_(detail::single_threaded() ? nullptr : open_stream(file)) {
    if (stream_ != nullptr) take(file);
  }

  /// Resolves the current output and locks it; a null record when there is
  /// none (then the operation's check raises status_error).
  struct current_output_tag {};
  explicit file_lock(current_output_tag) noexcept;

  ~file_lock() {
    if (stream_ != nullptr) stream_unlock(stream_);
  }
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

  /// The file the operation works on.
  text_afcb* record() const noexcept { return record_; }

 private:
  // Takes `stream_`, the stream of `file`. The wait, which is rare, reads
  // the stream from the record again (an open file's stream never
  // changes), so that the common road keeps nothing more across its call.
  void take(text_afcb* file) noexcept {
    if (!stream_try_lock(stream_)) [[unlikely]]
      stream_lock(file->stream);
  }

  static std::FILE* open_stream(const text_afcb* file) noexcept {
    std::FILE* stream = file->stream;
    if (stream == nullptr) __builtin_unreachable();
    return stream;
  }

  text_afcb* record_;
  std::FILE* stream_ = nullptr;
};

inline constexpr file_lock::current_output_tag current_output_file{};
inline constexpr file_lock::checked_tag checked_for_writing{};

/// Called by close before it touches a file's stream, after the file has
/// stopped being the current output: returns once no thread is between
/// reading the current output and holding its lock.
void wait_for_current_output_readers() noexcept;

/// After a fork, in the child: the threads that were readers are gone.
void forget_current_output_readers() noexcept;

}  // namespace zeph
