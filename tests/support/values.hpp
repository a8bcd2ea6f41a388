// Values built from their exact bits, and the image of a value as a string.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "image.hpp"

namespace zeph::testing {

/// The single-precision value with `bits`, widened.
inline long double single(std::uint32_t bits) { return std::bit_cast<float>(bits); }

/// The extended value with sign-and-exponent `top` and `significand`.
inline long double extended(std::uint16_t top, std::uint64_t significand) {
  long double value = 0;
  std::memcpy(&value, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &top, 2);
  return value;
}

/// The image that set_image_real gives.
inline std::string image(long double value, int fore, int aft, int exp) {
  std::string text(max_image_length, '\0');
  text.resize(set_image_real(value, text.data(), 0, static_cast<field>(fore), static_cast<field>(aft),
                             static_cast<field>(exp)));
  return text;
}

}  // namespace zeph::testing
