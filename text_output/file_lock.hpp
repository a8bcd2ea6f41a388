// Holds one file's lock for one operation, so that its placement check, its
// bytes and its counter updates never interleave with another thread's
// operation on the same file. Each record has its own recursive lock
// (operations nest: a string puts characters, an item may start a line); a
// single-threaded process takes none.
#pragma once

#include "afcb.hpp"
#include "hooks.hpp"

namespace zeph {

class file_lock {
 public:
  /// Locks `file`; nothing for a null file (the operation's own check then
  /// fails) or while the process has one thread.
  explicit file_lock(const afcb* file) noexcept
      : mutex_(file != nullptr && !detail::single_threaded() ? &file->lock.mutex : nullptr) {
    if (mutex_ != nullptr) mutex_->lock();
  }
  ~file_lock() {
    if (mutex_ != nullptr) mutex_->unlock();
  }
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

 private:
  detail::recursive_lock* mutex_;
};

}  // namespace zeph
