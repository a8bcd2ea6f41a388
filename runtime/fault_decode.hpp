// What the machine state says about a fault, and what must be restored
// before a failure is thrown from the handler: the divisor of a faulting
// division, privileged opcodes, the floating-point exceptions that were
// pending, the alignment-check flag. x86-64 decodes all of these, on Linux
// and on Windows alike; other machines answer conservatively. Memory of
// the interrupted code is only ever read through `copy_readable`, so that
// a bad address or a stale operand never faults inside the handler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zeph::detail {

/// The interrupted thread, as the platform's fault record gives it. On
/// x86-64 every field is filled; elsewhere only `stack_pointer` is, and
/// only where the platform file knows the machine.
struct machine_state {
  std::array<std::uint64_t, 16> registers{};  // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 to r15
  std::uint64_t instruction = 0;              // address of the faulting instruction
  std::uint64_t stack_pointer = 0;
  std::uint16_t x87_control = 0x037F;  // every exception masked, until the record says otherwise
  std::uint16_t x87_status = 0;
  std::uint32_t mxcsr = 0x1F80;
};

/// The machine state of the platform's record of the interrupted thread:
/// a signal handler's `ucontext_t` on Linux, an exception's CONTEXT on
/// Windows.
machine_state interrupted_state(const void* context);

/// True when the div/idiv at the state's instruction divides by zero; false
/// for a quotient that overflows, as INT_MIN / -1 does. A divisor that
/// cannot be read safely (no segment base, memory the read test refuses,
/// an instruction longer than 15 bytes) counts as zero: the dividend alone
/// can never rule a zero divisor out.
bool divisor_is_zero(const machine_state& state);

/// True when the instruction at the state's pointer is privileged.
bool is_privileged_instruction(const machine_state& state);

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
unsigned pending_fp_exceptions(const machine_state& state);

/// True when the x87 status word shows a stack fault.
bool is_fp_stack_fault(const machine_state& state);

/// Clears the alignment-check flag, which an alignment fault leaves set.
/// The handler calls it first, before any access that could be unaligned.
void clear_alignment_check();

/// Gives the interrupted code its floating-point control back, with the
/// exception flags that caused the fault cleared.
void restore_fp_control(const machine_state& state);

// --- The memory test, implemented by each platform (read_probe_*.cpp) ---

/// Prepares the read test; call once, outside any handler.
void open_read_probe();

/// Copies up to `size` bytes from `address` into `to`, never faulting: the
/// number copied, which stops short at the first byte that cannot be read
/// (0 as well while another thread is using the test). Safe in a handler.
std::size_t copy_readable(void* to, std::uintptr_t address, std::size_t size);

/// True when the byte at `address` can be read.
bool is_readable(std::uintptr_t address);

/// The calling thread's base of segment FS (`fs` true) or GS, where the
/// platform tells it; an instruction runs in the thread that faulted, so
/// the handler's bases are the interrupted code's.
std::optional<std::uint64_t> segment_base(bool fs);

}  // namespace zeph::detail
