// A long double of a wider format than the extended one is rounded to a
// 64-bit significand in integer code: ties to even, at the denormal's last
// place, overflowing to infinity, and never by the caller's rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <zeph/image.hpp>

namespace zeph {
namespace {

constexpr bool long_double_is_quad = std::numeric_limits<long double>::digits == 113;

struct conversion_case {
  const char* name;
  long double value;
  extended_bits expected;
};

std::vector<conversion_case> quad_cases() {
  constexpr std::uint64_t one = 1ull << 63;
  return {
      {"below half", 1 + std::ldexp(1.0L, -65), {0x3FFF, one}},
      {"tie to even stays", 1 + std::ldexp(1.0L, -64), {0x3FFF, one}},
      {"above half", 1 + std::ldexp(1.0L, -64) + std::ldexp(1.0L, -100), {0x3FFF, one | 1}},
      {"tie to even goes up", 1 + std::ldexp(3.0L, -64), {0x3FFF, one | 2}},
      {"negative above half", -(1 + std::ldexp(1.0L, -64) + std::ldexp(1.0L, -100)), {0xBFFF, one | 1}},
      {"carry into the next binade", 2 - std::ldexp(1.0L, -112), {0x4000, one}},
      {"denormal tie to even", std::ldexp(3.0L, -16446), {0x0000, 2}},
      {"denormal below half", std::ldexp(1.0L, -16447), {0x0000, 0}},
      {"largest overflows", std::numeric_limits<long double>::max(), {0x7FFF, one}},
  };
}

TEST(long_double_conversion, rounds_in_integer_code_under_every_rounding_mode) {
  if (!long_double_is_quad) GTEST_SKIP() << "long double converts exactly here";
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const conversion_case& c : quad_cases()) {
      SCOPED_TRACE(::testing::Message() << c.name << ", rounding mode " << mode);
      ASSERT_EQ(std::fesetround(mode), 0);
      const extended_bits bits = to_extended_bits(c.value);
      ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
      EXPECT_EQ(bits.sign_exponent, c.expected.sign_exponent);
      EXPECT_EQ(bits.significand, c.expected.significand);
    }
  }
}

}  // namespace
}  // namespace zeph
