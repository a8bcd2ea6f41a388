// The fixed form's roads: one per frac up to 9 on a single's significand,
// which rounds by a shift below 10^(18 - frac). The classes the roads do
// not write leave for fixed_apart.cpp by a jump, and whole singles and
// wider significands for fixed_large.cpp.
#include <algorithm>
#include <array>
#include <cstring>

#include "fixed_image.hpp"
#include "float_digits.hpp"
#include "float_road.hpp"
#include "float_scaling.hpp"
#include "image_write.hpp"

namespace zeph::detail::integer_path {
namespace {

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

}  // namespace

namespace {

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

}  // namespace

constexpr std::array<road, classes_per_form> fixed_roads =
    roads_by_aft<fixed_aft_limit>([](auto frac) -> road { return fixed_road<frac>; }, full_image);

}  // namespace zeph::detail::integer_path