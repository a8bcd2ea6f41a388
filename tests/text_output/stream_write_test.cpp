// Bytes into streams of every buffering: a text file hands the stream the
// same writes, at the same points, and fails at the same call, as the
// standard calls that it stands for; and a wide-oriented stream refuses a
// string as fwrite does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>
#include <zeph/text_io.hpp>

#include "expect.hpp"
#include "recursive_lock.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

// One operation: "\n" is a new_line, one character a put of it, anything
// longer a put of the string.
using script = std::vector<std::string>;

script make_script(std::size_t length) {
  script steps;
  std::uint32_t state = 12345;
  char letter = 'a';
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t pick = state >> 16;
    if (pick % 4 == 0) {
      steps.emplace_back("\n");
      continue;
    }
    std::string text(pick % 4 == 1 ? 1 : 2 + pick % 19, ' ');
    for (char& c : text) c = letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    steps.push_back(text);
  }
  return steps;
}

// Runs `steps` on a text file; the index of the step that failed, if any.
std::optional<std::size_t> run_on_file(text_file file, const script& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    const char* expected = step == "\n"       ? "a-textio:1194"
                           : step.size() == 1 ? "a-textio:1052"
                                              : "s-fileio:1083";
    try {
      step == "\n" ? new_line(file, 1) : step.size() == 1 ? put(file, step[0]) : put(file, step);
    } catch (const failure& raised) {
      EXPECT_EQ(raised.occurrence().message(), expected) << "step " << i;
      return i;
    }
  }
  return std::nullopt;
}

// Runs `steps` through the standard calls; the index of the first refused.
std::optional<std::size_t> run_on_stream(std::FILE* stream, const script& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    const bool taken = step.size() == 1 ? std::fputc(static_cast<unsigned char>(step[0]), stream) != EOF
                                        : std::fwrite(step.data(), step.size(), 1, stream) == 1;
    if (!taken) return i;
  }
  return std::nullopt;
}

struct buffering {
  const char* what;
  int mode;
  std::size_t size;
};

TEST(stream_write, same_writes_and_failures_as_the_standard_calls) {
  const buffering modes[] = {
      {"unbuffered", _IONBF, 0}, {"line, 7", _IOLBF, 7},   {"line, 64", _IOLBF, 64},
      {"full, 1", _IOFBF, 1},    {"full, 2", _IOFBF, 2},   {"full, 12", _IOFBF, 12},
      {"full, 13", _IOFBF, 13},  {"full, 64", _IOFBF, 64}, {"full, 4096", _IOFBF, 4096}};
  const std::size_t limits[] = {std::string::npos, 0, 1, 50, 333, 1000};
  const script steps = make_script(400);
  ASSERT_TRUE(detail::single_threaded()) << "else the streams' buffers are never filled in place";
  for (const auto& b : modes) {
    for (const std::size_t limit : limits) {
      SCOPED_TRACE(::testing::Message() << b.what << ", accepting " << limit);
      std::array<char, 4096> file_buffer, stream_buffer;
      testing::stream_log file_log, stream_log;
      file_log.accept_limit = stream_log.accept_limit = limit;
      text_file file =
          open_text_file(testing::recording_stream(file_log, b.mode, {file_buffer.data(), b.size}));
      std::FILE* stream = testing::recording_stream(stream_log, b.mode, {stream_buffer.data(), b.size});
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(run_on_file(file, steps), run_on_stream(stream, steps));
      EXPECT_EQ(file_log.writes, stream_log.writes);
      bool flush_failed = false;
      try {
        flush(file);
      } catch (const failure&) {
        flush_failed = true;
      }
      EXPECT_EQ(flush_failed, std::fflush(stream) != 0);
      EXPECT_EQ(file_log.writes, stream_log.writes);
      // A stream that failed stays failed, and its file's close fails.
      file_log.accept_limit = stream_log.accept_limit = std::string::npos;
      const bool stream_failed = std::ferror(stream) != 0;
      bool close_failed = false;
      try {
        close(file);
      } catch (const device_error&) {
        close_failed = true;
      }
      EXPECT_EQ(close_failed, stream_failed);
      EXPECT_EQ(file, nullptr);
      std::fclose(stream);
    }
  }
}

// A stream of the caller's own cannot be wide, so this one is a device's.
TEST(stream_write, wide_stream_refuses_a_string_as_fwrite_does) {
  std::array<char, 64> buffer;
  std::FILE* stream = std::fopen("/dev/null", "w");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(std::setvbuf(stream, buffer.data(), _IOFBF, buffer.size()), 0);
  ASSERT_GE(std::fputws(L"w", stream), 0);
  ASSERT_EQ(std::fwrite("ab", 2, 1, stream), 0u) << "the premise: fwrite refuses a wide stream";
  // Appending: closing adds no terminator, a byte on a wide stream.
  text_file file = open_text_file(stream, {.mode = file_mode::APPEND_FILE});
  testing::expect_raises(failure_id::device_error, "s-fileio:1083", [&] { put(file, "ab"); });
  EXPECT_EQ(col(file), 1);
  testing::expect_raises(failure_id::device_error, "s-fileio:1083", [&] { put(file, "ab"); });
  testing::expect_raises(failure_id::device_error, "s-fileio:272", [&] { close(file); });
}

}  // namespace
}  // namespace zeph
