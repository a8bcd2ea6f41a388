// Child processes over temporary files for their standard streams.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "process.hpp"

namespace zeph::testing {
namespace {

// mkstemp both picks the name and creates the file, so the child can open it without O_CREAT. The
// caller owns the file and has to remove it.
std::string temp_file(const std::string& contents) {
  char name[] = "/tmp/zeph-test-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  if (!contents.empty() &&
      write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
    throw std::runtime_error("cannot write test input");
  }
  ::close(fd);
  return name;
}

// Runs in the forked child and leaves only through execve or _exit, which skips the exit handlers
// and stream buffers copied from the parent. Status 126 means a stream could not be opened, 125
// that the stack limit could not be lifted, 127 that the program did not start.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const process_options& options,
                             const std::string& in, const std::string& out, const std::string& err,
                             int in_pipe = -1) {
  const int in_fd = in_pipe >= 0 ? in_pipe : open(in.c_str(), O_RDONLY);
  const int out_fd = open(out.c_str(), O_WRONLY);
  const int err_fd = open(err.c_str(), O_WRONLY);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // Done after the dup2 calls, which would otherwise open these descriptors again.
  for (int descriptor : options.closed) ::close(descriptor);
  if (options.unlimited_stack) {
    rlimit stack;
    // A soft limit cannot go above the hard one, so an unlimited stack needs an unlimited hard
    // limit first.
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_max != RLIM_INFINITY) _exit(125);
    stack.rlim_cur = RLIM_INFINITY;
    if (setrlimit(RLIMIT_STACK, &stack) != 0) _exit(125);
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  std::vector<std::string> keep = options.env;
  // A sanitizer's own fault handlers would be the programs' previous ones,
  // which the library passes foreign signals to; the tests are of a
  // program without them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The flags come after the inherited ones because the last setting of a flag wins.
  keep.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                 ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) keep.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  // `env` points into the strings of `keep`, so nothing may be added to `keep` from here on:
  // growing it could move them.
  for (auto& entry : keep) env.push_back(entry.data());
  env.push_back(nullptr);
  execve(args[0], args.data(), env.data());
  _exit(127);
}

std::string realpath_of(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

int exit_status(int wait_status) {
  // A child that exits with 3 gives 3; one killed by SIGSEGV (11) gives 128 + 11 = 139.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

platform current_platform() { return platform::posix; }

std::optional<const void*> thread_alternate_stack() {
  stack_t current{};
  // With a null first argument sigaltstack only reports. The null returned here is a present
  // value, "no alternate stack", and differs from the empty optional of a platform without such
  // stacks.
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) != 0) return nullptr;
  return current.ss_sp;
}

std::string program_path(const std::string& name) { return std::string(ZEPH_BIN_DIR) + "/" + name; }

// The output goes to files, not pipes, so the child cannot block on a full pipe while the parent
// sits in waitpid.
process_result run_process(const std::vector<std::string>& argv, const process_options& options) {
  const std::string in = temp_file(options.stdin_text);
  const std::string out = options.stdout_path.empty() ? temp_file("") : options.stdout_path;
  const std::string err = temp_file("");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) exec_child(argv, options, in, out, err);
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child) throw std::runtime_error("waitpid failed");
  process_result result;
  result.status = exit_status(wait_status);
  collect_output(result, options, in, out, err);
  return result;
}

// The path is resolved up front because wait_until_catching compares it with the /proc link, which
// names the resolved file.
started_process::started_process(const std::vector<std::string>& argv, const process_options& options)
    : program_(realpath_of(argv.at(0))), out_(temp_file("")), err_(temp_file("")) {
  int ends[2];
  // Close-on-exec matters for the writing end: a child that kept its own copy would never see end
  // of file on its input. The reading end survives as descriptor 0, since dup2 does not copy the
  // flag.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) exec_child(argv, options, "", out_, err_, ends[0]);
  ::close(ends[0]);
  input_ = ends[1];
}

started_process::~started_process() {
  if (pid_ > 0) (void)finish();
}

namespace {

// SigCgt is a hexadecimal mask with signal n at bit n - 1. For SIGSEGV (11) a mask of 400 shifted
// right by 10 leaves 1, so the signal is caught.
bool catches(int pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  }
  return false;
}

// Sleeping, which a child that has set itself up does only when it waits for
// input; the state follows the command name's closing parenthesis.
bool sleeping(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Searched from the end, as the command name may itself hold spaces and parentheses: in "7 (a)
  // b) S 1" the last one is followed by a space and the state S.
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

std::string executable(int pid) {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

bool started_process::wait_until_catching(int signal) const {
  for (int round = 0; round < 1000; ++round) {
    // Until execve the child is still a copy of the test program, whose sleep or handlers would
    // mislead; hence the check of the executable comes first.
    if (executable(pid_) == program_ && sleeping(pid_) && (!faults_translated || catches(pid_, signal)))
      return true;
    usleep(10000);
  }
  return false;
}

process_result started_process::finish() {
  // Closing the pipe comes before the wait: a child reading its input ends only once it sees end
  // of file, and waitpid would block for good.
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, 0) != pid_) throw std::runtime_error("waitpid failed");
  // Marks the child as collected, so the destructor does not wait for it again.
  pid_ = -1;
  process_result result;
  result.status = exit_status(wait_status);
  result.out = read_whole_file(out_);
  result.err = read_whole_file(err_);
  std::remove(out_.c_str());
  std::remove(err_.c_str());
  return result;
}

}  // namespace zeph::testing
