// The sixteen digits of an integral part in general-purpose registers, for
// machines without the vector form: each half of eight digits as one word
// (eight_digits.hpp). Internal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "eight_digits.hpp"
#include "lane_quotients.hpp"

namespace zeph::detail::integer_path {

/// The sixteen digits of x < 10^16 as two words of eight digits, the
/// higher digits first, as they lie in memory.
[[gnu::always_inline]] inline void sixteen_digit_words(std::uint64_t x, std::uint64_t (&words)[2]) {
  const std::uint64_t high = x / hundred_million;
  words[0] = eight_digits(high);
  words[1] = eight_digits(x - high * hundred_million);
}

/// The sixteen digits of x < 10^16, leading zeros included, ending before
/// `end`: two words, whatever the length.
[[gnu::always_inline]] inline void sixteen_digits_before(char* end, std::uint64_t x) {
  const std::uint64_t high = x / hundred_million;
  const std::uint64_t words[2] = {eight_digits(high), eight_digits(x - high * hundred_million)};
  std::memcpy(end - 16, words, 16);
}

/// The digits of x < 10^15 right-justified in the sixteen bytes before
/// `end`, under blanks, the last of which is the sign: two words, the
/// leading zeros counted from the bytes that differ from '0'.
[[gnu::always_inline]] inline void justified_digits_before(char* end, std::uint64_t x, bool negative) {
  constexpr std::uint64_t zero_bytes = 0x3030303030303030;
  const std::uint64_t high = x / hundred_million;
  std::uint64_t words[2] = {eight_digits(high), eight_digits(x - high * hundred_million)};
  // 8 for a first word of zeros; then the second's, short of its last byte.
  const int first = std::countr_zero(words[0] ^ zero_bytes) >> 3;
  const int second = std::countr_zero((words[1] ^ zero_bytes) | 1ull << 56) >> 3;
  const int leading = first + (second & -(first >> 3));
  const justify_row& row = justify_rows[static_cast<std::size_t>(16 * (negative ? 1 : 0) + leading)];
  std::uint64_t adjust[2];
  std::memcpy(adjust, row.bytes.data(), 16);
  words[0] -= adjust[0];
  words[1] -= adjust[1];
  std::memcpy(end - 16, words, 16);
}

}  // namespace zeph::detail::integer_path
