// Control of the x87 unit: the initial state in which every image is
// computed (64-bit significand, round to nearest, all exceptions masked),
// and the control and status words a caller's state lives in. Only for x86
// builds.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace zeph {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "zeph computes images in the x87 80-bit extended format; this "
              "platform's long double is not that format");

/// The control word that the processor's initialise instruction sets.
inline constexpr std::uint16_t initial_control_word = 0x037F;
/// The SSE control/status value with every exception masked.
inline constexpr std::uint32_t initial_mxcsr = 0x1F80;

/// Sets the x87 control word; clears pending exceptions first, so that
/// unmasking never traps on an old flag. Safe while x87 registers are live.
inline void set_control_word(std::uint16_t word) {
  asm volatile("fnclex\n\tfldcw %0" : : "m"(word) : "memory");
}

/// Sets the x87 control word and nothing else; for words that mask at
/// least every exception whose flag is raised, which then cannot trap.
inline void load_control_word(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

/// Reads the x87 control word.
inline std::uint16_t control_word() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

/// The status word's exception flags, stack-fault and summary bits: the
/// part a caller owns. The rest (condition codes, the stack top) belongs to
/// whatever code holds values on the register stack at the time.
inline constexpr std::uint16_t status_flag_bits = 0x00FF;
/// Set while a raised flag is unmasked: the next waiting instruction traps.
inline constexpr std::uint16_t summary_bit = 0x0080;

/// Reads the x87 status word.
inline std::uint16_t status_word() {
  std::uint16_t word;
  asm volatile("fnstsw %0" : "=a"(word));
  return word;
}

/// Clears the exception flags (and the summary and busy bits).
inline void clear_status_flags() { asm volatile("fnclex" ::: "memory"); }

/// Sets the control word and the status flags of `status` together. The
/// stack top and tag word are kept as they are now: registers the compiler
/// holds at this point stay valid, so this is safe in the middle of x87
/// code. Restoring a whole saved environment would not be: it would bring
/// back the stack of the moment it was saved.
inline void set_control_and_flags(std::uint16_t control, std::uint16_t status) {
  std::array<std::uint32_t, 7> environment;  // the 28-byte protected-mode layout
  const auto flags = static_cast<std::uint16_t>(status & status_flag_bits);
  asm volatile(
      "fnstenv (%2)\n\t"
      "movw %0, (%2)\n\t"
      "andw $0xFF00, 4(%2)\n\t"
      "orw %1, 4(%2)\n\t"
      "fldenv (%2)"
      :
      : "r"(control), "r"(flags), "r"(environment.data())
      : "memory");
}

}  // namespace zeph
