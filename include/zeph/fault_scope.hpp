// Processor and memory faults of a thread as named failures. While a
// fault_scope lives in a thread, a fault there (a bad access, a division by
// zero, a stack overflow, an unmasked floating-point exception, ...) is
// raised in that thread as the named failure that the library's fault table
// gives it, at the instruction that faulted.
#pragma once

namespace zeph {

/// Arms the constructing thread for its lifetime.
///
/// - The first scope in a process installs the fault handlers.
/// - Each thread that constructs one gets its own fault stack and its own
///   stack bounds, so a stack overflow becomes storage_error
///   "EXCEPTION_STACK_OVERFLOW" in that thread, as often as it happens. Some
///   room at the stack's end is kept back for the unwinding that follows;
///   it is kept back again when the failure object is destroyed with the
///   stack above that room, so catch an overflow near the thread's top.
/// - Nested scopes in one thread are allowed; the outermost one counts.
/// - The destructor disarms the thread and releases its fault stack; destroy
///   a scope in the thread that built it.
///
/// A fault in a thread without a scope is not translated: the process ends
/// by it, exactly as it would without the library. So does a fault that
/// another process sends (kill, sigqueue and their kin), and a fault inside
/// the translation itself.
///
/// Translation needs the faulting code to be built for it: with the
/// zeph::faults usage requirement (for GCC, -fnon-call-exceptions and
/// -fstack-check), so that a failure can leave a faulting instruction.
/// The library's own code is built that way.
class fault_scope {
 public:
  fault_scope();
  ~fault_scope();
  fault_scope(const fault_scope&) = delete;
  fault_scope& operator=(const fault_scope&) = delete;

 private:
  bool armed_;
};

}  // namespace zeph
