// The integer image path for the binades of the singles: the algorithm
// of its entry (float_path_image, inline in float_path.hpp: the test of
// what it serves, then one indexed jump by form and Aft) and of its roads
// (float_road.hpp), and the one way out to the full routine, which every
// road takes by a jump with the request untouched.
#include "float_path.hpp"

#include "float_road.hpp"

namespace zeph::detail {
namespace integer_path {

// The algorithm, step by step, with the rounding of the full routine that
// each integer step reproduces (notation in float_scaling.hpp):
//
//  1. Serve: a normal value of binade -142 to 127 (integer bit set), the
//     binades of the singles from 2^-142, subnormal ones too, under a
//     layout class of the table; else the full routine (zeros, subnormals
//     of the extended format, specials, other binades and layouts). Aft 0 and 1 are
//     one class: a finite image writes one digit after the point for both.
//  2. Exponent layout, s = frac + 1 digits. D = floor(log10 w) exactly,
//     from the binade table (decimal_exponent), and k = s - 1 - D. The
//     full routine's adjust_scale(s) ends on the product (k > 0) or
//     quotient (k < 0) of w by 10^|k|, after any coarse steps by 10^22
//     (|k| > 22), each rounded to 64 bits; it adds one half, rounded, and
//     truncates. Up to frac 12 the high word of one 64 x 64-bit product
//     by the scaler of 10^k gives floor(t + 1/2) for that t, however many
//     roundings made t, unless the sum lies within the word's margin of a
//     whole number (high_word_digits). From frac 13 the 192-bit product
//     rounds t itself, ties to even, for |k| <= 22 (direct_digits).
//     Anything else takes the general road: the coarse steps as the full
//     routine makes them, then that product, or the table search.
//  3. A half that carries (u = 10^s) makes a new leading digit and is the
//     full routine's; so is any product the road cannot settle.
//  4. Fixed layout: the full routine multiplies by 10^frac once and, below
//     10^18, adds the half. A single's significand has 24 bits, so below
//     10^(18 - frac) that product is exact and the half's rounding is a
//     shift (single_rounded). From 10^(18 - frac) on a single is a whole
//     number: adjust_scale(18) is one product by 10^(17 - D), and
//     D + frac - 17 zeros follow the 18 digits. Wider significands take
//     the general fixed road, which follows the full routine's steps.
//  5. The image is written in a shape set by the layout, not by the value:
//     the common classes (Exp 3 under Fore 2 to 9 or a wide Fore; fixed
//     under Fore up to 9 or a wide one) inside the road, which is then a
//     leaf; the others, and the general roads' images, by the writers out
//     of line, with the frac at run time. Digit runs are words of four or
//     eight digits (eight_digits.hpp) stored in a shape set by the run's
//     length, or pairs from a binary fraction where that is shorter.

// The full routine on the request (float_path.hpp).
std::size_t full_image(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                       image_routine full) {
  return full({static_cast<std::uint16_t>(r), significand}, buffer, fill, static_cast<field>(fore_of(r)),
              static_cast<field>(aft_of(r)), static_cast<field>(exp_of(r)));
}

namespace {

std::size_t refuse(extended_bits, char*, std::size_t, field, field, field) { return not_served; }

}  // namespace
}  // namespace integer_path

using namespace integer_path;

std::size_t float_path_only(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                            field exp) {
  return float_path_image(value, buffer, fill, fore, aft, exp, refuse);
}

}  // namespace zeph::detail