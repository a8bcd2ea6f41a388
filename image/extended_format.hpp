// The 80-bit extended format, named once for the image routine: its sign,
// exponent field, bias and integer bit, the single format's exponent
// field, and the one conversion between a long double of this format and
// its encoding. Internal.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <zeph/image.hpp>

namespace zeph::detail {

inline constexpr std::uint16_t sign_bit = 0x8000;
/// The exponent field; all ones for the infinities and NaNs.
inline constexpr std::uint16_t exponent_mask = 0x7FFF;
inline constexpr int exponent_bias = 16383;
/// The significand's explicit integer bit, set in every normal value.
inline constexpr std::uint64_t integer_bit = 1ull << 63;
/// The significand of the x87's default NaN: integer and quiet bits.
inline constexpr std::uint64_t default_nan_significand = 0xC000000000000000u;

/// The single-precision format's exponent field (bias 127, all ones for
/// the infinities and NaNs) above its 23 fraction bits.
inline constexpr int single_bias = 127, single_fraction_bits = 23, single_field_mask = 0xFF;
constexpr int single_exponent_field(std::uint32_t bits) {
  return static_cast<int>(bits >> single_fraction_bits) & single_field_mask;
}
/// Whether the single is normal: a field neither 0 nor all ones, as one
/// unsigned comparison.
constexpr bool normal_single(std::uint32_t bits) {
  return static_cast<unsigned>(single_exponent_field(bits) - 1) < single_field_mask - 1u;
}

/// The encoding of a long double of this format, and back. Only where
/// long_double_is_extended (image.hpp).
inline extended_bits encoding_of(long double value) { return to_extended_bits(value); }

/// The same for a long double argument, as the x87 has just stored it: the
/// sign and exponent are read by a load of their own two bytes, where the
/// compiler would make an eight-byte one that reaches past the ten bytes
/// stored and waits for the store to retire. x86 only.
inline extended_bits encoding_of_argument(const long double& value) {
  extended_bits bits;
  std::memcpy(&bits.significand, &value, 8);
  const auto& top = *reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(&value) + 8);
  asm("movzwl %1, %k0" : "=r"(bits.sign_exponent) : "m"(top));
  return bits;
}

inline long double long_double_of(extended_bits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.sign_exponent, 2);
  return value;
}

}  // namespace zeph::detail
