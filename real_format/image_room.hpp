// Room for building an image in place, private to the library: the most
// characters an image can have under its layout and, for the fixed form,
// the value's binary exponent, so that an item fits any stream buffer that
// holds its own image rather than the largest image of any value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <zeph/image.hpp>

namespace zeph::detail {

/// The binary exponent b of a finite nonzero normal encoding (2^b <= |v|
/// < 2^(b+1)); -1 for zeros, denormals, infinities and NaNs, whose fixed
/// images are no longer than those of values below 1.
constexpr int binary_exponent(extended_bits value) {
  const int field = value.sign_exponent & 0x7FFF;
  return field == 0 || field == 0x7FFF ? -1 : field - 16383;
}

/// The most characters of the fixed image (Exp 0) of a value of binary
/// exponent b under Fore f and Aft a. Proof: |v| < 2^(b+1), and rounding
/// at the Aft-th place gives at most 2^(b+1) (an integer, so a multiple of
/// that place), whose integral part has floor((b + 1) log10 2) + 1 digits
/// (no power of two above 1 is a power of ten); 30103/100000 is above
/// log10 2, and one more digit is the margin for the extended arithmetic's
/// own rounding, as in the string forms. Below 1 (b < 0) the integral part
/// is "0" or "1". Before the point: those digits and a sign, or Fore
/// characters where that is more; after it, Aft digits, at least one. The
/// specials' texts with their fill of "*", max(4, f + 1 + a), are no
/// longer. Checked against the image routine by the room test.
constexpr std::size_t fixed_image_room(int b, field fore, field aft) {
  const int digits = b < 0 ? 1 : (b + 1) * 30103 / 100000 + 2;
  return std::max<std::size_t>(fore, static_cast<std::size_t>(digits) + 1) + 1 +
         std::max<std::size_t>(aft, 1);
}

/// The room for an image of `value` under the layout: the exponent form's
/// bound of its layout, or the fixed form's of the layout and the value.
constexpr std::size_t image_room(extended_bits value, field fore, field aft, field exp) {
  return exp > 0 ? exponent_image_room(fore, aft, exp) : fixed_image_room(binary_exponent(value), fore, aft);
}

}  // namespace zeph::detail
