// The real forms as a caller meets them: each type through each form at its
// own precision, the calls that must resolve (and those refused at compile
// time), and the checked layout parameters.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <string>
#include <zeph/real_io.hpp>

#include "expect.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

using testing::expect_raises;

// Everyday calls resolve to one form; integers are refused at compile time.
template <class... Args>
constexpr bool callable = requires(Args... args) {
  // The parameters are named, so each is passed as an lvalue, even a unique_text_file. Nothing is
  // called: the answer is false when no overload fits and also when several fit equally well.
  put(args...);
};

static_assert(callable<double> && callable<text_file, double> && callable<text_file, long double>);
static_assert(callable<float, int, int, int> && callable<text_file, double, int, int, int>);
static_assert(callable<std::span<char>, long double, int, int> && callable<text_file, char>);
static_assert(callable<extended_bits> && callable<std::span<char>, extended_bits, int, int>);
// Refusing a type rules out its silent conversion to a real. A plain char is accepted with a file
// alone, but not with a string target.
static_assert(!callable<int> && !callable<text_file, int> && !callable<text_file, long, int, int, int>);
static_assert(!callable<std::span<char>, int> && !callable<unsigned char> && !callable<text_file, bool>);
static_assert(!callable<std::span<char>, char> && !callable<text_file, signed char, int, int, int>);
static_assert(callable<unique_text_file, double> && !callable<unique_text_file, int>);

// The output of one call in each form: to a file, to the current output,
// and into a string three characters longer than the image.
struct forms {
  std::function<void(text_file)> to_file;
  std::function<void()> to_current;
  // The string form takes no Fore: the length of the target decides how many blanks come before
  // the image.
  std::function<void(std::span<char>)> to_string;
};

template <class Item>
forms forms_of(Item item, int fore, int aft, int exp) {
  // Each lambda holds its own copy of the item in its original type, so overload resolution inside
  // it is that of a direct call, while std::function lets rows of different types share one table.
  return {[=](text_file file) { put(file, item, fore, aft, exp); }, [=] { put(item, fore, aft, exp); },
          [=](std::span<char> target) { put(target, item, aft, exp); }};
}

// Both file forms write to the same log, so the three expected entries also show that each item
// arrives as one write and that only close adds the line end. The current output is saved before
// it is replaced, and put back only if there was one.
void expect_every_form(const forms& f, const std::string& expected) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  f.to_file(file);
  const text_file saved = current_output();
  set_output(file);
  f.to_current();
  close(file);  // completes the line and clears the current output
  if (saved) set_output(saved);
  EXPECT_EQ(log.writes, (std::vector<std::string>{expected, expected, "\n"}));
  // The filler shows up in the comparison if any of the three leading positions is not blanked.
  std::string target(expected.size() + 3, '#');
  f.to_string(target);
  EXPECT_EQ(target, "   " + expected);
}

// Where long double has just the 53 digits of a double, it would give the double's images and
// could not hold 1.0e-4000, so the rows that need more are left out.
constexpr bool extended_long_double = std::numeric_limits<long double>::digits >= 64;

TEST(overloads, each_type_through_each_form_at_its_own_precision) {
  struct row {
    const char* what;
    forms f;
    const char* expected;
  };
  const float a = std::bit_cast<float>(0x420BF2D7u);
  const extended_bits pi_bits{0x4000, 0xC90FDAA22168C235};
  // Images carry 18 significant digits and then zeros: the single nearest 0.1 gives
  // 0.100000001490116119 followed by 00 to fill an Aft of 20. Widening is exact, so the digits
  // tell which type the value had on entry.
  std::vector<row> rows = {
      {"float", forms_of(a, 2, 17, 0), "34.98714828491210940"},
      {"float 0.1", forms_of(0.1f, 1, 20, 0), "0.10000000149011611900"},
      {"double 0.1", forms_of(0.1, 1, 20, 0), "0.10000000000000000600"},
      {"double pi", forms_of(3.14159265358979323846, 1, 17, 0), "3.14159265358979312"},
      {"double exponent", forms_of(-1.0e300, 2, 5, 3), "-1.00000E+300"},
      {"extended pi", forms_of(pi_bits, 1, 17, 0), "3.14159265358979324"},
  };
  if (extended_long_double) {
    rows.push_back({"long double pi", forms_of(3.14159265358979323846L, 1, 17, 0), "3.14159265358979324"});
    rows.push_back({"long double 0.1", forms_of(0.1L, 1, 20, 0), "0.10000000000000000000"});
    // Exp is a minimum: the sign and four digits take five places although 3 were asked for.
    rows.push_back({"long double tiny", forms_of(1.0e-4000L, 2, 5, 3), " 1.00000E-4000"});
  }
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    expect_every_form(r.f, r.expected);
  }
}

