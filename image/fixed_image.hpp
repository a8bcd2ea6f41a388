// The fixed image of a value below 10^18 (times 10^frac, rounded) after
// its blanks and sign: the writers that the fixed roads inline for the
// classes they write and that fixed_image_apart uses for every Fore.
// Internal.
#pragma once

#include <cstdint>

#include "float_digits.hpp"
#include "float_road.hpp"
#include "image_write.hpp"

namespace zeph::detail::integer_path {

// The fixed layout of u < 10^18 times 10^frac rounded: its integral part,
// "0" when u < 10^frac, and exactly frac digits after the point.
//
// Under a wide Fore the integral part of up to 15 digits always ends at
// out + Fore after at least eight blanks, so its digits are sixteen, the
// leading zeros turned into blanks and a sign, ending there, after blanks
// as long as Fore alone sets: no branch on the data.
[[gnu::always_inline]] inline char* wide_fixed_image(char* out, std::uint64_t integral,
                                                     std::uint64_t fraction, bool negative, layout l) {
  char* const point = out + l.fore;
  bounded_run(out, ' ', l.fore - 16);
  justified_digits_before(point, integral, negative);
  return point_and_digits9(point, fraction, l.frac);
}

// Elsewhere its digits follow blanks and the sign. A road's own class has
// a Fore of at most 9, so at most eight blanks.
template <bool short_class>
[[gnu::always_inline]] inline char* narrow_fixed_image(char* out, std::uint64_t integral,
                                                       std::uint64_t fraction, bool negative, layout l) {
  const auto length = static_cast<int>(decimal_length(integral));
  out = short_class ? short_blanks_and_sign(out, negative, l.fore - length)
                    : blanks_and_sign(out, negative, l.fore - length);
  char* const point = out + length;
  digits_before(point, integral, length);
  return point_and_digits9(point, fraction, l.frac);
}

}  // namespace zeph::detail::integer_path
