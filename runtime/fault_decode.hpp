// What the machine state says about a fault, and what must be restored
// before a failure is thrown from the handler: the divisor of a faulting
// division, privileged opcodes, the floating-point exceptions that were
// pending, the alignment-check flag, and whether a byte can be read. x86-64
// decodes all of these; other machines answer conservatively.
#pragma once

#include <ucontext.h>

#include <cstdint>

namespace zeph::detail {

/// True when the div/idiv at the context's instruction pointer divides by
/// zero (false for a quotient that overflows, as INT_MIN / -1 does).
bool divisor_is_zero(const ucontext_t& context);

/// True when the instruction at the context's pointer is privileged.
bool is_privileged_instruction(const ucontext_t& context);

/// The floating-point exception flags, at the same bits in the x87 status
/// and control words and in MXCSR (where the masks sit 7 bits higher).
namespace fp_flag {
inline constexpr unsigned invalid = 0x01;
inline constexpr unsigned denormal = 0x02;
inline constexpr unsigned divide_by_zero = 0x04;
inline constexpr unsigned overflow = 0x08;
inline constexpr unsigned underflow = 0x10;
inline constexpr unsigned inexact = 0x20;
inline constexpr unsigned all = invalid | denormal | divide_by_zero | overflow | underflow | inexact;
}  // namespace fp_flag

/// The unmasked x87 and SSE exception flags that were raised (fp_flag bits).
unsigned pending_fp_exceptions(const ucontext_t& context);

/// True when the x87 status word shows a stack fault.
bool is_fp_stack_fault(const ucontext_t& context);

/// The interrupted code's stack pointer; 0 where the machine is not decoded.
std::uintptr_t interrupted_stack_pointer(const ucontext_t& context);

/// Clears the alignment-check flag, which an alignment fault leaves set.
/// The handler calls it first, before any access that could be unaligned.
void clear_alignment_check();

/// Gives the interrupted code its floating-point control back, with the
/// exception flags that caused the fault cleared.
void restore_fp_control(const ucontext_t& context);

/// Prepares the read test; call once, outside any handler.
void open_read_probe();

/// True when the byte at `address` can be read.
bool is_readable(std::uintptr_t address);

}  // namespace zeph::detail
