// The locks on Windows: the plain lock under each recursive lock, a slim
// reader/writer lock in zeroed storage (which is SRWLOCK_INIT). Windows
// keeps no record of whether a process has ever had a second thread that
// could be read before the thread runs, so the locks are always taken: an
// uncontended slim lock costs a few instructions. Windows has no fork().
#include <windows.h>

#include "recursive_lock.hpp"

namespace zeph::detail {
namespace {

SRWLOCK* slim_lock(plain_lock_storage& storage) { return reinterpret_cast<SRWLOCK*>(storage.bytes); }

}  // namespace

bool single_threaded() noexcept { return false; }

static_assert(sizeof(SRWLOCK) <= sizeof(plain_lock_storage) &&
              alignof(SRWLOCK) <= alignof(plain_lock_storage));

void plain_lock(plain_lock_storage& storage) noexcept { AcquireSRWLockExclusive(slim_lock(storage)); }

void plain_unlock(plain_lock_storage& storage) noexcept { ReleaseSRWLockExclusive(slim_lock(storage)); }

void run_around_fork(void (*)(), void (*)(), void (*)()) {}

}  // namespace zeph::detail
