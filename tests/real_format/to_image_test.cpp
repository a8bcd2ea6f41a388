// The bounded form: images into [first, last) for every real type, the
// range exactly long enough and one short, with and without room for any
// image of the layout, and checked layouts that raise before any byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>
#include <zeph/real_io.hpp>

#include "expect.hpp"
#include "values.hpp"

namespace zeph {
namespace {

using testing::expect_raises;
using item = std::variant<float, double, long double, extended_bits>;

constexpr extended_bits largest{0x7FFE, 0xFFFFFFFFFFFFFFFF};
constexpr extended_bits largest_negative{0xFFFE, 0xFFFFFFFFFFFFFFFF};
constexpr extended_bits unnormal{0x3FFF, 0x4000000000000000};

std::to_chars_result call(char* first, char* last, const item& value, int fore, int aft, int exp) {
  return std::visit([&](auto v) { return to_image(first, last, v, fore, aft, exp); }, value);
}

std::string described(const item& value) {
  return std::visit(
      [](auto v) {
        if constexpr (std::is_same_v<decltype(v), extended_bits>) {
          return "bits " + std::to_string(v.sign_exponent) + ":" + std::to_string(v.significand);
        } else {
          return std::to_string(v);
        }
      },
      value);
}

struct row {
  item value;
  int fore, aft, exp;
  std::size_t room;
  std::string expected;  // empty: the image does not fit
};

// The long images are those of the image routine itself; an exponent
// layout fits in exponent_image_room and a fixed one always in
// max_image_length, so rooms at and below those take both ways of building.
std::vector<row> rows() {
  const std::string widest_fixed = testing::image(largest, 0, 255, 0);
  const std::string widest_exponent = testing::image(largest_negative, 255, 255, 255);
  return {
      {34.98715f, 2, 5, 3, 12, " 3.49871E+01"},  // exactly the image: built aside, copied
      {34.98715f, 2, 5, 3, 11, ""},
      {34.98715f, 2, 5, 3, 64, " 3.49871E+01"},  // room for any (2, 5, 3) image: built in place
      {34.98715f, 0, 0, 0, 4, "35.0"},
      {34.98715f, 0, 0, 0, 3, ""},
      {0.1, 1, 20, 0, 22, "0.10000000000000000600"},
      {0.1, 1, 20, 0, 21, ""},
      {-1.5L, 4, 2, 0, 7, "  -1.50"},
      {-0.0L, 2, 5, 3, 12, "-0.00000E+00"},
      {0.25L, 2, 1, 0, 4, " 0.3"},
      {testing::infinity, 2, 5, 3, 12, "+Inf********"},
      {testing::infinity, 2, 5, 3, 0, ""},
      {testing::quiet_nan, 0, 0, 0, 3, "NaN"},
      {testing::zero, 0, 0, 0, 0, ""},
      {testing::zero, 0, 0, 0, 2, ""},
      {largest, 0, 255, 0, max_image_length, widest_fixed},
      {largest, 0, 255, 0, widest_fixed.size(), widest_fixed},
      {largest, 0, 255, 0, widest_fixed.size() - 1, ""},
      {largest_negative, 255, 255, 255, widest_exponent.size(), widest_exponent},  // the bound, in place
      {largest_negative, 255, 255, 255, widest_exponent.size() - 1, ""},
  };
}

// Success gives the image and its end; a short range gives {last,
// value_too_large} and is left as it was. Nothing past the image, or past
// last, is ever written.
TEST(to_image, table_of_cases) {
  EXPECT_EQ(testing::image(largest, 0, 255, 0).size(), 4933u + 1 + 255) << "every integral digit";
  EXPECT_EQ(testing::image(largest_negative, 255, 255, 255).size(), 3u * 255 + 2);
  for (const row& r : rows()) {
    SCOPED_TRACE(::testing::Message() << described(r.value) << " (" << r.fore << ", " << r.aft << ", "
                                      << r.exp << ") into " << r.room);
    std::vector<char> buffer(r.room + 32, '#');
    char* const first = buffer.data();
    char* const last = first + r.room;
    const std::to_chars_result result = call(first, last, r.value, r.fore, r.aft, r.exp);
    const std::size_t written = r.expected.size();
    if (r.expected.empty()) {
      EXPECT_EQ(result.ec, std::errc::value_too_large);
      EXPECT_EQ(result.ptr, last);
    } else {
      EXPECT_EQ(result.ec, std::errc{});
      ASSERT_EQ(result.ptr, first + r.expected.size());
      EXPECT_EQ(std::string_view(first, written), r.expected);
    }
    EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(written), buffer.end()),
              std::string(buffer.size() - written, '#'));
  }
}

TEST(to_image, layout_defaults_as_put) {
  char text[16];
  const auto result = to_image(text, text + sizeof text, 34.98715f);
  EXPECT_EQ(result.ec, std::errc{});
  EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(result.ptr - text)), " 3.49871E+01");
}

// A layout out of range is the caller's fault, not a lack of room: it
// raises as every put does, even into an empty range, and writes nothing.
// So does an unnormal, as the image routine raises it.
TEST(to_image, checks_raise_before_any_byte) {
  struct failing {
    item value;
    int fore, aft, exp;
    std::size_t room;
    const char* message;
  };
  const failing cases[] = {
      {34.98715f, -1, 5, 3, 64, "Fore -1 outside 0 .. 255"},
      {34.98715f, 257, 5, 3, 64, "Fore 257 outside 0 .. 255"},  // never Fore 1
      {1.0, 2, 256, 0, 64, "Aft 256 outside 0 .. 255"},
      {1.0L, 2, 5, 257, 0, "Exp 257 outside 0 .. 255"},
      {testing::zero, 2, -7, 300, 0, "Aft -7 outside 0 .. 255"},  // in order: Fore, Aft, Exp
      {unnormal, 2, 5, 3, 64, "s-imgrea:561 explicit raise"},
      {unnormal, 2, 5, 0, 0, "s-imgrea:561 explicit raise"},
  };
  for (const failing& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<char> buffer(c.room + 8, '#');
    expect_raises(failure_id::constraint_error, c.message,
                  [&] { call(buffer.data(), buffer.data() + c.room, c.value, c.fore, c.aft, c.exp); });
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), '#'));
  }
}

}  // namespace
}  // namespace zeph
