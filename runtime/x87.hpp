// Control of the x87 unit: the initial state in which every image is
// computed (64-bit significand, round to nearest, all exceptions masked).
// Only for x86 builds.
#pragma once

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

/// Reads the x87 control word.
inline std::uint16_t control_word() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

}  // namespace zeph
