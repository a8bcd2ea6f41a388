// The locks on Windows: the global lock, a critical section (recursive for
// its holder); a stream's lock, the one the C library takes itself. Windows
// keeps no record of whether a process has ever had a second thread that
// could be read before the thread runs, so the lock is always taken: an
// uncontended critical section costs a few instructions.
#include <windows.h>

#include <cstdio>

#include "hooks.hpp"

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

}  // namespace

bool single_threaded() { return false; }

void take_global_lock() { EnterCriticalSection(&global_section()); }

void release_global_lock() { LeaveCriticalSection(&global_section()); }

void lock_stream(std::FILE* stream) { _lock_file(stream); }

void unlock_stream(std::FILE* stream) { _unlock_file(stream); }

}  // namespace zeph::detail
