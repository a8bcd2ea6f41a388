// Text files under threads: each thread with its own files, and all threads
// on one shared file, where no update of a counter may be lost and no item
// may tear. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <zeph/failure.hpp>
#include <zeph/real_io.hpp>
#include <zeph/text_io.hpp>

#include "session.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

constexpr int thread_count = 8;
constexpr int lines_each = 20000;

template <class Work>
void on_threads(Work work) {
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
}

// Occurrences of `piece` in `text`, and whether nothing else but line
// terminators is there.
std::size_t count_pieces(const std::string& text, std::string_view piece, bool& only_pieces) {
  std::size_t found = 0;
  only_pieces = true;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') {
      ++at;
    } else if (text.compare(at, piece.size(), piece) == 0) {
      ++found;
      at += piece.size();
    } else {
      only_pieces = false;
      ++at;
    }
  }
  return found;
}

class threads : public ::testing::Test {
 protected:
  testing::stream_log in_, out_, err_;
  testing::library_session session_{
      {testing::recording_stream(in_), testing::recording_stream(out_), testing::recording_stream(err_)}};
};

TEST_F(threads, each_with_its_own_files) {
  std::vector<testing::stream_log> logs(thread_count * 4);
  on_threads([&](int t) {
    for (int round = 0; round < 4; ++round) {
      testing::stream_log& log = logs[static_cast<std::size_t>(t * 4 + round)];
      text_file file = open_text_file(testing::recording_stream(log));
      for (int i = 0; i < lines_each / 8; ++i) {
        put(file, "t");
        put(file, 0.5f, 1, 1, 0);
        new_line(file);
      }
      close(file);
    }
  });
  for (const auto& log : logs) {
    bool only = false;
    EXPECT_EQ(count_pieces(log.bytes, "t0.5", only), static_cast<std::size_t>(lines_each / 8));
    EXPECT_TRUE(only);
    EXPECT_TRUE(log.closed);
  }
}

TEST_F(threads, all_on_one_shared_file) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  on_threads([&](int) {
    for (int i = 0; i < lines_each; ++i) {
      put(file, "ab");
      new_line(file);
    }
  });
  EXPECT_EQ(line(file), thread_count * lines_each + 1);
  EXPECT_EQ(col(file), 1);
  bool only = false;
  EXPECT_EQ(count_pieces(log.bytes, "ab", only), static_cast<std::size_t>(thread_count * lines_each));
  EXPECT_TRUE(only);
  close(file);
}

// With a bounded line each item is placed by the line length: the check
// and the item's bytes are one step, so every line holds whole items.
TEST_F(threads, items_placed_on_a_bounded_shared_line) {
  testing::stream_log log;
  text_file file = open_text_file(testing::recording_stream(log));
  set_line_length(file, 25);  // two 12-character items fit, a third does not
  const float value = std::bit_cast<float>(std::uint32_t{0x420BF2D7});
  on_threads([&](int) {
    for (int i = 0; i < lines_each / 8; ++i) put(file, value);
  });
  close(file);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < log.bytes.size(); ++lines) {
    const std::size_t end = log.bytes.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string_view one(log.bytes.data() + at, end - at);
    EXPECT_TRUE(one == " 3.49871E+01 3.49871E+01" || one == " 3.49871E+01") << one;
    at = end + 1;
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(thread_count * lines_each / 8 / 2));
}

// The owner check and the chaining are one step: of many threads opening
// an unshared file over one stream, exactly one succeeds.
TEST_F(threads, one_owner_among_racing_opens) {
  testing::stream_log log;
  std::FILE* stream = testing::recording_stream(log);
  std::vector<text_file> opened(thread_count);
  on_threads([&](int t) {
    try {
      opened[static_cast<std::size_t>(t)] = open_text_file(stream);
    } catch (const use_error&) {
      // Another thread owns the stream.
    }
  });
  int owners = 0;
  for (text_file& file : opened) {
    if (!file) continue;
    ++owners;
    close(file);
  }
  EXPECT_EQ(owners, 1);
  EXPECT_TRUE(log.closed);
}

}  // namespace
}  // namespace zeph
