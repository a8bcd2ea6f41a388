// The single-precision fast path against the full routine on the software
// arithmetic, over the sampled encodings; the x87 comparison is in the
// x87 tests, the exhaustive one in zeph-float-check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "eight_digits.hpp"
#include "float_digits.hpp"
#include "float_samples.hpp"
#include "sixteen_digits.hpp"

namespace zeph {
namespace {

std::string full_software(extended_bits x, testing::float_layout l) {
  std::string text(max_image_length, '\0');
  text.resize(detail::full_image_software({x.sign_exponent, x.significand}, text.data(), 0,
                                          static_cast<field>(l.fore), static_cast<field>(l.aft),
                                          static_cast<field>(l.exp)));
  return text;
}

TEST(float_path, gives_the_full_routines_bytes_on_the_samples) {
  std::size_t served = 0, fallbacks = 0;
  for (const std::uint32_t bits : testing::float_samples(1u << 19 | 7)) {
    for (const auto l : testing::float_layouts(bits)) {
      const std::string fast = testing::fast_image(bits, l);
      if (fast.empty()) {
        ++fallbacks;
        continue;
      }
      ++served;
      ASSERT_EQ(fast, full_software(to_extended_bits(std::bit_cast<float>(bits)), l))
          << std::hex << "bits 0x" << bits << std::dec << " layout " << l.fore << ',' << l.aft << ','
          << l.exp;
    }
  }
  EXPECT_GT(served, 100000u);
  EXPECT_GT(fallbacks, 0u);  // the carries, subnormals, zeros and specials
}

TEST(float_path, gives_the_full_routines_bytes_on_wide_significands) {
  std::size_t served = 0;
  for (const extended_bits x : testing::wide_samples(8000)) {
    for (const auto l : testing::float_layouts(static_cast<std::uint32_t>(x.significand >> 11))) {
      const std::string fast = testing::fast_image(x, l);
      if (fast.empty()) continue;
      ++served;
      ASSERT_EQ(fast, full_software(x, l))
          << std::hex << "encoding " << x.sign_exponent << ' ' << x.significand << std::dec << " layout "
          << l.fore << ',' << l.aft << ',' << l.exp;
    }
  }
  EXPECT_GT(served, 250000u);
}

TEST(float_path, leaves_other_values_and_layouts_to_the_full_routine) {
  // Zeros, specials, and the subnormals below 2^-142 (binades -149 to
  // -143); from 2^-142 on the path serves subnormals too.
  const std::uint32_t single_valued[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x0000007Fu,
                                         0x8000007Fu, 0x7F800000u, 0xFF800000u, 0x7FC00000u};
  for (const std::uint32_t bits : single_valued) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(testing::fast_image(bits, {2, 5, 3}), "");
  }
  EXPECT_EQ(testing::fast_image(0x00000080u, {2, 5, 3}), " 1.79366E-43");
  EXPECT_EQ(testing::fast_image(0x807FFFFFu, {2, 5, 3}), "-1.17549E-38");
  EXPECT_EQ(testing::fast_image(0x420BF2D7u, {2, 18, 3}), "");  // Aft beyond 17
  EXPECT_EQ(testing::fast_image(0x420BF2D7u, {2, 10, 0}), "");  // fixed Aft beyond 9
  // 9.9999 under Aft 2 carries into a new digit: the full routine's case.
  EXPECT_EQ(testing::fast_image(0x411FFF97u, {2, 2, 3}), "");
  EXPECT_EQ(testing::fast_image(0x420BF2D7u, {2, 5, 3}), " 3.49871E+01");
  // Binades beyond those served, and an unnormal.
  EXPECT_EQ(testing::fast_image(extended_bits{16383 + 128, 1ull << 63}, {2, 5, 3}), "");
  EXPECT_EQ(testing::fast_image(extended_bits{16383 - 143, ~0ull}, {2, 5, 3}), "");
  EXPECT_EQ(testing::fast_image(extended_bits{16383, 1ull << 62}, {2, 5, 3}), "");
}

// 1 + 2^-(a+1) times 10^a is a whole number and a half: under Aft a the
// half-adjust meets it exactly, which the roads that take the digits from
// a product's high word hand to the exact rounding.
TEST(float_path, gives_the_full_routines_bytes_on_exact_halves) {
  for (int aft = 1; aft <= detail::exponent_aft_limit; ++aft) {
    for (const float sign : {1.0f, -1.0f}) {
      const float value = sign * (1.0f + std::ldexp(1.0f, -(aft + 1)));
      SCOPED_TRACE(value);
      const extended_bits x = to_extended_bits(value);
      const std::string fast = testing::fast_image(x, {2, aft, 3});
      ASSERT_FALSE(fast.empty());
      EXPECT_EQ(fast, full_software(x, {2, aft, 3}));
    }
  }
  EXPECT_EQ(testing::fast_image(to_extended_bits(1.25f), {2, 1, 3}), " 1.3E+00");
  EXPECT_EQ(testing::fast_image(to_extended_bits(-1.125f), {2, 2, 3}), "-1.13E+00");
}

// Small values under the exponent layouts the high word serves: around
// each count of coarse steps the full routine takes before its product
// (k = frac - D of 22, 23, 44 and 45 and the table's end), where each
// step adds a rounding the word's margin must cover.
TEST(float_path, gives_the_full_routines_bytes_across_the_coarse_steps) {
  std::size_t served = 0, tried = 0;
  for (int aft = 0; aft <= 12; ++aft) {
    const int frac = aft == 0 ? 1 : aft;
    for (const int k : {21, 22, 23, 24, 43, 44, 45, 46, 50}) {
      const int decimal = frac - k;
      if (decimal < -38) continue;
      for (const double mantissa : {1.0000001, 1.5, 3.7, 6.02214, 9.999999}) {
        for (const float sign : {1.0f, -1.0f}) {
          const float value = sign * static_cast<float>(mantissa * std::pow(10.0, decimal));
          const testing::float_layout l = {2, aft, 3};
          SCOPED_TRACE(value);
          const extended_bits x = to_extended_bits(value);
          const std::string fast = testing::fast_image(x, l);
          ++tried;
          if (fast.empty()) continue;
          ++served;
          ASSERT_EQ(fast, full_software(x, l)) << value << " aft " << aft;
        }
      }
    }
  }
  EXPECT_GT(served, tried * 9 / 10);
}

// The machine's sixteen-digit writers against plain conversion: every power
// of ten and its neighbours (where lanes carry), equal digits, and a
// stride through the range that varies every lane; below 10^15 also
// right-justified with either sign.
TEST(float_path, sixteen_digit_writer_gives_every_digit) {
  std::vector<std::uint64_t> values = {1234567890123456, 9876543210987654, 1111111111111111,
                                       5555555555555555};
  for (std::uint64_t p = 1; p < 10000000000000000; p *= 10)
    for (const std::uint64_t v : {p - 1, p, p + 1, 9 * p, 10 * p - 1}) values.push_back(v);
  for (std::uint64_t v = 0; v < 10000000000000000 - 99999999977; v += 99999999977) values.push_back(v);
  for (const std::uint64_t v : values) {
    char written[16], expected[17];
    detail::integer_path::sixteen_digits_before(written + 16, v);
    std::snprintf(expected, sizeof expected, "%016llu", static_cast<unsigned long long>(v));
    ASSERT_EQ(std::string_view(written, 16), std::string_view(expected, 16)) << v;
    if (v >= 1000000000000000) continue;
    // Right-justified under blanks, with the sign before the first digit.
    for (const bool negative : {false, true}) {
      detail::integer_path::justified_digits_before(written + 16, v, negative);
      std::snprintf(expected, sizeof expected, "%16lld", (negative ? -1 : 1) * static_cast<long long>(v));
      if (negative && v == 0) expected[14] = '-';  // a negative value's image keeps its sign
      ASSERT_EQ(std::string_view(written, 16), std::string_view(expected, 16)) << v << " " << negative;
    }
  }
}

// The word writers against plain conversion: every value of four digits;
// eight digits at every power of ten and its neighbours and on a stride
// that varies every lane; and each run's stores, which must write exactly
// its bytes: the bytes around them stay as they were.
TEST(float_path, digit_words_give_every_digit_and_write_only_their_run) {
  using namespace detail::integer_path;
  char expected[24];
  for (std::uint64_t v = 0; v < 10000; ++v) {
    const std::uint64_t word = four_digits(v);
    std::snprintf(expected, sizeof expected, "%04llu", static_cast<unsigned long long>(v));
    ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(&word), 4), std::string_view(expected, 4)) << v;
  }
  std::vector<std::uint64_t> values = {12345678, 87654321, 11111111, 55555555, 99999999};
  for (std::uint64_t p = 1; p < 100000000; p *= 10)
    for (const std::uint64_t v : {p - 1, p, p + 1, 9 * p, 10 * p - 1}) values.push_back(v);
  for (std::uint64_t v = 0; v < 100000000; v += 9973) values.push_back(v);
  for (const std::uint64_t v : values) {
    const std::uint64_t word = eight_digits(v);
    std::snprintf(expected, sizeof expected, "%08llu", static_cast<unsigned long long>(v));
    ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(&word), 8), std::string_view(expected, 8)) << v;
  }
  const std::uint64_t word = eight_digits(12345678);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    char head[24], tail[24];
    std::memset(head, '.', sizeof head);
    std::memset(tail, '.', sizeof tail);
    store_head(head + 8, word, n);
    store_tail(tail + 8 + n, word, n);
    const std::string dots(8, '.');
    EXPECT_EQ(std::string_view(head, 16 + n), dots + std::string("12345678").substr(0, n) + dots);
    EXPECT_EQ(std::string_view(tail, 16 + n), dots + std::string("12345678").substr(8 - n) + dots);
  }
}

