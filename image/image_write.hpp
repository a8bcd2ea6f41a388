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

/// n copies of c, n from 8 to 64, as overlapping stores of 8 or 16 that
/// stay inside the n: their shape depends only on whether n reaches 16.
/// Inlined with c a constant, the 16 copies are one constant.
inline void bounded_run(char* out, char c, int n) {
  char block[16];
  std::memset(block, c, sizeof block);
  if (n < 16) {
    std::memcpy(out, block, 8);
    std::memcpy(out + n - 8, block, 8);
    return;
  }
  std::memcpy(out, block, 16);
  std::memcpy(out + at_most(16, n - 16), block, 16);
  std::memcpy(out + at_most(32, n - 16), block, 16);
  std::memcpy(out + n - 16, block, 16);
}

/// n >= 8 copies of c the same way, and beyond 64 a store per 16
/// characters, not one per character.
inline void long_run(char* out, char c, int n) {
  if (n <= 64) return bounded_run(out, c, n);
  char block[16];
  std::memset(block, c, sizeof block);
  for (int i = 0; i < n - 16; i += 16) {
    std::memcpy(out + i, block, 16);
    asm("" : "+r"(out));
  }
  std::memcpy(out + n - 16, block, 16);
}

/// n >= 8 blanks: long runs of Fore.
inline void long_blanks(char* out, int n) { long_run(out, ' ', n); }

/// n copies of c (none when n <= 0) and the end of the run: by size class,
/// two overlapping stores of 4 or 2 below 8 and long_run from 8, every
/// store inside the run, so that it never writes past an image's end.
inline char* repeat(char* out, char c, int n) {
  if (n <= 0) return out;
  if (n >= 8) {
    long_run(out, c, n);
  } else if (n >= 4) {
    char block[4];
    std::memset(block, c, sizeof block);
    std::memcpy(out, block, 4);
    std::memcpy(out + n - 4, block, 4);
  } else if (n >= 2) {
    char block[2];
    std::memset(block, c, sizeof block);
    std::memcpy(out, block, 2);
    std::memcpy(out + n - 2, block, 2);
  } else {
    *out = c;
  }
  return out + n;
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

/// The same for n of at most 8.
inline char* short_blanks_and_sign(char* out, bool negative, int n) {
  if (n > 0) {
    if (n <= 4) {
      std::memcpy(out, "    ", 4);
    } else {
      std::memcpy(out, "        ", 8);
    }
    out += n;
    out[-1] = sign_or_blank(negative);
    return out;
  }
  *out = '-';
  return out + (negative ? 1 : 0);
}

}  // namespace zeph::detail
