// Every fault this platform can produce, end to end: the failure and
// message of the fault table, the destructor of the faulting routine, the
// line completed at shutdown, then the report and exit status 1.
#include <gtest/gtest.h>

#include <csignal>
#include <utility>

#include "process.hpp"

namespace zeph {
namespace {

struct fault_case {
  const char* kind;
  const char* report;
};

constexpr fault_case cases[] = {
    {"access-unaligned", "PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION"},
    {"access-aligned", "STORAGE_ERROR : stack overflow (or erroneous memory access)"},
    {"stack-overflow", "STORAGE_ERROR : EXCEPTION_STACK_OVERFLOW"},
    {"int-divide", "CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {"int-overflow", "CONSTRAINT_ERROR : EXCEPTION_INT_OVERFLOW"},
    {"misaligned", "CONSTRAINT_ERROR : EXCEPTION_DATATYPE_MISALIGNMENT"},
    {"fp-divide", "CONSTRAINT_ERROR : EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {"fp-invalid", "CONSTRAINT_ERROR : EXCEPTION_FLT_INVALID_OPERATION"},
    {"fp-overflow", "CONSTRAINT_ERROR : EXCEPTION_FLT_OVERFLOW"},
    {"fp-underflow", "CONSTRAINT_ERROR : EXCEPTION_FLT_UNDERFLOW"},
    {"fp-denormal", "CONSTRAINT_ERROR : EXCEPTION_FLT_DENORMAL_OPERAND"},
    {"fp-stack", "PROGRAM_ERROR : EXCEPTION_FLT_STACK_CHECK"},
    {"privileged", "PROGRAM_ERROR : EXCEPTION_PRIV_INSTRUCTION"},
    {"single-step", "PROGRAM_ERROR : EXCEPTION_SINGLE_STEP"},
    {"breakpoint", "PROGRAM_ERROR : unhandled signal"},
};

void PrintTo(const fault_case& c, std::ostream* out) { *out << c.kind; }

class fault : public ::testing::TestWithParam<fault_case> {};

TEST_P(fault, becomes_its_failure_after_cleanup_and_shutdown) {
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

TEST(fault_probe, stack_overflow_with_an_unlimited_stack) {
  testing::process_options options;
  options.unlimited_stack = true;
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
  for (const auto& [kind, signal] :
       {std::pair{"unscoped-thread-divide", SIGFPE}, {"unscoped-thread-overflow", SIGSEGV}}) {
    SCOPED_TRACE(kind);
    const auto unscoped = testing::run_process({testing::program_path("zeph-fault-probe"), kind});
    EXPECT_EQ(unscoped.out, " 3.49871E+01");
    EXPECT_EQ(unscoped.err, "");
    EXPECT_EQ(unscoped.status, 128 + signal);
  }
}

TEST(fault_probe, a_fault_on_the_fault_stack_ends_by_its_signal) {
  const auto result = testing::run_process({testing::program_path("zeph-fault-probe"), "on-fault-stack"});
  EXPECT_EQ(result.out, " 3.49871E+01");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 128 + SIGSEGV);
}

TEST(fault_probe, unknown_kind_is_a_usage_error) {
  const auto result = testing::run_process({testing::program_path("zeph-fault-probe"), "meltdown"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace zeph
