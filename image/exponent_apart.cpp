// The exponent form out of line: the writer of every class the roads do
// not write themselves, the general road, which takes the coarse steps
// as the full routine does, and the road of the longer mantissas, whose
// 192-bit product rounds as the full routine does.
#include <cstring>

#include "float_digits.hpp"
#include "float_road.hpp"
#include "float_scaling.hpp"
#include "image_write.hpp"

namespace zeph::detail::integer_path {
namespace {

// The n = Fore - 1 blanks before an exponent image's first digit, the
// last of them the sign. Every exponent image has at least `after` = 6
// characters after them ("1.0E+1"), 7 under Exp >= 3, so a store of 8 (or
// 16) blanks from the start stays inside the image for n from 8 - after
// (16 - after) to 8 (16); longer runs take bounded_run, whose stores stay
// inside the n. The shape depends on the layout alone. With n <= 0 a sign
// is written first and kept for a negative value.
[[gnu::always_inline]] inline char* exponent_lead(char* out, bool negative, layout l) {
  const int n = l.fore - 1;
  const int after = l.exp >= 3 ? 7 : 6;
  if (n >= 8 - after && n <= 8) [[likely]] {
    std::memcpy(out, "        ", 8);
  } else if (n >= 16 - after && n <= 16) {
    std::memcpy(out, "                ", 16);
  } else if (n >= 8 && n <= 64) {
    bounded_run(out, ' ', n);
  } else if (n <= 0) {
    *out = '-';
    return out + (negative ? 1 : 0);
  } else {
    return blanks_and_sign(out, negative, n);
  }
  out += n;
  out[-1] = sign_or_blank(negative);
  return out;
}

// The exponent layout of u < 10^(frac+1), its s = frac + 1 digits with the
// point after the first, and the exponent: the shape is fixed by the
// layout, not by the value.
[[gnu::always_inline]] inline char* exponent_image(char* out, std::uint64_t u, int exponent, bool negative,
                                                   layout l) {
  out = exponent_lead(out, negative, l);
  out = mantissa(out, u, l.frac + 1);
  return exponent_part(out, exponent, l.exp);
}

}  // namespace

// The exponent layout under any Fore and Exp, out of line: the one writer
// of every exponent road.
std::size_t exponent_image_apart(char* buffer, std::size_t fill, std::uint64_t u, int exponent,
                                 image_request r) {
  return static_cast<std::size_t>(exponent_image(buffer + fill, u, exponent, negative_of(r), layout_of(r)) -
                                  buffer);
}

// The exponent layout's general road: the coarse steps, then one product
// or the search, as the full routine takes them.
std::size_t exponent_general(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                             image_routine full) {
  const int frac = layout_of(r).frac;
  const digits_of d = general_digits(magnitude_of(significand, r), frac + 1);
  if (d.u >= powers_of_ten[static_cast<std::size_t>(frac + 1)])
    return full_image(significand, r, buffer, fill, full);
  return exponent_image_apart(buffer, fill, d.u, d.scale + frac, r);
}

// The same from frac 13, where the word has too few places below the
// point: the 192-bit product rounds as the full routine does (step 2),
// and the general writer writes the image.
std::size_t exponent_road_long(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                               image_routine full) {
  const real w = magnitude_of(significand, r);
  const int frac = layout_of(r).frac;
  const int k = frac - decimal_exponent(w);
  if (!direct_scaling(k)) [[unlikely]]
    return exponent_general(significand, r, buffer, fill, full);
  const std::uint64_t u = direct_digits(w, k).u;
  if (u >= power_of_ten(frac + 1)) [[unlikely]]
    return full_image(significand, r, buffer, fill, full);
  return exponent_image_apart(buffer, fill, u, frac - k, r);
}

}  // namespace zeph::detail::integer_path
