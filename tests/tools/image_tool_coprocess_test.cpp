// zeph-image through POSIX pipes and processes: driven a line at a time as
// a coprocess is, each answer arriving before the input ends; and its peak
// memory on an endless line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "process.hpp"

namespace zeph {
namespace {

// zeph-image with its standard input and output on pipes, driven a line
// at a time as a coprocess drives it.
class coprocess {
 public:
  coprocess() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
      const std::string path = testing::program_path("zeph-image");
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
  }
  ~coprocess() {
    end_input();
    close(output_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }

  void write_line(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line of output, waiting at most 30 seconds for it; what came
  // so far if the wait ran out.
  std::string read_line() {
    std::string line;
    char c = 0;
    pollfd ready{output_, POLLIN, 0};
    while (c != '\n' && poll(&ready, 1, 30000) == 1 && read(output_, &c, 1) == 1) line += c;
    return line;
  }

  void end_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  int wait_status() {
    int status = 0;
    waitpid(std::exchange(child_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t child_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// The peak resident memory in KiB of zeph-image reading `path`, and its
// exit status.
std::pair<long, int> peak_memory_reading(const std::string& path) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open(path.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    const std::string program = testing::program_path("zeph-image");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A line of 64 MiB is failed and skipped a block at a time: the tool's
// memory stays far below the line's size.
TEST(image_tool, an_endless_line_takes_bounded_memory) {
  const std::string path = ::testing::TempDir() + "zeph_image_long_line.txt";
  {
    std::ofstream file(path, std::ios::binary);
    file << "1\n";
    const std::string chunk(1 << 20, '7');
    for (int i = 0; i < 64; ++i) file << chunk;
    file << "\n2\n";
  }
  const auto [peak_kib, status] = peak_memory_reading(path);
  std::remove(path.c_str());
  EXPECT_EQ(status, 1);
  EXPECT_LT(peak_kib, 32 * 1024);
}

TEST(image_tool, answers_each_line_before_the_input_ends) {
  coprocess tool;
  tool.write_line("1.5");
  EXPECT_EQ(tool.read_line(), " 1.50000E+00\n");
  tool.write_line("0x3FFF4000000000000000");  // a failing case answers too
  EXPECT_EQ(tool.read_line(), "\n");
  tool.write_line("");
  tool.write_line("34.98715 2 3 0");
  EXPECT_EQ(tool.read_line(), "34.987\n");
  tool.end_input();
  EXPECT_EQ(tool.read_line(), "");
  EXPECT_EQ(tool.wait_status(), 1);
}

}  // namespace
}  // namespace zeph
