// Stack bounds from the stack pointer at start-up and the soft RLIMIT_STACK.
// An overflow faults below the start-up frame and above the stack's lowest
// reach, so those two give the range without reading /proc/self/maps, as
// pthread_getattr_np does: that read alone costs more instructions than the
// whole demonstration.
#include "stack_guard.hpp"

#include <sys/resource.h>

namespace zeph::detail {
namespace {

constexpr rlim_t spare_room = 256 * 1024;          // kept free for unwinding
constexpr std::uintptr_t guard_gap = 1024 * 1024;  // the kernel's default gap
constexpr rlim_t default_reach = 8 * 1024 * 1024;  // when the limit is unlimited

rlim_t full_limit = RLIM_INFINITY;
std::uintptr_t stack_low = 0;
std::uintptr_t stack_high = 0;

void set_soft_limit(rlim_t limit) {
  rlimit current;
  if (getrlimit(RLIMIT_STACK, &current) != 0) return;
  current.rlim_cur = limit;
  (void)setrlimit(RLIMIT_STACK, &current);  // without it, overflow still faults
}

[[gnu::noinline]] void find_bounds() {
  const char here = 0;
  stack_high = reinterpret_cast<std::uintptr_t>(&here);
  stack_low = full_limit < stack_high ? stack_high - full_limit : 0;
}

}  // namespace

// An unlimited stack would grow until memory runs out and no overflow would
// ever fault, so it gets the usual 8 MiB reach.
void stack_guard_arm() {
  if (stack_high == 0) {
    rlimit current;
    if (getrlimit(RLIMIT_STACK, &current) == 0) full_limit = current.rlim_cur;
    if (full_limit == RLIM_INFINITY) full_limit = default_reach;
    find_bounds();
  }
  if (full_limit > 2 * spare_room) set_soft_limit(full_limit - spare_room);
}

void stack_guard_release() { set_soft_limit(full_limit); }

bool is_stack_overflow(std::uintptr_t address) {
  const std::uintptr_t lowest = stack_low > guard_gap ? stack_low - guard_gap : 0;
  return stack_high != 0 && address >= lowest && address < stack_high;
}

}  // namespace zeph::detail
