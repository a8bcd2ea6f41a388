// A build whose compiler cannot unwind from a trapping instruction
// translates no fault: with the program's fault scope in place, a fault
// ends the process by its signal, with no report, no destructor and no
// shutdown, as in a thread without a scope. POSIX x86-64 builds by clang.
#include <gtest/gtest.h>

#include <csignal>

#include "process.hpp"

namespace zeph {
namespace {

struct untranslated_case {
  const char* kind;
  int signal;
};

TEST(untranslated_fault, ends_the_process_by_its_signal) {
  const untranslated_case cases[] = {{"int-divide", SIGFPE},           {"access-low", SIGSEGV},
                                     {"stack-overflow", SIGSEGV},      {"fp-divide", SIGFPE},
                                     {"scoped-thread-divide", SIGFPE}, {"unscoped-thread-divide", SIGFPE}};
  for (const untranslated_case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto result = testing::run_process({testing::program_path("zeph-fault-probe"), c.kind});
    EXPECT_EQ(result.out, " 3.49871E+01");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 128 + c.signal);
  }
}

}  // namespace
}  // namespace zeph
