// The image routine over the x87 unit's extended arithmetic: long double
// on x86 with GCC, computed with a 64-bit significand and round to nearest.
#include <array>
#include <cstring>

#include "image_steps.hpp"
#include "x87.hpp"

namespace zeph::detail {
namespace {

struct x87 {
  using real = long double;

  static constexpr std::array<long double, top_power + 1> powten = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L,
      1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};

  static long double power(int k) { return powten[k]; }
  static constexpr long double half() { return 0.5L; }
  static constexpr long double ten() { return 10.0L; }
  static constexpr long double zero() { return 0.0L; }
  static constexpr long double largest() { return 0xFFFFFFFFFFFFFFFFp16320L; }

  // The word is set only when it differs, as setting it is slow.
  static void enter() {
    if (control_word() != initial_control_word) set_control_word(initial_control_word);
  }

  static encoding decode(long double value) {
    std::uint16_t top;
    std::memcpy(&top, reinterpret_cast<const char*>(&value) + 8, 2);
    return {(top & 0x8000) != 0, static_cast<std::uint16_t>(top & 0x7FFF)};
  }

  // Truncation of a value from 0 to 2^63 without switching the control
  // word: the store rounds to nearest, and one step down undoes rounding up.
  static std::uint64_t truncate(long double value) {
    std::int64_t rounded;
    asm("fistpll %0" : "=m"(rounded) : "t"(value) : "st");
    if (static_cast<long double>(rounded) > value) --rounded;
    return static_cast<std::uint64_t>(rounded);
  }
};

}  // namespace

template <>
long double adjust_scale<long double>(image_state& st, long double work_value, int s) {
  return adjust<x87>(st, work_value, s);
}

std::size_t set_image_hardware(long double value, char* buffer, std::size_t fill, field fore, field aft,
                               field exp) {
  return image<x87>(value, buffer, fill, fore, aft, exp);
}

}  // namespace zeph::detail
