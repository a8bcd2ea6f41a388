// Processor and memory faults turned into named failures. POSIX signals
// stand in for a handler chain: the registration record names the handler
// that `install_SEH_handler` links in as the newest entry, on an alternate
// stack, for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP. SIGPIPE keeps its
// default disposition, as console tools do.
#pragma once

#include <csignal>

namespace zeph {

/// The handler routine's shape: the platform's fault record and context.
using fault_handler = void (*)(int, siginfo_t*, void*);

/// Two words in the frame of `main`: the registration that was current
/// before, and the handler.
struct fault_registration {
  fault_registration* previous = nullptr;
  fault_handler handler = nullptr;
};

/// Turns a processor fault into a failure and raises it; never returns.
/// The faulting code must be built with -fnon-call-exceptions.
void SEH_error_handler(int signal, siginfo_t* info, void* context);

/// Links `record` into the chain as its newest entry and installs the
/// handler; lowers the soft stack limit to keep room for unwinding.
void install_SEH_handler(fault_registration* record);

/// After a stack overflow has been caught and the program goes on: lowers
/// the soft stack limit again, so that the next overflow leaves room too.
void rearm_stack_guard();

}  // namespace zeph
