// Running a program of the build as a child process and collecting what it
// wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeph::testing {

struct process_result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct process_options {
  std::vector<std::string> env = {};  // NAME=VALUE, added to a clean environment
  std::string stdin_text = "";
  std::string stdout_path;       // write standard output here instead (full_device refuses bytes)
  bool unlimited_stack = false;  // run with RLIMIT_STACK lifted
  std::vector<int> closed = {};  // standard descriptors the child starts without
};

/// A standard output that refuses every byte written to it: the full device,
/// or where the platform has none, the closest thing it offers.
inline constexpr char full_device[] = "/dev/full";

/// The bytes of a file, as a child left them; empty when it cannot be read.
std::string read_whole_file(const std::string& path);

/// Reads into `result` what a child left in the files that stood in for its
/// standard output (unless the caller named its own) and standard error,
/// then removes them and the input file.
void collect_output(process_result& result, const process_options& options, const std::string& in,
                    const std::string& out, const std::string& err);

/// Whether this build turns processor faults into failures; only GCC can
/// unwind from a trapping instruction (see cmake/targets.cmake).
inline constexpr bool faults_translated = ZEPH_FAULTS_TRANSLATED;

/// Where the tests run: some faults reach a program differently on each.
enum class platform { posix, windows, wine };
platform current_platform();

/// The base of the calling thread's alternate signal stack (null when it
/// has none), where the platform has them (POSIX); nothing elsewhere.
std::optional<const void*> thread_alternate_stack();

/// Path of a program built into the build's bin directory.
std::string program_path(const std::string& name);

/// Runs `argv` (argv[0] a path) and waits for it.
process_result run_process(const std::vector<std::string>& argv, const process_options& options = {});

/// A child started with a pipe for its standard input, which stays open
/// (so that a child reading it waits) until `finish` closes it.
class started_process {
 public:
  started_process(const std::vector<std::string>& argv, const process_options& options = {});
  ~started_process();
  started_process(const started_process&) = delete;
  started_process& operator=(const started_process&) = delete;

  int pid() const { return pid_; }
  /// Waits until the child runs its program, sleeps (waiting for input) and,
  /// where the build translates faults, has a handler for `signal`; false
  /// after 10 s.
  bool wait_until_catching(int signal) const;
  /// Closes the input pipe and collects the child.
  process_result finish();

 private:
  int pid_ = -1;
  int input_ = -1;
  std::string program_, out_, err_;
};

}  // namespace zeph::testing
