// The locks on Windows: the global lock, a critical section (recursive for
// its holder); the plain lock under each file's recursive lock, a slim
// reader/writer lock in zeroed storage (which is SRWLOCK_INIT). Windows
// keeps no record of whether a process has ever had a second thread that
// could be read before the thread runs, so the global lock is always taken:
// an uncontended critical section costs a few instructions.
#include <windows.h>

#include "hooks.hpp"
#include "recursive_lock.hpp"

namespace zeph::detail {
namespace {

struct critical_section {
  CRITICAL_SECTION section;
  critical_section() { InitializeCriticalSection(&section); }
};

// Built on first use, which the C++ run-time makes safe from any thread.
CRITICAL_SECTION& global_section() {
  static critical_section global;
  return global.section;
}

SRWLOCK* slim_lock(plain_lock_storage& storage) { return reinterpret_cast<SRWLOCK*>(storage.bytes); }

}  // namespace

bool single_threaded() { return false; }

void take_global_lock() { EnterCriticalSection(&global_section()); }

void release_global_lock() { LeaveCriticalSection(&global_section()); }

static_assert(sizeof(SRWLOCK) <= sizeof(plain_lock_storage) &&
              alignof(SRWLOCK) <= alignof(plain_lock_storage));

void plain_lock(plain_lock_storage& storage) noexcept { AcquireSRWLockExclusive(slim_lock(storage)); }

void plain_unlock(plain_lock_storage& storage) noexcept { ReleaseSRWLockExclusive(slim_lock(storage)); }

}  // namespace zeph::detail
