// Both programs in the conditions a real process meets: standard
// descriptors closed, signals sent by other processes, a heap limit too
// small, and a malloc that refuses from some call on. Each must end either
// normally or with its report and status 1, never by an abort or silently.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "process.hpp"

namespace zeph {
namespace {

using ::testing::HasSubstr;
using testing::program_path;
using testing::run_process;

struct program_case {
  const char* name;
  std::vector<std::string> args;
  const char* normal_out;
};

const program_case demo = {"zeph-demo", {}, " 3.49871E+01\n 3.49871E+01\n 3.499E+01\n 3.499E+01\n34.987\n"};
const program_case image = {"zeph-image", {"1.5"}, " 1.50000E+00\n"};

std::vector<std::string> command(const program_case& program) {
  std::vector<std::string> argv = {program_path(program.name)};
  argv.insert(argv.end(), program.args.begin(), program.args.end());
  return argv;
}

// Every combination of closed standard descriptors: output lost on a closed
// standard output is a device error, whatever else is closed, and the
// status says so even when the report has nowhere to go.
TEST(hostile, closed_standard_descriptors) {
  for (const program_case* program : {&demo, &image}) {
    for (int mask = 1; mask < 8; ++mask) {
      testing::process_options options;
      for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if ((mask & (1 << descriptor)) != 0) options.closed.push_back(descriptor);
      }
      const bool out_closed = (mask & 2) != 0;
      const bool err_closed = (mask & 4) != 0;
      SCOPED_TRACE(::testing::Message() << program->name << ", closed mask " << mask);
      const auto result = run_process(command(*program), options);
      EXPECT_EQ(result.status, out_closed ? 1 : 0);
      EXPECT_EQ(result.out, out_closed ? "" : program->normal_out);
      if (err_closed || !out_closed) {
        EXPECT_EQ(result.err, "");
      } else {
        EXPECT_THAT(result.err, HasSubstr("raised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR"));
      }
    }
  }
}

// A fault signal that another process sends is no fault of the program's:
// it ends the process as it would without the library, with no report.
TEST(hostile, fault_signals_sent_by_another_process) {
  struct row {
    int signal;
    bool queued;  // sigqueue rather than kill
  };
  const row rows[] = {{SIGSEGV, false}, {SIGFPE, false},  {SIGBUS, false},
                      {SIGILL, false},  {SIGTRAP, false}, {SIGSEGV, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "signal " << r.signal << (r.queued ? " queued" : ""));
    testing::started_process waiting({program_path("zeph-image")});
    ASSERT_TRUE(waiting.wait_until_catching(r.signal));
    if (r.queued) {
      ASSERT_EQ(sigqueue(waiting.pid(), r.signal, sigval{0}), 0);
    } else {
      ASSERT_EQ(kill(waiting.pid(), r.signal), 0);
    }
    const auto result = waiting.finish();
    EXPECT_EQ(result.status, 128 + r.signal);
    EXPECT_EQ(result.err, "");
  }
}

TEST(hostile, heap_limit_too_small_for_start_up) {
  for (const program_case* program : {&demo, &image}) {
    SCOPED_TRACE(program->name);
    testing::process_options options;
    options.env.push_back("ZEPH_MEMORY_LIMIT=10");
    const auto result = run_process(command(*program), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("raised STORAGE_ERROR : heap memory limit exceeded\n"));
  }
}

#ifdef ZEPH_MALLOC_FAIL_LIBRARY
// Every run needs the library's start-up block; libstdc++'s run-time takes
// its emergency exception pool before it (libc++'s is static).
#ifdef _LIBCPP_VERSION
constexpr int calls_every_run_needs = 1;
#else
constexpr int calls_every_run_needs = 2;
#endif

// From the very first call on, then later and later: each run is normal or
// ends with the storage_error report and status 1. The first call is made
// before main, for the C++ run-time's emergency exception pool, so with N
// = 1 no exception can be allocated at all.
TEST(hostile, malloc_refused_from_call_n) {
  // zeph-demo itself is static, out of a preloaded malloc's reach: the same
  // program linked to the shared C library stands in for it.
  const program_case dynamic_demo = {"zeph-demo-dynamic", demo.args, demo.normal_out};
  for (const program_case* program : {&dynamic_demo, &image}) {
    bool ran_normally = false;
    for (int n = 1; n <= 40 && !ran_normally; ++n) {
      SCOPED_TRACE(::testing::Message() << program->name << ", malloc refused from call " << n);
      testing::process_options options;
      options.env.push_back(std::string("LD_PRELOAD=") + ZEPH_MALLOC_FAIL_LIBRARY);
      options.env.push_back("ZEPH_MALLOC_FAIL_FROM=" + std::to_string(n));
      const auto result = run_process(command(*program), options);
      ran_normally = result.status == 0;
      if (ran_normally) {
        EXPECT_EQ(result.out, program->normal_out);
        EXPECT_EQ(result.err, "");
        EXPECT_GT(n, calls_every_run_needs);
      } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("raised STORAGE_ERROR : heap exhausted\n"));
      }
    }
    EXPECT_TRUE(ran_normally) << program->name << " never ran with the calls it needs";
  }
}
#endif

}  // namespace
}  // namespace zeph
