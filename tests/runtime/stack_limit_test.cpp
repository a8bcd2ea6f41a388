// The main thread's room for unwinding an overflow is kept by a lowered
// soft stack limit (Linux). A limit the program sets meanwhile stands:
// giving the room to an overflow's unwinding does not write the old limit
// over it, and room is kept again below the program's value.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <zeph/fault_scope.hpp>

#include "stack_guard.hpp"

namespace zeph {
namespace {

rlim_t soft_limit() {
  rlimit stack{};
  EXPECT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
  return stack.rlim_cur;
}

void set_soft_limit(rlim_t limit) {
  rlimit stack{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
  stack.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &stack), 0);
}

constexpr rlim_t kept = 256 * 1024;

TEST(stack_limit, one_the_program_sets_stands) {
  const fault_scope main_thread;  // the tests run on the main thread
  const rlim_t held = soft_limit();
  ASSERT_NE(held, RLIM_INFINITY);
  const rlim_t program = held - 1024 * 1024;
  set_soft_limit(program);
  detail::stack_guard_release();  // as the handler does for an overflow
  EXPECT_EQ(soft_limit(), program);
  detail::stack_guard_rearm();  // as the overflow's failure does when destroyed
  EXPECT_EQ(soft_limit(), program - kept);
  // Given back over the library's own value, the program's comes back.
  detail::stack_guard_release();
  EXPECT_EQ(soft_limit(), program);
  set_soft_limit(held + kept);
  detail::stack_guard_rearm();
  EXPECT_EQ(soft_limit(), held);
}

}  // namespace
}  // namespace zeph
