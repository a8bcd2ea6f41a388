// The pair of 64-bit words that stands in for 128-bit integers on 32-bit
// machines, operation by operation against the compiler's own type, on
// random operands and on the edges of each half.
#include "../../image/wide_pair/wide_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zeph {
namespace {

using detail::wide;
// Each operation runs once on the pair and once on the compiler's 128-bit type, and the results
// meet as builtin values. The conversions between the two use the pair's own shift, or and
// narrowing, so a break in those also shows in the checks of other operations. The __extension__
// mark keeps pedantic builds from objecting to the type.
__extension__ typedef unsigned __int128 builtin;

builtin to_builtin(wide w) {
  // The high word is widened before it is shifted: shifting a 64-bit value by 64 is undefined.
  return static_cast<builtin>(static_cast<std::uint64_t>(w >> 64)) << 64 | static_cast<std::uint64_t>(w);
}

wide to_wide(builtin b) {
  return wide{static_cast<std::uint64_t>(b >> 64)} << 64 | static_cast<std::uint64_t>(b);
}

std::vector<builtin> operands() {
  // These sit where a carry or borrow crosses between the halves: 2^64 - 1 plus 1 must carry into
  // the high word, and 2^64 minus 1 must borrow from it.
  std::vector<builtin> values = {0,
                                 1,
                                 2,
                                 3,
                                 ~std::uint64_t{0},
                                 builtin{1} << 63,
                                 builtin{1} << 64,
                                 ~builtin{0},
                                 (builtin{1} << 64) - 1,
                                 (builtin{1} << 64) + 1,
                                 builtin{1} << 127};
  std::mt19937_64 random(27);
  for (int i = 0; i < 300; ++i) {
    const builtin high = random(), low = random();
    const int shift = static_cast<int>(random() % 128);
    // The random shift varies the operand length, so that quotients and remainders come in many
    // sizes.
    values.push_back((high << 64 | low) >> shift);
  }
  return values;
}

TEST(wide_integer, every_operation_matches_the_builtin_type) {
  const std::vector<builtin> values = operands();
  for (builtin a : values) {
    for (builtin b : values) {
      SCOPED_TRACE(::testing::Message()
                   << std::hex << static_cast<std::uint64_t>(a >> 64) << ':' << static_cast<std::uint64_t>(a)
                   << ' ' << static_cast<std::uint64_t>(b >> 64) << ':' << static_cast<std::uint64_t>(b));
      const wide x = to_wide(a), y = to_wide(b);
      ASSERT_EQ(to_builtin(x + y), a + b);
      // Both sides wrap modulo 2^128: 0 - 1 is all ones.
      ASSERT_EQ(to_builtin(x - y), a - b);
      ASSERT_EQ(to_builtin(x * y), a * b);
      ASSERT_EQ(to_builtin(x & y), a & b);
      ASSERT_EQ(to_builtin(x | y), a | b);
      ASSERT_EQ(x < y, a < b);
      ASSERT_EQ(x == y, a == b);
      if (b != 0) {
        ASSERT_EQ(to_builtin(x / y), a / b);
        ASSERT_EQ(to_builtin(x % y), a % b);
      }
    }
    // Counts stop at 127, as the builtin shift is undefined from 128 on. The run passes 64, where
    // bits move wholly from one half to the other.
    for (int n = 0; n < 128; ++n) {
      ASSERT_EQ(to_builtin(to_wide(a) << n), a << n) << n;
      ASSERT_EQ(to_builtin(to_wide(a) >> n), a >> n) << n;
    }
  }
}

TEST(wide_integer, conversions_and_compound_forms) {
  wide w = ~std::uint64_t{0};
  ++w;
  EXPECT_EQ(to_builtin(w), builtin{1} << 64);
  EXPECT_EQ(static_cast<std::uint64_t>(w), 0u);
  // The low half is zero here, so the test for nonzero must see the high half too.
  EXPECT_TRUE(static_cast<bool>(w));
  EXPECT_FALSE(static_cast<bool>(wide{}));
  EXPECT_EQ(static_cast<std::uint32_t>(wide{0x123456789ull}), 0x23456789u);
  // From 2^64 the steps give 3 x 2^64, one less, 3 x 2^63 - 1, 3 x 2^65 - 4 and finally 3 x 2^65 -
  // 3.
  w *= 3;
  w -= 1;
  w >>= 1;
  w <<= 2;
  w |= 1;
  EXPECT_EQ(to_builtin(w), (((builtin{3} << 64) - 1) >> 1 << 2) | 1);
  // Evaluated by the compiler, as the integer path's tables are.
  static_assert((wide{1} << 100) / (wide{1} << 40) == wide{1} << 60);
  // 2^64 leaves 2 modulo 7, so 2^64 - 1 leaves 1, and so does its square, which needs both halves.
  static_assert(wide{~std::uint64_t{0}} * ~std::uint64_t{0} % 7 == wide{1});
}

}  // namespace
}  // namespace zeph
