// What the sixteen-digit writers of the integer image path share: the test
// that a product and shift stand for a quotient over a lane's range, and
// the first split of eight digits into two lanes of four. Internal.
#pragma once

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

}  // namespace zeph::detail::integer_path
