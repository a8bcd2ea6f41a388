// Processor and memory faults turned into named failures. The platform's
// signals stand in for a handler chain: the registration record names the
// handler that `install_SEH_handler` links in as the newest entry.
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

/// Turns a processor fault into a failure; never returns normally.
void SEH_error_handler(int signal, siginfo_t* info, void* context);

/// Links `record` into the chain as its newest entry.
void install_SEH_handler(fault_registration* record);

}  // namespace zeph
