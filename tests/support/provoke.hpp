// Faults on demand, for the tests of the fault layer. They are provoked in
// assembly: written in C++ they would be undefined behaviour, which the
// sanitizers report before the processor can fault. Each is a function of
// its own: no unwind region covers an assembly statement, so a failure
// thrown at one inlined into a frame with cleanups could not leave it.
// x86-64 only.
#pragma once

#include <cstdint>

namespace zeph::testing {

/// Stores to `address`.
[[gnu::noinline]] inline void store_to(std::uintptr_t address) {
  asm volatile("movl $1, (%0)" : : "r"(address) : "memory");
}

/// Loads from `address`.
[[gnu::noinline]] inline int load_from(std::uintptr_t address) {
  int value;
  asm volatile("movl (%1), %0" : "=r"(value) : "r"(address) : "memory");
  return value;
}

/// A 32-bit idiv: faults for a zero divisor and for INT_MIN / -1.
[[gnu::noinline]] inline int divide(int dividend, int divisor) {
  asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "r"(divisor) : "edx", "cc");
  return dividend;
}

inline volatile int never = -1;  // keeps the recursion formally bounded

/// Recurses until the stack runs out, a kilobyte a frame.
[[gnu::noinline]] inline int recurse(int depth) {
  if (depth == never) return 0;
  volatile char pad[1024];
  pad[depth % 1024] = static_cast<char>(depth);
  return recurse(depth + 1) + pad[0];
}

}  // namespace zeph::testing
