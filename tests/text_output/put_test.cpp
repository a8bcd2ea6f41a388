// Writing to text files: counters, line and page limits, the order of the
// checks, and the device errors of refused bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "expect.hpp"
#include "file_io.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

using testing::expect_raises;

class text_file_test : public ::testing::Test {
 protected:
  text_file open(file_mode mode = file_mode::OUT_FILE) {
    return open_text_file(testing::recording_stream(log_), {.mode = mode, .name = "memory"});
  }
  void TearDown() override {
    log_.accept_limit = std::string::npos;
    for (text_file* file : {&out_, &in_}) {
      if (*file != nullptr) close(*file);
    }
  }
  testing::stream_log log_;
  text_file out_ = nullptr;
  text_file in_ = nullptr;
};

TEST_F(text_file_test, new_line_counts_lines_and_writes_each_terminator) {
  out_ = open();
  put(out_, "ab");
  new_line(out_, 3);
  EXPECT_EQ(log_.writes, (std::vector<std::string>{"ab", "\n", "\n", "\n"}));
  EXPECT_EQ(line(out_), 4);
  EXPECT_EQ(col(out_), 1);
  EXPECT_EQ(page(out_), 1);
}

TEST_F(text_file_test, page_length_writes_page_terminator_after_line_terminator) {
  out_ = open();
  set_page_length(out_, 2);
  for (int i = 0; i < 3; ++i) new_line(out_, 1);
  EXPECT_EQ(log_.bytes, "\n\n\f\n");
  EXPECT_EQ(page(out_), 2);
  EXPECT_EQ(line(out_), 2);
}

TEST_F(text_file_test, bounded_line_splits_a_string) {
  out_ = open();
  set_line_length(out_, 5);
  put(out_, "abcdefg");
  EXPECT_EQ(log_.bytes, "abcde\nfg");
  EXPECT_EQ(col(out_), 3);
  EXPECT_EQ(line(out_), 2);
  set_line_length(out_, 0);
  put(out_, "hijklmnop");
  EXPECT_EQ(log_.writes.back(), "hijklmnop") << "an unbounded line takes a string in one write";
}

TEST_F(text_file_test, characters_are_not_inspected) {
  out_ = open();
  put(out_, '\n');
  put(out_, "");
  EXPECT_EQ(log_.bytes, "\n");
  EXPECT_EQ(col(out_), 2);
  EXPECT_EQ(line(out_), 1);
}

TEST_F(text_file_test, checks_run_range_then_open_then_mode) {
  in_ = open(file_mode::IN_FILE);
  const text_file none = nullptr;
  const text_file in = in_;
  struct row {
    const char* what;
    failure_id id;
    const char* message;
    std::function<void()> action;
  };
  const row rows[] = {
      {"new_line 0 on null", failure_id::constraint_error, "a-textio:901 explicit raise",
       [&] { new_line(none, 0); }},
      {"new_line on null", failure_id::status_error, "s-fileio:187", [&] { new_line(none, 1); }},
      {"new_line on input", failure_id::mode_error, "s-fileio:189", [&] { new_line(in, 1); }},
      {"line length -1 on null", failure_id::constraint_error, "a-textio:1511 explicit raise",
       [&] { set_line_length(none, -1); }},
      {"page length -1 on null", failure_id::constraint_error, "a-textio:1544 explicit raise",
       [&] { set_page_length(none, -1); }},
      {"line length on input", failure_id::mode_error, "s-fileio:189", [&] { set_line_length(in, 3); }},
      {"page length on null", failure_id::status_error, "s-fileio:187", [&] { (void)page_length(none); }},
      {"put char on null", failure_id::status_error, "s-fileio:187", [&] { put(none, 'x'); }},
      {"put empty on null", failure_id::status_error, "s-fileio:187", [&] { put(none, ""); }},
      {"put empty on input", failure_id::mode_error, "s-fileio:189", [&] { put(in, ""); }},
      {"set_output input", failure_id::mode_error, "s-fileio:189", [&] { set_output(in); }},
      {"flush null", failure_id::status_error, "s-fileio:187", [&] { flush(none); }},
      {"col null", failure_id::status_error, "s-fileio:163", [&] { (void)col(none); }},
      {"page null", failure_id::status_error, "s-fileio:163", [&] { (void)page(none); }},
      {"mode null", failure_id::status_error, "s-fileio:664", [&] { (void)mode(none); }},
      {"name null", failure_id::status_error, "s-fileio:163", [&] { (void)name(none); }},
      {"buffering null", failure_id::status_error, "s-fileio:163", [&] { make_unbuffered(none); }},
      {"close null", failure_id::status_error, "s-fileio:163",
       [&] {
         text_file f = nullptr;
         close(f);
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    expect_raises(r.id, r.message, r.action);
  }
  EXPECT_EQ(log_.bytes, "");
  EXPECT_EQ(mode(in), file_mode::IN_FILE);
  EXPECT_EQ(name(in), "memory");
  EXPECT_EQ(col(in), 1);
}

TEST(text_file_refusal, refused_bytes_leave_the_counters) {
  struct row {
    const char* what;
    const char* message;
    void (*action)(text_file);
  };
  const row rows[] = {
      {"character", "a-textio:1052", [](text_file f) { put(f, 'x'); }},
      {"string", "s-fileio:1083", [](text_file f) { put(f, "xy"); }},
      {"terminator", "a-textio:1194", [](text_file f) { new_line(f, 2); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testing::stream_log log;
    text_file file = open_text_file(testing::recording_stream(log));
    put(file, "abc");
    log.accept_limit = 3;
    expect_raises(failure_id::device_error, r.message, [&] { r.action(file); });
    EXPECT_EQ(col(file), 4);
    EXPECT_EQ(line(file), 1);
    write_buf(record_of(file), "", 0);  // a write of nothing never fails
    log.accept_limit = std::string::npos;
    close(file);
    EXPECT_EQ(log.bytes.substr(0, 3), "abc");
  }
}

TEST_F(text_file_test, counters_stop_at_their_largest_value) {
  out_ = open();
  record_of(out_)->col = 2147483646;
  put(out_, "abc");
  put(out_, 'd');
  EXPECT_EQ(col(out_), 2147483647);
}

TEST_F(text_file_test, current_output_forms_use_their_own_message) {
  out_ = open();
  set_output(out_);
  put('a');
  put("bc");
  new_line();
  EXPECT_EQ(col(), 1);
  EXPECT_EQ(line(), 2);
  log_.accept_limit = log_.bytes.size();
  expect_raises(failure_id::device_error, "a-textio:1069", [] { put('x'); });
  EXPECT_EQ(log_.bytes, "abc\n");
}

TEST(text_file_flush, refused_flush_and_close) {
  std::FILE* stream = testing::failing_flush_stream();
  ASSERT_NE(stream, nullptr);
  text_file file = open_text_file(stream);
  put(file, "held in the stream's buffer");
  expect_raises(failure_id::device_error, "s-fileio:394", [&] { flush(file); });
  expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
  EXPECT_EQ(file, nullptr) << "the record is released even when fclose fails";
}

TEST(text_file_flush, dev_full) {
  std::FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  text_file file = open_text_file(stream);
  EXPECT_FALSE(record_of(file)->is_regular_file);
  put(file, 'x');
  expect_raises(failure_id::device_error, "s-fileio:394", [&] { flush(file); });
  expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
}

}  // namespace
}  // namespace zeph
