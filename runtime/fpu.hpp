// The floating-point unit's initial state, set at start-up: on x86 the x87
// unit (64-bit significand, round to nearest, all exceptions masked) and
// MXCSR; elsewhere the C library's default environment.
#pragma once

namespace zeph {

/// Puts the floating-point unit into its initial state.
void init_float();

}  // namespace zeph
