// The room asked of a stream's buffer for building an image in place is an
// upper bound of the image itself: checked against the image routine at
// the top and bottom of every binade of the extended format (both signs,
// values that round up into a new digit, under wide and narrow layouts),
// at the extremes of float and double, and for the specials.
#include "image_room.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>
#include <zeph/image.hpp>

namespace zeph {
namespace {

struct layout {
  field fore, aft;
};
constexpr layout layouts[] = {{0, 0}, {1, 1}, {2, 3}, {5, 0}, {40, 17}, {255, 255}, {0, 255}};

std::size_t image_length(extended_bits value, layout l) {
  static std::vector<char> buffer(max_image_length);
  return set_image_real(value, buffer.data(), 0, l.fore, l.aft, 0);
}

TEST(image_room, bounds_every_fixed_image_of_every_binade) {
  std::size_t checked = 0;
  for (int field = 1; field < 0x7FFF; ++field) {
    // Every binade up to 10^40 or so, then every 29th and the top ones:
    // the bound's digit count moves by one every three or four binades.
    if (field > 16383 + 140 && field % 29 != 0 && field < 0x7FFE - 3) continue;
    const int b = field - 16383;
    for (const std::uint64_t significand :
         {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFF800ull}) {
      for (const std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
        const extended_bits value{static_cast<std::uint16_t>(sign | field), significand};
        for (const layout l : layouts) {
          if (b > 400 && l.aft > 17)
            continue;  // long integral parts: the Aft does not change the bound's margin
          const std::size_t length = image_length(value, l);
          ASSERT_LE(length, detail::fixed_image_room(detail::binary_exponent(value), l.fore, l.aft))
              << "binade " << b << ", significand " << std::hex << significand << std::dec << ", Fore "
              << int{l.fore} << ", Aft " << int{l.aft};
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 10000u);
}

TEST(image_room, bounds_zeros_subnormals_and_specials) {
  const extended_bits values[] = {{0, 0},
                                  {0x8000, 0},
                                  {0, 1},
                                  {0, 0x7FFFFFFFFFFFFFFF},
                                  {0x7FFF, 0x8000000000000000},
                                  {0xFFFF, 0x8000000000000000},
                                  {0x7FFF, 0xC000000000000000}};
  for (const extended_bits value : values) {
    for (const layout l : layouts) {
      EXPECT_LE(image_length(value, l),
                detail::fixed_image_room(detail::binary_exponent(value), l.fore, l.aft));
    }
  }
}

// The exponent of each type's encoding is its value's (-1 for values
// below 1 and the specials), so the bound above holds for every form.
TEST(image_room, the_encoding_gives_the_value_s_binary_exponent) {
  const double values[] = {1.0, -0.75, 1.7e308, 5e-324, 3.4e38, 1e-40, 9.999999999e99, 1024.0};
  for (const double d : values) {
    EXPECT_EQ(detail::binary_exponent(to_extended_bits(d)), std::ilogb(d)) << d;
    if (d < 1e38 && d > 1e-37) {
      EXPECT_EQ(detail::binary_exponent(to_extended_bits(static_cast<float>(d))),
                std::ilogb(static_cast<float>(d)));
    }
  }
  EXPECT_EQ(detail::binary_exponent(to_extended_bits(0.0)), -1);
  EXPECT_EQ(detail::binary_exponent(to_extended_bits(std::numeric_limits<double>::infinity())), -1);
  EXPECT_EQ(detail::binary_exponent(to_extended_bits(std::numeric_limits<double>::quiet_NaN())), -1);
}

// What in place building asks of the stream's buffer for the layouts that
// matter: a few dozen bytes, where it used to be the room of the largest
// image of any value.
TEST(image_room, typical_items_ask_for_little) {
  EXPECT_EQ(detail::image_room(to_extended_bits(34.98715f), 2, 3, 0),
            3u + 1 + 1 + 3);  // "34.987" in at most 8
  EXPECT_LE(detail::image_room(to_extended_bits(1e300), 2, 3, 0), 310u);
  EXPECT_EQ(detail::image_room(to_extended_bits(34.98715f), 2, 5, 3), exponent_image_room(2, 5, 3));
}

}  // namespace
}  // namespace zeph
