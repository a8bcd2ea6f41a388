// Images of values in the single-precision range in integer code: every
// product, quotient and sum of the extended procedure is rounded to a
// 64-bit significand, ties to even, exactly as the extended arithmetic
// rounds it, so the digits, the scale and the bytes are the full
// routine's. It serves every normal single, and the long doubles of the
// same binades whatever their significand. Internal.
#pragma once

#include <cstdint>

#include "image_detail.hpp"

namespace zeph::detail {

/// Layouts the path serves: the exponent layout with Aft 0 to 17 and the
/// fixed layout with Aft 0 to 9.
constexpr bool float_path_serves(int aft, int exp) { return exp != 0 ? aft <= 17 : aft <= 9; }

/// Writes the image of the value with this encoding when it is normal with
/// a binary exponent from -126 to 127 (the binades of the normal singles;
/// any significand with its integer bit set) under a layout the path
/// serves, and returns true. Returns false, with `st`
/// unchanged, for everything it leaves to the full routine: other values,
/// zero, subnormals, specials, and a half that carries into a new digit.
bool float_path_image(image_state& st, std::uint16_t sign_exponent, std::uint64_t significand);

}  // namespace zeph::detail
