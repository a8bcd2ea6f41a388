// The handler in the thread's registration chain (32-bit Windows): it takes
// a fault only when no newer registration takes it, passes what is no fault
// on to the older ones, unwinds the newer ones that passed before raising,
// and leaves the x87 unit empty and quiet after an x87 fault.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>
#include <zeph/fault_scope.hpp>

#include "access_split_windows.hpp"
#include "expect.hpp"
#include "provoke.hpp"
#include "start_up.hpp"

namespace zeph {
namespace {

volatile int zero = 0;
volatile int sink = 0;

NT_TIB& thread_block() {
  NT_TIB* block;
  asm("movl %%fs:0x18, %0" : "=r"(block));
  return *block;
}

void* chain_head() { return thread_block().ExceptionList; }

using handler_routine = EXCEPTION_DISPOSITION __cdecl (*)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);

// A registration of the program's own, linked as the newest for its scope.
struct own_registration {
  void* previous;
  handler_routine handler;

  explicit own_registration(handler_routine routine) : previous(chain_head()), handler(routine) {
    thread_block().ExceptionList = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(this);
  }
  ~own_registration() {
    if (chain_head() == this)
      thread_block().ExceptionList = static_cast<EXCEPTION_REGISTRATION_RECORD*>(previous);
  }
  own_registration(const own_registration&) = delete;
  own_registration& operator=(const own_registration&) = delete;
};

std::vector<DWORD> seen;
int unwind_calls = 0;

constexpr DWORD unwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

// Continues after every code it is offered (all raised continuable here).
EXCEPTION_DISPOSITION __cdecl continue_all(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  if ((record->ExceptionFlags & unwinding) != 0) return ExceptionContinueSearch;
  seen.push_back(record->ExceptionCode);
  return ExceptionContinueExecution;
}

// Takes nothing; counts the unwinds it is called for.
EXCEPTION_DISPOSITION __cdecl pass_all(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  if ((record->ExceptionFlags & unwinding) != 0) ++unwind_calls;
  return ExceptionContinueSearch;
}

class fault_chain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initialize(nullptr); }
  void SetUp() override {
    seen.clear();
    unwind_calls = 0;
  }
};

TEST_F(fault_chain, codes_that_are_not_faults_pass_to_older_registrations) {
  const own_registration older(&continue_all);
  const fault_scope faults;
  // An application's own codes, success and informational codes, and a
  // guard-page hit, which a program's own guard pages raise on purpose.
  for (DWORD code : {0xE0000001ul, 0xA0000001ul, 0x40010006ul, 0x40000015ul, 0x00000001ul, 0x80000001ul}) {
    SCOPED_TRACE(::testing::Message() << std::hex << code);
    seen.clear();
    RaiseException(code, 0, 0, nullptr);  // continued by the older registration
    EXPECT_EQ(seen, std::vector<DWORD>{code});
  }
}

TEST_F(fault_chain, a_fault_becomes_its_failure_before_older_registrations) {
  const own_registration older(&continue_all);
  const fault_scope faults;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testing::expect_raises(failure_id::constraint_error, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
                           [] { RaiseException(0xC000008C, 0, 0, nullptr); });
    testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO",
                           [] { sink = testing::divide(7, zero); });
  }
  EXPECT_TRUE(seen.empty());
}

TEST_F(fault_chain, a_newer_registration_takes_a_fault_first) {
  const fault_scope faults;
  const own_registration newer(&continue_all);
  RaiseException(0xC0000094, 0, 0, nullptr);  // continued there, never translated
  EXPECT_EQ(seen, std::vector<DWORD>{0xC0000094});
}

// The registration of a frame that the failure leaves: linked as the
// newest, it passes the fault; the platform's unwind must have called it
// and taken it off before its own destructor runs.
[[gnu::noinline]] void divide_under_a_passing_registration(bool& found_unlinked) {
  const own_registration registration(&pass_all);
  struct note {
    const own_registration& registration;
    bool& found_unlinked;
    ~note() { found_unlinked = chain_head() != &registration; }
  } noted{registration, found_unlinked};
  sink = testing::divide(7, zero);
}

