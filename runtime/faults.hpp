// Processor and memory faults turned into named failures: the platform-free
// part (the fault kinds and their failures, the registration record, the
// arming of a thread) and the small interface that each platform's
// faults_<platform>.cpp implements. Only armed threads have their faults
// translated; see <zeph/fault_scope.hpp>.
#pragma once

#include <cstdint>
#include <zeph/fault_scope.hpp>

namespace zeph {

/// Two words in the frame of `main`: the registration that was current
/// before, and the platform's handler routine. Where the platform keeps the
/// chain on the thread's stack (32-bit Windows), the record must live there
/// too; its destructor, which a failure's unwinding runs as well, takes it
/// off the chain again.
struct fault_registration : detail::registration_record {
  fault_registration() = default;
  ~fault_registration();
  fault_registration(const fault_registration&) = delete;
  fault_registration& operator=(const fault_registration&) = delete;
};

/// Links `record` into the chain as its newest entry, installs the handlers
/// if no one has yet, and arms the calling thread for good.
void install_SEH_handler(fault_registration* record);

/// After a stack overflow has been caught: gives back the room kept for
/// unwinding, if the stack has come back far enough. Destroying the failure
/// of the overflow does this too.
void rearm_stack_guard();

namespace detail {

/// The kinds of fault that the fault table distinguishes.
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
  // Raised by code only: the BOUND instruction does not exist in 64-bit
  // mode, and dispositions are the dispatcher's, so no signal has them.
  array_bounds_exceeded,
  invalid_disposition,
  noncontinuable_exception,
  unhandled,
};

/// Raises the failure that the fault table gives `kind`.
[[noreturn]] void raise_fault(fault_kind kind);

/// Installs the fault handlers once per process; safe from any thread.
void install_fault_handlers_once();

// --- Implemented by each platform ---

/// Links `record` into the calling thread's chain of handler registrations
/// as its newest entry, naming the platform's handler. 32-bit Windows keeps
/// the chain on FS:[0] and raises program_error for a record off the
/// thread's stack; elsewhere faults are dispatched by other means (signals,
/// a vectored handler) and the record stays unlinked, naming no handler.
void link_registration(registration_record& record);

/// Takes `record` off the chain, with any newer entry still linked (those
/// of frames already left); nothing for a record not linked.
void unlink_registration(registration_record& record);

/// Installs the process-wide handlers; called once.
void install_fault_handlers();

/// Gives the calling thread its own fault stack and stack bounds; false
/// (and nothing done) when the thread is armed already.
bool arm_thread();

/// Undoes `arm_thread` and releases the thread's fault stack.
void disarm_thread();

/// Restores the room kept for unwinding after a caught overflow, when the
/// calling thread's stack has enough room above it again.
void rearm_thread_stack();

}  // namespace detail
}  // namespace zeph
