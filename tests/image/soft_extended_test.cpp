// The software extended type against the x87, operation by operation, on
// random operands over the whole exponent range (subnormals, pseudo-
// denormals, unnormals and NaNs among them) and on the rounding boundaries:
// exact halves, the last bit, carries into a new binade, overflow and
// gradual underflow. Then the image routine over both arithmetics.
#include "soft_extended.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <zeph/failure.hpp>

#include "extended_format.hpp"
#include "float_samples.hpp"
#include "image_detail.hpp"
#include "worked_examples.hpp"
#include "x87.hpp"

namespace zeph {
namespace {

// The tests here compute each result twice, in the software type and in long double, and compare
// encodings bit for bit instead of rounded text. hard and soft carry the sign and exponent word
// and the significand across, operand_source draws operands that lean towards the edge cases, and
// image_with turns either image path into a string. The generators have fixed seeds, so a failing
// case comes back on the next run.
long double hard(soft_extended x) { return detail::long_double_of({x.sign_exponent(), x.significand()}); }

soft_extended soft(long double x) {
  const extended_bits bits = detail::encoding_of(x);
  return {bits.sign_exponent, bits.significand};
}

// Besides the usual NaNs this takes in encodings the x87 rejects as operands: a nonzero exponent
// field with the integer bit clear. Under field 0x7FFF only the significand 2^63 is an infinity;
// any other, even zero, counts as a NaN.
bool is_nan(soft_extended x) {
  const int field = x.sign_exponent() & 0x7FFF;
  const bool integer = (x.significand() >> 63) != 0;
  return (field == 0x7FFF && x.significand() != 1ull << 63) || (field != 0 && field != 0x7FFF && !integer);
}

// Bit for bit, except that any NaN matches any NaN.
bool same(soft_extended a, soft_extended b) {
  // A NaN against a number fails here. Below, +0 and -0 differ, which the type's own == would not
  // show.
  if (is_nan(a) || is_nan(b)) return is_nan(a) && is_nan(b);
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

class operand_source {
 public:
  explicit operand_source(std::uint64_t seed) : random_(seed) {}

  soft_extended next() {
    std::uint64_t sig = random_();
    auto field = static_cast<std::uint16_t>(random_() % 0x8000);
    // Six draws in ten are bent towards an edge; the other four keep the uniform exponent and
    // significand.
    switch (random_() % 10) {
      case 0:
        field = static_cast<std::uint16_t>(random_() % 70);
        break;  // tiny
      case 1:
        field = static_cast<std::uint16_t>(0x7FFE - random_() % 70);
        break;  // huge
      case 2:
        field = static_cast<std::uint16_t>(0x3FFF + random_() % 128 - 64);
        break;  // near one
      case 3:
        // Clears the low 40 to 63 bits, so that 1 to 24 bits remain at the top.
        sig &= ~0ull << (40 + random_() % 24);
        break;  // few bits: exact halves
      case 4:
        // All ones but for up to two low bits: rounding up or a small addition runs through the
        // whole significand into the next binade.
        sig = ~0ull << (random_() % 3);
        break;  // carries
      case 5:
        field = 0;
        break;  // subnormal
      default:
        break;
    }
    // Field 0 is left alone: with the top bit clear it is a subnormal or zero, with it set a
    // pseudo-denormal.
    if (field != 0 && random_() % 200 != 0) sig |= 1ull << 63;  // now and then an unnormal
    if (random_() % 500 == 0) field = 0x7FFF;                   // infinities and NaNs
    return {static_cast<std::uint16_t>(field | (random_() % 2 ? 0x8000 : 0)), sig};
  }

 private:
  std::mt19937_64 random_;
};

std::string show(soft_extended a, const char* op, soft_extended b) {
  char text[80];
  // The casts match the llX conversions whatever type std::uint64_t is. With a one or two
  // character operator the text needs at most 47 bytes, terminator included.
  std::snprintf(text, sizeof text, "%04X:%016llX %s %04X:%016llX", a.sign_exponent(),
                static_cast<unsigned long long>(a.significand()), op, b.sign_exponent(),
                static_cast<unsigned long long>(b.significand()));
  return text;
}

TEST(soft_extended, operations_match_the_x87) {
  // The x87 rounds as its control word says, so the word is set before any expected value is
  // computed.
  set_control_word(initial_control_word);
  constexpr int pairs = 400000;
  int checked = 0;
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    operand_source source(seed);
    for (int i = 0; i < pairs; ++i) {
      const soft_extended a = source.next(), b = source.next();
      const long double x = hard(a), y = hard(b);
      ASSERT_TRUE(same(a * b, soft(x * y))) << show(a, "*", b);
      ASSERT_TRUE(same(a / b, soft(x / y))) << show(a, "/", b);
      ASSERT_TRUE(same(a + b, soft(x + y))) << show(a, "+", b);
      ASSERT_EQ(a < b, x < y) << show(a, "<", b);
      // Tested apart from <, since with a NaN operand both are false and neither is the negation
      // of the other.
      ASSERT_EQ(a >= b, x >= y) << show(a, ">=", b);
      ASSERT_EQ(a == b, x == y) << show(a, "==", b);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 3 * pairs);
}

TEST(soft_extended, truncation_matches_the_x87) {
  std::mt19937_64 random(4);
  for (int i = 0; i < 200000; ++i) {
    // The highest field is 0x403D, so values stay below 2^63 and the conversion to 64 bits is
    // defined. The two lowest fields lie below one and must give 0.
    const auto field = static_cast<std::uint16_t>(0x3FFF - 2 + random() % 65);  // 0.25 to 2^63
    const soft_extended v{field, random() | 1ull << 63};
    ASSERT_EQ(v.truncate(), static_cast<std::uint64_t>(hard(v)));
  }
}

// Layouts that exercise both forms, the 18-digit limit and wide fields.
int random_field(std::mt19937_64& random) {
  // A third of the fields are 0 to 23, a third span 0 to 255, and a third are exactly 255.
  const int kind = static_cast<int>(random() % 3);
  return kind == 0 ? static_cast<int>(random() % 24) : kind == 1 ? static_cast<int>(random() % 256) : 255;
}

std::string image_with(bool software, soft_extended value, int fore, int aft, int exp) {
  std::string out(max_image_length, '\0');
  const auto f = static_cast<field>(fore), a = static_cast<field>(aft), e = static_cast<field>(exp);
  try {
    out.resize(software ? detail::set_image_software(value, out.data(), 0, f, a, e)
                        : detail::set_image_hardware(hard(value), out.data(), 0, f, a, e));
  } catch (const failure& raised) {
    // The message becomes the result, so both paths must fail alike: a failure on one side against
    // an image on the other shows up as unequal strings.
    return std::string(raised.what());
  }
  return out;
}

TEST(soft_extended, hardware_scale_guards) {
  char out[8];
  detail::image_state state(out, 0, 2, 5, 3);
  // No power of ten moves zero or an infinity into another decade, so scaling must raise for them.
  EXPECT_THROW(detail::adjust_scale(state, 0.0L, 6), constraint_error);
  EXPECT_THROW(detail::adjust_scale(state, hard({0x7FFF, 1ull << 63}), 6), constraint_error);
}

TEST(soft_extended, x87_table_driven_search_equals_plain) {
  std::mt19937_64 random(12);
  for (int i = 0; i < 200000; ++i) {
    const int s = 1 + static_cast<int>(random() % 18);
    const bool up = random() % 2 == 0;
    // With s = 6, scaling up starts from exponents -18 to 4, values below about 1E5, and scaling
    // down from 6 to 28, values from about 1E6.
    const int exponent = up ? s - 2 - static_cast<int>(random() % 23) : s + static_cast<int>(random() % 23);
    const long double fraction =
        random() % 8 == 0 ? 1.0L : std::uniform_real_distribution<long double>(1.0L, 10.0L)(random);
    const long double v = fraction * std::pow(10.0L, exponent);
    // Half the estimates are one too low, and each seventh is shifted by a further -4 to 4. The
    // estimate may change the search's path but not its result.
    const int estimate = static_cast<int>(std::floor(std::log10(v))) - static_cast<int>(random() % 2) +
                         (i % 7 == 0 ? static_cast<int>(random() % 9) - 4 : 0);
    const auto plain = detail::plain_search(v, s, up);
    const auto table = detail::table_search(v, s, up, estimate);
    // The x87 value fills 10 bytes; the rest of a long double is padding, whose content is
    // unspecified and must stay out of the comparison.
    ASSERT_TRUE(std::memcmp(&plain.t, &table.t, 10) == 0 && plain.m == table.m) << v << " s " << s;
  }
}

TEST(soft_extended, both_paths_give_the_same_images) {
  operand_source source(5);
  std::mt19937_64 random(6);
  for (int i = 0; i < 100000; ++i) {
    const soft_extended value = source.next();
    // Every third image has Exp 0, the fixed form without an exponent.
    const int fore = random_field(random), aft = random_field(random),
              exp = i % 3 == 0 ? 0 : random_field(random);
    ASSERT_EQ(image_with(true, value, fore, aft, exp), image_with(false, value, fore, aft, exp))
        << std::hex << value.sign_exponent() << ' ' << value.significand() << std::dec << " layout " << fore
        << ',' << aft << ',' << exp;
  }
  // Agreement between the paths would hide a mistake common to both, so each is also held to a
  // known text.
  for (const auto& e : testing::worked_examples()) {
    SCOPED_TRACE(e.image);
    EXPECT_EQ(image_with(true, {e.value.sign_exponent, e.value.significand}, e.fore, e.aft, e.exp), e.image);
    EXPECT_EQ(image_with(false, {e.value.sign_exponent, e.value.significand}, e.fore, e.aft, e.exp), e.image);
  }
}

// The fast path against the x87 routine on the samples, singles and wide.
TEST(soft_extended, float_path_gives_the_x87_bytes_on_the_samples) {
  std::size_t served = 0;
  for (const std::uint32_t bits : testing::float_samples(1u << 19 | 7)) {
    const float f = std::bit_cast<float>(bits);
    for (const auto l : testing::float_layouts(bits)) {
      const std::string fast = testing::fast_image(bits, l);
      // An empty string means that the fast path left this value and layout to the full routine,
      // so there is nothing to compare.
      if (fast.empty()) continue;
      ++served;
      std::string full(max_image_length, '\0');
      full.resize(detail::full_image_hardware(f, full.data(), 0, static_cast<field>(l.fore),
                                              static_cast<field>(l.aft), static_cast<field>(l.exp)));
      ASSERT_EQ(fast, full) << std::hex << "bits 0x" << bits << std::dec << " layout " << l.fore << ','
                            << l.aft << ',' << l.exp;
    }
  }
  // Without this floor the loop would pass even if the fast path declined everything.
  EXPECT_GT(served, 100000u);
  for (const extended_bits x : testing::wide_samples(8000)) {
    // The layouts are chosen from a 32-bit pattern, which a wide value lacks; bits 11 to 42 of its
    // significand serve instead.
    for (const auto l : testing::float_layouts(static_cast<std::uint32_t>(x.significand >> 11))) {
      const std::string fast = testing::fast_image(x, l);
      if (fast.empty()) continue;
      std::string full(max_image_length, '\0');
      full.resize(detail::full_image_hardware(hard({x.sign_exponent, x.significand}), full.data(), 0,
                                              static_cast<field>(l.fore), static_cast<field>(l.aft),
                                              static_cast<field>(l.exp)));
      ASSERT_EQ(fast, full) << std::hex << "encoding " << x.sign_exponent << ' ' << x.significand << std::dec
                            << " layout " << l.fore << ',' << l.aft << ',' << l.exp;
    }
  }
}

}  // namespace
}  // namespace zeph
