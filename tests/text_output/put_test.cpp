// Writing to text files: counters, line and page limits, the order of the
// checks, and the device errors of refused bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "expect.hpp"
#include "file_io.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

using testing::expect_raises;

// Fixture for tests that write through one recorded file. The log collects what reaches the
// stream, and each test leaves its open files in out_ or in_, so that TearDown closes them even
// when an expectation failed.
class text_file_test : public ::testing::Test {
 protected:
  text_file open(file_mode mode = file_mode::OUT_FILE) {
    return open_text_file(testing::recording_stream(log_), {.mode = mode, .name = "memory"});
  }
  void TearDown() override {
    // Lifts a limit the test may have set, since closing can still write a terminator and would
    // raise here if that byte were refused.
    log_.accept_limit = std::string::npos;
    // Goes through pointers to the members, because close sets the handle it is given to null. A
    // handle that is null already, unused or closed by the test, must be skipped: close raises
    // status_error on it.
    for (text_file* file : {&out_, &in_}) {
      if (*file != nullptr) close(*file);
    }
  }
  // Has to outlive both files, because their streams record into it until they are closed.
  testing::stream_log log_;
  text_file out_ = nullptr;
  text_file in_ = nullptr;
};

TEST_F(text_file_test, new_line_counts_lines_and_writes_each_terminator) {
  out_ = open();
  put(out_, "ab");
  new_line(out_, 3);
  // Compares the separate writes, not just the bytes: three terminators have to arrive as three
  // writes. The line number starts at 1, so three new lines make it 4.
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
  // The first five characters fill the line, so the terminator goes out before 'f'. Then "fg"
  // stands in columns 1 and 2, and the next column is 3.
  put(out_, "abcdefg");
  EXPECT_EQ(log_.bytes, "abcde\nfg");
  EXPECT_EQ(col(out_), 3);
  EXPECT_EQ(line(out_), 2);
  // Zero takes the bound away, so the nine characters that follow are not split at column 5.
  set_line_length(out_, 0);
  put(out_, "hijklmnop");
  EXPECT_EQ(log_.writes.back(), "hijklmnop") << "an unbounded line takes a string in one write";
}

TEST_F(text_file_test, characters_are_not_inspected) {
  out_ = open();
  // A newline put as a character is counted like any other: the column goes from 1 to 2 and the
  // line stays 1. Only new_line and the line bound advance the line counter.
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
  // A row that breaks two rules at once shows which is checked first: new_line with 0 on a null
  // file raises constraint_error, and with 1 the same file raises status_error. The message also
  // tells the kinds of operation apart: on a null file those that need an output file give
  // s-fileio:187, while queries such as col give s-fileio:163.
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
      {"put_line char on null", failure_id::status_error, "s-fileio:187", [&] { put_line(none, 'x'); }},
      {"put_line string on input", failure_id::mode_error, "s-fileio:189", [&] { put_line(in, "ab"); }},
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
         // close changes the handle it is given, so it needs a variable of its own here; the
         // shared null handle is const.
         text_file f = nullptr;
         close(f);
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    expect_raises(r.id, r.message, r.action);
  }
  // None of the refused calls may leave a trace: no byte was written, and the input file keeps its
  // mode, name and column.
  EXPECT_EQ(log_.bytes, "");
  EXPECT_EQ(mode(in), file_mode::IN_FILE);
  EXPECT_EQ(name(in), "memory");
  EXPECT_EQ(col(in), 1);
}

