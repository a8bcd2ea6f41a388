// Runs of one character written by wide stores: the run writer on every
// length, then the images made of runs (exponent zeros under every Exp,
// the stars of the infinities and NaNs, the zeros of zero and of tiny
// fixed images), each against the same image built a character at a time,
// with nothing written past the image's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image_write.hpp"
#include "values.hpp"

namespace zeph {
namespace {

using testing::extended;

constexpr std::size_t margin = 64;

TEST(runs, every_length_is_written_in_place_and_nothing_around_it) {
  for (const char c : {'0', '*', ' '}) {
    for (int n = -3; n <= 300; ++n) {
      SCOPED_TRACE(::testing::Message() << "'" << c << "' x " << n);
      std::string buffer(margin + 300 + margin, '#');
      char* const start = buffer.data() + margin;
      const char* end = detail::repeat(start, c, n);
      const auto length = static_cast<std::size_t>(std::max(n, 0));
      ASSERT_EQ(end, start + length);
      const std::string expected = std::string(margin, '#') + std::string(length, c);
      ASSERT_EQ(buffer, expected + std::string(buffer.size() - expected.size(), '#'));
    }
  }
}

// The image with a canary after it: bytes past the end must be as they
// were.
std::string checked_image(extended_bits value, int fore, int aft, int exp) {
  std::string buffer(max_image_length + margin, '#');
  const std::size_t length = set_image_real(value, buffer.data(), 0, static_cast<field>(fore),
                                            static_cast<field>(aft), static_cast<field>(exp));
  EXPECT_EQ(buffer.substr(length), std::string(buffer.size() - length, '#'))
      << "written past the image of layout " << fore << ',' << aft << ',' << exp;
  buffer.resize(length);
  return buffer;
}

// Exponents of one to four digits, on both roads: the integer path (the
// single binades) and the full routine (zero, subnormals, the far ranges).
const extended_bits exponent_values[] = {
    testing::single(0x420BF2D7),           // 3.49871E+01
    testing::single(0x80000001),           // a subnormal single, E-45
    extended(0x3C01, 0x8000000000000000),  // the smallest normal double, E-308
    extended(0x7FFE, 0xFFFFFFFFFFFFFFFF),  // the largest extended, E+4932
    extended(0x8000, 0x0000000000000001),  // the smallest subnormal extended, negative
    extended(0x3FFF, 0xFFFFFFFFFFFFFFFF),  // carries into 1.0E+01 at every Aft
    extended(0x4040, 0x8000000000000000),  // 2^65, above the single binades
    extended(0x3FF0, 0xC000000000000000),  // 3 x 2^-16, E-05
};

// At Exp e the exponent has max(e - 1, d) digits: the Exp 1 image, whose
// exponent has none to spare, with the zeros put in after its sign.
TEST(runs, exponent_zeros_under_every_exp_are_those_of_a_character_at_a_time) {
  for (const extended_bits value : exponent_values) {
    for (const int fore : {0, 2, 9, 255}) {
      for (const int aft : {0, 5, 17, 30, 255}) {
        const std::string bare = checked_image(value, fore, aft, 1);
        const std::size_t sign = bare.find('E') + 1;
        const auto digits = static_cast<int>(bare.size() - sign - 1);
        for (int exp = 1; exp <= 255; ++exp) {
          std::string expected = bare;
          expected.insert(sign + 1, static_cast<std::size_t>(std::max(exp - 1 - digits, 0)), '0');
          ASSERT_EQ(checked_image(value, fore, aft, exp), expected)
              << std::hex << value.sign_exponent << ":" << value.significand << std::dec << " layout " << fore
              << ',' << aft << ',' << exp;
        }
      }
    }
  }
}

std::vector<int> some_fields() {
  std::vector<int> fields;
  for (int k = 0; k <= 12; ++k) fields.push_back(k);
  for (int k = 13; k < 255; k += 11) fields.push_back(k);
  fields.push_back(255);
  return fields;
}

TEST(runs, special_fill_is_that_of_a_character_at_a_time_under_many_layouts) {
  struct special {
    extended_bits value;
    std::string text;
  };
  const special specials[] = {
      {testing::infinity, "+Inf"},
      {testing::negated(testing::infinity), "-Inf"},
      {testing::quiet_nan, "NaN"},
      {extended(0xFFFF, 0x8000000000000001), "NaN"},  // signalling, negative
      {extended(0x7FFF, 0x0000000000000000), "NaN"},  // pseudo-infinity
      {extended(0x7FFF, 0x4000000000000000), "NaN"},  // pseudo-NaN
  };
  const std::vector<int> fields = some_fields();
  for (const special& s : specials) {
    for (const int fore : fields) {
      for (const int aft : fields) {
        for (const int exp : fields) {
          const int fill = fore + 1 + aft - static_cast<int>(s.text.size()) + (exp != 0 ? exp + 1 : 0);
          ASSERT_EQ(checked_image(s.value, fore, aft, exp),
                    s.text + std::string(static_cast<std::size_t>(std::max(fill, 0)), '*'))
              << s.text << " layout " << fore << ',' << aft << ',' << exp;
        }
      }
    }
  }
}

// Zero, and values whose fixed images are all zeros after the point.
TEST(runs, zeros_of_zero_and_of_tiny_values_are_those_of_a_character_at_a_time) {
  const std::vector<int> fields = some_fields();
  for (const bool negative : {false, true}) {
    const std::string sign = negative ? "-" : "";
    for (const int fore : {0, 1, 2, 9, 40}) {
      const std::string lead =
          std::string(static_cast<std::size_t>(std::max(fore - 1 - (negative ? 1 : 0), 0)), ' ') + sign;
      for (const int aft : fields) {
        const std::string fraction = "0." + std::string(static_cast<std::size_t>(std::max(aft, 1)), '0');
        const extended_bits zero = negative ? testing::negative_zero : testing::zero;
        const extended_bits tiny = extended(negative ? 0x8001 : 0x0001, 0x8000000000000000);  // about 3E-4932
        EXPECT_EQ(checked_image(zero, fore, aft, 0), lead + fraction);
        EXPECT_EQ(checked_image(tiny, fore, aft, 0), lead + fraction);
        for (const int exp : fields) {
          if (exp == 0) continue;
          EXPECT_EQ(
              checked_image(zero, fore, aft, exp),
              lead + fraction + "E+" + std::string(static_cast<std::size_t>(std::max(exp - 1, 1)), '0'));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeph
