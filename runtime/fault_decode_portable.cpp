// Machine state where the instruction set is not decoded: divisions are
// taken to divide by zero, no instruction is known to be privileged, and
// the floating-point flags are not read. The signal codes still classify.
#include "fault_decode.hpp"

namespace zeph::detail {

machine_state interrupted_state(const void*) { return {}; }
bool divisor_is_zero(const machine_state&) { return true; }
bool is_privileged_instruction(const machine_state&) { return false; }
unsigned pending_fp_exceptions(const machine_state&) { return 0; }
bool is_fp_stack_fault(const machine_state&) { return false; }
void clear_alignment_check() {}
void restore_fp_control(const machine_state&) {}
std::optional<std::uint64_t> segment_base(bool) { return std::nullopt; }

}  // namespace zeph::detail
