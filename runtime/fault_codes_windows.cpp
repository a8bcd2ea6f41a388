// The fault table's codes on Windows, and the split of access violations by
// the read test of the byte 4096 above the address (read_probe_windows.cpp),
// made without touching it: a read would itself be a fault.
#include "fault_codes_windows.hpp"

#include <array>
#include <cstdint>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

struct code_kind {
  DWORD code;
  fault_kind kind;
};

constexpr DWORD access_violation = 0xC0000005;
constexpr DWORD guard_page = 0x80000001;

constexpr std::array<code_kind, 16> kinds_by_code = {{
    {access_violation, fault_kind::access_violation},
    {0xC00000FD, fault_kind::stack_overflow},
    {0xC000008C, fault_kind::array_bounds_exceeded},
    {0x80000002, fault_kind::misalignment},
    {0xC000008D, fault_kind::flt_denormal_operand},
    {0xC000008E, fault_kind::flt_divide_by_zero},
    {0xC0000090, fault_kind::flt_invalid_operation},
    {0xC0000091, fault_kind::flt_overflow},
    {0xC0000092, fault_kind::flt_stack_check},
    {0xC0000093, fault_kind::flt_underflow},
    {0xC0000094, fault_kind::int_divide_by_zero},
    {0xC0000095, fault_kind::int_overflow},
    {0xC0000026, fault_kind::invalid_disposition},
    {0xC0000025, fault_kind::noncontinuable_exception},
    {0xC0000096, fault_kind::priv_instruction},
    {0x80000004, fault_kind::single_step},
}};

}  // namespace

bool is_fault_code(DWORD code) { return (code >> 30) >= 2 && (code & 0x20000000) == 0 && code != guard_page; }

fault_kind classify_fault(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode == access_violation) {
    const std::uintptr_t address = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
    // The sum wraps at the top of the address space, where nothing is readable.
    const bool erroneous = address % 4 == 0 && is_readable(address + 4096);
    return erroneous ? fault_kind::erroneous_access : fault_kind::access_violation;
  }
  for (const code_kind& entry : kinds_by_code) {
    if (entry.code == record.ExceptionCode) return entry.kind;
  }
  return fault_kind::unhandled;
}

}  // namespace zeph::detail
