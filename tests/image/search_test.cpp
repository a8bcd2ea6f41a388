// The table-driven scaling search against the plain binary search: the same
// product t and exponent m for every work value, next to the powers of ten
// where the search's path changes as well as at random, with the right
// estimate and with wrong ones, over the software arithmetic. The x87's
// own searches are compared in the x87 tests.
#include <gtest/gtest.h>

#include <random>

#include "image_detail.hpp"

namespace zeph {
namespace {

bool same(const detail::search_probe<soft_extended>& a, const detail::search_probe<soft_extended>& b) {
  return a.m == b.m && a.t.sign_exponent() == b.t.sign_exponent() && a.t.significand() == b.t.significand();
}

// floor(log10 x) from the exponent field, as the image routine estimates it.
int estimate_of(soft_extended x) { return (((x.sign_exponent() & 0x7FFF) - 16383) * 78913) >> 18; }

// Work values that reach the search: within a coarse step below P(s-1)
// when scaling up, within one above P(s) when scaling down.
soft_extended work_value(std::mt19937_64& random, int s, bool up) {
  const int exponent = up ? s - 2 - static_cast<int>(random() % 23) : s + static_cast<int>(random() % 23);
  const double fraction = random() % 8 == 0 ? 1.0 : std::uniform_real_distribution<double>(1.0, 10.0)(random);
  soft_extended v = soft_extended::from_scaled(static_cast<std::uint64_t>(fraction * 1e15), 0);
  const soft_extended ten = soft_extended::from_integer(10);
  for (int i = 15; i > exponent; --i) v = v / ten;
  for (int i = 15; i < exponent; ++i) v = v * ten;
  if (random() % 4 == 0) v = {v.sign_exponent(), v.significand() + random() % 5 - 2};  // next to it
  return v;
}

TEST(search, table_driven_equals_plain) {
  std::mt19937_64 random(11);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const int s = 1 + static_cast<int>(random() % 18);
    const bool up = random() % 2 == 0;
    const soft_extended v = work_value(random, s, up);
    const int estimate = estimate_of(v) + (i % 7 == 0 ? static_cast<int>(random() % 9) - 4 : 0);
    const auto plain = detail::plain_search(v, s, up);
    const auto table = detail::table_search(v, s, up, estimate);
    ASSERT_TRUE(same(plain, table)) << "s " << s << (up ? " up" : " down") << " estimate " << estimate;
    ++checked;
  }
  EXPECT_EQ(checked, 200000);
}

}  // namespace
}  // namespace zeph
