// Small writers shared by the image writers: runs of one character, copies,
// blanks and sign, and the two-digit table. Internal.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zeph::detail {

/// "00" to "99", the two digits of i at 2i and 2i + 1.
inline constexpr auto digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

inline constexpr auto powers_of_ten = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

/// The number of decimal digits of `value` (1 for 0). From the bit length:
/// 1233 / 4096 is just above log10(2), so the guess is the length or one
/// less, and one comparison settles it. Setting the low bit changes no
/// comparison with a power of ten above 1, and makes 0 count as one digit.
inline std::size_t decimal_length(std::uint64_t value) {
  value |= 1;
  const auto bits = static_cast<std::size_t>(64 - std::countl_zero(value));
  const std::size_t guess = bits * 1233 >> 12;
  return guess + (guess < powers_of_ten.size() && value >= powers_of_ten[guess] ? 1 : 0);
}

// Runs and copies are a few bytes long. The empty statement that takes the
// pointer keeps each a loop of stores: without it the compiler may make a
// memset or memcpy call of one (flags that forbid this belong to the build
// of this library and can be lost when a consumer links it with LTO).
inline char* repeat(char* out, char c, int n) {
  for (int i = 0; i < n; ++i) {
    *out++ = c;
    asm("" : "+r"(out));
  }
  return out;
}

inline char* copy(char* out, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    *out++ = text[i];
    asm("" : "+r"(out));
  }
  return out;
}

/// `n` bytes from `from` to `to`, n from 1 to 64, as two overlapping copies
/// of a fixed size: the class of n, not each length, is a branch, and no
/// call is made whatever the consumer's link-time flags.
template <std::size_t size>
inline void copy_two(char* to, const char* from, std::size_t n) {
  char head[size], tail[size];
  std::memcpy(head, from, size);
  std::memcpy(tail, from + n - size, size);
  std::memcpy(to, head, size);
  std::memcpy(to + n - size, tail, size);
}

inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 32) return copy_two<32>(to, from, n);
  if (n >= 16) return copy_two<16>(to, from, n);
  if (n >= 8) return copy_two<8>(to, from, n);
  if (n >= 4) return copy_two<4>(to, from, n);
  if (n >= 2) return copy_two<2>(to, from, n);
  if (n == 1) *to = *from;
}

/// min(a, b) and max(x, 0) as arithmetic: as selections the compiler may
/// make them branches, which data mispredicts.
constexpr int at_most(int a, int b) { return b + ((a - b) & ((a - b) >> 31)); }
constexpr int at_least_zero(int x) { return x & ~(x >> 31); }

/// n >= 8 blanks as overlapping stores of 8 or 16 that stay inside the n:
/// long runs of Fore cost a store per 16 characters, not one per blank, and
/// up to 64 the stores' shape depends only on whether n reaches 16.
inline void long_blanks(char* out, int n) {
  constexpr char blanks[] = "                ";
  if (n < 16) {
    std::memcpy(out, blanks, 8);
    std::memcpy(out + n - 8, blanks, 8);
    return;
  }
  if (n <= 64) {
    std::memcpy(out, blanks, 16);
    std::memcpy(out + at_most(16, n - 16), blanks, 16);
    std::memcpy(out + at_most(32, n - 16), blanks, 16);
    std::memcpy(out + n - 16, blanks, 16);
    return;
  }
  for (int i = 0; i < n - 16; i += 16) {
    std::memcpy(out + i, blanks, 16);
    asm("" : "+r"(out));
  }
  std::memcpy(out + n - 16, blanks, 16);
}

/// '-' for a negative value, else ' ', with no branch on the sign.
constexpr char sign_or_blank(bool negative) {
  return static_cast<char>(' ' + ('-' - ' ') * (negative ? 1 : 0));
}

/// n blanks, or n - 1 blanks and a minus sign, which is always written.
/// The shape depends on n alone, not on the sign, which is data: with
/// n > 0 the last of n characters is the blank or the minus; otherwise a
/// '-' is stored either way and kept only for a negative value (a digit
/// always follows and overwrites it). Up to eight blanks are one store of
/// eight: every image has at least three more characters after its blanks
/// ("0.0" at the shortest), which overwrite the rest.
inline char* blanks_and_sign(char* out, bool negative, int n) {
  if (n > 0) {
    if (n <= 4) {
      std::memcpy(out, "    ", 4);
    } else if (n <= 8) {
      std::memcpy(out, "        ", 8);
    } else {
      long_blanks(out, n);
    }
    out += n;
    out[-1] = sign_or_blank(negative);
    return out;
  }
  *out = '-';
  return out + (negative ? 1 : 0);
}

}  // namespace zeph::detail
