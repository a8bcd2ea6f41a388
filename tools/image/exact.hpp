// Exact arithmetic on the values the tool reads and shows: every digit of a
// binary value, and the exact comparison of a decimal with a binary value,
// on small big-numbers (base 10^9 limbs for digits, base 2^32 to compare).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <zeph/image.hpp>

namespace zeph::tool {

/// Every digit of `value` ("inf", "-inf" and "nan" for the specials).
std::string exact_decimal(extended_bits value);

/// Every digit of the magnitude high:low x 2^exponent, high:low being a
/// 128-bit significand.
std::string exact_decimal(std::uint64_t high, std::uint64_t low, std::int64_t exponent);

/// A decimal magnitude: its digits before and after the point, and the
/// power of ten of its exponent part.
struct decimal_parts {
  std::string_view whole;
  std::string_view fraction;
  std::int64_t exponent = 0;
};

/// The sign of (decimal - high:low x 2^exponent): -1, 0 or 1.
int compare_exact(const decimal_parts& decimal, std::uint64_t high, std::uint64_t low, std::int64_t exponent);

}  // namespace zeph::tool
