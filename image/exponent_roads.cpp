// The exponent form's roads: one per frac up to 12, where the high word of
// one product settles the digits and the road writes its common classes
// with the frac a constant of the writer, one for the longer mantissas, the
// general road where the word cannot settle them, and the writer out of
// line for every other class.
#include <cstring>
#include <utility>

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

// The classes whose exponent image a road writes itself: Exp 3 under Fore
// 2 to 9, whose blanks are one store of eight (exponent_lead), or under a
// wide Fore, a string's. Every other class goes to the writer out of line.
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

// The exponent layout under any Fore and Exp, out of line: the one writer
// of every exponent road.
[[gnu::noinline]] std::size_t exponent_image_apart(char* buffer, std::size_t fill, std::uint64_t u,
                                                   int exponent, image_request r) {
  return static_cast<std::size_t>(exponent_image(buffer + fill, u, exponent, negative_of(r), layout_of(r)) -
                                  buffer);
}

// The exponent layout's general road: the coarse steps, then one product
// or the search, as the full routine takes them.
[[gnu::noinline, gnu::cold]] std::size_t exponent_general(std::uint64_t significand, image_request r,
                                                          char* buffer, std::size_t fill,
                                                          image_routine full) {
  const int frac = layout_of(r).frac;
  const digits_of d = general_digits(magnitude_of(significand, r), frac + 1);
  if (d.u >= powers_of_ten[static_cast<std::size_t>(frac + 1)])
    return full_image(significand, r, buffer, fill, full);
  return exponent_image_apart(buffer, fill, d.u, d.scale + frac, r);
}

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

// The same from frac 13, where the word has too few places below the
// point: the 192-bit product rounds as the full routine does (step 2),
// and the general writer writes the image.
[[gnu::noinline]] std::size_t exponent_road_long(std::uint64_t significand, image_request r, char* buffer,
                                                 std::size_t fill, image_routine full) {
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

}  // namespace

constexpr std::array<road, classes_per_form> exponent_roads = roads_by_aft([](auto aft) -> road {
  if constexpr (aft <= high_word_aft_limit)
    return exponent_road<frac_of(aft)>;
  else
    return exponent_road_long;
});

}  // namespace zeph::detail::integer_path
