// Processor and memory faults turned into named failures. On Linux, POSIX
// signals stand in for a handler chain: the registration record names the
// handler that `install_SEH_handler` links in as the newest entry, on an
// alternate stack, for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP; SIGPIPE
// keeps its default disposition, as console tools do. On Windows the
// handler is a vectored exception handler that takes only fault codes.
#pragma once

#ifdef _WIN32
struct _EXCEPTION_POINTERS;
#else
#include <csignal>
#endif

namespace zeph {

#ifdef _WIN32
/// The handler routine's shape: the platform's fault record and context;
/// the result tells the dispatcher to go on searching (never anything else
/// when it returns).
using fault_handler = long(__stdcall*)(_EXCEPTION_POINTERS*);
#else
/// The handler routine's shape: the platform's fault record and context.
using fault_handler = void (*)(int, siginfo_t*, void*);
#endif

/// Two words in the frame of `main`: the registration that was current
/// before, and the handler.
struct fault_registration {
  fault_registration* previous = nullptr;
  fault_handler handler = nullptr;
};

/// Turns a processor fault into a failure and raises it; never returns
/// for a fault. The faulting code must be built with -fnon-call-exceptions.
#ifdef _WIN32
long __stdcall SEH_error_handler(_EXCEPTION_POINTERS* pointers);
#else
void SEH_error_handler(int signal, siginfo_t* info, void* context);
#endif

/// Links `record` into the chain as its newest entry and installs the
/// handler; keeps room on the stack for the unwinding after an overflow.
void install_SEH_handler(fault_registration* record);

/// After a stack overflow has been caught and the program goes on, outside
/// the handler: arms the guard again, so that the next overflow is caught
/// with room to unwind too.
void rearm_stack_guard();

}  // namespace zeph
