// Eight decimal digits as the bytes of one word, and stores of a word's
// leading or trailing bytes that stay inside their run: the digit runs of
// the integer image path are then a product chain and a store or two of
// a shape set by the run's length, with no loop over its digits. Internal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "lane_quotients.hpp"

namespace zeph::detail::integer_path {

static_assert(std::endian::native == std::endian::little, "digit words are stored first digit first");

// v / 100 below 10^4 as v x 10486 >> 20, v / 10 below 100 as v x 103 >> 10.
constexpr std::uint64_t lane_by_hundred = 10486, lane_by_ten = 103;
constexpr int lane_by_hundred_shift = 20, lane_by_ten_shift = 10;
static_assert(quotient_exact(lane_by_hundred, lane_by_hundred_shift, 100, 10000) &&
              quotient_exact(lane_by_ten, lane_by_ten_shift, 10, 100));

/// The eight digits of x < 10^8, leading zeros included, as the bytes of a
/// word in memory order. Every lane's quotient stays inside its lane, and
/// each split q | (v - q d) << b is formed as (v << b) + q (1 - d 2^b):
/// equal modulo 2^64, and the split itself fits in the word.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t x) {
  const std::uint64_t high4 = x * four_digit_multiplier >> four_digit_shift;
  std::uint64_t v = (x << 32) + high4 * (1 - (10000ull << 32));
  const std::uint64_t high2 = (v * lane_by_hundred >> lane_by_hundred_shift) & 0x0000007F0000007F;
  v = (v << 16) + high2 * (1 - (100ull << 16));
  const std::uint64_t high1 = (v * lane_by_ten >> lane_by_ten_shift) & 0x000F000F000F000F;
  v = (v << 8) + high1 * (1 - (10ull << 8));
  return v + 0x3030303030303030;
}

/// The four digits of x < 10^4 the same way, in the low half of a word:
/// the two lane splits of eight_digits without the first.
[[gnu::always_inline]] inline std::uint64_t four_digits(std::uint64_t x) {
  const std::uint64_t high2 = x * lane_by_hundred >> lane_by_hundred_shift;
  std::uint64_t v = (x << 16) + high2 * (1 - (100ull << 16));
  const std::uint64_t high1 = (v * lane_by_ten >> lane_by_ten_shift) & 0x000F000F;
  v = (v << 8) + high1 * (1 - (10ull << 8));
  return v + 0x30303030;
}

/// The first n bytes of `word` (memory order) at `to`, n from 1 to 8, as
/// two overlapping stores of 4, 2 or 1 bytes: nothing is written outside
/// the n, and the length is a size class, not a loop.
[[gnu::always_inline]] inline void store_head(char* to, std::uint64_t word, int n) {
  if (n >= 4) {
    const auto first = static_cast<std::uint32_t>(word),
               last = static_cast<std::uint32_t>(word >> 8 * (n - 4));
    std::memcpy(to, &first, 4);
    std::memcpy(to + n - 4, &last, 4);
  } else if (n >= 2) {
    const auto first = static_cast<std::uint16_t>(word),
               last = static_cast<std::uint16_t>(word >> 8 * (n - 2));
    std::memcpy(to, &first, 2);
    std::memcpy(to + n - 2, &last, 2);
  } else {
    *to = static_cast<char>(word);
  }
}

/// The last n bytes of `word` (memory order), n from 1 to 8, ending before
/// `end`, the same way.
[[gnu::always_inline]] inline void store_tail(char* end, std::uint64_t word, int n) {
  store_head(end - n, word >> 8 * (8 - n), n);
}

}  // namespace zeph::detail::integer_path
