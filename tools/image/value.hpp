// Reading the tool's values and numbers: decimals and hexadecimal floats
// rounded correctly to the nearest single, double or extended value, inf
// and nan, and bit patterns of 8 hex digits (single), 16 (double) or 20
// (extended: sign and exponent, then significand).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <zeph/image.hpp>

#include "rounding.hpp"

namespace zeph::tool {

/// A value to lay out: its extended encoding, the type it was read as, the
/// bits of a single or double, and whether the text fitted the type.
struct value {
  extended_bits bits;
  precision type = precision::single;
  std::uint64_t encoding = 0;  // for single and double
  range fit = range::inside;
};

/// Why a text is no value; `show_text` asks the message to quote it.
struct value_error {
  std::string_view reason;
  bool show_text = false;
};

/// Longest decimal read: a line of the tool is at most this long anyway.
inline constexpr std::size_t max_value_length = 4096;

/// Parses `text`, reading decimals and hexadecimal floats as `type`; bit
/// patterns carry their own type. On failure returns nothing and sets
/// `error`.
std::optional<value> parse_value(std::string_view text, precision type, value_error& error);

/// The bits of a line that is exactly "0x" (or "0X") and 8 hex digits;
/// false for anything else.
bool single_bits_line(std::string_view line, std::uint32_t& bits);

/// The single-precision value of a line that is a plain decimal ("-" and
/// digits with an optional point and exponent) that fits the type; false
/// for anything else, which the general road then reads.
bool single_decimal_line(std::string_view line, float& single);

/// Whether `text` is inf, infinity or nan in any case, without a sign.
bool is_special_word(std::string_view text);

/// Parses a decimal integer from `low` to `high`.
std::optional<long> parse_number(std::string_view text, long low, long high);

}  // namespace zeph::tool