// The runs of n digits and the integral parts of every length, against
// plain conversion, with the bytes around each run unchanged; a mantissa's
// stores may reach three bytes past it, where the exponent follows.
TEST(float_path, digit_runs_have_every_length) {
  using namespace detail::integer_path;
  for (int n = 1; n <= 18; ++n) {
    SCOPED_TRACE(n);
    for (const std::uint64_t v :
         {std::uint64_t{0}, std::uint64_t{7}, detail::powers_of_ten[n] - 1, detail::powers_of_ten[n] / 3}) {
      char out[48], expected[48];
      std::memset(out, '.', sizeof out);
      std::snprintf(expected, sizeof expected, "%0*llu", n, static_cast<unsigned long long>(v));
      EXPECT_EQ(digits18(out + 8, v, n) - out, 8 + n);
      EXPECT_EQ(std::string_view(out, 16 + n), std::string(8, '.') + expected + std::string(8, '.')) << v;
      if (v == 0) continue;
      // The same value as an integral part ending at out + 30.
      std::memset(out, '.', sizeof out);
      const int length = std::snprintf(expected, sizeof expected, "%llu", static_cast<unsigned long long>(v));
      digits_before(out + 30, v, length);
      EXPECT_EQ(std::string_view(out + 22 - length, 16 + length),
                std::string(8, '.') + expected + std::string(8, '.'));
      if (n < 2 || v < detail::powers_of_ten[n - 1]) continue;
      // As a mantissa of n digits: the first, the point, the rest.
      std::memset(out, '.', sizeof out);
      EXPECT_EQ(mantissa(out + 8, v, n) - out, 9 + n);
      EXPECT_EQ(std::string_view(out, 8), std::string(8, '.'));
      EXPECT_EQ(
          std::string_view(out + 8, n + 1),
          std::string(1, expected[0]) + "." + std::string(expected + 1, static_cast<std::size_t>(n - 1)));
      EXPECT_EQ(std::string_view(out + 12 + n, 8), std::string(8, '.'));
    }
  }
}

}  // namespace
}  // namespace zeph
