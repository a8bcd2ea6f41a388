// Real output: placement of items on bounded lines, output into strings,
// the order of the failures, and the defaults read at each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <zeph/real_io.hpp>

#include "afcb.hpp"
#include "expect.hpp"
#include "recursive_lock.hpp"
#include "streams.hpp"
#include "values.hpp"

namespace zeph {
namespace {

using testing::expect_raises;

const float a = std::bit_cast<float>(0x420BF2D7u);

TEST(put_item, placement_on_bounded_lines) {
  struct row {
    count line_length;
    count column;
    const char* written;
    count column_after;
    count line_after;
  };
  const row rows[] = {
      {0, 500, " 3.49871E+01", 512, 1},                                   // unbounded: anything, anywhere
      {20, 1, " 3.49871E+01", 13, 1},    {20, 9, " 3.49871E+01", 21, 1},  // 9 + 12 = 20 + 1: fits exactly
      {20, 10, "\n 3.49871E+01", 13, 2}, {12, 1, " 3.49871E+01", 13, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << "line length " << r.line_length << ", column " << r.column);
    testing::stream_log log;
    text_file file = open_text_file(testing::recording_stream(log));
    record_of(file)->col = r.column;
    set_line_length(file, r.line_length);
    put(file, a);
    EXPECT_EQ(log.bytes, r.written);
    EXPECT_EQ(col(file), r.column_after);
    EXPECT_EQ(line(file), r.line_after);
    set_line_length(file, 0);
    close(file);
  }
}

TEST(put_item, line_shorter_than_the_item_fails_with_nothing_written) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  set_line_length(file, 10);
  expect_raises(failure_id::layout_error, "a-tigeau:83", [&] { put(file, a); });
  // A length past the range of a count must not wrap to a short one: the
  // item is refused before a byte of it is read.
  if constexpr (sizeof(std::size_t) > 4) {
    const char text[] = "x";
    const std::string_view huge(text, (std::size_t{1} << 32) + 5);
    expect_raises(failure_id::layout_error, "a-tigeau:83", [&] { put_item(file, huge); });
  }
  EXPECT_EQ(log.bytes, "");
  EXPECT_EQ(col(file), 1);
  EXPECT_EQ(line(file), 1);
  close(file);
}

TEST(put_item, image_is_built_before_the_file_is_examined) {
  testing::stream_log log;
  text_file input = open_text_file(testing::recording_stream(log), {.mode = file_mode::IN_FILE});
  const extended_bits unnormal = testing::extended(0x3FFF, 0x4000000000000000);
  expect_raises(failure_id::status_error, "s-fileio:187", [] { put(text_file{}, a); });
  expect_raises(failure_id::mode_error, "s-fileio:189", [&] { put(input, a); });
  expect_raises(failure_id::constraint_error, "s-imgrea:561 explicit raise",
                [&] { put(text_file{}, unnormal, 2, 5, 3); });
  close(input);
}

// The size of each write a stream saw: long images make a short report.
std::vector<std::size_t> write_sizes(const testing::stream_log& log) {
  std::vector<std::size_t> sizes;
  for (const auto& w : log.writes) sizes.push_back(w.size());
  return sizes;
}

// Items built in a buffered stream's own buffer reach the device as the
// same writes, at the same points, as their images handed to fwrite (or to
// fputc by characters, on a bounded line); a buffer of 800 has room for the
// longest exponent image only near its start, so both ways of building
// alternate there.
TEST(put_to_buffered_file, same_writes_as_images_handed_to_fwrite) {
  struct layout {
    int fore, aft, exp;
  };
  const layout layouts[] = {{2, 5, 3}, {0, 0, 1}, {255, 255, 255}, {3, 2, 0}, {1, 17, 4}};
  const extended_bits values[] = {testing::single(0x420BF2D7u),
                                  testing::zero,
                                  testing::negated(testing::infinity),
                                  testing::quiet_nan,
                                  testing::extended(0x7FFE, 0xFFFFFFFFFFFFFFFF),
                                  testing::extended(0x0001, 0x8000000000000001)};
  ASSERT_TRUE(detail::single_threaded()) << "else no image is built in place";
  for (const std::size_t size : {std::size_t{800}, std::size_t{4096}, std::size_t{12}}) {
    for (const count line_length : {unbounded, count{5000}}) {
      SCOPED_TRACE(::testing::Message() << "buffer " << size << ", line length " << line_length);
      std::vector<char> file_buffer(size), stream_buffer(size);
      testing::stream_log file_log, stream_log;
      text_file file = open_text_file(testing::recording_stream(file_log, _IOFBF, file_buffer));
      std::FILE* stream = testing::recording_stream(stream_log, _IOFBF, stream_buffer);
      ASSERT_NE(stream, nullptr);
      set_line_length(file, line_length);
      count column = 1;
      for (int round = 0; round < 3; ++round) {
        for (const auto& l : layouts) {
          for (const auto& v : values) {
            put(file, v, l.fore, l.aft, l.exp);
            const std::string text = testing::image(v, l.fore, l.aft, l.exp);
            if (line_length != unbounded && column + static_cast<count>(text.size()) > line_length + 1) {
              ASSERT_NE(std::fputc('\n', stream), EOF);
              column = 1;
            }
            if (line_length == unbounded) {
              ASSERT_EQ(std::fwrite(text.data(), text.size(), 1, stream), 1u);
            } else {  // a bounded line takes a string by characters
              for (const char c : text) ASSERT_NE(std::fputc(c, stream), EOF);
            }
            column += static_cast<count>(text.size());
            ASSERT_EQ(col(file), column);
          }
        }
        new_line(file, 1);
        ASSERT_NE(std::fputc('\n', stream), EOF);
        column = 1;
      }
      EXPECT_EQ(write_sizes(file_log), write_sizes(stream_log));
      EXPECT_TRUE(file_log.writes == stream_log.writes);
      close(file);
      EXPECT_EQ(std::fclose(stream), 0);
      EXPECT_TRUE(file_log.bytes == stream_log.bytes);
    }
  }
}

// Building in a stream's buffer needs room for the longest exponent image
// and no more: no image of an exponent form writes past 3 x 255 + 2
// characters from its start, not even as scratch beyond its own end.
TEST(put_to_buffered_file, exponent_images_stay_in_their_bound) {
  constexpr std::size_t bound = 3 * 255 + 2;
  const extended_bits values[] = {testing::single(0x420BF2D7u),
                                  testing::single(0x00000001u),
                                  testing::single(0xFF7FFFFFu),
                                  testing::zero,
                                  testing::negative_zero,
                                  testing::negated(testing::infinity),
                                  testing::quiet_nan,
                                  testing::extended(0xFFFE, 0xFFFFFFFFFFFFFFFF),
                                  testing::extended(0x8000, 0x0000000000000001),
                                  testing::extended(0xBFFE, 0xFFFFFFFFFFFFFFFF)};
  using limits = std::numeric_limits<long double>;
  const long double wide_values[] = {limits::lowest(), limits::denorm_min(), -0.0L, 34.987L};
  std::vector<char> buffer(bound + 64);
  std::size_t longest = 0;
  const auto check = [&](auto value, int fore, int aft, int exp) {
    SCOPED_TRACE(::testing::Message() << fore << ' ' << aft << ' ' << exp);
    std::fill(buffer.begin(), buffer.end(), '#');
    const std::size_t length = set_image_real(value, buffer.data(), 0, static_cast<field>(fore),
                                              static_cast<field>(aft), static_cast<field>(exp));
    longest = std::max(longest, length);
    EXPECT_EQ(std::count(buffer.begin() + bound, buffer.end(), '#'), 64);
  };
  for (const int fore : {0, 1, 2, 255}) {
    for (const int aft : {0, 1, 5, 17, 255}) {
      for (const int exp : {1, 2, 3, 4, 255}) {
        for (const auto& v : values) check(v, fore, aft, exp);
        for (const long double v : wide_values) check(v, fore, aft, exp);
      }
    }
  }
  EXPECT_EQ(longest, bound) << "reached by the largest negative value under 255, 255, 255";
}

// An image that fails where it would be built in the buffer leaves the
// stream and the column as they were.
TEST(put_to_buffered_file, failed_image_leaves_nothing) {
  std::vector<char> buffer(4096);
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log, _IOFBF, buffer));
  put(file, "ab");
  const extended_bits unnormal = testing::extended(0x3FFF, 0x4000000000000000);
  expect_raises(failure_id::constraint_error, "s-imgrea:561 explicit raise",
                [&] { put(file, unnormal, 2, 5, 3); });
  EXPECT_EQ(col(file), 3);
  put(file, a);
  close(file);
  EXPECT_EQ(log.bytes, "ab 3.49871E+01\n");
}

