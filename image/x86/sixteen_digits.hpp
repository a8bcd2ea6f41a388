// The sixteen digits of an integral part as one SSE2 vector on x86-64,
// where SSE2 is part of the base instruction set (no build flag, which a
// consumer's link could drop, is needed): the two halves of eight digits
// go to four lanes of four digits, then eight of two, then sixteen bytes
// of one, in a third of the instructions of the word form. Internal.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "lane_quotients.hpp"

namespace zeph::detail::integer_path {

// v / 100 below 10^4 as the high half of v x 5243 shifted by 3, v / 10
// below 100 as the high half of v x 6554.
constexpr short by_hundred = 5243, by_ten = 6554;
constexpr int by_hundred_shift = 3;
static_assert(quotient_exact(by_hundred, 16 + by_hundred_shift, 100, 10000) &&
              quotient_exact(by_ten, 16, 10, 100));

// The sixteen digits of x < 10^16 as characters, leading zeros included.
[[gnu::always_inline]] inline __m128i sixteen_digit_vector(std::uint64_t x) {
  const std::uint64_t high = x / hundred_million;
  __m128i v =
      _mm_set_epi64x(static_cast<long long>(x - high * hundred_million), static_cast<long long>(high));
  // Each half q x 10^4 + r as 32-bit lanes q, r: every lane keeps its
  // upper half zero, so the 16-bit products below see the lane alone.
  const __m128i q4 =
      _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(four_digit_multiplier)), four_digit_shift);
  const __m128i r4 = _mm_sub_epi32(v, _mm_mul_epu32(q4, _mm_set1_epi32(10000)));
  v = _mm_or_si128(q4, _mm_slli_epi64(r4, 32));
  // Each lane q x 100 + r as 16-bit lanes q, r.
  const __m128i q2 = _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi32(by_hundred)), by_hundred_shift);
  const __m128i r2 = _mm_sub_epi16(v, _mm_mullo_epi16(q2, _mm_set1_epi32(100)));
  v = _mm_or_si128(q2, _mm_slli_epi32(r2, 16));
  // Each lane q x 10 + r as bytes q, r, formed as (v << 8) + q (1 - 10 x 2^8).
  const __m128i q1 = _mm_mulhi_epu16(v, _mm_set1_epi16(by_ten));
  v = _mm_add_epi16(_mm_slli_epi16(v, 8), _mm_mullo_epi16(q1, _mm_set1_epi16(static_cast<short>(1 - 2560))));
  return _mm_add_epi8(v, _mm_set1_epi8('0'));
}

/// The same as two words of eight digits, the higher digits first, as
/// they lie in memory.
[[gnu::always_inline]] inline void sixteen_digit_words(std::uint64_t x, std::uint64_t (&words)[2]) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), sixteen_digit_vector(x));
}

/// The sixteen digits of x < 10^16, leading zeros included, ending before
/// `end`: one store, whatever the length.
[[gnu::always_inline]] inline void sixteen_digits_before(char* end, std::uint64_t x) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), sixteen_digit_vector(x));
}

/// The digits of x < 10^15 right-justified in the sixteen bytes before
/// `end`, under blanks, the last of which is the sign: one store, the
/// leading zeros counted from the vector's mask of '0' bytes.
[[gnu::always_inline]] inline void justified_digits_before(char* end, std::uint64_t x, bool negative) {
  const __m128i digits = sixteen_digit_vector(x);
  const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_set1_epi8('0'))));
  const int leading = std::countr_zero(~zeros | 0x8000u);  // the units digit stays
  const justify_row& row = justify_rows[static_cast<std::size_t>(16 * (negative ? 1 : 0) + leading)];
  const __m128i adjust = _mm_load_si128(reinterpret_cast<const __m128i*>(row.bytes.data()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), _mm_sub_epi8(digits, adjust));
}

}  // namespace zeph::detail::integer_path
