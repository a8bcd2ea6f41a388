// Faults inside one process, caught and repeated: the signal mask, the
// alternate stack and the stack guard are ready again after each one, in
// the main thread and in threads armed by a fault_scope.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <zeph/fault_scope.hpp>

#include "expect.hpp"
#include "process.hpp"
#include "provoke.hpp"
#include "start_up.hpp"

namespace zeph {
namespace {

volatile int zero = 0;
volatile std::uintptr_t unmapped = 0x13;
volatile int sink = 0;

using testing::divide;
using testing::load_from;
using testing::recurse;

// Each test arms its thread with a scope on its own stack, where 32-bit
// Windows links the scope's registration record into the thread's chain.
class fault_in_process : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initialize(nullptr); }
};

// wine64 leaves no room after an overflow and ends the process, with status
// 0; wine32 keeps the stack guarantee.
bool overflow_recovers() {
  return testing::current_platform() != testing::platform::wine || sizeof(void*) == 4;
}

TEST_F(fault_in_process, repeated_faults_each_become_failures) {
  const fault_scope faults;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testing::expect_raises(failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION",
                           [] { sink = load_from(unmapped); });
    testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO",
                           [] { sink = divide(7, zero); });
  }
}

TEST_F(fault_in_process, stack_overflow_twice_with_the_guard_rearmed) {
  if (!overflow_recovers()) GTEST_SKIP() << "no overflow recovery under wine64";
  const fault_scope faults;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    testing::expect_raises(failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW", [] { sink = recurse(0); });
    rearm_stack_guard();
  }
}

TEST_F(fault_in_process, stack_overflow_twice_without_an_explicit_rearm) {
  if (!overflow_recovers()) GTEST_SKIP() << "no overflow recovery under wine64";
  const fault_scope faults;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    testing::expect_raises(failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW", [] { sink = recurse(0); });
  }
}

// Each worker builds its own scope; the rounds run one after the other in
// the same thread, so the second overflow needs the room kept back again.
void faults_in_a_scoped_thread() {
  const fault_scope scope;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (overflow_recovers()) {
      testing::expect_raises(failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW",
                             [] { sink = recurse(0); });
    }
    testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO",
                           [] { sink = divide(7, zero); });
  }
}

TEST_F(fault_in_process, faults_in_second_threads_become_failures_there) {
  std::thread first(faults_in_a_scoped_thread);
  first.join();
  // A new thread may reuse the first one's stack: its zone must be usable.
  std::thread second(faults_in_a_scoped_thread);
  std::thread third(faults_in_a_scoped_thread);
  second.join();
  third.join();
}

// The outermost scope arms and disarms; its end gives the thread's previous
// alternate stack back (none, or a sanitizer's own). Where the platform has
// no fault stacks there is only the arming to check.
TEST_F(fault_in_process, nested_scopes_keep_the_thread_armed) {
  std::thread worker([] {
    const auto before = testing::thread_alternate_stack();
    {
      const fault_scope outer;
      { const fault_scope inner; }
      const auto armed = testing::thread_alternate_stack();
      if (armed) {
        EXPECT_NE(*armed, nullptr);
        EXPECT_NE(*armed, *before);
      }
      testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO",
                             [] { sink = divide(7, zero); });
    }
    EXPECT_EQ(testing::thread_alternate_stack(), before);
  });
  worker.join();
}

}  // namespace
}  // namespace zeph