// A stream that starts refusing part way (a full file system, a write cut
// short by a signal): from the first refusal on, every put raises and
// writes nothing, so the line counter and the lines that reached the
// stream agree, whatever the buffering.
TEST(text_file_refusal, a_stream_that_starts_refusing_stays_failed) {
  struct kind {
    const char* what;
    int buffering;
    std::size_t size;
  };
  const kind kinds[] = {
      {"fully buffered", _IOFBF, 4096}, {"line buffered", _IOLBF, 64}, {"unbuffered", _IONBF, 0}};
  // The first form ends its line within one call. The second takes two calls, so a refusal can
  // also fall between the character and its terminator.
  const std::function<void(text_file, int)> lines[] = {
      [](text_file f, int) { put_line(f, "line of text"); },
      [](text_file f, int i) {
        put(f, static_cast<char>('a' + i % 26));
        new_line(f);
      },
  };
  for (const auto& k : kinds) {
    for (std::size_t l = 0; l < std::size(lines); ++l) {
      SCOPED_TRACE(::testing::Message() << k.what << ", line form " << l);
      // Declared before the file, and made anew for each run, because the stream uses this memory
      // until it is closed.
      std::vector<char> buffer(k.size);
      testing::stream_log log;
      // Less than either form writes in all (13 bytes or 2 bytes a line, 20000 times), so a
      // refusal is certain. It also falls inside a line: 2308 lines of 13 bytes make 30004, and
      // the limit comes 7 bytes later.
      log.accept_limit = 30011;
      text_file file = open_text_file(testing::recording_stream(log, k.buffering, buffer));
      int returned = 0, raised = 0;
      for (int i = 0; i < 20000; ++i) {
        try {
          lines[l](file, i);
          EXPECT_EQ(raised, 0) << "a put returned normally into a failed stream, at " << i;
          ++returned;
        } catch (const device_error&) {
          ++raised;
        }
      }
      EXPECT_GT(raised, 0);
      EXPECT_EQ(returned + raised, 20000);
      // The line counter starts at 1, so one less is the number of lines ended. A call that raised
      // must not have added to it.
      const count counted = line(file) - 1;
      EXPECT_LE(counted, returned);
      expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
      // The lines the counter holds reached the stream, but for those of
      // the buffer whose write failed (raised by the put that filled it).
      const auto whole = static_cast<count>(std::count(log.bytes.begin(), log.bytes.end(), '\n'));
      EXPECT_LE(whole, counted);
      // The shortest line has 2 bytes, so a lost buffer holds at most half its size in lines: the
      // allowance is 2049 for 4096 bytes, 33 for 64, and 1 when there is no buffer.
      EXPECT_LE(counted - whole, static_cast<count>(k.size / 2 + 1))
          << "the stream holds " << whole << " lines, the counter said " << counted;
    }
  }
}

// A size with no buffer gives the file a buffer of that size of its own:
// the stream then writes in pieces of that size, and the buffer is freed
// at close (the address sanitizer's leak check sees it) or when replaced.
TEST(text_file_buffering, a_size_without_a_buffer_gets_a_buffer_of_its_own) {
  struct row {
    const char* what;
    void (*make)(text_file);
    std::size_t piece;  // the largest write: the buffer's size, or one line
  };
  // The line buffered row expects 11, not 4096, because each line of ten digits and its terminator
  // is written as soon as it ends. The row that sets two buffers expects the size of the second.
  const row rows[] = {
      {"buffered 65536", [](text_file f) { make_buffered(f, 65536); }, 65536},
      {"buffered 100", [](text_file f) { make_buffered(f, 100); }, 100},
      {"buffered twice", [](text_file f) { make_buffered(f, 300), make_buffered(f, 200); }, 200},
      {"line buffered 4096", [](text_file f) { make_line_buffered(f, 4096); }, 11},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testing::stream_log log;
    text_file file = open_text_file(testing::recording_stream(log));
    r.make(file);
    EXPECT_NE(record_of(file)->owned_buffer, nullptr);
    for (int i = 0; i < 20000; ++i) put_line(file, "0123456789");
    close(file);
    ASSERT_FALSE(log.writes.empty());
    EXPECT_EQ(log.bytes.size(), 220000u);
    std::size_t largest = 0;
    // Only the largest write is compared, since the last one holds whatever is left over: 220000
    // bytes are three pieces of 65536 and a shorter one.
    for (const auto& write : log.writes) largest = std::max(largest, write.size());
    EXPECT_EQ(largest, r.piece);
  }
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  make_buffered(file, 1000);
  put(file, "kept");
  make_unbuffered(file);
  EXPECT_EQ(record_of(file)->owned_buffer, nullptr);
  // Read before the close, which would itself write out what the buffer still held.
  EXPECT_EQ(log.bytes, "kept") << "the old buffer's bytes are written before it goes";
  close(file);
}

