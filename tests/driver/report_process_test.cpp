// The failure report's edge cases through the frame probe: what reaches
// standard output first, the exact report, and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.hpp"

namespace zeph {
namespace {

TEST(report, edge_cases) {
  struct row {
    const char* scenario;
    const char* out;
    const char* err;
  };
  const std::string long_report = "\nraised STORAGE_ERROR : " + std::string(200, 'm') + "\n";
  const std::vector<row> rows = {
      {"refuse-terminator", " 3.49871E+01\n 3.49871E+01\n 3.499E+01\n 3.499E+01\n34.987",
       "\nraised PROGRAM_ERROR : a-textio:1194\n"},
      {"empty-message", "x\n", "\nraised PROGRAM_ERROR\n"},
      {"carriage-returns", "x\n", "\nraised CONSTRAINT_ERROR : a\nb c\n"},
      {"long-message", "x\n", long_report.c_str()},
      {"failure-then-shutdown-fails", "x", "\nraised PROGRAM_ERROR : a-textio:1194\n"},
      {"destructor-runs", "x\n", "[destructor]\nraised CONSTRAINT_ERROR : inner\n"},
      {"foreign-exception", "x\n", "\nraised PROGRAM_ERROR : not a named failure\n"},
      {"guard-shutdown-fails", "x", "\nraised PROGRAM_ERROR : a-textio:1194\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scenario);
    const auto result = testing::run_process({testing::program_path("zeph-frame-probe"), r.scenario});
    EXPECT_EQ(result.out, r.out);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.status, 1);
  }
  const auto unknown = testing::run_process({testing::program_path("zeph-frame-probe"), "nonsense"});
  EXPECT_EQ(unknown.status, 2);
}

// A program whose only tie to the library is its library_guard: a start-up
// that the heap limit refuses leaves main by the guard's constructor, with
// no catch anywhere, and still ends with the report and status 1.
TEST(report, a_guard_refused_its_block_without_the_program_frame) {
  const auto normal = testing::run_process({testing::program_path("zeph-frame-probe"), "guard-only"});
  EXPECT_EQ(normal.out, "x\n");
  EXPECT_EQ(normal.err, "");
  EXPECT_EQ(normal.status, 0);
  testing::process_options options;
  options.env.push_back("ZEPH_MEMORY_LIMIT=5");
  const auto refused =
      testing::run_process({testing::program_path("zeph-frame-probe"), "guard-only"}, options);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "\nraised STORAGE_ERROR : heap memory limit exceeded\n");
  EXPECT_EQ(refused.status, 1);
}

}  // namespace
}  // namespace zeph
