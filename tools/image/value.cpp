// Value parsing. Decimal syntax is checked here. Single and double
// conversions are std::from_chars where the standard library has it for
// floating types (__cpp_lib_to_chars), else strtof and strtod; extended
// ones are strtold everywhere, as MinGW's from_chars reads long double as
// a double. All round correctly to nearest. Where long double is the IEEE
// quadruple format, its result is rounded again to 64 bits, and a result
// halfway between two extended values is settled by comparing the decimal
// with it exactly, so that the value is the nearest one to the text.
// Hexadecimal floats are read exactly and rounded in integer code.
#include "value.hpp"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "exact.hpp"

namespace zeph::tool {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

// Exponents beyond this put every value of any type out of range, whatever
// its 4096 digits; larger ones are held at it.
constexpr std::int64_t exponent_limit = 100000000;

// An optional sign and digits from `at` to the end, held at the limit.
bool exponent_of(std::string_view text, std::size_t at, std::int64_t& exponent) {
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at == text.size() || digits(text, at) != text.size()) return false;
  exponent = 0;
  for (; at < text.size(); ++at) exponent = std::min(exponent * 10 + (text[at] - '0'), exponent_limit);
  if (negative) exponent = -exponent;
  return true;
}

// Digits with an optional point (a digit on one side at least) and an
// optional exponent; no sign.
bool split_decimal(std::string_view text, decimal_parts& parts) {
  const std::size_t whole = digits(text, 0);
  std::size_t end = whole;
  parts = {text.substr(0, whole), {}, 0};
  if (end < text.size() && text[end] == '.') {
    end = digits(text, whole + 1);
    parts.fraction = text.substr(whole + 1, end - whole - 1);
  }
  if (parts.whole.empty() && parts.fraction.empty()) return false;
  if (end == text.size()) return true;
  return (text[end] == 'e' || text[end] == 'E') && exponent_of(text, end + 1, parts.exponent);
}

bool has_nonzero_digit(const decimal_parts& parts) {
  return parts.whole.find_first_not_of('0') != std::string_view::npos ||
         parts.fraction.find_first_not_of('0') != std::string_view::npos;
}

// Whether a nonzero decimal is at least 1, from the place of its first
// nonzero digit: what tells overflow from underflow when a conversion only
// says "out of range" (from_chars; strtof and strtod give the infinity or
// zero themselves, so it goes unused without from_chars).
[[maybe_unused]] bool at_least_one(const decimal_parts& parts) {
  const std::size_t leading = parts.whole.find_first_not_of('0');
  if (leading != std::string_view::npos)
    return static_cast<std::int64_t>(parts.whole.size() - leading) + parts.exponent >= 1;
  return parts.exponent - static_cast<std::int64_t>(parts.fraction.find_first_not_of('0')) >= 1;
}

bool same_letters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// The value of each hex digit character, 16 for anything else.
constexpr auto hex_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(16);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) values['a' + i] = values['A' + i] = static_cast<std::uint8_t>(10 + i);
  return values;
}();

unsigned hex_value(char c) { return hex_values[static_cast<unsigned char>(c)]; }

std::optional<std::uint64_t> parse_hex(std::string_view text) {
  std::uint64_t bits = 0;
  unsigned bad = 0;
  for (char c : text) {
    const unsigned digit = hex_value(c);
    bad |= digit & 16;
    bits = bits << 4 | (digit & 15);
  }
  if (bad != 0) return std::nullopt;
  return bits;
}

value of(precision type, const typed_bits& bits) { return {bits.bits, type, bits.encoding, bits.fit}; }

std::optional<value> parse_bits(std::string_view hex, value_error& error) {
  if (hex.size() != 8 && hex.size() != 16 && hex.size() != 20) {
    error = {"a bit pattern needs 8 hex digits (single), 16 (double) or 20 (extended)"};
    return std::nullopt;
  }
  const std::size_t split = hex.size() == 20 ? 4 : 0;
  const auto top = parse_hex(hex.substr(0, split));
  const auto low = parse_hex(hex.substr(split));
  if (!top || !low) {
    error = {"not a hex digit in the bit pattern"};
    return std::nullopt;
  }
  if (hex.size() == 8)
    return of(precision::single,
              {to_extended_bits(std::bit_cast<float>(static_cast<std::uint32_t>(*low))), *low});
  if (hex.size() == 16)
    return of(precision::double_precision, {to_extended_bits(std::bit_cast<double>(*low)), *low});
  return value{{static_cast<std::uint16_t>(*top), *low}, precision::extended};
}

