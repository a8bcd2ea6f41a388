// Reading the tool's values and numbers: decimals rounded correctly to the
// nearest single or extended value, inf and nan, and bit patterns of 8 hex
// digits (single) or 20 (extended: sign and exponent, then significand).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <zeph/image.hpp>

namespace zeph::tool {

/// A value to lay out, and whether it came as a single-precision value.
struct value {
  extended_bits bits;
  bool single;
  std::uint32_t single_bits;  // when single
};

/// Why a text is no value; `show_text` asks the message to quote it.
struct value_error {
  std::string_view reason;
  bool show_text = false;
};

/// Longest decimal read: a line of the tool is at most this long anyway.
inline constexpr std::size_t max_value_length = 4096;

/// Parses `text`; on failure returns nothing and sets `error`.
std::optional<value> parse_value(std::string_view text, bool extended, value_error& error);

/// The bits of a line that is exactly "0x" (or "0X") and 8 hex digits;
/// false for anything else.
bool single_bits_line(std::string_view line, std::uint32_t& bits);

/// Whether `text` is inf, infinity or nan in any case, without a sign.
bool is_special_word(std::string_view text);

/// Parses a decimal integer from `low` to `high`.
std::optional<long> parse_number(std::string_view text, long low, long high);

}  // namespace zeph::tool
