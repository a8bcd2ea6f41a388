// Running a program of the build as a child process and collecting what it
// wrote and how it ended.
#pragma once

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
};

/// A standard output that refuses every byte written to it: the full device,
/// or where the platform has none, the closest thing it offers.
inline constexpr char full_device[] = "/dev/full";

/// Where the tests run: some faults reach a program differently on each.
enum class platform { posix, windows, wine };
platform current_platform();

/// Path of a program built into the build's bin directory.
std::string program_path(const std::string& name);

/// Runs `argv` (argv[0] a path) and waits for it.
process_result run_process(const std::vector<std::string>& argv, const process_options& options = {});

}  // namespace zeph::testing
