// Images of values in the single-precision range in integer code: every
// product, quotient and sum of the extended procedure is rounded to a
// 64-bit significand, ties to even, exactly as the extended arithmetic
// rounds it, so the digits, the scale and the bytes are the full
// routine's. It serves every finite nonzero single from 2^-142, subnormal
// ones too, and the long doubles of the same binades whatever their
// significand. Internal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <zeph/image.hpp>

#include "extended_format.hpp"

namespace zeph::detail {

/// Layouts the path serves: the exponent layout with Aft 0 to 17 and the
/// fixed layout with Aft 0 to 9.
inline constexpr int exponent_aft_limit = 17, fixed_aft_limit = 9;

/// A full image routine on the encoding, with set_image_real's contract.
using image_routine = std::size_t (*)(extended_bits value, char* buffer, std::size_t fill, field fore,
                                      field aft, field exp);

/// A request but its significand in one word: the sign and exponent
/// field in bits 0 to 15, then Fore, Aft and Exp a byte each. With the
/// significand, the buffer, the fill and the full routine it is five
/// registers, so a road hands a request it does not serve on by a jump.
using image_request = std::uint64_t;

constexpr image_request make_request(std::uint16_t sign_exponent, field fore, field aft, field exp) {
  return sign_exponent | std::uint64_t{fore} << 16 | std::uint64_t{aft} << 24 | std::uint64_t{exp} << 32;
}

namespace integer_path {

/// The binades the path serves: those of the singles from 2^-142 (the
/// reason for the bound is beside the scalers, float_scaling.hpp).
inline constexpr int lowest_served_binade = -142, highest_served_binade = single_bias;

/// A road: the image of a served value under one layout class, or a jump
/// with the registers as they came to another road or to full_image.
using road = std::size_t (*)(std::uint64_t significand, image_request r, char* buffer, std::size_t fill,
                             image_routine full);

/// Each form's roads by Aft, 0 to exponent_aft_limit: the frac's own up
/// to the form's limit, then the exponent form's run-time road or the full
/// routine, so that the dispatch is one index. Aft 0 and 1 share frac 1.
inline constexpr int classes_per_form = exponent_aft_limit + 1;
extern const std::array<road, classes_per_form> exponent_roads, fixed_roads;

/// The full routine on the request. Every road has this signature, so
/// that its ways out are jumps with the registers as they came; the frame
/// that spreads the request into the routine's six arguments is only here.
[[gnu::noinline]] std::size_t full_image(std::uint64_t significand, image_request r, char* buffer,
                                         std::size_t fill, image_routine full);

}  // namespace integer_path

/// set_image_real on `value`: from the path when the value is normal with
/// a binary exponent from -142 to 127 (the binades of the singles from
/// 2^-142; any significand with its integer bit set) under a layout it serves,
/// else `full` with the same arguments: for other values, zero,
/// subnormals of the extended format, specials, and a half that carries
/// into a new digit. Inline, so that where the caller is optimised with
/// the library at link time and names its layout as constants, the
/// table's load folds and the road is a direct jump.
inline std::size_t float_path_image(extended_bits value, char* buffer, std::size_t fill, field fore,
                                    field aft, field exp, image_routine full) {
  using namespace integer_path;
  constexpr unsigned lowest = exponent_bias + lowest_served_binade,
                     binades = highest_served_binade - lowest_served_binade + 1;
  const image_request request = make_request(value.sign_exponent, fore, aft, exp);
  const bool served = static_cast<unsigned>((value.sign_exponent & exponent_mask) - lowest) < binades &&
                      (value.significand & integer_bit) != 0;
  if (!served || aft >= classes_per_form) [[unlikely]]
    return full_image(value.significand, request, buffer, fill, full);
  const auto& form = exp == 0 ? fixed_roads : exponent_roads;
  return form[aft](value.significand, request, buffer, fill, full);
}

/// What float_path_only gives for a value the path leaves to the full
/// routine.
inline constexpr std::size_t not_served = ~std::size_t{0};

/// The path alone, for the checks that compare it with the full routine:
/// the image's end as above, or not_served with nothing written.
std::size_t float_path_only(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                            field exp);

}  // namespace zeph::detail
