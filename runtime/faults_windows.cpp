// Processor faults on Windows. A vectored exception handler sees every
// exception of the process before any frame does; it takes only the fault
// codes (system errors and warnings), picks the failure from the fault
// table and throws it from inside the dispatch, so that the platform unwinds
// the frames in between and their destructors run. Every other code, the
// C++ throw's own among them, goes back to the dispatcher untouched.
#include <malloc.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <zeph/failure.hpp>

#include "faults.hpp"
#include "x87.hpp"

namespace zeph {
namespace {

struct fault_row {
  DWORD code;
  failure_id id;
  const char* message;
};

constexpr std::array<fault_row, 16> fault_table = {{
    {0xC0000005, failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC00000FD, failure_id::storage_error, "EXCEPTION_STACK_OVERFLOW"},
    {0xC000008C, failure_id::constraint_error, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000002, failure_id::constraint_error, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008D, failure_id::constraint_error, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, failure_id::constraint_error, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC0000090, failure_id::constraint_error, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, failure_id::constraint_error, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, failure_id::program_error, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, failure_id::constraint_error, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, failure_id::constraint_error, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026, failure_id::program_error, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC0000025, failure_id::program_error, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096, failure_id::program_error, "EXCEPTION_PRIV_INSTRUCTION"},
    {0x80000004, failure_id::program_error, "EXCEPTION_SINGLE_STEP"},
}};
constexpr fault_row erroneous_access = {0xC0000005, failure_id::storage_error,
                                        "stack overflow (or erroneous memory access)"};
constexpr fault_row other_fault = {0, failure_id::program_error, "unhandled signal"};

// Room that the system keeps on each thread's stack after an overflow, for
// the handler and the unwinding that follows.
constexpr ULONG overflow_room = 256 * 1024;

// Severity warning or error, and not an application's own code (the
// customer bit): the codes that the processor and the system raise.
constexpr bool is_fault(DWORD code) { return (code >> 30) >= 2 && (code & 0x20000000) == 0; }

// The platform's own read test of one byte, made without touching it: an
// attempt to read would itself be a fault, seen by this same handler.
bool is_readable(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) != sizeof region) {
    return false;
  }
  constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                             PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return region.State == MEM_COMMIT && (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0 &&
         (region.Protect & readable) != 0;
}

// The inaccessible address is the record's second parameter; a violation
// raised without one counts as one at address 0.
const fault_row& access_row(const EXCEPTION_RECORD& record) {
  const std::uintptr_t address = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
  return address % 4 == 0 && is_readable(address + 4096) ? erroneous_access : fault_table[0];
}

const fault_row& row_of(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode == fault_table[0].code) return access_row(record);
  for (const fault_row& row : fault_table) {
    if (row.code == record.ExceptionCode) return row;
  }
  return other_fault;
}

// The code that catches the failure runs with the floating-point control of
// the interrupted code, without the exception flags that caused the fault.
void restore_interrupted_state(const CONTEXT& context) {
  asm volatile("pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");  // EFLAGS.AC
  set_control_word(context.FltSave.ControlWord);
  const std::uint32_t mxcsr = context.MxCsr & ~0x3Fu;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

}  // namespace

long __stdcall SEH_error_handler(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (!is_fault(record.ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  restore_interrupted_state(*pointers->ContextRecord);
  const fault_row& row = row_of(record);
  raise(row.id, row.message);
}

void install_SEH_handler(fault_registration* record) {
  static fault_registration* newest_registration = nullptr;
  record->previous = newest_registration;
  record->handler = &SEH_error_handler;
  newest_registration = record;
  ULONG room = overflow_room;
  (void)SetThreadStackGuarantee(&room);  // without it, only stack overflow goes unreported
  static void* const installed = AddVectoredExceptionHandler(1, record->handler);
  (void)installed;  // once per process; without it, faults end the process unreported
}

// The guard page that an overflow used up is put back; only possible once
// the stack has been unwound below it.
void rearm_stack_guard() { (void)_resetstkoflw(); }

}  // namespace zeph
