// The caller's floating-point state across the image routine: every
// rounding mode, an unmasked invalid operation and 53-bit precision are all
// still in force afterwards, the status flags and MXCSR are as they were,
// and no image changes by a byte, on return and when a failure propagates.
// x87 builds only.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cfenv>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <zeph/failure.hpp>

#include "values.hpp"
#include "x87.hpp"

namespace zeph {
namespace {

using testing::extended;

// Values that take every road: the x87 arithmetic (full significands, both
// layouts, a carry), the integer path (singles), the specials whose
// comparisons are unordered, zero.
const std::vector<extended_bits>& values() {
  static const std::vector<extended_bits> v = {extended(0x4004, 0x8BF2D7A1B2C3D4E5),
                                               extended(0xBFF0, 0xC0FFEE1234567891),
                                               extended(0x4402, 0xFFFFFFFFFFFFFFFF),
                                               extended(0x3FFF, 0xFFFFFFFFFFFFFFFF),
                                               testing::single(0x420BF2D7),
                                               testing::single(0x411FFF97),
                                               testing::quiet_nan,
                                               extended(0x7FFF, 0x8000000000000001),
                                               testing::infinity,
                                               testing::negative_zero};
  return v;
}

std::vector<std::string> images() {
  std::vector<std::string> out;
  for (const extended_bits x : values())
    for (const auto [fore, aft, exp] : {std::array{2, 5, 3}, std::array{2, 17, 3}, std::array{2, 3, 0}})
      out.push_back(testing::image(x, fore, aft, exp));
  return out;
}

void raise_in_the_routine() {
  // An unnormal: the routine raises after taking the unit.
  EXPECT_THROW(testing::image(extended(0x3FFF, 0x4000000000000000), 2, 5, 3), failure);
}

// Unmasks invalid operation in both units, and masks everything again, as
// glibc's feenableexcept and fedisableexcept do; by hand, since other C
// libraries lack them.
void unmask_invalid() {
  set_control_word(static_cast<std::uint16_t>(control_word() & ~0x0001));
  _mm_setcsr(_mm_getcsr() & ~0x0080u);
}

void mask_all() {
  set_control_word(static_cast<std::uint16_t>(control_word() | 0x003F));
  _mm_setcsr(_mm_getcsr() | 0x1F80u);
}

// The x87 exception flags (invalid, denormal, divide by zero, overflow,
// underflow, precision) and the stack-fault bit.
constexpr std::uint16_t flag_bits = 0x007F;

std::uint16_t status_flags() {
  std::uint16_t word;
  asm volatile("fnstsw %0" : "=m"(word));
  return static_cast<std::uint16_t>(word & flag_bits);
}

// Sets exactly `flags` among the status flags, through the environment:
// no instruction sets them directly.
void set_status_flags(std::uint16_t flags) {
  std::array<std::uint32_t, 7> environment;
  asm volatile("fnstenv %0" : "=m"(environment));
  environment[1] = (environment[1] & ~std::uint32_t{flag_bits}) | flags;
  asm volatile("fldenv %0" : : "m"(environment));
}

// The unit's tag word: 0xFFFF when every register of its stack is empty.
std::uint16_t tag_word() {
  std::array<std::uint32_t, 7> environment;
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
  return static_cast<std::uint16_t>(environment[2]);
}

struct setting {
  const char* name;
  std::function<void()> apply;
};

TEST(fpu_state, the_callers_state_is_kept_and_no_byte_changes) {
  const std::vector<std::string> expected = images();
  const setting settings[] = {
      {"rounding upward", [] { std::fesetround(FE_UPWARD); }},
      {"rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
      {"invalid operation unmasked", [] { unmask_invalid(); }},
      {"53-bit precision",
       [] { set_control_word(static_cast<std::uint16_t>((initial_control_word & ~0x0300) | 0x0200)); }},
      {"all three",
       [] {
         std::fesetround(FE_UPWARD);
         unmask_invalid();
         set_control_word(static_cast<std::uint16_t>((control_word() & ~0x0300) | 0x0200));
       }},
  };
  // With no flag raised, and with the precision flag (masked everywhere)
  // raised: the invalid operation of a signalling NaN is then the only
  // flag the image must take back while the rest stays.
  for (const setting& s : settings) {
    for (const std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{0x0020}}) {
      SCOPED_TRACE(::testing::Message() << s.name << ", flags 0x" << std::hex << flags);
      s.apply();
      set_status_flags(flags);
      const std::uint16_t word = control_word();
      const unsigned int mxcsr = _mm_getcsr();
      EXPECT_EQ(images(), expected);
      EXPECT_EQ(control_word(), word);
      EXPECT_EQ(status_flags(), flags);
      raise_in_the_routine();
      EXPECT_EQ(control_word(), word);
      EXPECT_EQ(status_flags(), flags);
      EXPECT_EQ(_mm_getcsr(), mxcsr);
      mask_all();
      std::fesetround(FE_TONEAREST);
      set_control_word(initial_control_word);
    }
  }
}

// Every rounding mode at both precisions, with the status flags all clear
// and all raised (masked): the images, the control word and the flags.
TEST(fpu_state, every_rounding_mode_keeps_the_word_and_the_flags) {
  const std::vector<std::string> expected = images();
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const std::uint16_t precision : {std::uint16_t{0x0300}, std::uint16_t{0x0200}}) {
      for (const std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{0x003F}, std::uint16_t{0x0020}}) {
        SCOPED_TRACE(::testing::Message() << "rounding " << mode << ", precision 0x" << std::hex << precision
                                          << ", flags 0x" << flags);
        ASSERT_EQ(std::fesetround(mode), 0);
        set_control_word(static_cast<std::uint16_t>((control_word() & ~0x0300) | precision));
        set_status_flags(flags);
        const std::uint16_t word = control_word();
        EXPECT_EQ(images(), expected);
        EXPECT_EQ(control_word(), word);
        EXPECT_EQ(status_flags(), flags);
        raise_in_the_routine();
        EXPECT_EQ(control_word(), word);
        EXPECT_EQ(status_flags(), flags);
        set_control_word(initial_control_word);
        std::fesetround(FE_TONEAREST);
      }
    }
  }
}

