// Programs around text files as a user writes them: a file owner whose
// close fails in its destructor, alone and while other threads write, and
// files opened under the heap limit.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "process.hpp"

namespace zeph {
namespace {

using testing::program_path;
using testing::run_process;

// Each line of `out` whole, and how many of each.
std::map<std::string, int> line_counts(const std::string& out, bool& whole) {
  std::map<std::string, int> counts;
  std::istringstream lines(out);
  whole = out.empty() || out.back() == '\n';
  for (std::string line; std::getline(lines, line);) ++counts[line];
  return counts;
}

constexpr char device_report[] = "\nraised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:272\n";

TEST(owner_process, failed_close_in_a_destructor) {
  struct row {
    const char* scenario;
    int status;
    std::string err;
    std::string shutdown_line;  // what the program printed after catching shutdown's failure
  };
  // Windows keeps no record of a process having had one thread only, so
  // there the rule for threads holds throughout.
  const bool one_thread_known = testing::current_platform() == testing::platform::posix;
  const row rows[] = {
      // One thread: shutdown, the report, status 1 at once.
      one_thread_known
          ? row{"single", 1, device_report, ""}
          : row{"single", 1, std::string(device_report) + "\nraised PROGRAM_ERROR : s-fileio:272\n", ""},
      // Other threads: the report at once, the writers go on, and the
      // guard's shutdown raises the failure kept.
      {"threaded", 1, std::string(device_report) + "\nraised PROGRAM_ERROR : s-fileio:272\n", ""},
      {"threaded-handled", 0, device_report, "shutdown raised s-fileio:272"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scenario);
    for (int run = 0; run < 5; ++run) {
      const auto result = run_process({program_path("zeph-owner-probe"), r.scenario});
      EXPECT_EQ(result.status, r.status);
      EXPECT_EQ(result.err, r.err);
      bool whole = false;
      auto counts = line_counts(result.out, whole);
      EXPECT_TRUE(whole);
      if (std::string(r.scenario) == "single") {
        EXPECT_EQ(result.out, one_thread_known ? "before\n" : "before\nafter\n");
        continue;
      }
      if (!r.shutdown_line.empty()) {
        EXPECT_EQ(counts[r.shutdown_line], 1);
        counts.erase(r.shutdown_line);
      }
      EXPECT_EQ(counts,
                (std::map<std::string, int>{{"writer 0", 2000}, {"writer 1", 2000}, {"writer 2", 2000}}));
    }
  }
}

TEST(owner_process, records_names_and_buffers_come_from_the_limited_heap) {
  struct row {
    const char* scenario;
    const char* limit;  // null: absent
    std::string out;
  };
  // 15 KiB leaves 19,456 bytes; start-up takes 10,256, and each request
  // needs 4,096 more than itself: a few dozen records, and no 100 kB name
  // or 64 KiB buffer.
  const row rows[] = {
      {"names", nullptr, "opened 100000\n"}, {"names", "15", "STORAGE_ERROR : heap memory limit exceeded\n"},
      {"names", "200", "opened 100000\n"},   {"records", nullptr, ""},
      {"buffer", nullptr, "buffered\n"},     {"buffer", "15", "STORAGE_ERROR : heap memory limit exceeded\n"},
      {"buffer", "100", "buffered\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.scenario) + " " + (r.limit != nullptr ? r.limit : "absent"));
    testing::process_options options;
    if (r.limit != nullptr) options.env.push_back(std::string("ZEPH_MEMORY_LIMIT=") + r.limit);
    const auto result = run_process({program_path("zeph-owner-probe"), r.scenario}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, r.out);
  }
  // Under the limit the same number of records opens twice: closing gives
  // their storage back.
  testing::process_options limited;
  limited.env.push_back("ZEPH_MEMORY_LIMIT=15");
  const auto result = run_process({program_path("zeph-owner-probe"), "records"}, limited);
  EXPECT_EQ(result.status, 0);
  const std::string::size_type semicolon = result.out.find(';');
  ASSERT_NE(semicolon, std::string::npos) << result.out;
  const std::string line = result.out.substr(0, result.out.find('\n') + 1);
  EXPECT_EQ(result.out, line + line);
  EXPECT_EQ(line.substr(semicolon), "; STORAGE_ERROR : heap memory limit exceeded\n");
  const int opened = std::stoi(line);
  EXPECT_GT(opened, 5);
  // A record is mostly pointers: a 32-bit machine fits about twice as many.
  EXPECT_LT(opened, 100 * 8 / static_cast<int>(sizeof(void*)));
}

}  // namespace
}  // namespace zeph