// A 128-bit magnitude high:low x 2^exponent, with `sticky` for nonzero
// bits beyond it, as a 64-bit significand and what lies past it.
binary_value normalized(std::uint64_t high, std::uint64_t low, std::int64_t exponent, bool sticky) {
  if (high == 0 && low == 0) return {};
  const int zeros = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
  if (zeros >= 64) high = low << (zeros - 64), low = 0;
  if (zeros > 0 && zeros < 64) high = high << zeros | low >> (64 - zeros), low <<= zeros;
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  tail rest = low == 0               ? (sticky ? tail::below_half : tail::exact)
              : low < half           ? tail::below_half
              : low > half || sticky ? tail::above_half
                                     : tail::half;
  return {false, high, exponent + 64 - zeros, rest};
}

// Hex digits with an optional point, "p" and a power of two; the first 32
// significant digits are kept, the rest only as nonzero or not.
std::optional<binary_value> read_hex_float(std::string_view text) {
  const std::size_t p = text.find_first_of("pP");
  std::int64_t power;
  if (!exponent_of(text, p + 1, power)) return std::nullopt;
  std::uint64_t high = 0, low = 0;
  std::int64_t exponent = 0;
  int kept = 0, seen = 0;
  bool point = false, sticky = false;
  for (const char c : text.substr(0, p)) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    const unsigned digit = hex_value(c);
    if (digit == 16) return std::nullopt;
    ++seen;
    if (kept == 0 && digit == 0) {
      exponent -= point ? 4 : 0;
    } else if (kept < 32) {
      high = high << 4 | low >> 60, low = low << 4 | digit, ++kept;
      exponent -= point ? 4 : 0;
    } else {
      sticky = sticky || digit != 0;
      exponent += point ? 0 : 4;
    }
  }
  if (seen == 0) return std::nullopt;
  return normalized(high, low, exponent + power, sticky);
}

// The GNU C library's strtof and strtod (2.36) misround some long decimals
// whose nearest value is subnormal. Where they serve, a result in the
// subnormals or the least normal value, or a zero from a nonzero decimal,
// is moved to the nearest value by exact comparison with the midpoints
// beside it; all of them lie one quantum apart.
template <typename Bits>
Bits nearest_small(Bits magnitude, const decimal_parts& parts) {
  constexpr int digits = sizeof(Bits) == 4 ? 24 : 53;
  constexpr std::int64_t half_quantum = (sizeof(Bits) == 4 ? -126 : -1022) - (digits - 1) - 1;
  if (magnitude > Bits{1} << (digits - 1)) return magnitude;
  for (;;) {
    const bool odd = (magnitude & 1) != 0;
    const int above = compare_exact(parts, 0, std::uint64_t{magnitude} * 2 + 1, half_quantum);
    if (above > 0 || (above == 0 && odd)) {
      ++magnitude;
      continue;
    }
    const int below =
        magnitude == 0 ? 1 : compare_exact(parts, 0, std::uint64_t{magnitude} * 2 - 1, half_quantum);
    if (below >= 0 && (below != 0 || !odd)) return magnitude;
    --magnitude;
  }
}

// The decimal `text` (no sign) as `Real`, by from_chars where it serves.
template <typename Real>
Real read_narrow(std::string_view text, const decimal_parts& parts) {
#if defined(__cpp_lib_to_chars)
  Real result;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error == std::errc::result_out_of_range)
    return at_least_one(parts) ? std::numeric_limits<Real>::infinity() : Real{0};
  if (error == std::errc() && end == text.data() + text.size()) return result;
#endif
  std::array<char, max_value_length + 1> copy;  // the C library wants a terminated string
  text.copy(copy.data(), text.size());
  copy[text.size()] = '\0';
  using bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
  Real read;
  if constexpr (sizeof(Real) == sizeof(float)) {
    read = std::strtof(copy.data(), nullptr);
  } else {
    read = std::strtod(copy.data(), nullptr);
  }
  return std::bit_cast<Real>(nearest_small(std::bit_cast<bits>(read), parts));
}

constexpr bool long_double_is_x87 =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;
constexpr bool long_double_is_binary128 = std::numeric_limits<long double>::digits == 113 &&
                                          std::numeric_limits<long double>::max_exponent == 16384;
static_assert(long_double_is_x87 || long_double_is_binary128,
              "no correct extended reading for this long double");

