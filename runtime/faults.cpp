// The fault handler: picks the failure for a signal from the fault table,
// restores what the interrupted code expects (signal mask, floating-point
// control, EFLAGS.AC), and throws. The handler never returns, so the
// alternate stack is used without SS_AUTODISARM and is free again at once.
#include "faults.hpp"

#include <array>
#include <cstdint>
#include <zeph/failure.hpp>

#include "fault_decode.hpp"
#include "raise.hpp"
#include "stack_guard.hpp"

namespace zeph {
namespace {

enum class fault_kind : std::uint8_t {
  erroneous_access,  // aligned, with readable memory 4096 bytes above
  access_violation,
  stack_overflow,
  misalignment,
  flt_denormal_operand,
  flt_divide_by_zero,
  flt_invalid_operation,
  flt_overflow,
  flt_stack_check,
  flt_underflow,
  int_divide_by_zero,
  int_overflow,
  priv_instruction,
  single_step,
  unhandled,
};

struct fault_row {
  failure_id id;
  const char* message;
};

// Array-bounds faults (the BOUND instruction) cannot occur in 64-bit mode,
// and invalid or non-continuable dispositions have no signal, so those
// rows of the platform table have no kind here.
constexpr std::array<fault_row, 15> fault_table = {{
    {failure_id::storage_error, "stack overflow (or erroneous memory access)"},
    {failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION"},
    {failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW"},
    {failure_id::constraint_error, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {failure_id::constraint_error, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {failure_id::constraint_error, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {failure_id::constraint_error, "EXCEPTION_FLT_INVALID_OPERATION"},
    {failure_id::constraint_error, "EXCEPTION_FLT_OVERFLOW"},
    {failure_id::program_error, "EXCEPTION_FLT_STACK_CHECK"},
    {failure_id::constraint_error, "EXCEPTION_FLT_UNDERFLOW"},
    {failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {failure_id::constraint_error, "EXCEPTION_INT_OVERFLOW"},
    {failure_id::program_error, "EXCEPTION_PRIV_INSTRUCTION"},
    {failure_id::program_error, "EXCEPTION_SINGLE_STEP"},
    {failure_id::program_error, "unhandled signal"},
}};

constexpr std::size_t alternate_stack_size = 64 * 1024;
alignas(16) char alternate_stack[alternate_stack_size];
fault_registration* newest_registration = nullptr;

constexpr std::array<int, 5> fault_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

fault_kind classify_access(std::uintptr_t address) {
  const bool erroneous = address % 4 == 0 && detail::is_readable(address + 4096);
  return erroneous ? fault_kind::erroneous_access : fault_kind::access_violation;
}

fault_kind classify_segv(const siginfo_t& info, const ucontext_t& context) {
  if (info.si_code == SI_KERNEL) {
    // A general-protection fault: a privileged instruction, or an access
    // through a non-canonical address (reported as address 0).
    if (detail::is_privileged_instruction(context)) return fault_kind::priv_instruction;
    return classify_access(0);
  }
  const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
  if (detail::is_stack_overflow(address)) return fault_kind::stack_overflow;
  return classify_access(address);
}

fault_kind classify_fpe(const siginfo_t& info, const ucontext_t& context) {
  const unsigned pending = detail::pending_fp_exceptions(context);
  switch (info.si_code) {
    case FPE_INTDIV:
      return detail::divisor_is_zero(context) ? fault_kind::int_divide_by_zero : fault_kind::int_overflow;
    case FPE_INTOVF:
      return fault_kind::int_overflow;
    case FPE_FLTDIV:
      return fault_kind::flt_divide_by_zero;
    case FPE_FLTOVF:
      return fault_kind::flt_overflow;
    case FPE_FLTUND:  // Linux reports a denormal operand as underflow
      return (pending & (detail::fp_flag::denormal | detail::fp_flag::underflow)) == detail::fp_flag::denormal
                 ? fault_kind::flt_denormal_operand
                 : fault_kind::flt_underflow;
    case FPE_FLTINV:
      return detail::is_fp_stack_fault(context) ? fault_kind::flt_stack_check
                                                : fault_kind::flt_invalid_operation;
    default:
      return fault_kind::unhandled;  // inexact result, among others
  }
}

fault_kind classify(int signal, const siginfo_t& info, const ucontext_t& context) {
  switch (signal) {
    case SIGSEGV:
      return classify_segv(info, context);
    case SIGBUS:
      if (info.si_code == BUS_ADRALN) return fault_kind::misalignment;
      return classify_access(reinterpret_cast<std::uintptr_t>(info.si_addr));
    case SIGFPE:
      return classify_fpe(info, context);
    case SIGILL:
      return info.si_code == ILL_PRVOPC || detail::is_privileged_instruction(context)
                 ? fault_kind::priv_instruction
                 : fault_kind::unhandled;
    case SIGTRAP:
      return info.si_code == TRAP_TRACE ? fault_kind::single_step : fault_kind::unhandled;
    default:
      return fault_kind::unhandled;
  }
}

void restore_interrupted_state(const ucontext_t& context) {
  sigprocmask(SIG_SETMASK, &context.uc_sigmask, nullptr);
  detail::restore_fp_control(context);
}

}  // namespace

void SEH_error_handler(int signal, siginfo_t* info, void* context) {
  // First of all: an alignment fault leaves EFLAGS.AC set in the handler,
  // and any unaligned access in what follows would fault again.
  detail::clear_alignment_check();
  const auto& machine = *static_cast<const ucontext_t*>(context);
  restore_interrupted_state(machine);
  const fault_kind kind = classify(signal, *info, machine);
  if (kind == fault_kind::stack_overflow) detail::stack_guard_release();
  const fault_row& row = fault_table[static_cast<std::size_t>(kind)];
  raise(row.id, row.message);
}

void install_SEH_handler(fault_registration* record) {
  record->previous = newest_registration;
  record->handler = &SEH_error_handler;
  newest_registration = record;
  detail::open_read_probe();
  detail::stack_guard_arm();
  stack_t alternate{};
  alternate.ss_sp = alternate_stack;
  alternate.ss_size = sizeof alternate_stack;
  (void)sigaltstack(&alternate, nullptr);  // without it, only stack overflow goes unreported
  struct sigaction action {};
  action.sa_sigaction = record->handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : fault_signals) (void)sigaction(signal, &action, nullptr);
}

void rearm_stack_guard() { detail::stack_guard_arm(); }

}  // namespace zeph