// put_line places its item by put's rule, then ends the line: on a bounded
// line an item that does not fit starts a new line first; the page length
// adds its page terminator.
TEST(text_file_put_line, places_the_item_then_ends_the_line) {
  struct row {
    const char* what;
    count line_length, page_length;
    void (*write)(text_file);
    const char* expected;
    count line, page;
  };
  const row rows[] = {
      {"string, unbounded", 0, 0, [](text_file f) { put(f, "ab"), put_line(f, "cd"); }, "abcd\n", 2, 1},
      {"string, bounded, split by characters", 3, 0, [](text_file f) { put(f, "ab"), put_line(f, "cd"); },
       "abc\nd\n", 3, 1},
      {"char at the line's end", 2, 0, [](text_file f) { put(f, "ab"), put_line(f, 'c'); }, "ab\nc\n", 3, 1},
      {"page full", 0, 2, [](text_file f) { put_line(f, 'a'), put_line(f, 'b'); }, "a\nb\n\f", 1, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testing::stream_log log;
    text_file file = open_text_file(testing::recording_stream(log));
    set_line_length(file, r.line_length);
    set_page_length(file, r.page_length);
    r.write(file);
    // Compared while the file is open, so the log holds only what the row's calls wrote.
    EXPECT_EQ(log.bytes, r.expected);
    EXPECT_EQ(line(file), r.line);
    EXPECT_EQ(page(file), r.page);
    EXPECT_EQ(col(file), 1);
    close(file);
  }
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
    // Exactly the three bytes already taken, so the very next byte is refused.
    log.accept_limit = 3;
    expect_raises(failure_id::device_error, r.message, [&] { r.action(file); });
    EXPECT_EQ(col(file), 4);
    EXPECT_EQ(line(file), 1);
    write_buf(record_of(file), "", 0);  // a write of nothing never fails
    log.accept_limit = std::string::npos;
    // The stream has failed: it stays failed, and so does its close.
    expect_raises(failure_id::device_error, r.message, [&] { r.action(file); });
    expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
    EXPECT_EQ(file, nullptr);
    // Closing normally completes an unfinished line, but on the failed stream no terminator is
    // added, even with the limit lifted.
    EXPECT_EQ(log.bytes, "abc");
  }
}

TEST_F(text_file_test, counters_stop_at_their_largest_value) {
  out_ = open();
  // Sets the column in the record directly, one below the largest value. The string would pass
  // that value by two, and the single character then starts from it; both must leave the column
  // there instead of overflowing.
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
  // The limit equals what has been written so far, so the next put is refused. Its message is
  // a-textio:1069, where the form with a file argument gives a-textio:1052.
  log_.accept_limit = log_.bytes.size();
  expect_raises(failure_id::device_error, "a-textio:1069", [] { put('x'); });
  EXPECT_EQ(log_.bytes, "abc\n");
  // Closing through the fixture's own handle makes it null, so TearDown does not close the file
  // again.
  expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(out_); });
}

TEST(text_file_flush, refused_flush_and_close) {
  std::FILE* stream = testing::failing_flush_stream();
  ASSERT_NE(stream, nullptr);
  text_file file = open_text_file(stream);
  // Succeeds because the bytes only reach the buffer; the failure shows first at the flush, and
  // again at the close.
  put(file, "held in the stream's buffer");
  expect_raises(failure_id::device_error, "s-fileio:394", [&] { flush(file); });
  expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
  EXPECT_EQ(file, nullptr) << "the record is released even when fclose fails";
}

TEST(text_file_flush, dev_full) {
  // A Linux device that opens normally but fails every write as if the disk were full, so this is
  // a real refusal by the system instead of a simulated one.
  std::FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  text_file file = open_text_file(stream);
  put(file, 'x');
  expect_raises(failure_id::device_error, "s-fileio:394", [&] { flush(file); });
  expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
}

}  // namespace
}  // namespace zeph
