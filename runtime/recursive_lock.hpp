// A recursive lock with nothing to construct at run time and nothing to
// destroy: the platform's plain lock in zeroed storage (an all-zero
// pthread mutex, or an all-zero slim lock on Windows, is a valid unlocked
// lock), its owner and a depth. Records that live for the whole run (the
// standard files) hold one with constant initialisation and no exit-time
// destructor, and its holder may take it again.
#pragma once

#include <atomic>
#include <cstddef>

namespace zeph::detail {

/// The calling thread's tag: an address no other living thread shares.
inline const void* thread_tag() noexcept {
  thread_local const char tag = 0;
  return &tag;
}

/// Storage for the platform's plain lock; all zero is unlocked.
struct alignas(8) plain_lock_storage {
  unsigned char bytes[64] = {};
};

// --- Implemented by each platform (lock_<platform>.cpp) ---
void plain_lock(plain_lock_storage& storage) noexcept;
void plain_unlock(plain_lock_storage& storage) noexcept;

/// True while the process has never had more than one thread. Once false,
/// it stays false (a forked child of a threaded process may read true).
bool single_threaded() noexcept;

/// Has `prepare` run before every fork() of the process, and `parent` and
/// `child` after it in each process. Registered once for the process; a
/// platform without fork() registers nothing.
void run_around_fork(void (*prepare)(), void (*parent)(), void (*child)());

class recursive_lock {
 public:
  constexpr recursive_lock() noexcept = default;
  recursive_lock(const recursive_lock&) = delete;
  recursive_lock& operator=(const recursive_lock&) = delete;

  // Only the owner ever stores its own tag, so an owner seen equal to the
  // caller's tag was stored by the caller, and the depth is its alone.
  void lock() noexcept {
    const void* self = thread_tag();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    plain_lock(plain_);
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() noexcept {
    if (--depth_ != 0) return;
    owner_.store(nullptr, std::memory_order_relaxed);
    plain_unlock(plain_);
  }

 private:
  plain_lock_storage plain_;
  std::atomic<const void*> owner_{nullptr};
  unsigned depth_ = 0;
};

}  // namespace zeph::detail
