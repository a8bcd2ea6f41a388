// What the integer path's roads share beyond the entry's header
// (float_path.hpp): a request's layout and parts, the ways out of the
// fixed roads, and the making of each form's table of roads by Aft. The
// exponent form's roads are exponent_roads.cpp's and its ways out
// exponent_apart.cpp's; the fixed form's roads are fixed_roads.cpp's, its
// writer out of line fixed_apart.cpp's, and its whole singles and general
// road fixed_large.cpp's. Internal.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "float_scaling.hpp"

namespace zeph::detail::integer_path {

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

// The exponent form's ways out of its roads, each reached by a jump.
//  - exponent_image_apart: the exponent image of u, s = frac + 1 digits,
//    and the exponent under any Fore and Exp.
//  - exponent_general: the road of the values the high word cannot
//    settle, by the full routine's coarse steps.
//  - exponent_road_long: the road of frac 13 to 17.
[[gnu::noinline]] std::size_t exponent_image_apart(char* buffer, std::size_t fill, std::uint64_t u,
                                                   int exponent, image_request r);
[[gnu::noinline, gnu::cold]] std::size_t exponent_general(std::uint64_t significand, image_request r,
                                                          char* buffer, std::size_t fill, image_routine full);
[[gnu::noinline]] std::size_t exponent_road_long(std::uint64_t significand, image_request r, char* buffer,
                                                 std::size_t fill, image_routine full);

// The fixed form's ways out of its roads, each reached by a jump.
//  - fixed_image_apart: the fixed image of u below 10^18 (the value times
//    10^frac, rounded) under any Fore.
//  - fixed_general: the road of the significands wider than a single's,
//    by the full routine's steps.
//  - fixed_large: a whole single, from 10^(18 - frac) on; the wide copy
//    for a Fore of 24 to 64, the other for the rest.
[[gnu::noinline]] std::size_t fixed_image_apart(char* buffer, std::size_t fill, std::uint64_t u,
                                                image_request r);
[[gnu::noinline, gnu::cold]] std::size_t fixed_general(std::uint64_t significand, image_request r,
                                                       char* buffer, std::size_t fill, image_routine full);
template <bool wide>
[[gnu::noinline]] std::size_t fixed_large(std::uint64_t significand, image_request r, char* buffer,
                                          std::size_t fill, image_routine full);

// A form's table: for Aft up to `limit` the road road_of gives for
// std::integral_constant<int, frac_of(aft)>, then `beyond`; road_of is
// instantiated for the fracs of the table alone.
template <int limit, class RoadOf>
consteval std::array<road, classes_per_form> roads_by_aft(RoadOf road_of, road beyond) {
  const auto road_at = [&]<int aft>(std::integral_constant<int, aft>) -> road {
    if constexpr (aft <= limit)
      return road_of(std::integral_constant<int, frac_of(aft)>{});
    else
      return beyond;
  };
  return [&]<int... aft>(std::integer_sequence<int, aft...>) {
    return std::array<road, classes_per_form>{road_at(std::integral_constant<int, aft>{})...};
  }
  (std::make_integer_sequence<int, classes_per_form>{});
}

}  // namespace zeph::detail::integer_path
