// zeph-fault-probe KIND | raise CODE: runs the real program frame around a
// routine that writes one image without a line terminator, then provokes
// the fault KIND, or raises the exception CODE where the platform has
// codes, while a local object with a destructor is alive.
#include <bit>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <zeph/failure.hpp>
#include <zeph/fault_scope.hpp>
#include <zeph/real_io.hpp>

#include "fault_probe_platform.hpp"
#include "program.hpp"
#include "provoke.hpp"
#include "start_up.hpp"

namespace {

struct marker {
  ~marker() { std::fputs("[destructor]", stderr); }
};

volatile int int_zero = 0;
volatile int int_minus_one = -1;
volatile int int_min = INT_MIN;
volatile double dbl_zero = 0.0;
volatile double dbl_one = 1.0;
volatile double dbl_huge = 1e300;
volatile double dbl_tiny = 1e-300;
volatile double dbl_denormal = 1e-310;
volatile int sink;
volatile std::uintptr_t unmapped = 0x1001;

volatile double dbl_sink;

// Unmasks one floating-point exception in SSE (mask bits start at bit 7)
// and in the x87 unit, flags cleared first, so that doubles trap whichever
// unit computes them (the x87 on 32-bit x86).
void unmask_fp(unsigned exception_bit) {
  const unsigned mxcsr = 0x1F80u & ~(exception_bit << 7);
  const auto control = static_cast<std::uint16_t>(0x037F & ~exception_bit);
  asm volatile("ldmxcsr %0\n\tfnclex\n\tfldcw %1" : : "m"(mxcsr), "m"(control) : "memory");
}

// Stores a result as a double, where the x87 unit detects overflow and
// underflow, and waits there for an exception that it left pending.
void store_and_wait(double value) {
  dbl_sink = value;
  asm volatile("fwait" : : : "memory");
}

using zeph::testing::divide;
using zeph::testing::recurse;
using zeph::testing::store_to;

void access_unaligned() { store_to(unmapped); }
void access_low() { store_to(unmapped - 1); }  // aligned, but nothing readable above either
void access_aligned() { sink = zeph::testing::load_from(zeph::testing::page_below_readable()); }

void stack_overflow() { sink = recurse(0); }
// The first overflow is caught and its failure destroyed; the second one,
// on a stack made ready again, reaches the report.
void stack_overflow_twice() {
  try {
    stack_overflow();
  } catch (const zeph::storage_error&) {
    std::fputs("[caught]", stderr);
  }
  stack_overflow();
}
void int_divide() { sink = divide(1, int_zero); }
void int_overflow() { sink = divide(int_min, int_minus_one); }

// The flags register through a register of the machine's width, so that
// the same text assembles for x86-64 and 32-bit x86.
void misaligned() {
  alignas(8) static char bytes[16];
  std::uintptr_t flags;
  asm volatile(
      "pushf\n\tpop %0\n\tor $0x40000, %0\n\tpush %0\n\tpopf\n\t"
      "movl 1(%1), %%eax\n\t"
      "pushf\n\tpop %0\n\tand $~0x40000, %0\n\tpush %0\n\tpopf"
      : "=&r"(flags)
      : "r"(bytes)
      : "eax", "memory", "cc");
}

void fp_divide() {
  unmask_fp(0x04);
  store_and_wait(dbl_one / dbl_zero);
}
void fp_invalid() {
  unmask_fp(0x01);
  store_and_wait(dbl_zero / dbl_zero);
}
void fp_overflow() {
  unmask_fp(0x08);
  store_and_wait(dbl_huge * dbl_huge);
}
void fp_underflow() {
  unmask_fp(0x10);
  store_and_wait(dbl_tiny * dbl_tiny);
}
void fp_denormal() {
  unmask_fp(0x02);
  store_and_wait(dbl_denormal * 2.0);
}

void fp_stack() {
  const std::uint16_t control = 0x037F & ~0x0001;  // invalid operation unmasked
  asm volatile("fldcw %0\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfwait"
               :
               : "m"(control)
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// Faults in a second thread: with a scope the failure is raised there (and,
// uncaught, reaches the report); without one the process ends by the signal.
void scoped_thread_divide() {
  std::thread worker([] {
    const zeph::fault_scope scope;
    sink = divide(1, int_zero);
  });
  worker.join();
}

void unscoped_thread_divide() {
  std::thread worker([] { sink = divide(1, int_zero); });
  worker.join();
}

void unscoped_thread_overflow() {
  std::thread worker([] { sink = recurse(0); });
  worker.join();
}

void privileged() { asm volatile("hlt"); }
void single_step() {
  std::uintptr_t flags;
  asm volatile("pushf\n\tpop %0\n\tor $0x100, %0\n\tpush %0\n\tpopf\n\tnop"
               : "=&r"(flags)
               :
               : "memory", "cc");
}
void breakpoint() { asm volatile("int3"); }

// Instructions of 32-bit x86 only, given as bytes so that the probe
// assembles for both widths (run on 32-bit x86 alone): BOUND of an index
// outside its pair of limits, and INTO after an addition that overflows.
void bounds() {
  static const std::int32_t limits[2] = {0, 9};
  asm volatile(".byte 0x62, 0x01" : : "a"(10), "c"(limits) : "memory");  // bound %eax, (%ecx)
}
void overflow_trap() {
  int value = INT_MAX;
  asm volatile("addl $1, %0\n\t.byte 0xce" : "+a"(value) : : "cc");  // into
}

using zeph::testing::own_handling;

struct kind {
  const char* name;
  void (*provoke)();
  void (*prepare)() = nullptr;  // before the library starts
};

void own_exits() { zeph::testing::handle_fault_signals_first(own_handling::exits); }
void own_returns() { zeph::testing::handle_fault_signals_first(own_handling::returns); }
void own_returns_once() { zeph::testing::handle_fault_signals_first(own_handling::returns_once); }
void own_ignores() { zeph::testing::handle_fault_signals_first(own_handling::ignores); }
void fault_on_the_fault_stack() { zeph::testing::fault_on_the_fault_stack(unmapped); }

void sent_twice() {
  zeph::testing::send_fault_signal();
  zeph::testing::send_fault_signal();
}

constexpr kind kinds[] = {
    {"access-unaligned", access_unaligned},
    {"access-low", access_low},
    {"access-aligned", access_aligned},
    {"stack-overflow", stack_overflow},
    {"stack-overflow-twice", stack_overflow_twice},
    {"int-divide", int_divide},
    {"int-overflow", int_overflow},
    {"misaligned", misaligned},
    {"fp-divide", fp_divide},
    {"fp-invalid", fp_invalid},
    {"fp-overflow", fp_overflow},
    {"fp-underflow", fp_underflow},
    {"fp-denormal", fp_denormal},
    {"fp-stack", fp_stack},
    {"privileged", privileged},
    {"bounds", bounds},
    {"overflow-trap", overflow_trap},
    {"single-step", single_step},
    {"breakpoint", breakpoint},
    {"scoped-thread-divide", scoped_thread_divide},
    {"unscoped-thread-divide", unscoped_thread_divide},
    {"unscoped-thread-overflow", unscoped_thread_overflow},
    {"on-fault-stack", fault_on_the_fault_stack},
    // The program's own handling, set before the library's.
    {"own-exits-unscoped-thread", unscoped_thread_divide, own_exits},
    {"own-exits-sent", zeph::testing::send_fault_signal, own_exits},
    {"own-exits-on-fault-stack", fault_on_the_fault_stack, own_exits},
    {"own-exits-scoped", int_divide, own_exits},
    {"own-returns-sent", zeph::testing::send_fault_signal, own_returns},
    {"own-returns-once-sent-twice", sent_twice, own_returns_once},
    {"own-ignores-sent", zeph::testing::send_fault_signal, own_ignores},
    {"own-ignores-unscoped-thread", unscoped_thread_divide, own_ignores},
};

const kind* chosen_kind = nullptr;
void (*chosen)() = nullptr;
std::uint32_t chosen_code = 0;

void raise_chosen_code() { zeph::testing::raise_exception_code(chosen_code); }

void routine() {
  zeph::put(std::bit_cast<float>(0x420BF2D7u));
  marker alive;
  chosen();
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& k : kinds) {
    if (argc == 2 && std::strcmp(argv[1], k.name) == 0) chosen_kind = &k;
  }
  if (chosen_kind != nullptr) {
    chosen = chosen_kind->provoke;
    if (chosen_kind->prepare != nullptr) chosen_kind->prepare();
  }
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  if (argc == 3 && std::strcmp(argv[1], "raise") == 0) {
    if (const auto code = zeph::testing::parse_exception_code(argv[2])) {
      chosen_code = *code;
      chosen = raise_chosen_code;
    }
  }
  if (chosen == nullptr) {
    std::fputs("usage: zeph-fault-probe KIND | raise CODE\n", stderr);
    return 2;
  }
  return zeph::run_program(&routine);
}
