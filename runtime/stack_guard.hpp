// Telling a stack overflow from other segmentation faults, and keeping room
// on each armed thread's stack for the unwinding that follows one. Linux
// only; every function works on the calling thread.
#pragma once

#include <cstdint>

namespace zeph::detail {

/// Records the calling thread's stack bounds and keeps room back: the main
/// thread by a lowered soft stack limit, other threads by a protected zone
/// above the stack's guard.
void stack_guard_arm();

/// Gives the kept room back for good (when the thread is disarmed).
void stack_guard_disarm();

/// Gives the kept room to the unwinding of an overflow (in the handler).
void stack_guard_release();

/// Keeps the room back again after a release, if the stack pointer stands
/// far enough above it; otherwise leaves it released.
void stack_guard_rearm();

/// True when `address` lies in the calling thread's stack reach or its guard.
bool is_stack_overflow(std::uintptr_t address);

}  // namespace zeph::detail
