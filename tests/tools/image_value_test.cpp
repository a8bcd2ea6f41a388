// zeph-image's value reading against the C library and against exact
// arithmetic: random decimals of every magnitude, and decimals built to lie
// exactly halfway between two values of a type and just beside it, read as
// single, double and extended. The suite runs a sample; the decimal-check
// target runs 10^6 (ZEPH_DECIMAL_CASES sets the count).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <version>

#include "exact.hpp"
#include "value.hpp"

namespace zeph::tool {
namespace {

constexpr bool long_double_is_x87 =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

long case_count() {
  const char* set = std::getenv("ZEPH_DECIMAL_CASES");
  return set != nullptr ? std::atol(set) : 20000;
}

std::string random_decimal(std::mt19937_64& random) {
  static constexpr int ranges[][2] = {{-47, 40}, {-330, 310}, {-4960, 4940}};
  const auto& range = ranges[random() % 3];
  const int length = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 40 : 20));
  std::string digits;
  for (int i = 0; i < length; ++i) digits += static_cast<char>('0' + random() % 10);
  const int exponent = range[0] + static_cast<int>(random() % static_cast<unsigned>(range[1] - range[0]));
  switch (random() % 3) {
    case 0:
      return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    case 1:
      return "0." + std::string(random() % 50, '0') + digits;
    default:
      return digits + "E+" + std::to_string(random() % 40);
  }
}

// The text as read by parse_value, as bits comparable with the C library's.
value read(const std::string& text, precision type) {
  value_error error;
  const auto v = parse_value(text, type, error);
  EXPECT_TRUE(v.has_value()) << error.reason;
  return v.value_or(value{});
}

decimal_parts parts_of(const std::string& text) {
  decimal_parts parts;
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = std::string_view(text).substr(0, e);
  const std::size_t point = mantissa.find('.');
  parts.whole = mantissa.substr(0, point);
  if (point != std::string_view::npos) parts.fraction = mantissa.substr(point + 1);
  if (e != std::string::npos) parts.exponent = std::atol(text.c_str() + e + 1);
  return parts;
}

// Whether `bits` is the extended value nearest the decimal `text`, ties to
// even, by exact comparison with the midpoints around it.
bool is_nearest_extended(const std::string& text, extended_bits bits) {
  const decimal_parts parts = parts_of(text);
  const int field = bits.sign_exponent & 0x7FFF;
  const std::uint64_t s = bits.significand;
  if (field == 0x7FFF) return compare_exact(parts, 1, ~std::uint64_t{0}, 16383 - 64) >= 0;
  if (s == 0) return compare_exact(parts, 0, 1, -16446) <= 0;
  const std::int64_t k = (field == 0 ? 1 : field) - 16383 - 63;  // the value is s x 2^k
  const bool even = (s & 1) == 0;
  const int above = compare_exact(parts, s >> 63, s << 1 | 1, k - 1);
  const bool binade_bottom = s == std::uint64_t{1} << 63 && field > 1;  // the value below is half as far
  const int below = binade_bottom ? compare_exact(parts, 1, ~std::uint64_t{0}, k - 2)
                                  : compare_exact(parts, (s - 1) >> 63, (s << 1) - 1, k - 1);
  return (above < 0 || (above == 0 && even)) && (below > 0 || (below == 0 && even));
}

// The same for single and double. In units of a quarter of the type's
// quantum at `bits` (2^j), the value is n, and its midpoints n + 2 and n - 2,
// or n - 1 at the bottom of a binade above the least normal one.
bool is_nearest_narrow(const std::string& text, precision type, extended_bits bits) {
  const bool single = type == precision::single;
  const int digits = single ? 24 : 53;
  const std::int64_t min_exponent = single ? -126 : -1022, max_exponent = single ? 127 : 1023;
  const decimal_parts parts = parts_of(text);
  const int field = bits.sign_exponent & 0x7FFF;
  if (field == 0x7FFF)
    return compare_exact(parts, 0, (std::uint64_t{2} << digits) - 1, max_exponent - digits) >= 0;
  if (bits.significand == 0) return compare_exact(parts, 0, 1, min_exponent - digits) <= 0;
  const std::int64_t e = field - 16383;  // the value is in [2^e, 2^(e+1))
  const std::int64_t j = std::max(e, min_exponent) - (digits - 1) - 2;
  const std::uint64_t n = bits.significand >> (63 + j - e);
  const bool even = (n >> 2 & 1) == 0;
  const bool binade_bottom = n == std::uint64_t{1} << (digits + 1) && e > min_exponent;
  const int above = compare_exact(parts, 0, n + 2, j);
  const int below = compare_exact(parts, 0, n - (binade_bottom ? 1 : 2), j);
  return (above < 0 || (above == 0 && even)) && (below > 0 || (below == 0 && even));
}

// Disagreements with strtof and strtod, each proven in the tool's favour.
long c_library_misreadings[2] = {};

