// zeph-demo as a process: its 55 bytes, a standard output that refuses
// bytes, and the heap limit read from the environment.
#include <gtest/gtest.h>

#include "process.hpp"

namespace zeph {
namespace {

using testing::program_path;
using testing::run_process;

// Runs the demo as a child process and compares its output, error text and exit status with fixed
// expectations. The successful runs share one expected text, so a changed number layout fails them
// together. A failing run must end with status 1 and one "raised" line on standard error.
constexpr char golden[] =
    " 3.49871E+01\n"
    " 3.49871E+01\n"
    " 3.499E+01\n"
    " 3.499E+01\n"
    "34.987\n";

TEST(demo, writes_its_55_bytes) {
  const auto result = run_process({program_path("zeph-demo")});
  EXPECT_EQ(result.out, golden);
  // Checks the constant too: 13 + 13 + 11 + 11 + 7 bytes, line ends included.
  EXPECT_EQ(result.out.size(), 55u);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(demo, arguments_and_input_change_nothing) {
  testing::process_options options;
  options.stdin_text = "1.5\n";
  const auto result = run_process({program_path("zeph-demo"), "--fore", "9"}, options);
  EXPECT_EQ(result.out, golden);
  EXPECT_EQ(result.status, 0);
}

TEST(demo, full_device_reports_device_error) {
  testing::process_options options;
  options.stdout_path = testing::full_device;
  const auto result = run_process({program_path("zeph-demo")}, options);
  EXPECT_EQ(result.err, "\nraised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:1083\n");
  EXPECT_EQ(result.status, 1);
}

TEST(demo, heap_limit) {
  struct row {
    const char* setting;  // null: absent
    bool runs;
  };
  // The smallest plain limit that runs is 11. Large values can behave like small ones: 4194304
  // fails as 0 does, and 4194315, which is 4194304 + 11, runs as 11 does.
  const row rows[] = {
      {nullptr, true},
      {"11", true},
      {"10", false},
      {"0", false},
      {"abc", false},
      {"", false},
      {" 64", true},
      {"-4", false},
      {"-5", true},
      {"-1", false},
      {"4194304", false},
      {"4194315", true},
      {"99999999999999999999", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.setting == nullptr ? "absent" : r.setting);
    testing::process_options options;
    if (r.setting != nullptr) options.env.push_back(std::string("ZEPH_MEMORY_LIMIT=") + r.setting);
    const auto result = run_process({program_path("zeph-demo")}, options);
    // A refused limit must stop the program before its first image is written.
    EXPECT_EQ(result.out, r.runs ? golden : "");
    EXPECT_EQ(result.err, r.runs ? "" : "\nraised STORAGE_ERROR : heap memory limit exceeded\n");
    EXPECT_EQ(result.status, r.runs ? 0 : 1);
  }
}

}  // namespace
}  // namespace zeph
