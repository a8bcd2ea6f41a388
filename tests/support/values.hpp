// Values built from their exact bits, as extended encodings that mean the
// same on every platform, and the image of a value as a string.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <zeph/image.hpp>

namespace zeph::testing {

/// The single-precision value with `bits`, widened.
inline extended_bits single(std::uint32_t bits) { return to_extended_bits(std::bit_cast<float>(bits)); }

/// The extended value with sign-and-exponent `top` and `significand`.
inline extended_bits extended(std::uint16_t top, std::uint64_t significand) { return {top, significand}; }

/// The value with its sign inverted.
inline extended_bits negated(extended_bits value) {
  return {static_cast<std::uint16_t>(value.sign_exponent ^ 0x8000), value.significand};
}

inline constexpr extended_bits zero{0x0000, 0};
inline constexpr extended_bits negative_zero{0x8000, 0};
inline constexpr extended_bits infinity{0x7FFF, 1ull << 63};
inline constexpr extended_bits quiet_nan{0x7FFF, 0xC000000000000000u};

/// The image that set_image_real gives.
inline std::string image(extended_bits value, int fore, int aft, int exp) {
  std::string text(max_image_length, '\0');
  text.resize(set_image_real(value, text.data(), 0, static_cast<field>(fore), static_cast<field>(aft),
                             static_cast<field>(exp)));
  return text;
}

}  // namespace zeph::testing
