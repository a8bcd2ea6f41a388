// Real output: placement of items on bounded lines, output into strings,
// the order of the failures, and the defaults read at each call.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <zeph/real_io.hpp>

#include "afcb.hpp"
#include "expect.hpp"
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