TEST(put_to_string, right_justified_or_refused) {
  struct row {
    std::size_t length;
    const char* expected;  // null: layout_error, target unchanged
  };
  const row rows[] = {
      {12, " 3.49871E+01"}, {11, "3.49871E+01"}, {10, nullptr}, {0, nullptr}, {15, "    3.49871E+01"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.length);
    std::string target(r.length, '#');
    if (r.expected == nullptr) {
      expect_raises(failure_id::layout_error, "a-tiflau:215", [&] { put(std::span<char>(target), a); });
      EXPECT_EQ(target, std::string(r.length, '#'));
    } else {
      put(std::span<char>(target), a);
      EXPECT_EQ(target, r.expected);
    }
  }
}

// Every target length around the sizes the copy is made in and the Fore
// that fills a target, for values whose length the encoding does and does
// not settle: blanks then the image, or a refusal with the target as it was.
TEST(put_to_string, every_length_up_to_past_the_short_copies) {
  struct image_case {
    long double value;
    int aft, exp;
    std::string image;
  };
  const image_case cases[] = {{-0.25L, 1, 0, "-0.3"},
                              {9.9996f, 3, 0, "10.000"},
                              {0.1f, 12, 0, "0.100000001490"},
                              {1e30L, 3, 0, "1000000000000000000000000000000.000"},
                              {-3e38f, 0, 0, "-300000000549775576000000000000000000000.0"},
                              {a, 5, 3, "3.49871E+01"},
                              {-a, 40, 2, "-3.4987148284912109400000000000000000000000E+1"},
                              {1e20f, 5, 2, "1.00000E+20"},
                              {1e-4940L, 2, 3, "1.00E-4940"},
                              {0.0L, 5, 3, "0.00000E+00"},
                              {std::numeric_limits<long double>::infinity(), 5, 3, "+Inf*******"}};
  // Singles go through the float form too, whose road is decided from the
  // single's own encoding.
  const auto check = [](const image_case& c, const auto& put_value) {
    for (std::size_t length = 0; length <= 300; ++length) {
      SCOPED_TRACE(c.image + " in " + std::to_string(length));
      std::string target(length, '#');
      if (length < c.image.size()) {
        expect_raises(failure_id::layout_error, "a-tiflau:215", [&] { put_value(std::span<char>(target)); });
        EXPECT_EQ(target, std::string(length, '#'));
      } else {
        put_value(std::span<char>(target));
        EXPECT_EQ(target, std::string(length - c.image.size(), ' ') + c.image);
      }
    }
  };
  for (const auto& c : cases) {
    check(c, [&](std::span<char> target) { put(target, c.value, c.aft, c.exp); });
    const auto single = static_cast<float>(c.value);
    if (single == c.value) check(c, [&](std::span<char> target) { put(target, single, c.aft, c.exp); });
  }
}

