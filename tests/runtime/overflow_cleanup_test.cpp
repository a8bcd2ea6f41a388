// Every destructor of the frames a stack overflow leaves runs, the
// innermost frame's included, in code built at -O2 with the fault flags.
// The recursion has the shape that lets the compiler put cheap work ahead
// of the prologue (an early way out before the frame is needed): the
// constructor would then run before the prologue's stack probe, which
// faults outside every cleanup region, unless the flags forbid it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>
#include <zeph/failure.hpp>
#include <zeph/fault_scope.hpp>

namespace zeph {
namespace {

thread_local int alive = 0;  // guards constructed and not yet destroyed

struct guard {
  guard() { ++alive; }
  ~guard() { --alive; }
  guard(const guard&) = delete;
  guard& operator=(const guard&) = delete;
};

volatile int never = -1;

}  // namespace

// Of external linkage, so that the compiler keeps its exact signature and
// frame (a private clone of it may lose the stack probe altogether).
[[gnu::noinline]] int overflow_descend(int depth) {
  const guard held;
  if (depth == never) return 0;
  volatile char pad[1024];
  pad[depth % 1024] = static_cast<char>(depth);
  return overflow_descend(depth + 1) + pad[0];
}

namespace {

// Overflows `rounds` times in the calling thread; the guards left alive.
int overflow_rounds(int rounds) {
  const fault_scope scope;
  for (int round = 0; round < rounds; ++round) {
    try {
      (void)overflow_descend(0);
      ADD_FAILURE() << "no overflow";
    } catch (const storage_error& overflow) {
      EXPECT_STREQ(overflow.what(), "EXCEPTION_STACK_OVERFLOW");
    }
  }
  return alive;
}

TEST(overflow_cleanup, every_guard_is_destroyed_at_O2) {
  constexpr int threads = 8, rounds = 10;
  std::vector<int> left(threads, -1);
  std::vector<std::thread> workers;
  for (int& count : left) workers.emplace_back([&count] { count = overflow_rounds(rounds); });
  for (std::thread& worker : workers) worker.join();
  for (int count : left) EXPECT_EQ(count, 0);
  EXPECT_EQ(overflow_rounds(rounds), 0);
}

}  // namespace
}  // namespace zeph
