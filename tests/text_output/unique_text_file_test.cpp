// The owner of a file: closing at the end of its life, moves that hand the
// file on, release, and the close failure that ends the process.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <zeph/text_io.hpp>

#include "expect.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

using testing::expect_raises;

TEST(unique_text_file, closes_at_the_end_of_its_life_and_completes_the_line) {
  testing::stream_log log;
  {
    // The inner scope ends the owner's life before the log is checked. The line is still
    // unfinished then, at column 3, so the close has a terminator to add.
    unique_text_file file(open_text_file(testing::recording_stream(log)));
    put(file, "ab");
    EXPECT_EQ(col(file), 3);
  }
  EXPECT_TRUE(log.closed);
  EXPECT_EQ(log.bytes, "ab\n");
}

TEST(unique_text_file, a_move_hands_the_file_on_and_closes_the_old_one) {
  testing::stream_log first_log, second_log;
  unique_text_file first(open_text_file(testing::recording_stream(first_log)));
  unique_text_file second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  put(second, 'x');
  // Assigning over an owner that holds a file closes that file first-hand, which also completes
  // its line: the lone 'x' becomes "x\n". The new file stays open.
  second = unique_text_file(open_text_file(testing::recording_stream(second_log)));
  EXPECT_TRUE(first_log.closed) << "the file held before the assignment is closed";
  EXPECT_EQ(first_log.bytes, "x\n");
  EXPECT_FALSE(second_log.closed);
  second.close();
  EXPECT_FALSE(second);
  EXPECT_TRUE(second_log.closed);
  second.close();  // empty: nothing to close
}

TEST(unique_text_file, release_gives_up_the_file_unclosed) {
  testing::stream_log log;
  text_file file;
  {
    unique_text_file owner(open_text_file(testing::recording_stream(log)));
    // Leaves the owner empty, so its destructor closes nothing and the caller must close the file.
    file = owner.release();
    EXPECT_FALSE(owner.get());
  }
  EXPECT_FALSE(log.closed);
  close(file);
  EXPECT_TRUE(log.closed);
}

TEST(unique_text_file, an_explicit_close_shows_the_failure) {
  unique_text_file file(open_text_file(testing::failing_flush_stream()));
  put(file, "held");
  // An explicit close lets the error reach the caller. The owner is empty afterwards, so its
  // destructor does not try again and end the process.
  expect_raises(failure_id::device_error, "s-fileio:272", [&] { file.close(); });
  EXPECT_FALSE(file) << "the record is released even when fclose fails";
}

TEST(unique_text_file_death, a_failed_close_in_the_destructor_is_reported_and_ends_the_process) {
  // Runs the block in a child process. The pattern is anchored at both ends, so the report must be
  // all that the child writes to standard error, and the exit code must be 1, not an abort from an
  // exception leaving a destructor.
  EXPECT_EXIT(
      {
        unique_text_file file(open_text_file(testing::failing_flush_stream()));
        put(file, "held");
      },
      ::testing::ExitedWithCode(1), "^\nraised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:272\n$");
}

}  // namespace
}  // namespace zeph
