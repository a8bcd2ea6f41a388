// The caller's floating-point state across the image routine: an upward
// rounding mode, an unmasked invalid operation and 53-bit precision are all
// still in force afterwards, MXCSR is as it was, and no image changes by a
// byte, on return and when a failure propagates. x87 builds only.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cfenv>
#include <functional>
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
  for (const setting& s : settings) {
    SCOPED_TRACE(s.name);
    s.apply();
    const std::uint16_t word = control_word();
    const unsigned int mxcsr = _mm_getcsr();
    EXPECT_EQ(images(), expected);
    EXPECT_EQ(control_word(), word);
    raise_in_the_routine();
    EXPECT_EQ(control_word(), word);
    EXPECT_EQ(_mm_getcsr(), mxcsr);
    mask_all();
    std::fesetround(FE_TONEAREST);
    set_control_word(initial_control_word);
  }
}

// The unit's tag word: 0xFFFF when every register of its stack is empty.
std::uint16_t tag_word() {
  std::array<std::uint32_t, 7> environment;
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
  return static_cast<std::uint16_t>(environment[2]);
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
