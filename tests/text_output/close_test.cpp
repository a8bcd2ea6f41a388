// Closing text files: the completed last line, shared streams, closing
// twice, and the shutdown walk over the standard files.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zeph/library.hpp>
#include <zeph/real_io.hpp>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "expect.hpp"
#include "file_layer.hpp"
#include "session.hpp"
#include "streams.hpp"
#include "text_layer.hpp"

namespace zeph {
namespace {

using testing::expect_raises;

// The record of a file, as the open-file list holds it.
const afcb* record(text_file file) { return record_of(file); }

TEST(close, completes_the_last_line_by_mode_and_position) {
  struct row {
    const char* what;
    file_mode mode;
    const char* written;  // before closing
    const char* expected;
  };
  const row rows[] = {
      {"output, never written", file_mode::OUT_FILE, "", "\n"},
      {"append, never written", file_mode::APPEND_FILE, "", ""},
      {"output, mid line", file_mode::OUT_FILE, "ab", "ab\n"},
      {"output, column 1 of line 3", file_mode::OUT_FILE, "a\nb\n", "a\nb\n"},
      {"input", file_mode::IN_FILE, "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testing::stream_log log;
    text_file file = open_text_file(testing::recording_stream(log), {.mode = r.mode});
    for (char c : std::string(r.written)) c == '\n' ? new_line(file, 1) : put(file, c);
    close(file);
    EXPECT_EQ(log.bytes, r.expected);
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(file, nullptr);
  }
}

TEST(close, twice_fails_with_status_error) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  close(file);
  expect_raises(failure_id::status_error, "s-fileio:163", [&] { close(file); });
  expect_raises(failure_id::status_error, "s-fileio:163", [] { terminate_line(nullptr); });
}

TEST(close, shared_stream_stays_open_until_the_last_sharer) {
  testing::stream_log log;
  std::FILE* stream = testing::recording_stream(log);
  const stream_options shared{.shared = shared_status_type::YES};
  text_file first = open_text_file(stream, shared);
  text_file second = open_text_file(stream, shared);
  put(first, "1");
  close(first);
  EXPECT_FALSE(log.closed);
  put(second, "2");
  close(second);
  EXPECT_TRUE(log.closed);
  EXPECT_EQ(log.bytes, "1\n2\n");
}

// A stream has one owner, or only owners that all share it: a second file
// that would not share is refused and nothing changes, so the stream is
// closed once, by its last file.
TEST(close, one_stream_one_owner) {
  using enum shared_status_type;
  struct row {
    shared_status_type first, second;
    bool accepted;
  };
  const row rows[] = {{NO, NO, false}, {YES, NO, false}, {NO, YES, false}, {YES, YES, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << "sharing " << int(r.first) << " then " << int(r.second));
    testing::stream_log log;
    std::FILE* stream = testing::recording_stream(log);
    text_file first = open_text_file(stream, {.shared = r.first});
    text_file second;
    if (r.accepted) {
      second = open_text_file(stream, {.shared = r.second});
    } else {
      expect_raises(failure_id::use_error,
                    "the stream belongs to an open file; both must share it (sharing YES)",
                    [&] { second = open_text_file(stream, {.shared = r.second}); });
      EXPECT_EQ(second, nullptr);
    }
    EXPECT_EQ(open_files(), r.accepted ? record(second) : record(first));
    put(first, "1");
    close(first);
    EXPECT_EQ(log.closed, !r.accepted);
    if (second) close(second);
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(log.bytes, r.accepted ? "1\n\n" : "1\n");
  }
}

bool is_open(const afcb* file) {
  for (const afcb* open = open_files(); open != nullptr; open = open->next) {
    if (open == file) return true;
  }
  return false;
}

// A stream that refuses the last line's terminator: unbuffered, at once;
// buffered, inside fclose. Both ways the file is closed, its stream
// released, the handle null, and the first failure raised.
TEST(close, refused_close_closes_whatever_the_buffering) {
  struct row {
    const char* what;
    bool buffered;
    const char* message;
  };
  const row rows[] = {{"unbuffered, terminator refused", false, "a-textio:1194"},
                      {"buffered, fclose refused", true, "s-fileio:272"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testing::stream_log log;
    std::FILE* stream = testing::recording_stream(log);
    static char buffer[64];
    if (r.buffered) {
      ASSERT_EQ(std::setvbuf(stream, buffer, _IOFBF, sizeof buffer), 0);
    }
    text_file file = open_text_file(stream);
    const afcb* opened = record(file);
    put(file, "ab");
    log.accept_limit = log.bytes.size();
    expect_raises(failure_id::device_error, r.message, [&] { close(file); });
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(is_open(opened));
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(log.bytes.find('\n'), std::string::npos) << "the terminator was refused";
  }
}

// Three recording streams under the standard files; they belong to the
// test, since the file layer never closes a standard stream.
struct standard_logs {
  std::vector<std::string> journal;
  testing::stream_log in, out, err;
  std::vector<std::FILE*> opened;
  ~standard_logs() {
    for (std::FILE* stream : opened) std::fclose(stream);
  }
  standard_logs() {
    for (auto* log : {&in, &out, &err}) log->shared_journal = &journal;
    in.name = "in";
    out.name = "out";
    err.name = "err";
  }
  standard_streams streams() {
    opened = {testing::recording_stream(in), testing::recording_stream(out), testing::recording_stream(err)};
    return {opened[0], opened[1], opened[2]};
  }
};

TEST(shutdown_walk, closes_error_then_output_then_input) {
  standard_logs logs;
  {
    testing::library_session session(logs.streams());
    ASSERT_EQ(open_files(), record(standard_error()));
    EXPECT_EQ(open_files()->next, record(standard_output()));
    EXPECT_EQ(open_files()->next->next, record(standard_input()));
    EXPECT_EQ(current_output(), standard_output());
    put(standard_error(), "e");
    put("o");
    shutdown();
    EXPECT_EQ(logs.journal, (std::vector<std::string>{"err:e", "out:o", "err:\n", "out:\n"}));
    EXPECT_EQ(open_files(), nullptr);
    EXPECT_EQ(current_output(), nullptr);
    EXPECT_FALSE(logs.out.closed) << "the standard streams belong to the process";
    expect_raises(failure_id::status_error, "s-fileio:187", [] { put("x"); });
  }
}

// The file whose terminator is refused is closed all the same; the walk
// stops there, so the files after it stay open.
TEST(shutdown_walk, refused_terminator_closes_output_and_leaves_input_open) {
  standard_logs logs;
  testing::library_session session(logs.streams());
  put("34.987");
  logs.out.accept_limit = logs.out.bytes.size();
  expect_raises(failure_id::program_error, "a-textio:1194", [] { shutdown(); });
  ASSERT_EQ(open_files(), record(standard_input()));
  EXPECT_EQ(open_files()->next, nullptr);
  EXPECT_EQ(current_output(), nullptr);
  shutdown();  // entered a second time: returns at once
  EXPECT_EQ(logs.out.bytes, "34.987");
  logs.out.accept_limit = std::string::npos;
  finalize_files();
  EXPECT_EQ(open_files(), nullptr);
}

// A failed shutdown leaves standard records in the list; the next start-up
// takes them out before linking them anew, so the list stays a list and
// the run works as a first one does.
TEST(shutdown_walk, start_up_again_after_a_failed_shutdown) {
  standard_logs logs;
  testing::stream_log left_log, failing_log;
  {
    testing::library_session session(logs.streams());
    text_file left = open_text_file(testing::recording_stream(left_log));
    text_file failing = open_text_file(testing::recording_stream(failing_log));
    put(failing, "x");
    failing_log.accept_limit = 0;
    expect_raises(failure_id::program_error, "a-textio:1194", [] { library_shutdown(); });
    ASSERT_EQ(open_files(), record(left)) << "the walk stopped: later files stay open";
    EXPECT_EQ(open_files()->next, record(standard_error()));
    library_start_up(logs.streams());
    std::vector<const afcb*> linked;
    for (const afcb* file = open_files(); file != nullptr && linked.size() < 10; file = file->next)
      linked.push_back(file);
    EXPECT_EQ(linked, (std::vector<const afcb*>{record(standard_error()), record(standard_output()),
                                                record(standard_input()), record(left)}));
    testing::stream_log next_log;
    text_file next = open_text_file(testing::recording_stream(next_log));
    put_line(next, "again");
    put_line("out");
    close(next);
    EXPECT_EQ(next_log.bytes, "again\n");
    put(left, "l");
    library_shutdown();
    EXPECT_EQ(open_files(), nullptr);
  }
  EXPECT_EQ(left_log.bytes, "l\n");
  EXPECT_TRUE(left_log.closed);
  EXPECT_EQ(logs.out.bytes, "out\n");
}

// A standard file for writing needs a stream; standard input, never
// written, may have none. A refused start-up starts nothing, so that the
// next one is a first run.
TEST(start_up, refuses_no_stream_under_a_file_for_writing) {
  standard_logs logs;
  const standard_streams given = logs.streams();
  for (const standard_streams streams :
       {standard_streams{given.in, nullptr, given.err}, standard_streams{given.in, given.out, nullptr}}) {
    SCOPED_TRACE(streams.out == nullptr ? "no output stream" : "no error stream");
    expect_raises(failure_id::use_error, "no stream under standard output or standard error",
                  [&] { library_start_up(streams); });
    EXPECT_EQ(open_files(), nullptr);
    EXPECT_EQ(current_output(), nullptr);
  }
  testing::library_session session({nullptr, given.out, given.err});
  put(standard_output(), 2.5f, 2, 1, 0);
  put_line(standard_error(), "e");
  expect_raises(failure_id::mode_error, "s-fileio:189", [] { put(standard_input(), 1.0f, 2, 1, 0); });
  shutdown();
  EXPECT_EQ(logs.out.bytes, " 2.5\n");
  EXPECT_EQ(logs.err.bytes, "e\n");
}

}  // namespace
}  // namespace zeph
