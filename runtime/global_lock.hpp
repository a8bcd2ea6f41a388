// The library's global lock: it serialises start-up, shutdown, the heap
// budget, the open-file list and the current output's changes. It is
// recursive (shutdown closes files, and each close takes it again) and is
// taken only once the process has had a second thread, so a
// single-threaded process pays one test of a flag.
#pragma once

#include "recursive_lock.hpp"

namespace zeph {

namespace detail {

/// The global lock itself, taken whatever the thread count (fork handlers).
void take_global_lock() noexcept;
void release_global_lock() noexcept;

}  // namespace detail

/// Holds the global lock for a scope. Whether it was taken is remembered,
/// so a scope that began single-threaded releases nothing. Lock order: the
/// global lock before any stream's lock, never the other way round; and
/// never start a thread that needs the lock while holding it.
class global_lock {
 public:
  global_lock() noexcept : taken_(!detail::single_threaded()) {
    if (taken_) detail::take_global_lock();
  }
  ~global_lock() {
    if (taken_) detail::release_global_lock();
  }
  global_lock(const global_lock&) = delete;
  global_lock& operator=(const global_lock&) = delete;

 private:
  bool taken_;
};

}  // namespace zeph
