// The integer image path for the binades of the normal singles: the
// checks that choose it, and the exponent and fixed layouts written from
// the digits its scaling leaves, in shapes fixed by the layout; entered
// with the extended encoding, or with a single's own. Every way out that
// it does not serve ends in the full routine.
#include "float_path.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "extended_format.hpp"
#include "float_digits.hpp"
#include "float_scaling.hpp"
#include "image_write.hpp"

namespace zeph::detail {
namespace {

using namespace integer_path;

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

// The exponent layout written directly: the digit count is s, fixed by the
// layout, so the shape of the image does not depend on the value.
[[gnu::always_inline]] inline char* exponent_image_of(char* out, digits_of d, bool negative, layout l) {
  if (d.u >= powers_of_ten[static_cast<std::size_t>(l.frac + 1)]) return nullptr;
  if (wide_fore(l)) {
    long_blanks(out, l.fore - 1);
    out += l.fore - 1;
    out[-1] = sign_or_blank(negative);
  } else {
    out = blanks_and_sign(out, negative, l.fore - 1);
  }
  out = mantissa(out, d.u, l.frac + 1);
  return exponent_part(out, d.scale + l.frac, l.exp);
}

// The fixed layout of u < 10^18 times 10^frac rounded: its integral part,
// "0" when u < 10^frac, and exactly frac digits after the point.
//
// Under a wide Fore the integral part of up to 15 digits always ends at
// out + Fore after at least eight blanks, so its digits are sixteen, the
// leading zeros turned into blanks and a sign, ending there, after blanks
// as long as Fore alone sets: no branch on the data.
[[gnu::always_inline]] inline char* fixed_image_of(char* out, std::uint64_t u, bool negative, layout l) {
  const std::uint64_t integral = divide_by_power(u, l.frac);
  const std::uint64_t fraction = u - integral * powers_of_ten[static_cast<std::size_t>(l.frac)];
  if (wide_fore(l) && integral < powers_of_ten[15]) {
    char* const point = out + l.fore;
    long_blanks(out, l.fore - 16);
    justified_digits_before(point, integral, negative);
    *point = '.';
    return digits9(point + 1, fraction, l.frac);
  }
  const auto length = static_cast<int>(decimal_length(integral));
  out = blanks_and_sign(out, negative, l.fore - length);
  char* const point = out + length;
  digits_before(point, integral);
  *point = '.';
  return digits9(point + 1, fraction, l.frac);
}

// The same out of line, for the general fixed road's products below 10^18,
// which a single's significand never reaches there (its own road takes them).
[[gnu::noinline]] char* fixed_image_apart(char* out, std::uint64_t u, bool negative, layout l) {
  return fixed_image_of(out, u, negative, l);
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
  long_blanks(out, l.fore);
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
  long_blanks(out, l.fore);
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

// The same image, inline where a wide form takes it: with the point among
// the zeros (c >= 0) and room for the digits and a sign, or among the
// digits.
[[gnu::always_inline]] inline char* fixed_image_of(char* out, std::uint64_t u, int z, bool negative,
                                                   layout l) {
  const int c = z - l.frac;
  if (wide_fore(l)) {
    if (c >= 0 && c <= 32 && c < l.fore - significant_digit_limit)
      return wide_image_with_zeros(out, u, c, negative, l);
    if (c < 0) return wide_image_around_point(out, u, -c, negative, l);
  }
  return narrow_image_with_zeros(out, u, z, negative, l);
}

// A single's significand times 10^frac (at most 45 bits) is exact, so the
// unit's sum with the half is too, and its truncation is the quotient
// below; under a half nothing rounds up, and shifts beyond 50 give 0 as
// the shift itself would. The shifts come from a table by binary exponent,
// one per Aft: two loads in place of a chain of clamps.
bool single_significand(real w) { return w.s << (single_fraction_bits + 1) == 0; }

struct rounding_shifts {
  std::uint8_t left, right;
};

template <int frac>
constexpr auto single_shifts = [] {
  std::array<rounding_shifts, 2 * single_bias> table{};  // from 1 - bias to bias
  for (int e = 1 - single_bias; e <= single_bias; ++e) {
    const int shift = e - single_fraction_bits + frac;
    const int left = at_least_zero(shift), right = 50 - at_least_zero(50 - at_least_zero(-shift));
    table[static_cast<std::size_t>(e + single_bias - 1)] = {static_cast<std::uint8_t>(left),
                                                            static_cast<std::uint8_t>(right)};
  }
  return table;
}();

template <int frac>
[[gnu::always_inline]] inline std::uint64_t single_rounded(real w) {
  constexpr auto f = static_cast<std::size_t>(frac);
  const std::uint64_t product = (w.s >> (63 - single_fraction_bits)) * (powers_of_ten[f] >> f);
  const rounding_shifts by = single_shifts<frac>[static_cast<std::size_t>(w.e + single_bias - 1)];
  return ((product << by.left) + ((1ull << by.right) >> 1)) >> by.right;
}

// One product by 10^frac; while it stays below 10^18 its rounded integral
// part holds every digit, else 18 digits come by adjust and zeros follow
// them.
[[gnu::always_inline]] inline char* fixed_digits(char* out, real w, bool negative, layout l) {
  const real limit = powers[significant_digit_limit];
  int remaining = l.frac;
  if (less(w, limit)) {
    w = scaled(w, remaining);
    remaining = 0;
    if (less(w, limit)) return fixed_image_apart(out, round_half_any(w), negative, l);
  }
  const int k = significant_digit_limit - 1 - decimal_exponent(w);
  const digits_of d = direct_scaling(k) ? direct_digits(w, k) : general_digits(w, significant_digit_limit);
  if (d.u >= powers_of_ten[significant_digit_limit]) return nullptr;
  return fixed_image_of(out, d.u, std::max(d.scale + remaining, 0), negative, l);
}

// The request as the path sees it, once the checks have passed: the value
// as the extended encoding, or as a single's own encoding, which the
// string forms pass in one register, with no fill.
real magnitude_of(extended_bits value) {
  return {(value.sign_exponent & exponent_mask) - exponent_bias, value.significand};
}
bool negative_of(extended_bits value) { return (value.sign_exponent & sign_bit) != 0; }
layout layout_of(field fore, field aft, field exp) { return {fore, aft == 0 ? 1 : aft, exp}; }

real magnitude_of(single_encoding value) {
  const int field = single_exponent_field(value.bits);
  const std::uint64_t fraction = value.bits & ((1u << single_fraction_bits) - 1);
  return {field - single_bias, integer_bit | fraction << (63 - single_fraction_bits)};
}
bool negative_of(single_encoding value) { return value.bits >> 31 != 0; }

// What the full routine and the general roads take.
extended_bits encoding_of(single_encoding value) {
  return to_extended_bits(std::bit_cast<float>(value.bits));
}

// Whether the path serves this value: the binades of the normal singles,
// with an integer bit; of a single's encoding, every normal one.
[[gnu::always_inline]] inline bool served(extended_bits value) {
  const real w = magnitude_of(value);
  return w.e >= 1 - single_bias && w.e <= single_bias && (w.s & integer_bit) != 0;
}
[[gnu::always_inline]] inline bool served(single_encoding value) { return normal_single(value.bits); }

// The ways out of a road. On the extended encoding each is a call with
// the caller's own arguments, which the compiler makes a jump, so the
// common path needs no frame. A single's encoding is widened first, out
// of line, so that its roads keep their arguments (five: the Aft is each
// road's own constant) in registers and their ways out are jumps too.
using image_road = std::size_t (*)(extended_bits, char*, std::size_t, field, field, field, image_routine);
using single_road = std::size_t (*)(single_encoding, char*, field fore, field exp, image_routine);

std::size_t full_routine(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                         field exp, image_routine full) {
  return full(value, buffer, fill, fore, aft, exp);
}

template <image_road road>
[[gnu::noinline]] std::size_t widened_to(single_encoding value, char* buffer, field fore, field aft,
                                         field exp, image_routine full) {
  return road(encoding_of(value), buffer, 0, fore, aft, exp, full);
}

template <image_road road>
[[gnu::always_inline]] inline std::size_t way_out(extended_bits value, char* buffer, std::size_t fill,
                                                  field fore, field aft, field exp, image_routine full) {
  return road(value, buffer, fill, fore, aft, exp, full);
}
template <image_road road>
[[gnu::always_inline]] inline std::size_t way_out(single_encoding value, char* buffer, std::size_t,
                                                  field fore, field aft, field exp, image_routine full) {
  return widened_to<road>(value, buffer, fore, aft, exp, full);
}

template <class Value>
[[gnu::always_inline]] inline std::size_t full_image(Value value, char* buffer, std::size_t fill, field fore,
                                                     field aft, field exp, image_routine full) {
  return way_out<full_routine>(value, buffer, fill, fore, aft, exp, full);
}

// The end of a written image as set_image_real gives it, or the full
// routine's image where the path wrote none.
template <class Value>
[[gnu::always_inline]] inline std::size_t served_or_full(const char* end, Value value, char* buffer,
                                                         std::size_t fill, field fore, field aft, field exp,
                                                         image_routine full) {
  if (end == nullptr) [[unlikely]]
    return full_image(value, buffer, fill, fore, aft, exp, full);
  return static_cast<std::size_t>(end - buffer);
}

[[gnu::noinline]] std::size_t fixed_path(extended_bits value, char* buffer, std::size_t fill, field fore,
                                         field aft, field exp, image_routine full) {
  const char* end =
      fixed_digits(buffer + fill, magnitude_of(value), negative_of(value), layout_of(fore, aft, exp));
  return served_or_full(end, value, buffer, fill, fore, aft, exp, full);
}

[[gnu::noinline]] std::size_t exponent_general(extended_bits value, char* buffer, std::size_t fill,
                                               field fore, field aft, field exp, image_routine full) {
  const layout l = layout_of(fore, aft, exp);
  const char* end = exponent_image_of(buffer + fill, general_digits(magnitude_of(value), l.frac + 1),
                                      negative_of(value), l);
  return served_or_full(end, value, buffer, fill, fore, aft, exp, full);
}

// The exponent layouts whose scaling is one product, the rest by the
// general road, each Aft its own copy: with the digit count a constant
// the mantissa is a fixed run of stores, with no loop and no table. Up to
// Aft 12 the product's high word settles the digits but for at most about
// one single in 200 (from Aft 6; one in 1000 at Aft 5, far fewer below),
// most of them exact halves, which the general road takes, and it does so
// from 10^(Aft + 23) on as well, where the plain search takes a coarse
// step first; above Aft 12 the word has too few places below the point.
constexpr int high_word_aft_limit = 12;

template <int frac, class Value>
[[gnu::always_inline]] inline std::size_t exponent_digits(Value value, real w, char* buffer, std::size_t fill,
                                                          field fore, field aft, field exp,
                                                          image_routine full) {
  const layout l = {fore, frac, exp};
  const int k = l.frac - decimal_exponent(w);
  // The carry is refused before anything is written, so that the writing
  // needs none of the arguments kept for the full routine.
  digits_of d = {0, -k};
  if constexpr (frac <= high_word_aft_limit) {
    if (!word_scaling(k) || !high_word_digits(w, k, d.u)) [[unlikely]]
      return way_out<exponent_general>(value, buffer, fill, fore, aft, exp, full);
  } else {
    if (!direct_scaling(k)) [[unlikely]]
      return way_out<exponent_general>(value, buffer, fill, fore, aft, exp, full);
    d = direct_digits(w, k);
  }
  if (d.u >= powers_of_ten[static_cast<std::size_t>(l.frac + 1)]) [[unlikely]]
    return full_image(value, buffer, fill, fore, aft, exp, full);
  return static_cast<std::size_t>(exponent_image_of(buffer + fill, d, negative_of(value), l) - buffer);
}

// A single from 10^(18 - frac) on is a whole number, so its product by
// 10^frac is exact, and the rounded product or quotient of that by
// 10^(17 - D - frac) is the one of the single itself by 10^(17 - D): one
// scaling gives the 18 digits, and frac + D - 17 zeros follow them.
template <class Value>
[[gnu::always_inline]] inline std::size_t single_large_of(Value value, char* buffer, std::size_t fill,
                                                          field fore, field aft, field exp,
                                                          image_routine full, layout l) {
  const real w = magnitude_of(value);
  const int decimal = decimal_exponent(w);
  const digits_of d = direct_digits(w, significant_digit_limit - 1 - decimal);
  const char* end = d.u >= powers_of_ten[significant_digit_limit]
                        ? nullptr
                        : fixed_image_of(buffer + fill, d.u, decimal - (significant_digit_limit - 1) + l.frac,
                                         negative_of(value), l);
  return served_or_full(end, value, buffer, fill, fore, aft, exp, full);
}

[[gnu::noinline]] std::size_t single_large(extended_bits value, char* buffer, std::size_t fill, field fore,
                                           field aft, field exp, image_routine full) {
  return single_large_of(value, buffer, fill, fore, aft, exp, full, layout_of(fore, aft, exp));
}
// A single's copy for each frac, with Exp 0 as every fixed road has it:
// the layout is then a constant but for Fore, and fewer arguments wait
// for the way out.
template <int frac>
[[gnu::noinline]] std::size_t single_large(single_encoding value, char* buffer, field fore, field aft,
                                           image_routine full) {
  return single_large_of(value, buffer, 0, fore, aft, 0, full, {fore, frac, 0});
}

// The fixed layouts, each Aft its own copy: the single road with a
// product below 10^18 with the least to set up, larger singles by one
// scaling, the rest by the general fixed road.
template <int frac, class Value>
[[gnu::always_inline]] inline std::size_t fixed_digits_of(Value value, real w, char* buffer, std::size_t fill,
                                                          field fore, field aft, field exp,
                                                          image_routine full) {
  if constexpr (std::is_same_v<Value, extended_bits>) {
    if (!single_significand(w)) return way_out<fixed_path>(value, buffer, fill, fore, aft, exp, full);
  }
  if (!less(w, powers[significant_digit_limit - frac])) {
    if constexpr (std::is_same_v<Value, extended_bits>) {
      return single_large(value, buffer, fill, fore, aft, exp, full);
    } else {
      return single_large<frac>(value, buffer, fore, aft, full);
    }
  }
  const char* end =
      fixed_image_of(buffer + fill, single_rounded<frac>(w), negative_of(value), {fore, frac, exp});
  return static_cast<std::size_t>(end - buffer);
}

// The roads, a copy for each Aft and each encoding: the full routine for
// what the path does not serve, else the layout's digits. One on the
// extended encoding has the full routine's arguments where that routine
// takes them, so that the dispatch is a jump; one on a single's encoding
// has all of its own in registers.
template <auto digits, class Value>
[[gnu::always_inline]] inline std::size_t road_of(Value value, char* buffer, std::size_t fill, field fore,
                                                  field aft, field exp, image_routine full) {
  if (!served(value)) [[unlikely]]
    return full_image(value, buffer, fill, fore, aft, exp, full);
  return digits(value, magnitude_of(value), buffer, fill, fore, aft, exp, full);
}

template <auto digits>
std::size_t extended_road(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                          field exp, image_routine full) {
  return road_of<digits>(value, buffer, fill, fore, aft, exp, full);
}
// A single's road is made for one Aft, which it passes on as a constant:
// one register fewer.
template <auto digits, int aft>
std::size_t single_road_of(single_encoding value, char* buffer, field fore, field exp, image_routine full) {
  return road_of<digits>(value, buffer, 0, fore, aft, exp, full);
}
template <int aft>
std::size_t single_full(single_encoding value, char* buffer, field fore, field exp, image_routine full) {
  return widened_to<full_routine>(value, buffer, fore, aft, exp, full);
}

// A road's copies indexed by Aft, from 0 to `limit`: `copy(aft)` names the
// copy for aft as a constant. Aft 0 writes one digit after the point, as
// Aft 1 does.
constexpr int frac_of(int aft) { return std::max(aft, 1); }

template <class Road, int limit, class Copy>
constexpr auto roads_by_aft(Copy copy) {
  return [copy]<std::size_t... aft>(std::index_sequence<aft...>) {
    return std::array<Road, sizeof...(aft)>{copy(std::integral_constant<int, aft>{})...};
  }
  (std::make_index_sequence<limit + 1>{});
}

constexpr auto exponent_roads = roads_by_aft<image_road, exponent_aft_limit>(
    [](auto aft) -> image_road { return extended_road<exponent_digits<frac_of(aft), extended_bits>>; });
constexpr auto fixed_roads = roads_by_aft<image_road, fixed_aft_limit>(
    [](auto aft) -> image_road { return extended_road<fixed_digits_of<frac_of(aft), extended_bits>>; });

// A single's roads in one table, the exponent layouts' then the fixed
// ones', each as long as the longer with the full routine beyond its own:
// the dispatch is one index.
constexpr std::size_t single_roads_per_form = exponent_aft_limit + 1;
static_assert(fixed_aft_limit < exponent_aft_limit);

constexpr auto single_roads = [] {
  const auto exponent = roads_by_aft<single_road, exponent_aft_limit>([](auto aft) -> single_road {
    return single_road_of<exponent_digits<frac_of(aft), single_encoding>, aft>;
  });
  const auto fixed = roads_by_aft<single_road, exponent_aft_limit>([](auto aft) -> single_road {
    if constexpr (aft <= fixed_aft_limit)
      return single_road_of<fixed_digits_of<frac_of(aft), single_encoding>, aft>;
    return single_full<aft>;
  });
  std::array<single_road, 2 * single_roads_per_form> roads{};
  std::copy(exponent.begin(), exponent.end(), roads.begin());
  std::copy(fixed.begin(), fixed.end(), roads.begin() + single_roads_per_form);
  return roads;
}();

// The copy for the request's Aft, or the full routine beyond the table.
template <std::size_t size>
[[gnu::always_inline]] inline std::size_t road_for_aft(const std::array<image_road, size>& roads,
                                                       extended_bits value, char* buffer, std::size_t fill,
                                                       field fore, field aft, field exp, image_routine full) {
  if (aft >= size) [[unlikely]]
    return full(value, buffer, fill, fore, aft, exp);
  return roads[aft](value, buffer, fill, fore, aft, exp, full);
}

std::size_t refuse(extended_bits, char*, std::size_t, field, field, field) { return not_served; }

}  // namespace

std::size_t float_path_fixed(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                             field exp, image_routine full) {
  return road_for_aft(fixed_roads, value, buffer, fill, fore, aft, exp, full);
}

std::size_t float_path_exponent(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                                field exp, image_routine full) {
  return road_for_aft(exponent_roads, value, buffer, fill, fore, aft, exp, full);
}

std::size_t float_path_single(single_encoding value, char* buffer, field fore, field aft, field exp,
                              image_routine full) {
  if (aft >= single_roads_per_form) [[unlikely]]
    return widened_to<full_routine>(value, buffer, fore, aft, exp, full);
  return single_roads[aft + (exp == 0 ? single_roads_per_form : 0)](value, buffer, fore, exp, full);
}

std::size_t float_path_only(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                            field exp) {
  return float_path_image(value, buffer, fill, fore, aft, exp, refuse);
}

std::size_t float_path_single_only(single_encoding value, char* buffer, field fore, field aft, field exp) {
  return float_path_single(value, buffer, fore, aft, exp, refuse);
}

}  // namespace zeph::detail
