// The integer image path for the binades of the singles, entered with
// the extended encoding: a road per frac where its writer gains from the
// frac as a constant (the exponent layout to frac 12, the fixed one to
// frac 9), one road for the longer exponent mantissas, and writers out of
// line for the layouts the roads do not write; every way out they do not
// serve is one jump to the full routine with the request untouched.
#include "float_path.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "extended_format.hpp"
#include "float_digits.hpp"
#include "float_scaling.hpp"
#include "image_write.hpp"

namespace zeph::detail {
namespace {

using namespace integer_path;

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

// Fore, frac_digits (Aft, or 1 for Aft 0) and Exp of one image.
struct layout {
  int fore;
  int frac;
  int exp;
};

// Fores from 24 to 64, as a string's right justification asks: the runs
// of blanks before the digits are then long ones of a shape set by Fore,
// with no test of their count.
constexpr int wide_fore_least = 24, wide_fore_most = 64;
constexpr bool wide_fore(layout l) { return l.fore >= wide_fore_least && l.fore <= wide_fore_most; }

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

[[gnu::always_inline]] inline char* fixed_image_of(char* out, std::uint64_t u, bool negative, layout l) {
  const std::uint64_t integral = divide_by_power(u, l.frac);
  const std::uint64_t fraction = u - integral * powers_of_ten[static_cast<std::size_t>(l.frac)];
  if (wide_fore(l) && integral < powers_of_ten[15])
    return wide_fixed_image(out, integral, fraction, negative, l);
  return narrow_fixed_image<false>(out, integral, fraction, negative, l);
}

// The 18 digits of u, then c zeros before the point and frac after it,
// under a wide Fore that holds them and a sign (c at most 32):
// the point is at out + Fore whatever c is, so each part is stores at
// places set by c alone, blanks and zeros first and the digits and sign
// over them; no branch on the data. Every store stays inside the image.
[[gnu::always_inline]] inline char* wide_image_with_zeros(char* out, std::uint64_t u, int c, bool negative,
                                                          layout l) {
  constexpr char zeros[] = "0000000000000000";
  char* const point = out + l.fore;
  char* const end = point + 1 + l.frac;
  bounded_run(out, ' ', l.fore);
  std::memcpy(point - 16, zeros, 16);
  std::memcpy(point - 16 - at_least_zero(c - 16), zeros, 16);
  std::memcpy(end - 8, zeros, 8);  // from point - 6 on, over what follows
  std::memcpy(end - 8 - at_least_zero(l.frac - 8), zeros, 8);
  *point = '.';
  char* const digits_end = point - c;
  eighteen_digits_before(digits_end, u);
  digits_end[-significant_digit_limit - 1] = sign_or_blank(negative);
  return end;
}

// The same with the point among the digits, `after` of them (1 to frac)
// after it: the 18 digits go where they end without the point, and the
// point and the frac digits after it, the last of u and zeros, over them.
[[gnu::always_inline]] inline char* wide_image_around_point(char* out, std::uint64_t u, int after,
                                                            bool negative, layout l) {
  char* const point = out + l.fore;
  bounded_run(out, ' ', l.fore);
  char* const digits_end = point + after;
  eighteen_digits_before(digits_end, u);
  digits_end[-significant_digit_limit - 1] = sign_or_blank(negative);
  const std::uint64_t integral = divide_by_power(u, after);
  const std::uint64_t rest = u - integral * powers_of_ten[static_cast<std::size_t>(after)];
  *point = '.';
  return digits9(point + 1, rest * powers_of_ten[static_cast<std::size_t>(l.frac - after)], l.frac);
}

// The 18 digits of u (10^17 <= u < 10^18) followed by z zeros, of which the
// last frac go after the point, under any Fore. The shape is fixed by z
// and frac: the zeros and the point are written first, then the digits
// over the start.
[[gnu::noinline]] char* narrow_image_with_zeros(char* out, std::uint64_t u, int z, bool negative, layout l) {
  constexpr int n = significant_digit_limit;
  const int integral = n + z - l.frac;
  if (integral < n) {  // the point among the digits
    const int after = n - integral;
    const std::uint64_t high = divide_by_power(u, after);
    out = blanks_and_sign(out, negative, l.fore - integral);
    out = digits18(out, high, integral);
    *out++ = '.';
    out = digits9(out, u - high * powers_of_ten[static_cast<std::size_t>(after)], after);
    return repeat(out, '0', z);
  }
  if (z >= 32) return nullptr;  // beyond every value of the range
  out = blanks_and_sign(out, negative, l.fore - integral);
  char* const end = out + n + z + 1;
  zeros_back(out + n, z + 1);
  out[integral] = '.';
  eighteen_digits_before(out + n, u);
  return end;
}

// The 18 digits of u (10^17 <= u < 10^18), c zeros, the point and frac
// zeros, after the sign alone: an integral part of 18 + c digits, c from
// 0 to 22, reaching Fore, so that no blank leads it. The stores are set by
// c and frac: the zeros first, two runs of sixteen from the end back, the
// earlier no further back than the digits' start (the zeros after the
// digits are at most 32), then the point, then the digits over the start;
// no branch on the data, and every store inside the image.
static_assert(decimal_exponent_floor(highest_served_binade + 1) - (significant_digit_limit - 1) + 1 +
                      fixed_aft_limit <=
                  32,
              "the zeros and the point after a whole single's 18 digits are at most 32");
[[gnu::always_inline]] inline char* whole_image(char* out, std::uint64_t u, int c, bool negative, layout l) {
  constexpr char zeros[] = "0000000000000000";
  constexpr int n = significant_digit_limit;
  *out = '-';
  char* const digits = out + (negative ? 1 : 0);
  char* const end = digits + n + c + 1 + l.frac;
  std::memcpy(end - 16, zeros, 16);
  std::memcpy(digits + at_least_zero(n + c + 1 + l.frac - 32), zeros, 16);
  end[-1 - l.frac] = '.';
  eighteen_digits_before(digits + n, u);
  return end;
}

// Whether whole_image writes the image of 18 digits and c zeros before
// the point: the point after the zeros, and no blank before the digits.
constexpr bool whole_image_serves(int c, layout l) { return c >= 0 && l.fore <= significant_digit_limit + c; }

// Whether wide_image_with_zeros writes it: a wide Fore that holds the 18
// digits, the c zeros and a sign.
constexpr bool wide_zeros_serve(int c, layout l) {
  return c >= 0 && c <= 32 && c < l.fore - significant_digit_limit;
}

// The same image, inline where a wide form takes it (with the point among
// the zeros, c >= 0, and room for the digits and a sign, or among the
// digits) or where no blank leads it and the point follows the digits;
// c is at most 21 for every value of the served binades (below 2^128, so
// D <= 38).
[[gnu::always_inline]] inline char* fixed_image_of(char* out, std::uint64_t u, int z, bool negative,
                                                   layout l) {
  const int c = z - l.frac;
  if (wide_fore(l)) {
    if (wide_zeros_serve(c, l)) return wide_image_with_zeros(out, u, c, negative, l);
    if (c < 0) return wide_image_around_point(out, u, -c, negative, l);
  }
  if (whole_image_serves(c, l)) return whole_image(out, u, c, negative, l);
  return narrow_image_with_zeros(out, u, z, negative, l);
}

// A single's significand times 10^frac (at most 45 bits) is exact, so the
// unit's sum with the half is too, and its truncation is the quotient
// below; under a half nothing rounds up, and shifts beyond 50 give 0 as
// the shift itself would. The shifts come from a table by binary exponent,
// one per Aft: two loads in place of a chain of clamps.
bool single_significand(real w) { return w.s << (single_fraction_bits + 1) == 0; }

// Claim: for a single's significand, w below 10^(18 - frac), frac 1 to 9,
// single_rounded is the full routine's integral part of
// rnd(rnd(w x 10^frac) + 1/2). Proof: w < 10^18, so the routine makes
// one product by 10^frac (frac <= 21) and then, below 10^18, adds the
// half. The product is sig x 5^frac x 2^(e - 23 + frac) with sig of 24
// bits and 5^9 < 2^21: 45 bits, exact. A whole product (shift >= 0) plus
// 1/2 needs at most 61 bits, exact, and truncates to itself. Otherwise
// the sum's bits run from 2^-1 or the product's top, below 2^(45 - right),
// down to 2^-right: exact for right up to 64, and its integral part is
// (product + 2^(right - 1)) >> right. From right = 46 the product is below
// 2^-1 by more than 2^-65, so the sum, rounded or not, is below 1 and the
// result 0, which the shift clamped to 50 gives too.
//
// The two shifts by the binary shift e - 23 + frac: max(shift, 0) left,
// min(max(-shift, 0), 50) right, from a table (two loads in place of a
// chain of clamps). Its rows run from the lowest served binade under frac
// 1 to 63; below 10^(18 - frac) the shift is at most 59 - 23 + 9.
struct rounding_shifts {
  std::uint8_t left, right;
};
constexpr int lowest_rounding_shift = lowest_served_binade - single_fraction_bits + 1,
              highest_rounding_shift = 63;
static_assert(59 - single_fraction_bits + fixed_aft_limit <= highest_rounding_shift);
constexpr auto rounding_shift_table = [] {
  std::array<rounding_shifts, highest_rounding_shift - lowest_rounding_shift + 1> table{};
  for (int shift = lowest_rounding_shift; shift <= highest_rounding_shift; ++shift)
    table[static_cast<std::size_t>(shift - lowest_rounding_shift)] = {
        static_cast<std::uint8_t>(std::max(shift, 0)),
        static_cast<std::uint8_t>(std::min(std::max(-shift, 0), 50))};
  return table;
}();

[[gnu::always_inline]] inline std::uint64_t single_rounded(real w, int frac) {
  const std::uint64_t product =
      (w.s >> (63 - single_fraction_bits)) * (powers_of_ten[static_cast<std::size_t>(frac)] >> frac);
  const rounding_shifts by = rounding_shift_table[static_cast<std::size_t>(w.e - single_fraction_bits + frac -
                                                                           lowest_rounding_shift)];
  return ((product << by.left) + ((1ull << by.right) >> 1)) >> by.right;
}

// The request's parts.
constexpr int fore_of(image_request r) { return static_cast<int>(r >> 16 & 0xFF); }
constexpr int aft_of(image_request r) { return static_cast<int>(r >> 24 & 0xFF); }
constexpr int exp_of(image_request r) { return static_cast<int>(r >> 32 & 0xFF); }
constexpr bool negative_of(image_request r) { return (r & sign_bit) != 0; }
constexpr int frac_of(int aft) { return std::max(aft, 1); }
constexpr layout layout_of(image_request r) { return {fore_of(r), frac_of(aft_of(r)), exp_of(r)}; }
constexpr real magnitude_of(std::uint64_t significand, image_request r) {
  return {static_cast<int>(r & exponent_mask) - exponent_bias, significand};
}

// The fixed image of u below 10^18 out of line, its size returned, so that
// a road's way here is a jump: the image of a Fore the road does not
// write, and the general fixed road's products below 10^18.
[[gnu::noinline]] std::size_t fixed_image_apart(char* buffer, std::size_t fill, std::uint64_t u,
                                                image_request r) {
  return static_cast<std::size_t>(fixed_image_of(buffer + fill, u, negative_of(r), layout_of(r)) - buffer);
}

// One product by 10^frac; while it stays below 10^18 its rounded integral
// part holds every digit, else 18 digits come by adjust and zeros follow
// them; not_served where they carry.
[[gnu::always_inline]] inline std::size_t fixed_digits(char* buffer, std::size_t fill, real w,
                                                       image_request r) {
  const real limit = powers[significant_digit_limit];
  const layout l = layout_of(r);
  int remaining = l.frac;
  if (less(w, limit)) {
    w = scaled(w, remaining);
    remaining = 0;
    if (less(w, limit)) return fixed_image_apart(buffer, fill, round_half_any(w), r);
  }
  const int k = significant_digit_limit - 1 - decimal_exponent(w);
  const digits_of d = direct_scaling(k) ? direct_digits(w, k) : general_digits(w, significant_digit_limit);
  if (d.u >= powers_of_ten[significant_digit_limit]) return not_served;
  char* const end = fixed_image_of(buffer + fill, d.u, std::max(d.scale + remaining, 0), negative_of(r), l);
  return static_cast<std::size_t>(end - buffer);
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

// The full routine on the request. Every road has this signature, so that
// its ways out are jumps with the registers as they came; the frame that
// spreads the request into the routine's six arguments is only here.
[[gnu::noinline]] std::size_t full_image(std::uint64_t significand, image_request r, char* buffer,
                                         std::size_t fill, image_routine full) {
  return full({static_cast<std::uint16_t>(r), significand}, buffer, fill, static_cast<field>(fore_of(r)),
              static_cast<field>(aft_of(r)), static_cast<field>(exp_of(r)));
}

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

// The fixed layout's general road, for significands wider than a single's:
// the full routine's steps (fixed_digits).
[[gnu::noinline, gnu::cold]] std::size_t fixed_general(std::uint64_t significand, image_request r,
                                                       char* buffer, std::size_t fill, image_routine full) {
  const std::size_t end = fixed_digits(buffer, fill, magnitude_of(significand, r), r);
  if (end == not_served) [[unlikely]]
    return full_image(significand, r, buffer, fill, full);
  return end;
}

// The fixed layout of a whole single, from 10^(18 - frac) on (step 4).
// Its own function, so that the common road's frame stays empty.
//
// Claim: the full routine's digits are those of direct_digits(w, 17 - D),
// followed by D + frac - 17 zeros. Proof: 10^(18 - frac) >= 10^9 > 2^24,
// so w is a whole number of at most 24 significant bits. Below 10^18 the
// routine multiplies by 10^frac once, exactly (24 + 21 bits), and the
// product is 10^18 or more; from 10^18 on it takes no product. Either way
// adjust_scale(18) then scales a value of decimal exponent D + frac or D
// to the same rnd(w x 10^(17 - D)), one rounding (direct_digits' claim;
// 17 - D runs from -21 to 8), and the zeros after the 18 digits are the
// scale plus the places left, D + frac - 17, at least 1.
//
// Claim: the half never carries into a 19th digit, so the road has no way
// out to the full routine. Proof: X = w x 10^(17 - D) < 10^18, and its one
// rounding moves it by at most 2^-5 units (X < 2^60), so a carry needs w
// within 17/32 of a unit of its 18th digit, 10^(D - 17), below 10^(D + 1).
// whole_singles_keep_off_powers checks, for every D of the road (9 to 37),
// that the largest single below 10^(D + 1) is further below it than a
// unit, or than 0 below 10^18, where units are below 1 and the distance
// of two whole numbers is at least 1; for D = 38, 10^39 exceeds twice
// every single (below 2^128).
constexpr bool whole_singles_keep_off_powers() {
  for (int n = 10; n <= 38; ++n) {
    const wide power = power_of_five(n) << n;
    // The spacing of the singles of the power's binade, just below it.
    const int spacing = bit_length(power) - 1 - single_fraction_bits;
    const wide largest = ((power - 1) >> spacing) << spacing;
    const wide unit = n >= 18 ? power_of_five(n - 18) << (n - 18) : 0;
    if (!(power - largest > unit)) return false;
  }
  return true;
}
static_assert(whole_singles_keep_off_powers(), "no whole single rounds up to the next power of ten");

// A copy for the wide Fores and one for the others, so that each frame
// holds one writer's registers; the narrow copy writes the images with
// no blank before the digits and the point after them, and leaves the
// others to the writer out of line by a jump.
[[gnu::noinline]] std::size_t large_image_apart(char* buffer, std::size_t fill, std::uint64_t u, int zeros,
                                                image_request r) {
  return static_cast<std::size_t>(
      narrow_image_with_zeros(buffer + fill, u, zeros, negative_of(r), layout_of(r)) - buffer);
}

template <bool wide>
[[gnu::noinline]] std::size_t fixed_large(std::uint64_t significand, image_request r, char* buffer,
                                          std::size_t fill, image_routine) {
  const real w = magnitude_of(significand, r);
  const layout l = layout_of(r);
  const int decimal = decimal_exponent_within(w);
  const digits_of d = direct_digits(w, significant_digit_limit - 1 - decimal);
  if (d.u >= powers_of_ten[significant_digit_limit]) __builtin_unreachable();  // no carry, above
  const int c = decimal - (significant_digit_limit - 1);
  char* const out = buffer + fill;
  if constexpr (wide) {
    if (wide_zeros_serve(c, l))
      return static_cast<std::size_t>(wide_image_with_zeros(out, d.u, c, negative_of(r), l) - buffer);
    if (c < 0)
      return static_cast<std::size_t>(wide_image_around_point(out, d.u, -c, negative_of(r), l) - buffer);
  }
  if (!whole_image_serves(c, l)) return large_image_apart(buffer, fill, d.u, c + l.frac, r);
  return static_cast<std::size_t>(whole_image(out, d.u, c, negative_of(r), l) - buffer);
}

// The fixed layout's road for one frac, on a single's significand (step
// 4): below 10^(18 - frac) the product by 10^frac is exact and rounds by a
// shift. The road writes the images of a Fore below 16 or a wide one with
// the frac a constant of the writer, and the writer out of line takes the
// others.
template <int frac>
std::size_t fixed_road(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                       image_routine full) {
  const real w = magnitude_of(significand, r);
  if (!single_significand(w)) [[unlikely]]
    return fixed_general(significand, r, buffer, fill, full);
  if (!less(w, powers[significant_digit_limit - frac]))
    return wide_fore({fore_of(r), 0, 0}) ? fixed_large<true>(significand, r, buffer, fill, full)
                                         : fixed_large<false>(significand, r, buffer, fill, full);
  const std::uint64_t u = single_rounded(w, frac);
  const layout l = {fore_of(r), frac, 0};
  const std::uint64_t integral = divide_by_power(u, frac), fraction = u - integral * power_of_ten(frac);
  char* const out = buffer + fill;
  // The classes written here: a wide Fore, and a Fore of at most 9, whose
  // blanks are then at most 8.
  if (wide_fore(l) && integral < powers_of_ten[15])
    return static_cast<std::size_t>(wide_fixed_image(out, integral, fraction, negative_of(r), l) - buffer);
  if (l.fore > 9) return fixed_image_apart(buffer, fill, u, r);
  return static_cast<std::size_t>(narrow_fixed_image<true>(out, integral, fraction, negative_of(r), l) -
                                  buffer);
}

using road = std::size_t (*)(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                             image_routine full);

// The roads by Aft, the exponent layouts' then the fixed ones', each as
// long as the longer, with the full routine beyond the fixed limit: the
// dispatch is one index. Aft 0 and 1 share frac 1.
constexpr int classes_per_form = exponent_aft_limit + 1;
static_assert(fixed_aft_limit < exponent_aft_limit && high_word_aft_limit < exponent_aft_limit);

// The road of one Aft in one form: the frac's own up to its form's limit,
// then the exponent form's run-time road or the full routine.
template <int aft, bool fixed>
constexpr road road_of() {
  if constexpr (!fixed && aft <= high_word_aft_limit) return exponent_road<frac_of(aft)>;
  if constexpr (!fixed) return exponent_road_long;
  if constexpr (aft <= fixed_aft_limit) return fixed_road<frac_of(aft)>;
  return full_image;
}

constexpr auto roads = []<int... aft>(std::integer_sequence<int, aft...>) {
  return std::array<road, 2 * classes_per_form>{road_of<aft, false>()..., road_of<aft, true>()...};
}
(std::make_integer_sequence<int, classes_per_form>{});

// The road of the request's layout class, or the full routine beyond the
// table.
[[gnu::always_inline]] inline std::size_t route(std::uint64_t significand, image_request r, char* buffer,
                                                std::size_t fill, image_routine full) {
  const auto aft = static_cast<unsigned>(aft_of(r));
  if (aft >= classes_per_form) [[unlikely]]
    return full_image(significand, r, buffer, fill, full);
  return roads[aft + (exp_of(r) == 0 ? classes_per_form : 0)](significand, r, buffer, fill, full);
}

std::size_t refuse(extended_bits, char*, std::size_t, field, field, field) { return not_served; }

}  // namespace

// Step 1: the binades of the singles from 2^-142, subnormal ones too,
// with the integer bit.
std::size_t float_path_request(std::uint64_t significand, image_request request, char* buffer,
                               std::size_t fill, image_routine full) {
  constexpr unsigned lowest = exponent_bias + lowest_served_binade,
                     binades = highest_served_binade - lowest_served_binade + 1;
  const bool served =
      static_cast<unsigned>((request & exponent_mask) - lowest) < binades && (significand & integer_bit) != 0;
  if (!served) [[unlikely]]
    return full_image(significand, request, buffer, fill, full);
  return route(significand, request, buffer, fill, full);
}

std::size_t float_path_only(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                            field exp) {
  return float_path_image(value, buffer, fill, fore, aft, exp, refuse);
}

}  // namespace zeph::detail