// The float form decides its Fore from the single's own field and the
// extended form from the widened one: over every field, both signs, the
// ends of the significand and targets from too short to past the short
// copies, the two give the same bytes or the same refusal.
TEST(put_to_string, a_float_as_its_extended_encoding) {
  const auto attempt = [](std::size_t length, const auto& item, int aft, int exp) {
    std::string target(length, '#');
    try {
      put(std::span<char>(target), item, aft, exp);
    } catch (const failure& f) {
      return std::string("raised ") + f.what() + " on " + target;
    }
    return target;
  };
  int differences = 0, refusals = 0;
  for (std::uint32_t field = 0; field < 256; ++field)
    for (const std::uint32_t fraction : {0u, 1u, 0x7FFFFFu})
      for (const std::uint32_t sign : {0u, 0x80000000u}) {
        const auto single = std::bit_cast<float>(sign | field << 23 | fraction);
        const extended_bits wide = to_extended_bits(single);
        for (const int aft : {0, 3, 17, 40})
          for (const int exp : {0, 1, 2, 3})
            for (const std::size_t length : {6, 12, 48, 65, 130}) {
              const std::string got = attempt(length, single, aft, exp),
                                want = attempt(length, wide, aft, exp);
              refusals += got.starts_with("raised");
              if (got != want && ++differences <= 5)
                ADD_FAILURE() << std::hex << (sign | field << 23 | fraction) << std::dec << " aft " << aft
                              << " exp " << exp << " in " << length << ": " << got << " against " << want;
            }
      }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(refusals, 0) << "the short targets are refused";
}

TEST(put_to_string, any_slice_of_a_string) {
  std::string text(20, '#');
  put(std::span<char>(text).subspan(4, 12), a, 5, 3);  // positions 5 to 16
  EXPECT_EQ(text, "#### 3.49871E+01####");
  std::string wide(8, '#');
  put(wide, -0.25L, 1, 0);
  EXPECT_EQ(wide, "    -0.3");
}

TEST(defaults, are_read_at_the_moment_of_the_call) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  const int saved = default_aft;
  default_aft = 2;
  put(file, a);
  default_aft = saved;
  put(file, a);
  put(file, a, 2, 5, 3);
  EXPECT_EQ(log.writes, (std::vector<std::string>{" 3.50E+01", " 3.49871E+01", " 3.49871E+01"}));
  close(file);
}

}  // namespace
}  // namespace zeph
