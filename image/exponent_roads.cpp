// The exponent form's roads, one per frac up to 12: the high word of one
// product settles the digits, and the road writes its common classes with
// the frac a constant of the writer. The longer mantissas, the values the
// word cannot settle and every other class leave for exponent_apart.cpp
// by a jump.
#include <cstring>

#include "float_digits.hpp"
#include "float_road.hpp"
#include "float_scaling.hpp"
#include "image_write.hpp"

namespace zeph::detail::integer_path {
namespace {

// The classes whose exponent image a road writes itself: Exp 3 under Fore
// 2 to 9, whose blanks are one store of eight, or under a wide Fore, a
// string's. Every other class goes to the writer out of line.
constexpr bool narrow_fore(int fore) { return static_cast<unsigned>(fore - 2) <= 7u; }
constexpr bool common_exponent_class(image_request r) {
  const int fore = fore_of(r);
  return exp_of(r) == 3 && (narrow_fore(fore) || wide_fore({fore, 0, 0}));
}

// Claim: for a value of the served binades (-142 to 127) and frac 1 to
// 12, k = frac - D lies inside the word scalers' table, so the roads take
// no test of it. Proof: D runs from floor(-142 log10 2) = -43 to
// floor(128 log10 2) = 38 at most, so k from -37 to 55; checked below.
// (Binade -143 would reach k = 56, whose 5^k needs 131 bits.)
constexpr int high_word_frac_limit = 12;
static_assert(1 - (decimal_exponent_floor(highest_served_binade + 1)) >= lowest_word_scaler &&
                  high_word_frac_limit - decimal_exponent_floor(lowest_served_binade) <= highest_word_scaler,
              "every served value's k is a word scaler's");

// Up to frac 12 the high word settles the digits but for at most about
// one value in 200 (from frac 6; one in 1000 at frac 5, far fewer below),
// most of them exact halves, which the general road takes; above, the
// word has too few places below the point.
constexpr int high_word_aft_limit = high_word_frac_limit;
static_assert(high_word_aft_limit + 1 <= high_word_digit_limit, "the word's claim covers these digits");

// The exponent layout's road for one frac up to 12: the high word of one
// product gives the digits (step 2), and the road writes the common
// classes' images with the frac a constant of the writer; every other
// class goes to the writer out of line.
template <int frac>
std::size_t exponent_road(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                          image_routine full) {
  const real w = magnitude_of(significand, r);
  const int k = frac - decimal_exponent_within(w);
  std::uint64_t u = 0;
  if (!high_word_digits(w, k, u)) [[unlikely]]
    return exponent_general(significand, r, buffer, fill, full);
  // The carry is refused before anything is written.
  if (u >= power_of_ten(frac + 1)) [[unlikely]]
    return full_image(significand, r, buffer, fill, full);
  if (!common_exponent_class(r)) return exponent_image_apart(buffer, fill, u, frac - k, r);
  char* out = buffer + fill;
  const int fore = fore_of(r);
  if (narrow_fore(fore)) {
    std::memcpy(out, "        ", 8);
  } else {
    bounded_run(out, ' ', fore - 1);
  }
  out += fore - 1;
  out[-1] = sign_or_blank(negative_of(r));
  out = mantissa(out, u, frac + 1);
  return static_cast<std::size_t>(exponent_part(out, frac - k, 3) - buffer);
}

}  // namespace

constexpr std::array<road, classes_per_form> exponent_roads = roads_by_aft<high_word_aft_limit>(
    [](auto frac) -> road { return exponent_road<frac>; }, exponent_road_long);

}  // namespace zeph::detail::integer_path
