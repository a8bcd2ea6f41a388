// Processor and memory faults of a thread as named failures. While a
// fault_scope lives in a thread, a fault there (a bad access, a division by
// zero, a stack overflow, an unmasked floating-point exception, ...) is
// raised in that thread as the named failure that the library's fault table
// gives it, at the instruction that faulted.
#pragma once

#include <zeph/api.hpp>

namespace zeph {

namespace detail {

/// One entry of a thread's chain of handler registrations, laid out as the
/// platform's own record: the entry linked before, and the handler routine.
/// Not for direct use; a fault_scope holds one.
struct registration_record {
  registration_record* previous = nullptr;
  const void* handler = nullptr;
};

}  // namespace detail

/// Arms the constructing thread for its lifetime.
///
/// - The first scope in a process installs the fault handlers.
/// - Each thread that constructs one gets room kept for the handler and the
///   unwinding after a stack overflow, so an overflow becomes storage_error
///   "EXCEPTION_STACK_OVERFLOW" in that thread, as often as it happens. On
///   Linux the thread gets its own fault stack and stack bounds, and room
///   at the stack's end is kept back; on Windows the system keeps a stack
///   guarantee for the thread. The room (Linux) or the guard page (Windows)
///   is set again when the failure object is destroyed with the stack well
///   above it, so catch an overflow near the thread's top.
/// - On 32-bit Windows the scope links its own record into the thread's
///   chain of handler registrations, which the destructor unlinks; the
///   handler takes a fault only when no newer registration takes it. So a
///   scope must live on the stack of its thread (a scope elsewhere raises
///   program_error), and scopes end in the reverse order of their making.
/// - On Linux the main thread's room is kept by a soft RLIMIT_STACK 256 KiB
///   below the program's (an unlimited stack counts as 8 MiB), so processes
///   started while it is armed inherit the lower limit. The program's limit
///   is written back only over the library's own value: a limit the
///   program sets meanwhile stands, and room is then kept below it.
/// - Nested scopes in one thread are allowed; the outermost one counts.
/// - The destructor disarms the thread and releases its fault stack (Linux;
///   a Windows stack guarantee stays for the thread's life); destroy
///   a scope in the thread that built it.
///
/// A fault in a thread without a scope is not translated: it goes on as it
/// would without the library. So does a fault inside the translation
/// itself, and on Linux a fault signal that is sent (kill, sigqueue and
/// their kin) or that interrupts a signal handler running on the fault
/// stack. On Linux such a signal goes to the action the program set before
/// the first scope installed the handlers (a handler of its own, called as
/// its flags say; ignored, when it was sent; otherwise the default action,
/// which ends the process by the signal). An action set after that replaces
/// the library's handler. On Windows only fault codes are translated
/// (system errors and warnings: not a C++ throw, not an application's own
/// code, not a guard page's notice, 0x80000001), and only the program's:
/// raised by an instruction of its own modules (the executable and the
/// module the library is linked into), or of a function of another module
/// that they called, when no frame in between has an exception handler of
/// its own. So a fault inside the C run-time's strlen becomes a failure,
/// while one that a system routine catches for itself (IsBadReadPtr) stays
/// that routine's; other vectored handlers see each fault first.
///
/// Translation needs the faulting code to be built for it: with the
/// zeph::faults usage requirement (for GCC, -fnon-call-exceptions,
/// -fstack-check and -fno-shrink-wrap), so that a failure can leave a
/// faulting instruction. The library's own code is built that way. Then a
/// stack overflow runs the destructors of every frame it leaves, the
/// innermost one's included, with one exception: an overflow in the stack
/// probe of a dynamic allocation (alloca, a variable-length array) skips
/// the destructors of the objects that frame had already built (the frames
/// outside it are unwound as usual). On 32-bit Windows a fault at an
/// instruction that GCC does not list as one that may trap (a stack
/// overflow at a push or a store to the stack, in a frame with cleanups)
/// cannot be left by a throw; the failure is thrown from the call site in
/// that frame's caller instead, so that one frame's own destructors are
/// skipped, while the frames above it run theirs.
/// Only GCC can do this at all: a library built by clang translates no
/// fault (a scope then arms nothing, and a fault ends the process by its
/// signal), and zeph::faults refuses code built by clang.
class ZEPH_API fault_scope {
 public:
  fault_scope();
  ~fault_scope();
  fault_scope(const fault_scope&) = delete;
  fault_scope& operator=(const fault_scope&) = delete;

 private:
  detail::registration_record registration_;
  bool armed_;
};

}  // namespace zeph