void check_narrow(const std::string& text, precision type, std::uint64_t c_library) {
  const value v = read(text, type);
  if (v.encoding == c_library) return;
  ++c_library_misreadings[type == precision::single ? 0 : 1];
  EXPECT_TRUE(is_nearest_narrow(text, type, v.bits)) << std::hex << v.encoding << " against " << c_library;
  const extended_bits theirs =
      type == precision::single
          ? to_extended_bits(std::bit_cast<float>(static_cast<std::uint32_t>(c_library)))
          : to_extended_bits(std::bit_cast<double>(c_library));
  EXPECT_FALSE(is_nearest_narrow(text, type, theirs));
}

void check_decimal(const std::string& text, bool exactly) {
  SCOPED_TRACE(text);
  check_narrow(text, precision::single, std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)));
  check_narrow(text, precision::double_precision,
               std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)));
  const value extended = read(text, precision::extended);
  if constexpr (long_double_is_x87) {
    const extended_bits expected = to_extended_bits(std::strtold(text.c_str(), nullptr));
    EXPECT_EQ(extended.bits.sign_exponent, expected.sign_exponent);
    EXPECT_EQ(extended.bits.significand, expected.significand);
  }
  if (exactly) {
    EXPECT_TRUE(is_nearest_extended(text, extended.bits));
    EXPECT_TRUE(is_nearest_narrow(text, precision::single, read(text, precision::single).bits));
    EXPECT_TRUE(
        is_nearest_narrow(text, precision::double_precision, read(text, precision::double_precision).bits));
  }
}

// Random decimals; every tenth also checked exactly, which holds where no
// C library conversion to extended is at hand and checks the ones that are.
TEST(image_tool_value, decimals_as_the_c_library_reads_them) {
  std::mt19937_64 random(30);
  const long count = case_count();
  c_library_misreadings[0] = c_library_misreadings[1] = 0;
  for (long i = 0; i < count; ++i) check_decimal(random_decimal(random), i % 10 == 0);
  std::printf("%ld decimals; read otherwise, and shown wrong there, by strtof %ld, by strtod %ld\n", count,
              c_library_misreadings[0], c_library_misreadings[1]);
}

// A decimal with more digits after the ones given: just above them.
std::string just_above(std::string exact) {
  if (exact.find('.') == std::string::npos) exact += ".";
  return exact + "000000000001";
}

// Extended values of random significands and exponents, and the decimals
// of their upper midpoints: exactly there (ties to even), just above (the
// next value up) and just above the lower midpoint (the value itself).
TEST(image_tool_value, extended_midpoints_round_to_nearest_even) {
  std::mt19937_64 random(31);
  const long count = std::max(case_count() / 20, 200L);
  for (long i = 0; i < count; ++i) {
    const std::uint64_t s = random() | std::uint64_t{1} << 63 | 1;            // never a binade's bottom
    const auto exponent = static_cast<std::int64_t>(random() % 7000) - 3500;  // decimals under 4096 digits
    const extended_bits bits{static_cast<std::uint16_t>(exponent + 63 + 16383), s};
    const extended_bits next =
        s == ~std::uint64_t{0}
            ? extended_bits{static_cast<std::uint16_t>(bits.sign_exponent + 1), std::uint64_t{1} << 63}
            : extended_bits{bits.sign_exponent, s + 1};
    const std::string midpoint = exact_decimal(s >> 63, s << 1 | 1, exponent - 1);
    const std::string lower = exact_decimal((s - 1) >> 63, (s << 1) - 1, exponent - 1);
    const struct {
      std::string text;
      extended_bits expected;
    } cases[] = {
        {midpoint, (s & 1) == 0 ? bits : next}, {just_above(midpoint), next}, {just_above(lower), bits}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text.substr(0, 60));
      const value v = read(c.text, precision::extended);
      EXPECT_EQ(v.bits.sign_exponent, c.expected.sign_exponent);
      EXPECT_EQ(v.bits.significand, c.expected.significand);
    }
  }
}

// The same for single and double midpoints, against strtof and strtod.
TEST(image_tool_value, narrow_midpoints_as_the_c_library_reads_them) {
  std::mt19937_64 random(32);
  const long count = std::max(case_count() / 20, 200L);
  c_library_misreadings[0] = c_library_misreadings[1] = 0;
  for (long i = 0; i < count; ++i) {
    const bool single = i % 2 == 0;
    const int digits = single ? 24 : 53;
    const std::uint64_t s = (random() >> (64 - digits)) | std::uint64_t{1} << (digits - 1);
    const std::int64_t exponent =
        static_cast<std::int64_t>(random() % (single ? 250 : 2000)) - (single ? 150 : 1075);
    const std::string midpoint = exact_decimal(0, s << 1 | 1, exponent - 1);
    for (const std::string& text : {midpoint, just_above(midpoint)}) check_decimal(text, true);
  }
  std::printf("%ld midpoints; read otherwise, and shown wrong there, by strtof %ld, by strtod %ld\n",
              2 * count, c_library_misreadings[0], c_library_misreadings[1]);
}

