// Reading the tool's values and numbers: decimals rounded correctly to the
// nearest single or extended value, inf and nan, and bit patterns of 8 hex
// digits (single) or 20 (extended: sign and exponent, then significand).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <zeph/image.hpp>

namespace zeph::tool {

/// A value to lay out, and whether it came as a single-precision value.
struct value {
  extended_bits bits;
  bool single;
  std::uint32_t single_bits;  // when single
};

/// Parses `text`; on failure returns nothing and sets `error`.
std::optional<value> parse_value(std::string_view text, bool extended, std::string& error);

/// Parses a decimal integer from `low` to `high`.
std::optional<long> parse_number(std::string_view text, long low, long high);

}  // namespace zeph::tool
