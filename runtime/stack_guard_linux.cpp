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

// The main thread keeps room back by a soft stack limit lowered below the
// one the program set. The program's own limit is read each time room is
// held, and written back only over the exact value the library set: a
// limit the program sets meanwhile stands. Only the main thread uses these.
rlim_t program_limit = RLIM_INFINITY;  // the soft limit as the program last set it
rlim_t held_limit = 0;                 // the lowered limit in force, or 0
rlim_t main_reach = default_reach;     // bytes the main stack may use

// Either call failing leaves the limit as it is: overflow still faults,
// with less room for unwinding.
void hold_room() {
  rlimit current;
  if (getrlimit(RLIMIT_STACK, &current) != 0) return;
  if (held_limit != 0 && current.rlim_cur == held_limit) return;
  program_limit = current.rlim_cur;
  held_limit = 0;
  // An unlimited stack would grow until memory runs out and no overflow
  // would ever fault, so it gets the usual 8 MiB reach.
  main_reach = program_limit == RLIM_INFINITY ? default_reach : program_limit;
  if (main_reach <= 2 * spare_room) return;
  current.rlim_cur = main_reach - spare_room;
  if (setrlimit(RLIMIT_STACK, &current) == 0) held_limit = current.rlim_cur;
}

void give_room_back() {
  rlimit current;
  if (held_limit != 0 && getrlimit(RLIMIT_STACK, &current) == 0 && current.rlim_cur == held_limit) {
    current.rlim_cur = program_limit;
    (void)setrlimit(RLIMIT_STACK, &current);
  }
  held_limit = 0;
}

std::uintptr_t stack_pointer() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

void arm_main() {
  bounds.main = true;
  bounds.high = stack_pointer();
  hold_room();
  bounds.low = main_reach < bounds.high ? bounds.high - main_reach : 0;
  bounds.guard = guard_gap;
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
    give_room_back();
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
    give_room_back();
  } else {
    (void)protect_zone(PROT_READ | PROT_WRITE);
  }
}

void stack_guard_rearm() {
  if (!bounds.released) return;
  const std::uintptr_t here = stack_pointer();
  if (bounds.main) {
    // Room between here and the lowered limit, as much again as is kept.
    if (bounds.high - here + 2 * spare_room >= main_reach) return;
    hold_room();  // from the program's limit, which it may have changed
    bounds.low = main_reach < bounds.high ? bounds.high - main_reach : 0;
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
