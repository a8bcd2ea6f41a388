// Arming a thread on Windows, the same for the x86-64 and the 32-bit
// handler: a stack guarantee so that an overflow leaves room to report it,
// the thread's flag that the handler reads, and the guard page put back
// after a caught overflow.
#include "thread_guard_windows.hpp"

#include <malloc.h>

#include <atomic>

#include "faults.hpp"

namespace zeph::detail {

constinit thread_local thread_faults self;

bool arm_thread() {
  if (self.armed) return false;
  ULONG room = overflow_room;
  (void)SetThreadStackGuarantee(&room);  // without it, only stack overflow goes unreported
  self.armed = true;
  // The handler reads the flag at a fault of the very next instruction:
  // the store must not be put off past the code that follows.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return true;
}

// The guarantee cannot be taken back; it stays for the thread's life.
void disarm_thread() { self = {}; }

// The guard page that an overflow used up is put back; the C library can do
// so only once the stack has been unwound well above it, so a refusal
// leaves the overflow pending for the next try.
void rearm_thread_stack() {
  if (self.overflow_not_rearmed && _resetstkoflw() != 0) self.overflow_not_rearmed = false;
}

}  // namespace zeph::detail