// The IEEE quadruple `quad` rounded to extended; a result halfway between
// two extended values is settled against the decimal. A template, so that
// it is only formed where long double has this size.
template <typename Quad>
typed_bits from_binary128(Quad quad, const decimal_parts& parts) {
  static_assert(std::endian::native == std::endian::little);
  const auto words = std::bit_cast<std::array<std::uint64_t, 2>>(quad);  // low word first
  const int field = static_cast<int>(words[1] >> 48 & 0x7FFF);
  const std::uint64_t high = (words[1] & 0xFFFFFFFFFFFF) | (field != 0 ? std::uint64_t{1} << 48 : 0);
  if (field == 0x7FFF)
    return high != std::uint64_t{1} << 48 || words[0] != 0 ? nan_of(precision::extended, false)
                                                           : infinity_of(precision::extended, false);
  const std::int64_t exponent = (field == 0 ? 1 : field) - 16383 - 112;
  binary_value value = normalized(high, words[0], exponent, false);
  typed_bits result = round_to(precision::extended, value);
  if (!result.halfway) return result;
  value.nudge = compare_exact(parts, high, words[0], exponent);
  return round_to(precision::extended, value);
}

typed_bits read_extended(std::string_view text, const decimal_parts& parts) {
  std::array<char, max_value_length + 1> copy;
  text.copy(copy.data(), text.size());
  copy[text.size()] = '\0';
  const long double read = std::strtold(copy.data(), nullptr);
  if constexpr (long_double_is_binary128) {
    return from_binary128(read, parts);
  } else {
    return {to_extended_bits(read)};
  }
}

typed_bits read_decimal(std::string_view text, const decimal_parts& parts, precision type) {
  typed_bits result;
  if (type == precision::single) {
    const float single = read_narrow<float>(text, parts);
    result = {to_extended_bits(single), std::bit_cast<std::uint32_t>(single)};
  } else if (type == precision::double_precision) {
    const auto bits = std::bit_cast<std::uint64_t>(read_narrow<double>(text, parts));
    result = {to_extended_bits(std::bit_cast<double>(bits)), bits};
  } else {
    result = read_extended(text, parts);
  }
  const bool infinite = (result.bits.sign_exponent & 0x7FFF) == 0x7FFF;
  const bool zero = (result.bits.sign_exponent & 0x7FFF) == 0 && result.bits.significand == 0;
  result.fit = infinite                           ? range::overflow
               : zero && has_nonzero_digit(parts) ? range::underflow
                                                  : range::inside;
  return result;
}

value negated(value v) {
  v.bits.sign_exponent ^= 0x8000;
  if (v.type == precision::single) v.encoding ^= std::uint64_t{1} << 31;
  if (v.type == precision::double_precision) v.encoding ^= std::uint64_t{1} << 63;
  return v;
}

std::optional<value> parse_magnitude(std::string_view text, precision type, bool sign, value_error& error) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    const std::string_view digits = text.substr(2);
    if (digits.find_first_of("pP") == std::string_view::npos) {
      if (!sign && digits.find('.') == std::string_view::npos) return parse_bits(digits, error);
      error = {sign ? "a bit pattern takes no sign (a hexadecimal float has a p exponent: -0x1.8p-3)"
                    : "a hexadecimal float needs a p exponent (0x1.8p0)"};
      return std::nullopt;
    }
    const auto exact = read_hex_float(digits);
    if (!exact) {
      error = {"not a hexadecimal float", true};
      return std::nullopt;
    }
    return of(type, round_to(type, *exact));
  }
  if (same_letters(text, "nan")) return of(type, nan_of(type, false));
  if (is_special_word(text)) return of(type, infinity_of(type, false));
  decimal_parts parts;
  if (!split_decimal(text, parts)) {
    error = {"not a value", true};
    return std::nullopt;
  }
  if (text.size() > max_value_length) {
    error = {"a decimal of more than 4096 characters"};
    return std::nullopt;
  }
  return of(type, read_decimal(text, parts, type));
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

// from_chars takes exactly this syntax, and an infinity or NaN, which the
// first character rules out; a result out of range is left to the general
// road and its warning.
bool single_decimal_line(std::string_view line, float& single) {
#if defined(__cpp_lib_to_chars)
  const std::size_t first = line.starts_with('-') ? 1 : 0;
  if (line.size() <= first || (!is_digit(line[first]) && line[first] != '.')) return false;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), single);
  return error == std::errc() && end == line.data() + line.size();
#else
  (void)line, (void)single;
  return false;
#endif
}

std::optional<value> parse_value(std::string_view text, precision type, value_error& error) {
  const bool negative = text.starts_with('-');
  const bool sign = negative || text.starts_with('+');
  auto v = parse_magnitude(text.substr(sign ? 1 : 0), type, sign, error);
  if (v && negative) v = negated(*v);
  return v;
}

std::optional<long> parse_number(std::string_view text, long low, long high) {
  if (text.empty() || text.size() > 9 || digits(text, 0) != text.size()) return std::nullopt;
  long number = 0;
  for (const char c : text) number = number * 10 + (c - '0');
  if (number < low || number > high) return std::nullopt;
  return number;
}

}  // namespace zeph::tool
