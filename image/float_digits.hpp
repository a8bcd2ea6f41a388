// The digit writers of the integer image path: quotients by small powers
// of ten as products, runs of up to eight digits as one word of digits
// (eight_digits.hpp) stored in a shape set by the run's length, longer
// runs split into such words, runs of zeros as a few wide stores; integral
// parts of sixteen digits come from the machine's own writer. Internal.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "eight_digits.hpp"
#include "image_write.hpp"
#include "sixteen_digits.hpp"
#include "wide_integer.hpp"

namespace zeph::detail::integer_path {

// floor(u / 10^j) for u < 2^60 and j from 1 to 9, by a product: with
// l = ceil(log2 10^j), the multiplier ceil(2^(60+l) / 10^j) has at most 61
// bits, and shifting the product right by 60 + l gives the quotient of
// every 60-bit dividend. As l >= 4 that is the high word shifted by l - 4.
struct divisor {
  std::uint64_t multiplier;
  int high_shift;  // 60 + l - 64
};

inline constexpr auto decimal_divisors = [] {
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

constexpr std::uint64_t power_of_ten(int j) { return powers_of_ten[static_cast<std::size_t>(j)]; }

// n digits of x below 10^n through a binary fraction: y / 2^57 is
// x / 10^(n-1) plus less than x / 2^57, which is below 10^-(n-1) for n up
// to 9, so every digit taken by multiplying the fraction by 100 (or 10)
// is exact: one product per pair. For a short run this takes fewer
// instructions than a word of eight digits.
constexpr int fraction_bits = 57;
constexpr std::uint64_t fraction_mask = (1ull << fraction_bits) - 1;

inline constexpr auto digit_scales = [] {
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

/// Exactly n digits of x < 10^n, n from 1 to 9, leading zeros included:
/// the digits of x x 10^(8 - n) lead the word (of four up to four
/// digits).
[[gnu::always_inline]] inline char* digits9(char* out, std::uint64_t x, int n) {
  if (n == 9) {
    const std::uint64_t first = x / hundred_million;
    *out++ = static_cast<char>('0' + first);
    std::uint64_t word = eight_digits(x - first * hundred_million);
    std::memcpy(out, &word, 8);
    return out + 8;
  }
  store_head(out, n <= 4 ? four_digits(x * power_of_ten(4 - n)) : eight_digits(x * power_of_ten(8 - n)), n);
  return out + n;
}

/// The point and exactly n digits of x < 10^n after it, n from 1 to 9:
/// for 3 and 7 digits the point and the digits of x x 10 fill one word of
/// four or eight bytes (its last digit, a zero, shifted out), one store.
[[gnu::always_inline]] inline char* point_and_digits9(char* point, std::uint64_t x, int n) {
  if (n == 3) {
    const auto word = static_cast<std::uint32_t>(four_digits(x * 10) << 8 | '.');
    std::memcpy(point, &word, 4);
    return point + 4;
  }
  if (n == 7) {
    const std::uint64_t word = eight_digits(x * 10) << 8 | '.';
    std::memcpy(point, &word, 8);
    return point + 8;
  }
  *point = '.';
  return digits9(point + 1, x, n);
}

/// Exactly n digits of x < 10^n, n from 1 to 18: two runs of at most nine.
[[gnu::always_inline]] inline char* digits18(char* out, std::uint64_t x, int n) {
  if (n <= 9) return digits9(out, x, n);
  const std::uint64_t high = x / 1000000000;
  out = digits9(out, high, n - 9);
  return digits9(out, x - high * 1000000000, 9);
}

/// The s digits of u < 10^s, s from 2 to 18, with the point after the
/// first. At least three characters follow them, which the caller writes
/// afterwards, and a store here may reach into those three: up to nine
/// digits the fraction's digits lead one word, of eight where they and the
/// three fill it, else of four.
[[gnu::always_inline]] inline char* mantissa(char* out, std::uint64_t u, int s) {
  if (s >= 17) [[unlikely]] {
    // The first digit or two, then the machine's sixteen.
    const std::uint64_t top = u / powers_of_ten[16], low = u - top * powers_of_ten[16];
    if (s == 17) {
      out[0] = static_cast<char>('0' + top);
    } else {
      out[0] = digit_pairs[2 * top];
      out[2] = digit_pairs[2 * top + 1];
    }
    out[1] = '.';
    sixteen_digits_before(out + 1 + s, low);
    return out + 1 + s;
  }
  if (s > 9) [[unlikely]] {
    // The sixteen digits of u, 16 - s of them leading zeros: the first
    // digit, then s - 9 from the higher word and the lower word whole.
    std::uint64_t words[2];
    sixteen_digit_words(u, words);
    out[0] = static_cast<char>(words[0] >> 8 * (16 - s));
    out[1] = '.';
    store_head(out + 2, words[0] >> 8 * (17 - s), s - 9);
    std::memcpy(out + s - 7, &words[1], 8);
    return out + 1 + s;
  }
  // u x 10^(9 - s) has nine digits: the first, and a word of the rest.
  out[1] = '.';
  if (s == 6 || s == 7) {
    // Two or three pairs from a binary fraction: fewer instructions here.
    const std::uint64_t y = u * digit_scales[static_cast<std::size_t>(s)];
    out[0] = static_cast<char>('0' + (y >> fraction_bits));
    return fraction_digits(out + 2, y, s - 1);
  }
  if (s >= 8) {
    const std::uint64_t nine = u * power_of_ten(9 - s);
    const std::uint64_t first = nine / hundred_million;
    const std::uint64_t word = eight_digits(nine - first * hundred_million);
    out[0] = static_cast<char>('0' + first);
    std::memcpy(out + 2, &word, 8);
  } else {
    // u x 10^(5 - s) has five digits: the first, and four.
    const std::uint64_t five = u * power_of_ten(5 - s);
    const std::uint64_t first = five / 10000;
    const auto word = static_cast<std::uint32_t>(four_digits(five - first * 10000));
    out[0] = static_cast<char>('0' + first);
    std::memcpy(out + 2, &word, 4);
  }
  return out + 1 + s;
}

/// "E", the sign and the two digits of each exponent from -99 to 99, one
/// word each: under Exp 3 the exponent part is one load and one store.
constexpr int exponent_word_limit = 99;
inline constexpr auto exponent_words = [] {
  std::array<std::uint32_t, 2 * exponent_word_limit + 1> words{};
  for (int e = -exponent_word_limit; e <= exponent_word_limit; ++e) {
    const auto magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
    const std::uint32_t sign = e < 0 ? '-' : '+';
    words[static_cast<std::size_t>(e + exponent_word_limit)] =
        'E' | sign << 8 | ('0' + magnitude / 10) << 16 | ('0' + magnitude % 10) << 24;
  }
  return words;
}();
static_assert(exponent_words[0] == ('E' | '-' << 8 | '9' << 16 | '9' << 24) &&
              exponent_words[exponent_word_limit + 7] == ('E' | '+' << 8 | '0' << 16 | '7' << 24));

/// "E", the sign and the digits of an exponent below 100 in magnitude, as
/// every exponent of the range is (about 10^-38 to 10^38): with Exp >= 3
/// always two digits after Exp - 3 zeros, and under Exp 3 one word.
[[gnu::always_inline]] inline char* exponent_part(char* out, int value, int exp) {
  if (exp == 3) {
    std::memcpy(out, &exponent_words[static_cast<std::size_t>(value + exponent_word_limit)], 4);
    return out + 4;
  }
  const auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  *out++ = 'E';
  *out++ = static_cast<char>('+' + (value < 0 ? 2 : 0));
  if (exp >= 3) {
    out = repeat(out, '0', exp - 3);
    std::memcpy(out, &digit_pairs[2 * magnitude], 2);
    return out + 2;
  }
  if (magnitude >= 10) *out++ = digit_pairs[2 * magnitude];
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

/// The `length` digits of x ending before `end`, length its decimal
/// length: up to two as they are, up to sixteen the last bytes of one
/// word or two, else two at a time from the right.
[[gnu::always_inline]] inline void digits_before(char* end, std::uint64_t x, int length) {
  if (length == 1) {
    end[-1] = static_cast<char>('0' + x);
    return;
  }
  if (length == 2) {
    std::memcpy(end - 2, &digit_pairs[2 * x], 2);
    return;
  }
  if (length <= 4) return store_head(end - length, four_digits(x) >> 8 * (4 - length), length);
  if (length <= 8) return store_tail(end, eight_digits(x), length);
  if (length <= 16) {
    std::uint64_t words[2];
    sixteen_digit_words(x, words);
    std::memcpy(end - 8, &words[1], 8);
    return store_tail(end - 8, words[0], length - 8);
  }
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

/// The 18 digits of 10^17 <= u < 10^18 ending before `end`: the first two
/// from a pair, the rest by the machine's sixteen-digit writer.
[[gnu::always_inline]] inline void eighteen_digits_before(char* end, std::uint64_t u) {
  const std::uint64_t top = u / powers_of_ten[16];
  std::memcpy(end - 18, &digit_pairs[2 * top], 2);
  sixteen_digits_before(end, u - top * powers_of_ten[16]);
}

/// n '0's at out, n from 1 to 32, as four stores of eight ending at or
/// before out + n: the lowest may start up to ten bytes before out, where
/// the caller writes its digits afterwards.
[[gnu::always_inline]] inline void zeros_back(char* out, int n) {
  for (int i = 1; i <= 4; ++i) std::memcpy(out + std::max(n - 8 * i, -10), "00000000", 8);
}

}  // namespace zeph::detail::integer_path