struct exact_case {
  const char* text;
  precision type;
  std::uint64_t encoding;  // single and double
  extended_bits bits;      // extended
  range fit;
};

// Edges of each type: the least subnormal and half of it, the largest
// finite value and the overflow threshold, in decimal and hexadecimal.
TEST(image_tool_value, edges_of_each_type) {
  const exact_case cases[] = {
      {"1.4012984643e-45", precision::single, 0x00000001, {}, range::inside},
      // Three quarters of a quantum above 0x0066CA88: the GNU C library's
      // strtof (2.36) gives 0x0066CA88, from this exact decimal only.
      {"9."
       "43987618186726493823192600522137328412920863688644243414375445359046834167826567352221900364384055137"
       "63427734375e-39",
       precision::single,
       0x0066CA89,
       {},
       range::inside},
      {"7.006492321624085e-46", precision::single, 0x00000000, {}, range::underflow},
      {"7.0064923216240862e-46", precision::single, 0x00000001, {}, range::inside},
      {"3.4028235677973366e38", precision::single, 0x7F7FFFFF, {}, range::inside},
      {"3.4028235677973367e38", precision::single, 0x7F800000, {}, range::overflow},
      {"0x1.fffffefffffffffffp127", precision::single, 0x7F7FFFFF, {}, range::inside},
      {"0x1.fffffep-127", precision::single, 0x00800000, {}, range::inside},
      {"0x1.fffffcp-127", precision::single, 0x007FFFFF, {}, range::inside},
      {"4.9406564584124654e-324", precision::double_precision, 1, {}, range::inside},
      {"2.4703282292062327e-324", precision::double_precision, 0, {}, range::underflow},
      {"2.4703282292062328e-324", precision::double_precision, 1, {}, range::inside},
      {"0x1.fffffffffffff7ffp1023", precision::double_precision, 0x7FEFFFFFFFFFFFFF, {}, range::inside},
      {"1.8e308", precision::double_precision, 0x7FF0000000000000, {}, range::overflow},
      {"0x1p-16445", precision::extended, 0, {0, 1}, range::inside},
      {"0x1p-16446", precision::extended, 0, {0, 0}, range::underflow},
      {"0x1.0000000000000000001p-16446", precision::extended, 0, {0, 1}, range::inside},
      {"3.6451995318824746025e-4951", precision::extended, 0, {0, 1}, range::inside},
      {"1.8225997659412373012e-4951", precision::extended, 0, {0, 0}, range::underflow},
      {"0x1.fffffffffffffffcp-16383", precision::extended, 0, {0, 0x7FFFFFFFFFFFFFFF}, range::inside},
      {"0x1.fffffffffffffffdp-16383", precision::extended, 0, {0, 0x7FFFFFFFFFFFFFFF}, range::inside},
      {"0x1.fffffffffffffffep-16383", precision::extended, 0, {1, 0x8000000000000000}, range::inside},
      {"0x1.ffffffffffffffffp-16383", precision::extended, 0, {1, 0x8000000000000000}, range::inside},
      {"0x1.fffffffffffffffe7p16383", precision::extended, 0, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, range::inside},
      {"0x1.ffffffffffffffffp16383", precision::extended, 0, {0x7FFF, 0x8000000000000000}, range::overflow},
      {"1.2e4932", precision::extended, 0, {0x7FFF, 0x8000000000000000}, range::overflow},
      {"0x1.00000000000000018p0", precision::extended, 0, {0x3FFF, 0x8000000000000001}, range::inside},
      {"0x1.00000000000000008p0", precision::extended, 0, {0x3FFF, 0x8000000000000000}, range::inside},
      {"0x00000000000000000000000000000000000001.8p-4",
       precision::extended,
       0,
       {0x3FFB, 0xC000000000000000},
       range::inside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const value v = read(c.text, c.type);
    EXPECT_EQ(v.fit, c.fit);
    if (c.type == precision::extended) {
      EXPECT_EQ(v.bits.sign_exponent, c.bits.sign_exponent);
      EXPECT_EQ(v.bits.significand, c.bits.significand);
    } else {
      EXPECT_EQ(v.encoding, c.encoding);
    }
  }
}

// The bulk road for decimal lines takes what the general one reads alike.
TEST(image_tool_value, the_decimal_line_road_reads_as_the_general_one) {
  std::mt19937_64 random(33);
  for (int i = 0; i < 5000; ++i) {
    std::string text = random_decimal(random);
    if (i % 2 == 0) text = "-" + text;
    SCOPED_TRACE(text);
    float single;
    const value general = read(text, precision::single);
    const bool taken = single_decimal_line(text, single);
#if defined(__cpp_lib_to_chars)
    EXPECT_EQ(taken, general.fit == range::inside);  // values out of range go round, for their warning
#endif
    if (!taken) continue;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(single), general.encoding);
    EXPECT_EQ(general.fit, range::inside);
  }
}

}  // namespace
}  // namespace zeph::tool
