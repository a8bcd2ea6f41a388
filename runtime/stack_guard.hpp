// Telling a stack overflow from other segmentation faults, and keeping room
// on the stack for the unwinding that follows one: the soft stack limit is
// lowered while the program runs and raised again when an overflow hits.
#pragma once

#include <cstdint>

namespace zeph::detail {

/// Records the main thread's stack bounds and lowers the soft limit.
void stack_guard_arm();

/// Gives the stack its full limit back (in the handler of an overflow).
void stack_guard_release();

/// True when `address` lies in the stack's reach or its guard gap.
bool is_stack_overflow(std::uintptr_t address);

}  // namespace zeph::detail
