// Working state of one image computation and the scaling steps, exposed to
// the library's own tests. Not part of the installed interface.
#pragma once

#include <array>
#include <cstdint>

#include "image.hpp"

namespace zeph::detail {

/// Powers of ten 10^0 to 10^22, each exact in the extended format.
inline constexpr int top_power = 22;
inline constexpr std::array<long double, top_power + 1> powten = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L,
    1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};

inline constexpr int significant_digit_limit = 18;
inline constexpr std::int32_t scale_limit = 5000;

/// Digits taken from a value: at most 19 (10^18 after the added half);
/// the zeros that follow them are counted, not stored.
inline constexpr std::size_t digit_buffer_size = 24;

struct image_state {
  // A constructor, not aggregate initialisation, so that digit_buffer is
  // not cleared on every call.
  image_state(char* out, std::size_t at, int fore_, int aft_, int exp_)
      : buffer(out), fill(at), fore(fore_), aft(aft_), exp(exp_), frac_digits(aft_ == 0 ? 1 : aft_) {}

  char* buffer;
  std::size_t fill;
  int fore;
  int aft;
  int exp;
  int frac_digits;
  char sign_char = '+';
  std::int32_t scale = 0;         // magnitude = work value x 10^scale
  std::size_t digit_count = 0;    // digits of the number, appended zeros included
  std::size_t stored_digits = 0;  // the first ones, held in digit_buffer; the rest are "0"
  char digit_buffer[digit_buffer_size];
};

/// Brings `work_value` into [10^(s-1), 10^s), adds one half and returns
/// it, keeping state.scale in step.
long double adjust_scale(image_state& state, long double work_value, int s);

/// The digits of the integral part of `work_value` into digit_buffer.
void convert_integer(image_state& state, long double work_value);

}  // namespace zeph::detail
