// What the sixteen-digit writers of the integer image path share: the test
// that a product and shift stand for a quotient over a lane's range, the
// first split of eight digits into two lanes of four, and the bytes that
// turn leading zeros into blanks and a sign. Internal.
#pragma once

#include <array>
#include <cstdint>

namespace zeph::detail::integer_path {

/// m / 2^k stands for 1 / d below `limit` when m d >= 2^k and
/// limit (m d - 2^k) <= 2^k: then x m / 2^k exceeds x / d by less than
/// 1 / d, which never reaches the next whole quotient.
constexpr bool quotient_exact(std::uint64_t m, int k, std::uint64_t d, std::uint64_t limit) {
  const std::uint64_t excess = m * d - (1ull << k);
  return m * d >= (1ull << k) && limit * excess <= (1ull << k);
}

constexpr std::uint64_t hundred_million = 100000000;

/// x / 10^4 below 10^8 as x x 109951163 >> 40.
constexpr std::uint64_t four_digit_multiplier = 109951163;
constexpr int four_digit_shift = 40;
static_assert(quotient_exact(four_digit_multiplier, four_digit_shift, 10000, hundred_million));

/// What sixteen digits with `leading` leading zeros (1 to 15) lose, byte by
/// byte, to become right-justified under blanks with the sign before the
/// first digit: '0' - ' ' over each blank, '0' - '-' or '0' - ' ' at the
/// sign, nothing over the digits; row 16 x negative + leading. No byte
/// borrows from its neighbour, as each subtracts at most what '0' holds.
struct alignas(16) justify_row {
  std::array<unsigned char, 16> bytes;
};

inline constexpr auto justify_rows = [] {
  std::array<justify_row, 32> rows{};
  for (int negative = 0; negative <= 1; ++negative)
    for (int leading = 1; leading < 16; ++leading) {
      auto& row = rows[static_cast<std::size_t>(16 * negative + leading)].bytes;
      for (int i = 0; i < leading; ++i) row[static_cast<std::size_t>(i)] = '0' - ' ';
      if (negative != 0) row[static_cast<std::size_t>(leading - 1)] = '0' - '-';
    }
  return rows;
}();

}  // namespace zeph::detail::integer_path