TEST_F(fault_chain, newer_registrations_that_pass_are_unwound_before_the_failure) {
  const fault_scope faults;
  void* const head = chain_head();
  bool found_unlinked = false;
  testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO",
                         [&] { divide_under_a_passing_registration(found_unlinked); });
  EXPECT_EQ(unwind_calls, 1);
  EXPECT_TRUE(found_unlinked);
  EXPECT_EQ(chain_head(), head);
}

TEST_F(fault_chain, an_access_violation_is_split_by_its_address) {
  const fault_scope faults;
  testing::expect_access_violations_split();
}

TEST_F(fault_chain, each_scope_links_its_record_and_unlinks_it) {
  void* const before = chain_head();
  {
    const fault_scope outer;
    void* const armed = chain_head();
    EXPECT_NE(armed, before);
    {
      const fault_scope inner;
      EXPECT_NE(chain_head(), armed);
    }
    EXPECT_EQ(chain_head(), armed);
  }
  EXPECT_EQ(chain_head(), before);
  {
    fault_registration entry;
    install_SEH_handler(&entry);
    EXPECT_EQ(chain_head(), static_cast<void*>(&entry));
  }
  EXPECT_EQ(chain_head(), before);
}

TEST_F(fault_chain, a_record_off_the_stack_is_refused) {
  static fault_registration off_the_stack;
  testing::expect_raises(failure_id::program_error, "fault registration outside the thread's stack",
                         [] { install_SEH_handler(&off_the_stack); });
}

int live_guards = 0;

struct counted_guard {
  counted_guard() { ++live_guards; }
  ~counted_guard() { --live_guards; }
  counted_guard(const counted_guard&) = delete;
  counted_guard& operator=(const counted_guard&) = delete;
};

// Frames with cleanups all the way down, each with room it never writes:
// the overflow mostly strikes at the store of an argument at the bottom of
// a frame, or at a push of the prologue, which GCC lists in no call-site
// region; sometimes at the call itself.
[[gnu::noinline]] int recurse_with_cleanups(int depth, int a, int b, int c) {
  const counted_guard guard;
  if (depth == testing::never) return 0;
  char room[1500];
  asm volatile("" : : "r"(room) : "memory");
  const int below = recurse_with_cleanups(depth + 1, a * 3 + b, b + c, c ^ a);
  return below + a * b + c;
}

// Thrown from the faulting instruction where its frame's table lists it,
// else from the caller's call: every frame above the faulting one runs its
// destructor, the faulting one's own at most is skipped, and nothing ends
// in terminate. Round after round, so the guard page is back each time.
TEST_F(fault_chain, an_overflow_in_frames_with_cleanups_runs_those_above) {
  const fault_scope faults;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    live_guards = 0;
    testing::expect_raises(failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW",
                           [] { sink = recurse_with_cleanups(0, 1, 2, 3); });
    EXPECT_GE(live_guards, 0);
    EXPECT_LE(live_guards, 1);
  }
}

// An x87 divide by zero, unmasked; the fault arrives at the fwait.
[[gnu::noinline]] void x87_divide_by_zero() {
  const std::uint16_t control = 0x037F & ~0x0004;
  asm volatile("fnclex\n\tfldcw %0\n\tfld1\n\tfldz\n\tfdivrp\n\tfwait\n\tfstp %%st(0)"
               :
               : "m"(control)
               : "memory");
}

struct x87_environment {
  std::uint16_t control, unused1, status, unused2, tags, rest[9];
};

// A trap that left a pending exception or a register behind would fault
// again at the next x87 instruction, or overflow the register stack within
// eight rounds.
TEST_F(fault_chain, x87_faults_leave_the_unit_empty_and_quiet) {
  const fault_scope faults;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    testing::expect_raises(failure_id::constraint_error, "EXCEPTION_FLT_DIVIDE_BY_ZERO", x87_divide_by_zero);
    x87_environment environment;
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment) : : "memory");
    EXPECT_EQ(environment.tags, 0xFFFF);
    EXPECT_EQ(environment.status & 0x38BF, 0);  // no exception flag, summary or TOP
  }
  const std::uint16_t initial = 0x037F;
  asm volatile("fnclex\n\tfldcw %0" : : "m"(initial) : "memory");
  volatile long double x = 1;
  EXPECT_EQ(x / 4, 0.25L);
}

}  // namespace
}  // namespace zeph
