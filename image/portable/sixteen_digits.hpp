// The sixteen digits of an integral part in general-purpose registers, for
// machines without the vector form: each half of eight digits as one word,
// split into lanes of four digits, then two, then one. Internal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "lane_quotients.hpp"

namespace zeph::detail::integer_path {

static_assert(std::endian::native == std::endian::little, "digit words are stored first digit first");

// v / 100 below 10^4 as v x 10486 >> 20, v / 10 below 100 as v x 103 >> 10.
constexpr std::uint64_t by_hundred = 10486, by_ten = 103;
constexpr int by_hundred_shift = 20, by_ten_shift = 10;
static_assert(quotient_exact(by_hundred, by_hundred_shift, 100, 10000) &&
              quotient_exact(by_ten, by_ten_shift, 10, 100));

// The eight digits of x < 10^8, leading zeros included, as the bytes of a
// word in memory order. Every lane's quotient stays inside its lane, and
// each split q | (v - q d) << b is formed as (v << b) + q (1 - d 2^b):
// equal modulo 2^64, and the split itself fits in the word.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t x) {
  const std::uint64_t high4 = x * four_digit_multiplier >> four_digit_shift;
  std::uint64_t v = (x << 32) + high4 * (1 - (10000ull << 32));
  const std::uint64_t high2 = (v * by_hundred >> by_hundred_shift) & 0x0000007F0000007F;
  v = (v << 16) + high2 * (1 - (100ull << 16));
  const std::uint64_t high1 = (v * by_ten >> by_ten_shift) & 0x000F000F000F000F;
  v = (v << 8) + high1 * (1 - (10ull << 8));
  return v + 0x3030303030303030;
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
