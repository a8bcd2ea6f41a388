// Every fault this platform can produce, end to end: the failure and
// message of the fault table, the destructor of the faulting routine, the
// line completed at shutdown, then the report and exit status 1.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "process.hpp"

namespace zeph {
namespace {

using testing::platform;

// Where a hardware kind is left out, and why.
enum class runs {
  everywhere,
  not_on_windows,    // Windows checks no alignment in user mode
  not_under_wine,    // wine delivers it otherwise; the raise test covers the row
  not_under_wine64,  // as not_under_wine, where wine32 delivers it faithfully
  only_on_x86_32,    // the instruction exists only there
};

struct fault_case {
  const char* kind;
  const char* report;
  runs where;
};

constexpr fault_case cases[] = {
    {"access-unaligned", "PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION", runs::everywhere},
    {"access-low", "PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION", runs::everywhere},
    {"access-aligned", "STORAGE_ERROR : stack overflow (or erroneous memory access)", runs::everywhere},
    // wine64 leaves no room after an overflow and ends the process; wine32
    // keeps the stack guarantee.
    {"stack-overflow", "STORAGE_ERROR : EXCEPTION_STACK_OVERFLOW", runs::not_under_wine64},
    {"int-divide", "CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO", runs::everywhere},
    // wine reports INT_MIN / -1 as a divide by zero.
    {"int-overflow", "CONSTRAINT_ERROR : EXCEPTION_INT_OVERFLOW", runs::not_under_wine},
    {"misaligned", "CONSTRAINT_ERROR : EXCEPTION_DATATYPE_MISALIGNMENT", runs::not_on_windows},
    {"fp-divide", "CONSTRAINT_ERROR : EXCEPTION_FLT_DIVIDE_BY_ZERO", runs::everywhere},
    {"fp-invalid", "CONSTRAINT_ERROR : EXCEPTION_FLT_INVALID_OPERATION", runs::everywhere},
    {"fp-overflow", "CONSTRAINT_ERROR : EXCEPTION_FLT_OVERFLOW", runs::everywhere},
    {"fp-underflow", "CONSTRAINT_ERROR : EXCEPTION_FLT_UNDERFLOW", runs::everywhere},
    // wine64 reports an SSE denormal operand as underflow, as the Linux
    // signal does; the x87 operand of 32-bit x86 arrives as itself.
    {"fp-denormal", "CONSTRAINT_ERROR : EXCEPTION_FLT_DENORMAL_OPERAND", runs::not_under_wine64},
    {"fp-stack", "PROGRAM_ERROR : EXCEPTION_FLT_STACK_CHECK", runs::everywhere},
    {"bounds", "CONSTRAINT_ERROR : EXCEPTION_ARRAY_BOUNDS_EXCEEDED", runs::only_on_x86_32},
    {"overflow-trap", "CONSTRAINT_ERROR : EXCEPTION_INT_OVERFLOW", runs::only_on_x86_32},
    {"privileged", "PROGRAM_ERROR : EXCEPTION_PRIV_INSTRUCTION", runs::everywhere},
    {"single-step", "PROGRAM_ERROR : EXCEPTION_SINGLE_STEP", runs::everywhere},
    {"breakpoint", "PROGRAM_ERROR : unhandled signal", runs::everywhere},
};

void PrintTo(const fault_case& c, std::ostream* out) { *out << c.kind; }

bool left_out(runs where) {
  const platform here = testing::current_platform();
  if (where == runs::not_on_windows) return here != platform::posix;
  if (where == runs::not_under_wine64) return here == platform::wine && sizeof(void*) == 8;
  if (where == runs::only_on_x86_32) return sizeof(void*) != 4;
  return where == runs::not_under_wine && here == platform::wine;
}

class fault : public ::testing::TestWithParam<fault_case> {};

TEST_P(fault, becomes_its_failure_after_cleanup_and_shutdown) {
  if (left_out(GetParam().where)) GTEST_SKIP() << "not delivered faithfully here; raised by code instead";
  const auto result = testing::run_process({testing::program_path("zeph-fault-probe"), GetParam().kind});
  EXPECT_EQ(result.out, " 3.49871E+01\n");
  EXPECT_EQ(result.err, std::string("[destructor]\nraised ") + GetParam().report + "\n");
  EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(probe, fault, ::testing::ValuesIn(cases), [](const auto& info) {
  std::string name = info.param.kind;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
});

// The first overflow is caught in the routine, its failure destroyed; the
// second one, on a stack made ready again, is reported.
TEST(fault_probe, a_second_stack_overflow_after_one_caught) {
  if (left_out(runs::not_under_wine64)) GTEST_SKIP() << "no overflow recovery under wine64";
  const auto result =
      testing::run_process({testing::program_path("zeph-fault-probe"), "stack-overflow-twice"});
  EXPECT_EQ(result.out, " 3.49871E+01\n");
  EXPECT_EQ(result.err, "[caught][destructor]\nraised STORAGE_ERROR : EXCEPTION_STACK_OVERFLOW\n");
  EXPECT_EQ(result.status, 1);
}

TEST(fault_probe, stack_overflow_with_an_unlimited_stack) {
  testing::process_options options;
  options.unlimited_stack = true;
  // The address sanitizer takes an unlimited main stack, which the overflow
  // gives back to the program, for one of 2^44 bytes and reports the
  // unwinding's stores as overflows of their frames.
  if (ZEPH_TEST_SANITIZED) GTEST_SKIP() << "the sanitizer cannot bound an unlimited stack";
  const auto result =
      testing::run_process({testing::program_path("zeph-fault-probe"), "stack-overflow"}, options);
  if (result.status == 125) GTEST_SKIP() << "the hard stack limit cannot be lifted here";
  EXPECT_EQ(result.out, " 3.49871E+01\n");
  EXPECT_EQ(result.err, "[destructor]\nraised STORAGE_ERROR : EXCEPTION_STACK_OVERFLOW\n");
  EXPECT_EQ(result.status, 1);
}

// The scoped thread's failure is uncaught there, so it reaches the report
// through the terminate handler; no destructor of the main thread's frame
// has been left. Without a scope the process ends by the signal itself.
TEST(fault_probe, faults_in_a_second_thread) {
  const auto scoped =
      testing::run_process({testing::program_path("zeph-fault-probe"), "scoped-thread-divide"});
  EXPECT_EQ(scoped.out, " 3.49871E+01\n");
  EXPECT_EQ(scoped.err, "\nraised CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO\n");
  EXPECT_EQ(scoped.status, 1);
  // wine hands an unhandled exception to its debugger, which reports on
  // standard error; Windows ends the process with the exception's code.
  if (testing::current_platform() == platform::wine) return;
  const bool windows = testing::current_platform() == platform::windows;
  for (const auto& [kind, signal, code] : {std::tuple{"unscoped-thread-divide", SIGFPE, 0xC0000094u},
                                           {"unscoped-thread-overflow", SIGSEGV, 0xC00000FDu}}) {
    SCOPED_TRACE(kind);
    const auto unscoped = testing::run_process({testing::program_path("zeph-fault-probe"), kind});
    EXPECT_EQ(unscoped.out, " 3.49871E+01");
    EXPECT_EQ(unscoped.err, "");
    EXPECT_EQ(unscoped.status, windows ? static_cast<int>(code) : 128 + signal);
  }
}

TEST(fault_probe, a_fault_on_the_fault_stack_ends_by_its_signal) {
  if (testing::current_platform() != platform::posix) GTEST_SKIP() << "signals and fault stacks are POSIX";
  const auto result = testing::run_process({testing::program_path("zeph-fault-probe"), "on-fault-stack"});
  EXPECT_EQ(result.out, " 3.49871E+01");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 128 + SIGSEGV);
}

// A program that handles fault signals itself before the library starts
// keeps its handling for every signal that is not the library's: faults of
// threads without a scope, signals sent, faults on the fault stack. A
// fault of an armed thread is still the library's.
TEST(fault_probe, the_programs_own_handling_set_before_the_library) {
  if (testing::current_platform() != platform::posix) GTEST_SKIP() << "signal dispositions are POSIX";
  struct row {
    const char* kind;
    const char* out;
    const char* err;
    int status;
  };
  const row rows[] = {
      {"own-exits-unscoped-thread", " 3.49871E+01", "[own handler: fault]", 3},
      {"own-exits-sent", " 3.49871E+01", "[own handler: sent]", 3},
      {"own-exits-on-fault-stack", " 3.49871E+01", "[own handler: fault]", 3},
      {"own-exits-scoped", " 3.49871E+01\n",
       "[destructor]\nraised CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO\n", 1},
      {"own-returns-sent", " 3.49871E+01\n", "[own handler][destructor]", 0},
      {"own-returns-once-sent-twice", " 3.49871E+01", "[own handler]", 128 + SIGSEGV},
      {"own-ignores-sent", " 3.49871E+01\n", "[destructor]", 0},
      // A processor fault cannot be ignored: the instruction would fault again.
      {"own-ignores-unscoped-thread", " 3.49871E+01", "", 128 + SIGFPE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    const auto result = testing::run_process({testing::program_path("zeph-fault-probe"), r.kind});
    EXPECT_EQ(result.out, r.out);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.status, r.status);
  }
}

TEST(fault_probe, unknown_kind_is_a_usage_error) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"meltdown"}, {"raise"}, {"raise", "12"}}) {
    std::vector<std::string> argv = {testing::program_path("zeph-fault-probe")};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = testing::run_process(argv);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace zeph
