// The digit writers of the integer image path: runs of up to nine digits
// from binary fractions, longer ones split by one product, integral parts
// from the right, quotients by small powers of ten as products, and runs
// of zeros as a few wide stores; integral parts of sixteen digits come
// from the machine's own writer. Internal.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "image_write.hpp"
#include "sixteen_digits.hpp"
#include "wide_integer.hpp"

namespace zeph::detail::integer_path {

// n digits of x below 10^n through a binary fraction: y / 2^57 is
// x / 10^(n-1) plus less than x / 2^57, which is below 10^-(n-1) for n up
// to 9, so every digit taken by multiplying the fraction by 100 (or 10)
// is exact: one product per pair, no chain of divisions.
constexpr int fraction_bits = 57;
constexpr std::uint64_t fraction_mask = (1ull << fraction_bits) - 1;
constexpr std::uint64_t billion = 1000000000;

constexpr auto digit_scales = [] {
  std::array<std::uint64_t, 10> scales{};
  for (int n = 1; n <= 9; ++n) {
    const std::uint64_t divisor = powers_of_ten[static_cast<std::size_t>(n - 1)];
    scales[static_cast<std::size_t>(n)] = ((1ull << fraction_bits) + divisor - 1) / divisor;
  }
  return scales;
}();

// The digits after the first, from the fraction y that holds them.
[[gnu::always_inline]] inline char* fraction_digits(char* out, std::uint64_t y, int count) {
  for (int i = count >> 1; i > 0; --i, out += 2) {
    y = (y & fraction_mask) * 100;
    std::memcpy(out, &digit_pairs[2 * (y >> fraction_bits)], 2);
  }
  if ((count & 1) != 0) *out++ = static_cast<char>('0' + ((y & fraction_mask) * 10 >> fraction_bits));
  return out;
}

// Exactly n digits of x < 10^n, n from 1 to 9, leading zeros included.
[[gnu::always_inline]] inline char* digits9(char* out, std::uint64_t x, int n) {
  const std::uint64_t y = x * digit_scales[static_cast<std::size_t>(n)];
  *out++ = static_cast<char>('0' + (y >> fraction_bits));
  return fraction_digits(out, y, n - 1);
}

// Exactly n digits of x < 10^n, n from 1 to 18: two runs of at most nine.
[[gnu::always_inline]] inline char* digits18(char* out, std::uint64_t x, int n) {
  if (n <= 9) return digits9(out, x, n);
  const std::uint64_t high = x / billion;
  out = digits9(out, high, n - 9);
  return digits9(out, x - high * billion, 9);
}

// The s digits of u < 10^s with the point after the first.
[[gnu::always_inline]] inline char* mantissa(char* out, std::uint64_t u, int s) {
  std::uint64_t low = 0;
  if (s > 9) {
    low = u % billion;
    u /= billion;
  }
  const int first = s > 9 ? s - 9 : s;
  const std::uint64_t y = u * digit_scales[static_cast<std::size_t>(first)];
  out[0] = static_cast<char>('0' + (y >> fraction_bits));
  out[1] = '.';
  out = fraction_digits(out + 2, y, first - 1);
  return s > 9 ? digits9(out, low, 9) : out;
}

// "E", the sign and the digits of an exponent below 100 in magnitude, as
// every exponent of the range is (about 10^-38 to 10^38): with Exp >= 3 always two digits
// after Exp - 3 zeros.
[[gnu::always_inline]] inline char* exponent_part(char* out, int value, int exp) {
  *out++ = 'E';
  *out++ = static_cast<char>('+' + (value < 0 ? 2 : 0));
  const auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  if (exp >= 3) {
    out = repeat(out, '0', exp - 3);
    std::memcpy(out, &digit_pairs[2 * magnitude], 2);
    return out + 2;
  }
  if (magnitude >= 10) *out++ = digit_pairs[2 * magnitude];
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The digits of x, ending before `end`, two at a time from the right: one
// loop whatever their count.
[[gnu::always_inline]] inline void digits_before(char* end, std::uint64_t x) {
  for (; x >= 100; x /= 100) {
    end -= 2;
    std::memcpy(end, &digit_pairs[2 * (x % 100)], 2);
  }
  if (x >= 10) {
    std::memcpy(end - 2, &digit_pairs[2 * x], 2);
  } else {
    end[-1] = static_cast<char>('0' + x);
  }
}

// The 18 digits of 10^17 <= u < 10^18 ending before `end`: the first two
// from a pair, the rest by the machine's sixteen-digit writer.
[[gnu::always_inline]] inline void eighteen_digits_before(char* end, std::uint64_t u) {
  const std::uint64_t top = u / powers_of_ten[16];
  std::memcpy(end - 18, &digit_pairs[2 * top], 2);
  sixteen_digits_before(end, u - top * powers_of_ten[16]);
}

// floor(u / 10^j) for u < 2^60 and j from 1 to 9, by a product: with
// l = ceil(log2 10^j), the multiplier ceil(2^(60+l) / 10^j) has at most 61
// bits, and shifting the product right by 60 + l gives the quotient of
// every 60-bit dividend. As l >= 4 that is the high word shifted by l - 4.
struct divisor {
  std::uint64_t multiplier;
  int high_shift;  // 60 + l - 64
};

constexpr auto decimal_divisors = [] {
  std::array<divisor, 10> table{};
  for (std::size_t j = 1; j <= 9; ++j) {
    const std::uint64_t d = powers_of_ten[j];
    const int l = 64 - std::countl_zero(d - 1);
    const wide m = ((wide{1} << (60 + l)) + d - 1) / d;
    table[j] = {static_cast<std::uint64_t>(m), l - 4};
  }
  return table;
}();

[[gnu::always_inline]] inline std::uint64_t divide_by_power(std::uint64_t u, int j) {
  const divisor d = decimal_divisors[static_cast<std::size_t>(j)];
  return static_cast<std::uint64_t>(static_cast<wide>(u) * d.multiplier >> 64) >> d.high_shift;
}

// n '0's at out, n from 1 to 32, as four stores of eight ending at or
// before out + n: the lowest may start up to ten bytes before out, where
// the caller writes its digits afterwards.
[[gnu::always_inline]] inline void zeros_back(char* out, int n) {
  for (int i = 1; i <= 4; ++i) std::memcpy(out + std::max(n - 8 * i, -10), "00000000", 8);
}

}  // namespace zeph::detail::integer_path
