// The locks on Linux: the plain lock under each recursive lock, a pthread
// mutex in zeroed storage (which is PTHREAD_MUTEX_INITIALIZER), glibc's own
// record of whether the process has ever had a second thread, and the fork
// handlers' registration.
#include <pthread.h>
#include <sys/single_threaded.h>

#include <zeph/failure.hpp>

#include "raise.hpp"
#include "recursive_lock.hpp"

namespace zeph::detail {

bool single_threaded() noexcept { return __libc_single_threaded != 0; }

static_assert(sizeof(pthread_mutex_t) <= sizeof(plain_lock_storage) &&
              alignof(pthread_mutex_t) <= alignof(plain_lock_storage));

// A plain mutex fails only on misuse (unlocking one not held), which the
// recursive lock above it never does.
void plain_lock(plain_lock_storage& storage) noexcept {
  (void)pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage.bytes));
}

void plain_unlock(plain_lock_storage& storage) noexcept {
  (void)pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage.bytes));
}

// pthread_atfork fails only for want of memory.
void run_around_fork(void (*prepare)(), void (*parent)(), void (*child)()) {
  if (pthread_atfork(prepare, parent, child) != 0) raise(failure_id::storage_error, "heap exhausted");
}

}  // namespace zeph::detail
