// Text files under threads: each thread with its own files, all threads on
// one shared file, where no update of a counter may be lost and no item or
// line may tear, the current output retired under writers, and fork() while
// threads are inside the library. The threads tests run under
// ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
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

// The forms without a file argument: the current output (standard output,
// a static record) under every thread at once.
TEST_F(threads, all_on_the_current_output) {
  on_threads([](int) {
    for (int i = 0; i < lines_each / 8; ++i) {
      put(0.5f, 1, 1, 0);
      new_line();
    }
  });
  EXPECT_EQ(line(), thread_count * lines_each / 8 + 1);
  bool only = false;
  EXPECT_EQ(count_pieces(out_.bytes, "0.5", only), static_cast<std::size_t>(thread_count * lines_each / 8));
  EXPECT_TRUE(only);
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

// Each line of `text` and how often it comes; false for a last line left
// without its terminator.
bool count_lines(const std::string& text, std::map<std::string, int>& counts) {
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    ++counts[text.substr(at, end - at)];
  return at == text.size();
}

// Every put_line is one line: the item and its terminator with nothing of
// another thread's between, for each kind of item, on a buffered stream
// whose buffer is built in place and on an unbuffered one.
TEST_F(threads, put_line_keeps_every_line_whole) {
  for (const int buffering : {_IOFBF, _IONBF}) {
    SCOPED_TRACE(buffering == _IOFBF ? "fully buffered" : "unbuffered");
    std::vector<char> buffer(4096);
    testing::stream_log log;
    text_file file = open_text_file(testing::recording_stream(log, buffering, buffer));
    on_threads([&](int t) {
      const float value = static_cast<float>(t) + 0.25f;
      const std::string text = "thread " + std::to_string(t);
      for (int i = 0; i < lines_each / 4; ++i) {
        put_line(file, value, 2, 5, 3);
        put_line(file, static_cast<double>(value), 1, 2, 0);
        put_line(file, text);
        put_line(file, static_cast<char>('a' + t));
      }
    });
    EXPECT_EQ(line(file), thread_count * lines_each + 1);
    close(file);
    std::map<std::string, int> counts;
    EXPECT_TRUE(count_lines(log.bytes, counts));
    std::map<std::string, int> expected;
    for (int t = 0; t < thread_count; ++t) {
      std::array<char, 12> exponent_image, fixed_image;
      put(exponent_image, static_cast<float>(t) + 0.25f, 5, 3);
      put(std::span(fixed_image).first(4), static_cast<double>(t) + 0.25, 2, 0);
      expected[std::string(exponent_image.data(), 12)] = lines_each / 4;
      expected[std::string(fixed_image.data(), 4)] = lines_each / 4;
      expected["thread " + std::to_string(t)] = lines_each / 4;
      expected[std::string(1, static_cast<char>('a' + t))] = lines_each / 4;
    }
    EXPECT_EQ(counts, expected);
  }
}

// A file's lock is its stream's own: while one thread holds it (by
// flockfile), another thread's operation on the file waits for it, and the
// holder's own operations go on (the lock is recursive).
TEST_F(threads, an_operation_waits_for_the_streams_lock) {
  testing::stream_log log;
  std::FILE* stream = testing::recording_stream(log);
  text_file file = open_text_file(stream);
  flockfile(stream);
  put_line(file, "holder");
  std::atomic<bool> started{false}, done{false};
  std::thread other([&] {
    started = true;
    put_line(file, 0.5f, 1, 1, 0);
    done = true;
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_EQ(line(file), 2);
  funlockfile(stream);
  other.join();
  EXPECT_EQ(line(file), 3);
  close(file);
  EXPECT_EQ(log.bytes, "holder\n0.5\n");
}

// Writers on the current output while another thread makes a new file
// current and closes the old one, or closes the current one outright: each
// line lands whole in one of the files, or its put raises status_error
// while there is no current output; no record is used once freed.
TEST_F(threads, retiring_the_current_output_under_writers) {
  constexpr int writers = 3, rounds = 200;
  std::vector<testing::stream_log> logs(rounds + 1);
  text_file current = open_text_file(testing::recording_stream(logs[0]));
  set_output(current);
  std::atomic<int> written{0}, refused{0}, running{writers};
  std::vector<std::thread> threads;
  for (int t = 0; t < writers; ++t) {
    threads.emplace_back([&, t] {
      const std::string text = "writer " + std::to_string(t);
      for (int i = 0; i < lines_each / 4; ++i) {
        try {
          put_line(text);
          written.fetch_add(1, std::memory_order_relaxed);
        } catch (const status_error&) {
          refused.fetch_add(1, std::memory_order_relaxed);
        }
      }
      running.fetch_sub(1);
    });
  }
  for (int round = 1; round <= rounds; ++round) {
    text_file next = open_text_file(testing::recording_stream(logs[static_cast<std::size_t>(round)]));
    if (round % 4 == 0) {
      close(current);  // no current output for a while
      std::this_thread::yield();
      set_output(next);
    } else {
      set_output(next);
      close(current);
    }
    current = next;
  }
  for (auto& thread : threads) thread.join();
  set_output(standard_output());
  close(current);
  // A file closed with nothing written holds one empty line, which no
  // writer wrote.
  int lines = 0;
  for (const auto& log : logs) {
    std::map<std::string, int> counts;
    EXPECT_TRUE(count_lines(log.bytes, counts));
    if (log.bytes == "\n") continue;
    for (const auto& [text, n] : counts) {
      EXPECT_TRUE(text.starts_with("writer ") && text.size() == 8) << text;
      lines += n;
    }
    EXPECT_TRUE(log.closed);
  }
  EXPECT_EQ(written.load() + refused.load(), writers * lines_each / 4);
  EXPECT_EQ(lines, written.load());
}

// A child forked while other threads are inside the library (each holding
// a file's lock or the library's at some moment) uses the library at once:
// without the fork handlers it waits for ever on a lock whose holder the
// child does not have. A child that hangs is ended by its alarm. The
// child's own file is a plain temporary one: the address sanitizer's
// wrapper of custom streams takes a lock of its own when a stream is made
// or closed, which a fork can leave held by a thread the child lacks.
TEST(fork_with_threads, the_child_uses_the_library) {
  testing::stream_log in, out, err;
  testing::library_session session{
      {testing::recording_stream(in), testing::recording_stream(out), testing::recording_stream(err)}};
  testing::stream_log shared_log;
  std::vector<char> buffer(4096);
  text_file shared = open_text_file(testing::recording_stream(shared_log, _IOFBF, buffer));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        put_line(shared, 1.5f);
        put_line("current");
        testing::stream_log own;
        text_file file = open_text_file(testing::recording_stream(own));
        put_line(file, 'x');
        close(file);
      }
    });
  }
  for (int child = 0; child < 40; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(10);
      std::FILE* stream = std::tmpfile();
      if (stream == nullptr) ::_exit(4);
      text_file file = open_text_file(stream);
      put_line(file, "child");
      std::array<char, 16> bytes{};
      const bool written = std::fflush(stream) == 0 && std::fseek(stream, 0, SEEK_SET) == 0 &&
                           std::fread(bytes.data(), 1, bytes.size(), stream) == 6 &&
                           std::string_view(bytes.data(), 6) == "child\n";
      close(file);
      put_line(shared, 2.5f);
      put_line("child");
      ::_exit(written ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child << ", status " << status;
  }
  stop.store(true);
  for (auto& thread : threads) thread.join();
  close(shared);
}

}  // namespace
}  // namespace zeph
