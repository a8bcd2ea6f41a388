// Stack bounds from pthread_getattr_np and the soft RLIMIT_STACK.
#include "stack_guard.hpp"

#include <pthread.h>
#include <sys/resource.h>

namespace zeph::detail {
namespace {

constexpr rlim_t spare_room = 256 * 1024;          // kept free for unwinding
constexpr std::uintptr_t guard_gap = 1024 * 1024;  // the kernel's default gap

rlim_t full_limit = RLIM_INFINITY;
std::uintptr_t stack_low = 0;
std::uintptr_t stack_high = 0;

void set_soft_limit(rlim_t limit) {
  rlimit current;
  if (getrlimit(RLIMIT_STACK, &current) != 0) return;
  current.rlim_cur = limit;
  (void)setrlimit(RLIMIT_STACK, &current);  // without it, overflow still faults
}

void find_bounds() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* address = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
    stack_high = reinterpret_cast<std::uintptr_t>(address) + size;
    const std::uintptr_t reach = full_limit != RLIM_INFINITY ? full_limit : size;
    stack_low = reach < stack_high ? stack_high - reach : 0;
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace

void stack_guard_arm() {
  if (stack_high == 0) {
    rlimit current;
    if (getrlimit(RLIMIT_STACK, &current) == 0) full_limit = current.rlim_cur;
    find_bounds();
  }
  if (full_limit != RLIM_INFINITY && full_limit > 2 * spare_room) set_soft_limit(full_limit - spare_room);
}

void stack_guard_release() {
  if (full_limit != RLIM_INFINITY) set_soft_limit(full_limit);
}

bool is_stack_overflow(std::uintptr_t address) {
  const std::uintptr_t lowest = stack_low > guard_gap ? stack_low - guard_gap : 0;
  return stack_high != 0 && address >= lowest && address < stack_high;
}

}  // namespace zeph::detail
