// The fixed form's images of 18 digits and zeros: whole singles, from
// 10^(18 - frac) on, whose digits need no way out, and the general road of
// the significands wider than a single's, which follows the full routine's
// steps. Out of line from the roads, so that each road's frame stays empty.
#include <algorithm>
#include <cstring>

#include "float_digits.hpp"
#include "float_road.hpp"
#include "float_scaling.hpp"
#include "image_write.hpp"

namespace zeph::detail::integer_path {
namespace {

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

// The writer out of line of the whole singles' images that fixed_large
// does not write itself.
[[gnu::noinline]] std::size_t large_image_apart(char* buffer, std::size_t fill, std::uint64_t u, int zeros,
                                                image_request r) {
  return static_cast<std::size_t>(
      narrow_image_with_zeros(buffer + fill, u, zeros, negative_of(r), layout_of(r)) - buffer);
}

}  // namespace

// The fixed layout's general road, for significands wider than a single's:
// the full routine's steps (fixed_digits).
std::size_t fixed_general(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                          image_routine full) {
  const std::size_t end = fixed_digits(buffer, fill, magnitude_of(significand, r), r);
  if (end == not_served) [[unlikely]]
    return full_image(significand, r, buffer, fill, full);
  return end;
}

// A whole single's road (the claims above): a copy for the wide Fores and
// one for the others, so that each frame holds one writer's registers; the
// narrow copy writes the images with no blank before the digits and the
// point after them, and leaves the others to the writer out of line by a
// jump.
template <bool wide>
std::size_t fixed_large(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                        image_routine) {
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

template std::size_t fixed_large<false>(std::uint64_t, image_request, char*, std::size_t, image_routine);
template std::size_t fixed_large<true>(std::uint64_t, image_request, char*, std::size_t, image_routine);

}  // namespace zeph::detail::integer_path