long double long_double_of(extended_bits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof bits.significand, &bits.sign_exponent,
              sizeof bits.sign_exponent);
  return value;
}

std::string image_of(long double value) {
  std::string text(max_image_length, '\0');
  text.resize(set_image_real(value, text.data(), 0, 2, 5, 3));
  return text;
}

// An infinity (a special, which leaves the unit early) and a value near
// the top of the range taken in turn, under upward rounding and then back
// at the nearest: each keeps its bytes, through both entries.
TEST(fpu_state, specials_and_values_in_turn_after_a_rounding_change) {
  const long double large = long_double_of(extended(0x4402, 0xFFFFFFFFFFFFFFFF));
  const long double infinity = std::numeric_limits<long double>::infinity();
  for (const int mode : {FE_UPWARD, FE_TONEAREST}) {
    SCOPED_TRACE(mode == FE_UPWARD ? "upward" : "to nearest");
    ASSERT_EQ(std::fesetround(mode), 0);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(image_of(infinity), "+Inf********");
      EXPECT_EQ(image_of(large), " 2.87631E+309");
      EXPECT_EQ(testing::image(testing::infinity, 2, 5, 3), "+Inf********");
      EXPECT_EQ(testing::image(extended(0x4402, 0xFFFFFFFFFFFFFFFF), 2, 5, 3), " 2.87631E+309");
      EXPECT_EQ(testing::image(testing::negative_zero, 2, 5, 3), "-0.00000E+00");
    }
  }
  EXPECT_EQ(tag_word(), 0xFFFF);
}

// A failure that leaves the routine must not leave values in the unit:
// after more failures than it has registers, later images are still right.
TEST(fpu_state, failures_leave_the_registers_empty) {
  const std::vector<std::string> expected = images();
  for (int i = 0; i < 12; ++i) raise_in_the_routine();
  EXPECT_EQ(tag_word(), 0xFFFF);
  EXPECT_EQ(images(), expected);
}

}  // namespace
}  // namespace zeph
