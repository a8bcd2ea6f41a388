// The fault layer of a build whose compiler cannot unwind from a trapping
// instruction (clang: only calls throw in its code, so a handler or a
// destructor around a faulting instruction is dropped or never found).
// Nothing is installed and no thread is armed: a fault ends the process by
// its signal, as it does in a thread without a scope.
#include "faults.hpp"

namespace zeph::detail {

void install_fault_handlers() {}

bool arm_thread() { return false; }  // never armed, so never disarmed

void disarm_thread() {}

void rearm_thread_stack() {}

}  // namespace zeph::detail
