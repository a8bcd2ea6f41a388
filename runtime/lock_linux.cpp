// The locks on Linux: the global lock, a statically initialised recursive
// mutex; a stream's lock, the one stdio takes; and glibc's own record of
// whether the process has ever had a second thread.
#include <pthread.h>
#include <sys/single_threaded.h>

#include <cstdio>

#include "hooks.hpp"

namespace zeph::detail {
namespace {

pthread_mutex_t global_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

}  // namespace

bool single_threaded() { return __libc_single_threaded != 0; }

// Locking a valid recursive mutex fails only when its count would overflow.
void take_global_lock() { (void)pthread_mutex_lock(&global_mutex); }

void release_global_lock() { (void)pthread_mutex_unlock(&global_mutex); }

void lock_stream(std::FILE* stream) { flockfile(stream); }

void unlock_stream(std::FILE* stream) { funlockfile(stream); }

}  // namespace zeph::detail
