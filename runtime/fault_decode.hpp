// What the machine state says about a fault on x86-64 Linux: the divisor of
// a faulting div or idiv, privileged opcodes, the floating-point exceptions
// that were pending, and whether a byte of memory can be read.
#pragma once

#include <ucontext.h>

#include <cstdint>

namespace zeph::detail {

/// True when the div/idiv at the context's instruction pointer divides by
/// zero (false for a quotient that overflows, as INT_MIN / -1 does).
bool divisor_is_zero(const ucontext_t& context);

/// True when the instruction at the context's pointer is privileged.
bool is_privileged_instruction(const ucontext_t& context);

/// The unmasked x87 and SSE exception flags that were raised (bits as in
/// the status word: 1 invalid, 2 denormal, 4 divide, 8 overflow,
/// 16 underflow, 32 inexact).
unsigned pending_fp_exceptions(const ucontext_t& context);

/// True when the x87 status word shows a stack fault.
bool is_fp_stack_fault(const ucontext_t& context);

/// Prepares the read test; call once, outside any handler.
void open_read_probe();

/// True when the byte at `address` can be read.
bool is_readable(std::uintptr_t address);

}  // namespace zeph::detail
