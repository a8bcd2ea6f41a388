// Value parsing. Decimal syntax is checked here; the conversion itself is
// the C library's strtof or strtold, which round correctly to nearest.
#include "value.hpp"

#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zeph::tool {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

bool is_decimal(std::string_view text) {
  std::size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  const std::size_t whole = digits(text, at);
  std::size_t end = whole;
  if (end < text.size() && text[end] == '.') end = digits(text, end + 1);
  if (end == at || (end == at + 1 && text[at] == '.')) return false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
    end = digits(text, exponent);
    if (end == exponent) return false;
  }
  return end == text.size();
}

bool same_letters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

bool is_special(std::string_view text) {
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  return is_special_word(text);
}

// The value of each hex digit character, 16 for anything else.
constexpr auto hex_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(16);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) values['a' + i] = values['A' + i] = static_cast<std::uint8_t>(10 + i);
  return values;
}();

std::optional<std::uint64_t> parse_hex(std::string_view text) {
  std::uint64_t bits = 0;
  unsigned bad = 0;
  for (char c : text) {
    const unsigned digit = hex_values[static_cast<unsigned char>(c)];
    bad |= digit & 16;
    bits = bits << 4 | (digit & 15);
  }
  if (bad != 0) return std::nullopt;
  return bits;
}

std::optional<value> parse_bits(std::string_view hex, value_error& error) {
  const bool single = hex.size() == 8;
  if (!single && hex.size() != 20) {
    error = {"a bit pattern needs 8 hex digits (single) or 20 (extended)"};
    return std::nullopt;
  }
  const auto top = parse_hex(hex.substr(0, single ? 8 : 4));
  const auto significand = parse_hex(hex.substr(single ? 8 : 4));
  if (!top || !significand) {
    error = {"not a hex digit in the bit pattern"};
    return std::nullopt;
  }
  if (single) {
    const auto bits = static_cast<std::uint32_t>(*top);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return value{to_extended_bits(f), true, bits};
  }
  return value{{static_cast<std::uint16_t>(*top), *significand}, false, 0};
}

}  // namespace

bool is_special_word(std::string_view text) {
  return same_letters(text, "inf") || same_letters(text, "infinity") || same_letters(text, "nan");
}

// Eight hex digits as one 64-bit word, a byte each, the first digit in the
// lowest byte. Per-byte comparisons hold for bytes below 0x80: adding or
// subtracting within a byte then never carries into the next one.
bool eight_hex_digits(const char* text, std::uint32_t& bits) {
  constexpr std::uint64_t ones = 0x0101010101010101, tops = ones * 0x80;
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, text, sizeof word);
  } else {
    for (int i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(text[i])} << 8 * i;
  }
  const std::uint64_t lower = word | ones * 0x20;
  const std::uint64_t digit = (word + ones * (0x80 - '0')) & (ones * (0x80 + '9') - word);
  const std::uint64_t letter = (lower + ones * (0x80 - 'a')) & (ones * (0x80 + 'f') - lower);
  if ((word & tops) != 0 || ((digit | letter) & tops) != tops) return false;
  std::uint64_t x = (word & ones * 0x0F) + (letter & tops) / 0x80 * 9;
  x = (x & 0x000F000F000F000F) << 4 | (x & 0x0F000F000F000F00) >> 8;
  x = (x & 0x000000FF000000FF) << 8 | (x & 0x00FF000000FF0000) >> 16;
  bits = static_cast<std::uint32_t>((x & 0xFFFF) << 16 | (x >> 32 & 0xFFFF));
  return true;
}

bool single_bits_line(std::string_view line, std::uint32_t& bits) {
  if (line.size() != 10 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X')) return false;
  return eight_hex_digits(line.data() + 2, bits);
}

std::optional<value> parse_value(std::string_view text, bool extended, value_error& error) {
  if (text.starts_with("0x") || text.starts_with("0X")) return parse_bits(text.substr(2), error);
  if (!is_decimal(text) && !is_special(text)) {
    error = {"not a value", true};
    return std::nullopt;
  }
  if (text.size() > max_value_length) {
    error = {"a decimal of more than 4096 characters"};
    return std::nullopt;
  }
  // The C library's conversions want a terminated string.
  std::array<char, max_value_length + 1> copy;
  text.copy(copy.data(), text.size());
  copy[text.size()] = '\0';
  if (extended) return value{to_extended_bits(std::strtold(copy.data(), nullptr)), false, 0};
  const float single = std::strtof(copy.data(), nullptr);
  std::uint32_t bits;
  std::memcpy(&bits, &single, sizeof bits);
  return value{to_extended_bits(single), true, bits};
}

std::optional<long> parse_number(std::string_view text, long low, long high) {
  if (text.empty() || text.size() > 9 || digits(text, 0) != text.size()) return std::nullopt;
  long number = 0;
  for (const char c : text) number = number * 10 + (c - '0');
  if (number < low || number > high) return std::nullopt;
  return number;
}

}  // namespace zeph::tool
