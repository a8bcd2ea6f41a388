// Machine state where the instruction set is not decoded: divisions are
// taken to divide by zero, no instruction is known to be privileged, and
// the floating-point flags are not read. The signal codes still classify.
#include "fault_decode.hpp"

namespace zeph::detail {

bool divisor_is_zero(const ucontext_t&) { return true; }
bool is_privileged_instruction(const ucontext_t&) { return false; }
unsigned pending_fp_exceptions(const ucontext_t&) { return 0; }
bool is_fp_stack_fault(const ucontext_t&) { return false; }
std::uintptr_t interrupted_stack_pointer(const ucontext_t&) { return 0; }
void clear_alignment_check() {}
void restore_fp_control(const ucontext_t&) {}

}  // namespace zeph::detail
