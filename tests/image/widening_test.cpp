// Widening in integer code against the platform's own widening: a double's
// (and a float's) extended encoding from to_extended_bits must be the one
// that the conversion to long double gives (the x87's load, or the
// binary128 conversion and its rounding in the software builds), and the
// one that the software arithmetic builds from the value's integer
// significand; and the images of the put forms must be those of the
// conversion's encoding. On edge encodings and on a large random sample.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <zeph/real_io.hpp>

#include "extended_format.hpp"
#include "soft_extended.hpp"
#include "values.hpp"

namespace zeph {
namespace {

constexpr std::uint64_t one = 1ull << 63;
constexpr std::uint64_t quiet_bit = 1ull << 62;

bool same_bits(extended_bits a, extended_bits b) {
  return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}

bool is_nan(extended_bits bits) { return (bits.sign_exponent & 0x7FFF) == 0x7FFF && bits.significand != one; }

// The conversion's encoding. The x87 quiets a signalling NaN as it loads
// it and keeps the payload; binary128 gives every NaN one encoding. Both
// keep the sign. Everything else must match bit for bit.
::testing::AssertionResult matches_conversion(extended_bits ours, extended_bits converted) {
  if (is_nan(ours) || is_nan(converted)) {
    if (!is_nan(ours) || !is_nan(converted) || (ours.sign_exponent != converted.sign_exponent))
      return ::testing::AssertionFailure() << "NaN against a non-NaN, or signs apart";
    if (detail::long_double_is_extended && (ours.significand | quiet_bit) != converted.significand)
      return ::testing::AssertionFailure()
             << "the payload changed: " << std::hex << ours.significand << " " << converted.significand;
    return ::testing::AssertionSuccess();
  }
  if (!same_bits(ours, converted))
    return ::testing::AssertionFailure()
           << std::hex << ours.sign_exponent << ":" << ours.significand << " against "
           << converted.sign_exponent << ":" << converted.significand;
  return ::testing::AssertionSuccess();
}

// The software arithmetic's own widening of a finite double: its integer
// significand scaled by its power of two (53 bits: exact).
extended_bits soft_widened(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int field = static_cast<int>(bits >> 52 & 0x7FF);
  const std::uint64_t fraction = bits & ((1ull << 52) - 1);
  const std::uint64_t units = field == 0 ? fraction : fraction | 1ull << 52;
  soft_extended x = soft_extended::from_scaled(units, (field == 0 ? 1 : field) - 1023 - 52);
  if (bits >> 63 != 0) x = -x;
  return {x.sign_exponent(), x.significand()};
}

struct edge {
  const char* what;
  std::uint64_t bits;
  extended_bits expected;
};

const edge edges[] = {
    {"zero", 0x0000000000000000, {0x0000, 0}},
    {"negative zero", 0x8000000000000000, {0x8000, 0}},
    {"one", 0x3FF0000000000000, {0x3FFF, one}},
    {"minus one and a half", 0xBFF8000000000000, {0xBFFF, one | one >> 1}},
    {"smallest subnormal", 0x0000000000000001, {0x3BCD, one}},
    {"negative smallest subnormal", 0x8000000000000001, {0xBBCD, one}},
    {"subnormal, two bits", 0x0000000000000003, {0x3BCE, one | one >> 1}},
    {"subnormal, top fraction bit", 0x0008000000000000, {0x3C00, one}},
    {"largest subnormal", 0x000FFFFFFFFFFFFF, {0x3C00, 0xFFFFFFFFFFFFF000}},
    {"smallest normal", 0x0010000000000000, {0x3C01, one}},
    {"largest finite", 0x7FEFFFFFFFFFFFFF, {0x43FE, 0xFFFFFFFFFFFFF800}},
    {"negative largest finite", 0xFFEFFFFFFFFFFFFF, {0xC3FE, 0xFFFFFFFFFFFFF800}},
    {"infinity", 0x7FF0000000000000, {0x7FFF, one}},
    {"negative infinity", 0xFFF0000000000000, {0xFFFF, one}},
    {"quiet NaN", 0x7FF8000000000000, {0x7FFF, one | quiet_bit}},
    {"negative quiet NaN", 0xFFF8000000000000, {0xFFFF, one | quiet_bit}},
    {"quiet NaN, lowest payload bit", 0x7FF8000000000001, {0x7FFF, one | quiet_bit | 1 << 11}},
    {"quiet NaN, every payload bit", 0x7FFFFFFFFFFFFFFF, {0x7FFF, 0xFFFFFFFFFFFFF800}},
    {"signalling NaN, lowest bit", 0x7FF0000000000001, {0x7FFF, one | 1 << 11}},
    {"signalling NaN, top payload bit", 0xFFF4000000000000, {0xFFFF, one | one >> 2}},
};

TEST(double_widening, edge_encodings_give_their_extended_encodings) {
  for (const edge& e : edges) {
    SCOPED_TRACE(e.what);
    const double value = std::bit_cast<double>(e.bits);
    const extended_bits ours = to_extended_bits(value);
    EXPECT_TRUE(same_bits(ours, e.expected)) << std::hex << ours.sign_exponent << ":" << ours.significand;
    EXPECT_TRUE(matches_conversion(ours, to_extended_bits(static_cast<long double>(value))));
    if (std::isfinite(value)) {
      EXPECT_TRUE(same_bits(ours, soft_widened(value)));
    }
  }
}

// Every subnormal binade and every normal one, at its ends.
std::vector<std::uint64_t> binade_ends() {
  std::vector<std::uint64_t> all;
  for (int k = 0; k < 52; ++k) all.insert(all.end(), {1ull << k, (2ull << k) - 1});
  for (std::uint64_t field = 1; field < 0x7FF; ++field)
    all.insert(all.end(), {field << 52, field << 52 | ((1ull << 52) - 1)});
  return all;
}

std::vector<std::uint64_t> random_doubles(std::size_t count) {
  std::mt19937_64 random(20261221);
  std::vector<std::uint64_t> all(count);
  for (auto& bits : all) bits = random();
  return all;
}

TEST(double_widening, matches_the_conversion_and_the_software_widening) {
  std::vector<std::uint64_t> all = binade_ends();
  const std::vector<std::uint64_t> sample = random_doubles(1000000);
  all.insert(all.end(), sample.begin(), sample.end());
  std::size_t failures = 0;
  for (const std::uint64_t bits : all) {
    for (const std::uint64_t signed_bits : {bits, bits ^ std::uint64_t{1} << 63}) {
      const double value = std::bit_cast<double>(signed_bits);
      const extended_bits ours = to_extended_bits(value);
      const auto converted = matches_conversion(ours, to_extended_bits(static_cast<long double>(value)));
      const bool soft = std::isnan(value) || std::isinf(value) || same_bits(ours, soft_widened(value));
      if ((!converted || !soft) && ++failures <= 10)
        ADD_FAILURE() << std::hex << signed_bits << ": " << converted.message()
                      << (soft ? "" : " (software)");
    }
  }
  EXPECT_EQ(failures, 0u);
}

TEST(float_widening, matches_the_conversion_on_every_exponent_and_a_random_sample) {
  std::mt19937 random(1221);
  std::size_t failures = 0;
  for (std::uint32_t i = 0; i < 2000000; ++i) {
    // The first 2^16 cover every exponent field and sign with the ends of
    // the fraction; the rest are random.
    const std::uint32_t bits = i < 1u << 16 ? (i >> 7) << 23 | ((i & 1) != 0 ? 0x7FFFFF : 0) | (i >> 1 & 63)
                                            : static_cast<std::uint32_t>(random());
    const float value = std::bit_cast<float>(bits);
    const auto converted =
        matches_conversion(to_extended_bits(value), to_extended_bits(static_cast<long double>(value)));
    const auto through_double =
        matches_conversion(to_extended_bits(value), to_extended_bits(static_cast<double>(value)));
    if ((!converted || !through_double) && ++failures <= 10)
      ADD_FAILURE() << std::hex << bits << ": " << converted.message() << through_double.message();
  }
  EXPECT_EQ(failures, 0u);
}

// The images of a double are those of the conversion's encoding, from the
// image routine and from the string form: right-justified, the image under
// Fore 1 (no blanks of its own), in targets of three widths.
TEST(double_widening, images_are_those_of_the_converted_value) {
  struct layout {
    int fore, aft, exp;
  };
  const layout layouts[] = {{2, 5, 3}, {1, 0, 0}, {2, 3, 0}, {2, 17, 3}, {3, 20, 1}, {0, 12, 5}};
  std::vector<std::uint64_t> all;
  for (const edge& e : edges) all.push_back(e.bits);
  const std::vector<std::uint64_t> sample = random_doubles(20000);
  all.insert(all.end(), sample.begin(), sample.end());
  std::size_t failures = 0;
  for (const std::uint64_t bits : all) {
    const double value = std::bit_cast<double>(bits);
    const extended_bits converted = to_extended_bits(static_cast<long double>(value));
    for (const layout& l : layouts) {
      ASSERT_EQ(testing::image(to_extended_bits(value), l.fore, l.aft, l.exp),
                testing::image(converted, l.fore, l.aft, l.exp))
          << std::hex << bits;
      const std::string image = testing::image(converted, 1, l.aft, l.exp);
      if (image.size() > 400) continue;  // the fixed form of the largest values
      for (const std::size_t width : {image.size(), image.size() + 1, image.size() + 30}) {
        std::string target(width, '#');
        put(std::span<char>(target), value, l.aft, l.exp);
        if (target != std::string(width - image.size(), ' ') + image && ++failures <= 10)
          ADD_FAILURE() << std::hex << bits << " width " << std::dec << width << ": \"" << target
                        << "\" against \"" << image << "\"";
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace zeph
