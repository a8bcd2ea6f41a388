// Faults on Linux: POSIX signals stand in for the handler chain. One
// handler serves SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP for the whole
// process; it translates only processor faults of armed threads, picks the
// kind of fault from the signal and the machine state, restores what the
// interrupted code expects (signal mask, floating-point control, EFLAGS.AC)
// and raises the failure. Every other signal goes on to the action that the
// program had set before the handler was installed, as if the library were
// not there. SIGPIPE keeps its default disposition, as console tools do.
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <zeph/failure.hpp>

#include "fault_decode.hpp"
#include "faults.hpp"
#include "stack_guard.hpp"

namespace zeph::detail {
namespace {

constexpr std::array<int, 5> fault_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// The actions in place before ours, by the signal's place in fault_signals:
// written once, before our handler is installed, and only read after.
std::array<struct sigaction, fault_signals.size()> previous_actions{};
// A previous action with SA_RESETHAND is used once, then the default.
std::array<std::atomic<bool>, fault_signals.size()> previous_used{};

// Each armed thread's fault stack, 64 KiB: room for the handler and the
// throw that leaves it, which never nests (a fault on the fault stack ends
// the process). The first thread armed (the main thread, in a program)
// takes the static one, which needs no allocation; it has no guard, as a
// protected page inside the program's data would stop any tool that scans
// that data (leak checkers, collectors). Other threads map theirs with a
// 64 KiB guard below (a whole number of pages for any page size).
constexpr std::size_t fault_stack_size = 64 * 1024;
constexpr std::size_t fault_guard_size = 64 * 1024;
constexpr std::size_t fault_mapping_size = fault_guard_size + fault_stack_size;
alignas(16) char static_fault_stack[fault_stack_size];
std::atomic<bool> static_stack_taken{false};

struct thread_faults {
  bool armed = false;
  char* stack = nullptr;    // the fault stack's lowest address
  char* mapping = nullptr;  // guard, then fault stack; null for the static one
  stack_t previous{};
};

[[gnu::tls_model("initial-exec")]] thread_local thread_faults self;

bool take_fault_stack() {
  if (!static_stack_taken.exchange(true)) {
    self.stack = static_fault_stack;
    return true;
  }
  void* mapped = mmap(nullptr, fault_mapping_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  self.mapping = static_cast<char*>(mapped);
  self.stack = self.mapping + fault_guard_size;
  if (mprotect(self.stack, fault_stack_size, PROT_READ | PROT_WRITE) == 0) return true;
  (void)munmap(self.mapping, fault_mapping_size);
  self.mapping = self.stack = nullptr;
  return false;
}

void give_fault_stack() {
  if (self.mapping == nullptr) {
    static_stack_taken.store(false);
  } else {
    (void)munmap(self.mapping, fault_mapping_size);
  }
  self = {};
}

fault_kind classify_access(std::uintptr_t address) {
  const bool erroneous = address % 4 == 0 && is_readable(address + 4096);
  return erroneous ? fault_kind::erroneous_access : fault_kind::access_violation;
}

fault_kind classify_segv(const siginfo_t& info, const machine_state& context) {
  if (info.si_code == SI_KERNEL) {
    // A general-protection fault: a privileged instruction, or an access
    // through a non-canonical address (reported as address 0).
    if (is_privileged_instruction(context)) return fault_kind::priv_instruction;
    return classify_access(0);
  }
  const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
  if (is_stack_overflow(address)) return fault_kind::stack_overflow;
  return classify_access(address);
}

fault_kind classify_fpe(const siginfo_t& info, const machine_state& context) {
  const unsigned pending = pending_fp_exceptions(context);
  switch (info.si_code) {
    case FPE_INTDIV:
      return divisor_is_zero(context) ? fault_kind::int_divide_by_zero : fault_kind::int_overflow;
    case FPE_INTOVF:
      return fault_kind::int_overflow;
    case FPE_FLTDIV:
      return fault_kind::flt_divide_by_zero;
    case FPE_FLTOVF:
      return fault_kind::flt_overflow;
    case FPE_FLTUND:  // Linux reports a denormal operand as underflow
      return (pending & (fp_flag::denormal | fp_flag::underflow)) == fp_flag::denormal
                 ? fault_kind::flt_denormal_operand
                 : fault_kind::flt_underflow;
    case FPE_FLTINV:
      return is_fp_stack_fault(context) ? fault_kind::flt_stack_check : fault_kind::flt_invalid_operation;
    default:
      return fault_kind::unhandled;  // inexact result, among others
  }
}

fault_kind classify(int signal, const siginfo_t& info, const machine_state& context) {
  switch (signal) {
    case SIGSEGV:
      return classify_segv(info, context);
    case SIGBUS:
      if (info.si_code == BUS_ADRALN) return fault_kind::misalignment;
      return classify_access(reinterpret_cast<std::uintptr_t>(info.si_addr));
    case SIGFPE:
      return classify_fpe(info, context);
    case SIGILL:
      return info.si_code == ILL_PRVOPC || is_privileged_instruction(context) ? fault_kind::priv_instruction
                                                                              : fault_kind::unhandled;
    case SIGTRAP:
      return info.si_code == TRAP_TRACE ? fault_kind::single_step : fault_kind::unhandled;
    default:
      return fault_kind::unhandled;
  }
}

sigset_t fault_signal_set() {
  sigset_t set;
  (void)sigemptyset(&set);                                         // fails only for a bad pointer
  for (int signal : fault_signals) (void)sigaddset(&set, signal);  // or a bad signal number
  return set;
}

// A signal that the kernel raised for an instruction has a positive code;
// kill, sigqueue, tgkill and the like give 0 or less.
bool is_processor_fault(const siginfo_t& info) { return info.si_code > 0; }

// The fault stack is in use only while a signal handler (this one, the
// throw leaving it, or a handler of the program's own) runs, so a fault
// interrupting code on it is a fault inside a handler.
bool inside_handler(const machine_state& context) {
  const auto sp = static_cast<std::uintptr_t>(context.stack_pointer);
  const auto low = reinterpret_cast<std::uintptr_t>(self.stack);
  return self.stack != nullptr && sp >= low && sp <= low + fault_stack_size;
}

std::size_t slot_of(int signal) {
  std::size_t slot = 0;
  while (slot + 1 < fault_signals.size() && fault_signals[slot] != signal) ++slot;
  return slot;
}

// The default action, and the signal raised again: it stays pending while
// the handler runs (the handler blocks every fault signal) and takes its
// default action as soon as the handler returns, as it would have without
// us: the process ends, with a core where the signal gives one.
void end_by_default(int signal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  (void)sigemptyset(&default_action.sa_mask);
  (void)sigaction(signal, &default_action, nullptr);
  (void)::raise(signal);
}

// The previous handler runs under the mask its own action asks for, the
// interrupted code's with its sa_mask and, unless SA_NODEFER, the signal.
// Whatever it changes in the context takes effect when ours returns.
void call_previous(const struct sigaction& previous, int signal, siginfo_t* info, void* context) {
  sigset_t mask = static_cast<ucontext_t*>(context)->uc_sigmask;
  (void)sigorset(&mask, &mask, &previous.sa_mask);
  if ((previous.sa_flags & SA_NODEFER) == 0) (void)sigaddset(&mask, signal);
  (void)pthread_sigmask(SIG_SETMASK, &mask, nullptr);  // fails only for a bad argument
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal, info, context);
  } else {
    previous.sa_handler(signal);
  }
}

// A signal that is not ours to translate goes to the action that was in
// place before ours. An ignored signal stays ignored when it was sent; a
// processor fault cannot be ignored (the instruction would fault again),
// so the kernel's rule applies: the default action.
void pass_on(int signal, siginfo_t* info, void* context) {
  const std::size_t slot = slot_of(signal);
  const struct sigaction& previous = previous_actions[slot];
  // Under SA_RESETHAND the first delivery takes the action, later ones the default.
  const bool reset = (previous.sa_flags & SA_RESETHAND) != 0 && previous_used[slot].exchange(true);
  const bool handler = (previous.sa_flags & SA_SIGINFO) != 0 ||
                       (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
  if (!reset && handler) return call_previous(previous, signal, info, context);
  if (!reset && previous.sa_handler == SIG_IGN && !is_processor_fault(*info)) return;
  end_by_default(signal);
}

[[gnu::noinline]] void handle_fault(int signal, siginfo_t* info, void* context) {
  const machine_state machine = interrupted_state(context);
  if (!is_processor_fault(*info) || !self.armed || inside_handler(machine))
    return pass_on(signal, info, context);
  // Classified with every fault signal still blocked: a fault while
  // classifying ends the process instead of entering the handler again.
  const fault_kind kind = classify(signal, *info, machine);
  if (kind == fault_kind::stack_overflow) stack_guard_release();
  // Fails only for a bad argument.
  (void)pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
  restore_fp_control(machine);
  raise_fault(kind);
}

// First of all: an alignment fault leaves EFLAGS.AC set in the handler, and
// any unaligned access in what follows would fault again. The entry has no
// locals, so that nothing (a sanitizer's poisoning of a frame, say) comes
// before the flag is cleared.
void fault_handler(int signal, siginfo_t* info, void* context) {
  clear_alignment_check();
  handle_fault(signal, info, context);
}

}  // namespace

// The previous actions are all read before the first of ours is in place,
// so that the handler never meets one unread.
void install_fault_handlers() {
  open_read_probe();
  for (std::size_t slot = 0; slot < fault_signals.size(); ++slot) {
    (void)sigaction(fault_signals[slot], nullptr, &previous_actions[slot]);  // fails only for a bad signal
  }
  struct sigaction action {};
  action.sa_sigaction = &fault_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  action.sa_mask = fault_signal_set();
  for (int signal : fault_signals) (void)sigaction(signal, &action, nullptr);
}

// The thread's fault stack is used without SS_AUTODISARM: the handler
// leaves it by a throw, never by a return, and then it is free at once.
bool arm_thread() {
  if (self.armed) return false;
  if (take_fault_stack()) {
    stack_t alternate{};
    alternate.ss_sp = self.stack;
    alternate.ss_size = fault_stack_size;
    (void)sigaltstack(&alternate, &self.previous);  // without it, only stack overflow goes unreported
  }
  stack_guard_arm();
  self.armed = true;
  // The handler reads the flag at a fault of the very next instruction:
  // the store must not be put off past the code that follows.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return true;
}

void disarm_thread() {
  if (!self.armed) return;
  stack_guard_disarm();
  if (self.stack != nullptr) {
    if (self.previous.ss_size == 0) self.previous.ss_flags = SS_DISABLE;
    (void)sigaltstack(&self.previous, nullptr);
    give_fault_stack();
  }
  self.armed = false;
}

void rearm_thread_stack() {
  if (self.armed) stack_guard_rearm();
}

}  // namespace zeph::detail