TEST(overloads, literals_take_their_own_type) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  put(file, 0.1, 1, 20, 0);
  put(file, 0.1f, 1, 20, 0);
  put(file, 'x');
  put(file, 1.5);
  put(file, 0.1L, 1, 20, 0);
  // The count is asserted first because the lines below index the log.
  ASSERT_EQ(log.writes.size(), 5u);
  EXPECT_EQ(log.writes[0], "0.10000000000000000600");
  EXPECT_EQ(log.writes[1], "0.10000000149011611900");
  EXPECT_EQ(log.writes[2], "x");
  EXPECT_EQ(log.writes[3], " 1.50000E+00");
  if (extended_long_double) {
    EXPECT_EQ(log.writes[4], "0.10000000000000000000");
  }
  close(file);
}

TEST(checked_layout, out_of_range_parameters_are_refused_by_name) {
  const float a = std::bit_cast<float>(0x420BF2D7u);
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  std::string target(20, '#');
  // Cut to eight bits these would become 0, 44 and 255, all within the range, so the check has to
  // see the int as it was passed.
  for (int bad : {256, 300, -1}) {
    SCOPED_TRACE(bad);
    const std::string n = std::to_string(bad) + " outside 0 .. 255";
    expect_raises(failure_id::constraint_error, "Fore " + n, [&] { put(file, a, bad, 5, 3); });
    expect_raises(failure_id::constraint_error, "Aft " + n, [&] { put(file, 1.5, 2, bad, 3); });
    expect_raises(failure_id::constraint_error, "Exp " + n, [&] { put(file, 1.5L, 2, 5, bad); });
    expect_raises(failure_id::constraint_error, "Aft " + n, [&] { put(target, a, bad, 3); });
    expect_raises(failure_id::constraint_error, "Exp " + n, [&] {
      // This is a normalized 1.0, so Exp is the only thing that can be refused.
      put(target, extended_bits{0x3FFF, 1ull << 63}, 5, bad);
    });
    // The range comes before the file: a null file still fails on the range.
    expect_raises(failure_id::constraint_error, "Fore " + n, [&] { put(text_file{}, a, bad); });
  }
  EXPECT_EQ(log.bytes, "");
  EXPECT_EQ(target, std::string(20, '#'));
  close(file);
}

TEST(checked_layout, the_ends_of_the_range_are_accepted) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  put(file, 1.5f, 0, 0, 0);
  put(file, 1.5, 255, 0, 0);
  put(file, 1.5L, 0, 255, 0);
  put(file, 1.5f, 0, 0, 255);
  ASSERT_EQ(log.writes.size(), 4u);
  // An Aft of 0 still gives one digit. Fore counts the integral digit, hence 254 blanks for 255,
  // and Exp counts the sign, hence 254 exponent digits.
  EXPECT_EQ(log.writes[0], "1.5");
  EXPECT_EQ(log.writes[1], std::string(254, ' ') + "1.5");
  EXPECT_EQ(log.writes[2], "1.5" + std::string(254, '0'));
  EXPECT_EQ(log.writes[3], "1.5E+" + std::string(254, '0'));
  close(file);
}

TEST(checked_layout, defaults_are_checked_when_read) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  const int saved = default_exp;
  // The assignment stands outside expect_raises: storing a bad default raises nothing, and the put
  // that reads it does. The variable is shared by every call that omits Exp, so it is restored
  // straight afterwards.
  default_exp = 300;
  expect_raises(failure_id::constraint_error, "Exp 300 outside 0 .. 255", [&] { put(file, 1.5); });
  default_exp = saved;
  EXPECT_EQ(log.bytes, "");
  close(file);
}

}  // namespace
}  // namespace zeph
