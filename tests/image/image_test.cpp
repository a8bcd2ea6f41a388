// The image routine on its worked examples, its guards, the encodings at
// the edges of the format, the largest image, and the digit generators.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "expect.hpp"
#include "image_detail.hpp"
#include "values.hpp"
#include "worked_examples.hpp"

namespace zeph {
namespace {

using testing::extended;
using testing::image;
using testing::single;

// Carries no state; it only gives TEST_P its parameter type, so that each example runs as a test
// of its own.
class worked_example : public ::testing::TestWithParam<testing::example> {};

TEST_P(worked_example, gives_its_image) {
  const testing::example& e = GetParam();
  EXPECT_EQ(image(e.value, e.fore, e.aft, e.exp), e.image);
}

INSTANTIATE_TEST_SUITE_P(image, worked_example, ::testing::ValuesIn(testing::worked_examples()));

TEST(image, strange_encodings) {
  struct row {
    const char* what;
    extended_bits value;
    const char* image;
  };
  // Layout 2, 5, 3 is 12 characters wide, and the specials are filled to that width with
  // asterisks. A NaN shows no sign, and exponent 0x7FFF with a zero significand counts as one.
  const row rows[] = {
      {"pseudo-denormal: smallest normal", extended(0x0000, 0x8000000000000000), " 3.36210E-4932"},
      {"smallest subnormal", extended(0x0000, 1), " 3.64520E-4951"},
      {"largest finite", extended(0x7FFE, 0xFFFFFFFFFFFFFFFF), " 1.18973E+4932"},
      {"pseudo-infinity", extended(0x7FFF, 0), "NaN*********"},
      {"negative NaN", extended(0xFFFF, 0xC000000000000000), "NaN*********"},
      {"signalling NaN", extended(0x7FFF, 0x8000000000000001), "NaN*********"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(image(r.value, 2, 5, 3), r.image);
  }
}

TEST(image, unnormal_and_scale_guards_raise_constraint_error) {
  testing::expect_raises(failure_id::constraint_error, "s-imgrea:561 explicit raise",
                         [] { image(extended(0x3FFF, 0x4000000000000000), 2, 5, 3); });
  char out[8];
  // Only a work value that no finite input produces can run past the limit.
  detail::image_state state(out, 0, 2, 5, 3);
  // Zero stays zero however often it is multiplied and infinity stays infinite however often it is
  // divided, so neither comes into the range asked for and only the limit on the scale ends the
  // loop. Zero meets the guard on the way up, infinity the one on the way down.
  const soft_extended zero{}, infinity{0x7FFF, 1ull << 63};
  testing::expect_raises(failure_id::constraint_error, "s-imgrea:245 explicit raise",
                         [&] { detail::adjust_scale(state, zero, 6); });
  testing::expect_raises(failure_id::constraint_error, "s-imgrea:315 explicit raise",
                         [&] { detail::adjust_scale(state, infinity, 6); });
}

TEST(image, largest_value_in_the_widest_fixed_layout_fits) {
  const extended_bits largest = extended(0xFFFE, 0xFFFFFFFFFFFFFFFF);
  // The 64 extra bytes keep their fill unless the routine writes past the length it returns, which
  // the check of the tail below would show.
  std::string buffer(max_image_length + 64, '#');
  const std::size_t length = set_image_real(largest, buffer.data(), 0, 255, 255, 0);
  // Minus sign, integral digits, point and 255 decimals. Fore 255 adds no blanks, since the
  // integral part is far longer. The next check ties the same sum to the constant that callers
  // size their buffers by.
  EXPECT_EQ(length, 1 + max_integral_digits + 1 + 255);
  EXPECT_EQ(length, max_image_length);
  EXPECT_EQ(buffer.substr(0, 19), "-118973149535723177");  // 18 digits, rounded once
  EXPECT_EQ(buffer.substr(19, max_integral_digits - 18), std::string(max_integral_digits - 18, '0'));
  EXPECT_EQ(buffer.substr(length), std::string(64, '#'));
  // Here the fields themselves set the width: 255 + 1 + 255 + 1 + 255 = 767.
  EXPECT_EQ(image(extended(0x7FFE, 0xFFFFFFFFFFFFFFFF), 255, 255, 255).size(), 767u);
}

// The room of the exponent form holds every image of it, and is needed:
// the longest values (a minus sign with Fore below 2, four exponent digits
// where Exp is small) fill it exactly.
TEST(image, exponent_images_fit_their_room) {
  const extended_bits values[] = {extended(0x7FFE, 0xFFFFFFFFFFFFFFFF),
                                  extended(0xFFFE, 0xFFFFFFFFFFFFFFFF),
                                  extended(0x8000, 0x0000000000000001),
                                  extended(0x0001, 0x8000000000000000),
                                  extended(0xBFFF, 0xC000000000000000),
                                  testing::single(0x420BF2D7),
                                  testing::single(0x8B5DCC2C),
                                  testing::negative_zero,
                                  testing::infinity,
                                  testing::quiet_nan};
  const int layouts[][3] = {{0, 0, 1}, {1, 0, 1},  {2, 5, 3},       {0, 17, 2},  {3, 1, 5},
                            {0, 3, 6}, {40, 9, 9}, {255, 255, 255}, {1, 255, 1}, {255, 0, 255}};
  for (const auto& layout : layouts) {
    const auto fore = static_cast<field>(layout[0]), aft = static_cast<field>(layout[1]),
               exp = static_cast<field>(layout[2]);
    SCOPED_TRACE(::testing::Message() << layout[0] << ',' << layout[1] << ',' << layout[2]);
    std::size_t longest = 0;
    for (const extended_bits x : values) longest = std::max(longest, image(x, fore, aft, exp).size());
    // Equality checks both directions: no image is longer than the room, and at least one fills
    // it. For 0, 0, 1 that is 10 characters: a minus, three for the digits and point (Aft 0 still
    // gives one decimal), E, a sign and four exponent digits.
    EXPECT_EQ(longest, exponent_image_room(fore, aft, exp));
  }
}

TEST(image, appends_at_the_fill_index) {
  char buffer[32] = "ab";
  // The result is the new end index, not a length: four characters after the two already there
  // give 6. 0.25 to one decimal is a tie and goes up, 2.5 + 0.5 = 3, where ties to even would give
  // 0.2.
  EXPECT_EQ(set_image_real(0.25L, buffer, 2, 2, 1, 0), 6u);
  EXPECT_EQ(std::string(buffer, 6), "ab 0.3");
}

TEST(digits, generators_write_exactly_the_digits) {
  // Values on both sides of a change in length, and the largest of 32 and of 64 bits; the last has
  // 20 digits, which fit the 24 bytes from index 1.
  const std::uint64_t cases[] = {
      0, 7, 9, 10, 99, 100, 999999999, 1000000000, 4294967295u, 1000000000000000000u, 18446744073709551615u};
  for (std::uint64_t v : cases) {
    SCOPED_TRACE(v);
    char buffer[24] = {};
    const std::size_t end = set_image_long_long_unsigned(v, buffer, 1);
    EXPECT_EQ(std::string(buffer + 1, end - 1), std::to_string(v));
    // The narrow generator takes 32 bits, so larger values would be cut by the cast and are left
    // out.
    if (v <= 0xFFFFFFFFu) {
      char narrow[16] = {};
      const std::size_t narrow_end = set_image_unsigned(static_cast<std::uint32_t>(v), narrow, 0);
      EXPECT_EQ(std::string(narrow, narrow_end), std::to_string(v));
    }
  }
}

}  // namespace
}  // namespace zeph
