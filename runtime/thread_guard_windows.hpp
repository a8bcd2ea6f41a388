// The per-thread state that both Windows fault handlers keep, and the room
// each asks the system to hold back on an armed thread's stack after an
// overflow. The arming itself (thread_guard_windows.cpp) is the same for
// both; what they do at a fault is not.
#pragma once

#include <windows.h>

namespace zeph::detail {

struct thread_faults {
  bool armed = false;
  bool translating = false;  // from a fault until its failure is thrown
  // Set only while the thread is armed; disarming clears it with the rest.
  bool overflow_not_rearmed = false;
};

/// The calling thread's state; all clear until `arm_thread`.
extern constinit thread_local thread_faults self;

/// Room that the system keeps on an armed thread's stack after an overflow,
/// for what the handler runs and the unwinding that follows. Defined by the
/// handler of each platform, which knows what it needs.
extern const ULONG overflow_room;

}  // namespace zeph::detail
