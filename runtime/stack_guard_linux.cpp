// Stack bounds and room for unwinding. The main thread's bounds come from
// the stack pointer at arming and the soft RLIMIT_STACK: an overflow faults
// below the arming frame and above the stack's lowest reach, so those two
// give the range without reading /proc/self/maps, as pthread_getattr_np
// does there (that read alone costs more than the whole demonstration).
// Other threads have a fixed stack whose bounds the thread library knows.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "recursive_lock.hpp"
#include "stack_guard.hpp"

namespace zeph::detail {
namespace {

constexpr rlim_t spare_room = 256 * 1024;          // kept free for unwinding
constexpr std::uintptr_t guard_gap = 1024 * 1024;  // the kernel's default gap
constexpr rlim_t default_reach = 8 * 1024 * 1024;  // when the limit is unlimited
constexpr std::uintptr_t smallest_zone = 16 * 1024;

struct stack_bounds {
  std::uintptr_t low = 0;    // lowest address the stack may use
  std::uintptr_t high = 0;   // the stack pointer when armed
  std::uintptr_t guard = 0;  // bytes of guard below `low`
  std::uintptr_t zone = 0;   // room kept back at `low` (other threads)
  bool main = false;
  bool released = false;
};

[[gnu::tls_model("initial-exec")]] thread_local stack_bounds bounds;

// The main thread's full soft limit, read once (only the main thread arms
// through the limit).
rlim_t full_limit = RLIM_INFINITY;

void set_soft_limit(rlim_t limit) {
  rlimit current;
  if (getrlimit(RLIMIT_STACK, &current) != 0) return;
  current.rlim_cur = limit;
  (void)setrlimit(RLIMIT_STACK, &current);  // without it, overflow still faults
}

std::uintptr_t stack_pointer() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

// An unlimited stack would grow until memory runs out and no overflow would
// ever fault, so it gets the usual 8 MiB reach.
void arm_main() {
  if (full_limit == RLIM_INFINITY) {
    rlimit current;
    full_limit = getrlimit(RLIMIT_STACK, &current) == 0 ? current.rlim_cur : RLIM_INFINITY;
    if (full_limit == RLIM_INFINITY) full_limit = default_reach;
  }
  bounds.main = true;
  bounds.high = stack_pointer();
  bounds.low = full_limit < bounds.high ? bounds.high - full_limit : 0;
  bounds.guard = guard_gap;
  if (full_limit > 2 * spare_room) set_soft_limit(full_limit - spare_room);
}

bool protect_zone(int protection) {
  return bounds.zone != 0 && mprotect(reinterpret_cast<void*>(bounds.low), bounds.zone, protection) == 0;
}

// The zone is an eighth of the stack, at most the main thread's spare room
// and at least a few pages; a stack too small for that keeps none.
void arm_other() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* address = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  const bool known = pthread_attr_getstack(&attributes, &address, &size) == 0 &&
                     pthread_attr_getguardsize(&attributes, &guard) == 0;
  (void)pthread_attr_destroy(&attributes);
  if (!known) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  bounds.low = reinterpret_cast<std::uintptr_t>(address);
  bounds.high = bounds.low + size;
  bounds.guard = guard;
  std::uintptr_t zone = std::min<std::uintptr_t>(size / 8, spare_room) / page * page;
  if (zone < smallest_zone || bounds.low + 2 * zone > stack_pointer()) zone = 0;
  bounds.zone = zone;
  if (!protect_zone(PROT_NONE)) bounds.zone = 0;
}

// A process that has never had a second thread runs on its main thread;
// that test is free, the system calls are not.
bool on_main_thread() { return single_threaded() || syscall(SYS_gettid) == syscall(SYS_getpid); }

}  // namespace

void stack_guard_arm() {
  bounds = {};
  if (on_main_thread()) {
    arm_main();
  } else {
    arm_other();
  }
}

void stack_guard_disarm() {
  if (bounds.main) {
    set_soft_limit(full_limit);
  } else if (!bounds.released) {
    // The thread library may give this stack to another thread.
    (void)protect_zone(PROT_READ | PROT_WRITE);
  }
  bounds = {};
}

void stack_guard_release() {
  if (bounds.released) return;
  bounds.released = true;
  if (bounds.main) {
    set_soft_limit(full_limit);
  } else {
    (void)protect_zone(PROT_READ | PROT_WRITE);
  }
}

void stack_guard_rearm() {
  if (!bounds.released) return;
  const std::uintptr_t here = stack_pointer();
  if (bounds.main) {
    // Room between here and the lowered limit, as much again as is kept.
    if (bounds.high - here + 2 * spare_room >= full_limit) return;
    if (full_limit > 2 * spare_room) set_soft_limit(full_limit - spare_room);
  } else {
    if (here < bounds.low + 2 * bounds.zone + smallest_zone) return;
    if (!protect_zone(PROT_NONE)) return;
  }
  bounds.released = false;
}

bool is_stack_overflow(std::uintptr_t address) {
  const std::uintptr_t lowest = bounds.low > bounds.guard ? bounds.low - bounds.guard : 0;
  return bounds.high != 0 && address >= lowest && address < bounds.high;
}

}  // namespace zeph::detail
