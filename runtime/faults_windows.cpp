// Faults on Windows: one vectored exception handler for the whole process.
// It sees every exception before any frame does, so it takes only fault
// codes (system errors and warnings) raised in armed threads, and leaves
// every other code, the C++ throw's own among them, to the dispatcher. For
// a fault it restores the interrupted floating-point control and throws the
// failure from inside the dispatch, so that the platform unwinds the frames
// in between and their destructors run.
#include <malloc.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <zeph/failure.hpp>

#include "faults.hpp"
#include "x87.hpp"

namespace zeph::detail {
namespace {

struct code_kind {
  DWORD code;
  fault_kind kind;
};

constexpr std::array<code_kind, 16> kinds_by_code = {{
    {0xC0000005, fault_kind::access_violation},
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

constexpr DWORD access_violation = 0xC0000005;
constexpr DWORD stack_overflow = 0xC00000FD;
constexpr DWORD cxx_throw = 0x20474343;  // the code under which GCC throws

// Room that the system keeps on an armed thread's stack after an overflow,
// for the handler and the unwinding that follows.
constexpr ULONG overflow_room = 256 * 1024;

struct thread_faults {
  bool armed = false;
  bool translating = false;  // from a fault until its failure is thrown
  bool overflow_not_rearmed = false;
};

thread_local thread_faults self;

// Severity warning or error, and not an application's own code (the
// customer bit): the codes that the processor and the system raise.
constexpr bool is_fault(DWORD code) { return (code >> 30) >= 2 && (code & 0x20000000) == 0; }

// The platform's own read test of one byte, made without touching it: a
// read would itself be a fault, seen by this same handler.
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
fault_kind classify_access(const EXCEPTION_RECORD& record) {
  const std::uintptr_t address = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
  const bool erroneous = address % 4 == 0 && is_readable(address + 4096);
  return erroneous ? fault_kind::erroneous_access : fault_kind::access_violation;
}

fault_kind classify(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode == access_violation) return classify_access(record);
  for (const code_kind& entry : kinds_by_code) {
    if (entry.code == record.ExceptionCode) return entry.kind;
  }
  return fault_kind::unhandled;
}

// The code that catches the failure runs with the floating-point control of
// the interrupted code, without the exception flags that caused the fault.
void restore_interrupted_state(const CONTEXT& context) {
  asm volatile("pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");  // EFLAGS.AC
  set_control_word(context.FltSave.ControlWord);
  const std::uint32_t mxcsr = context.MxCsr & ~0x3Fu;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

LONG __stdcall fault_handler(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (record.ExceptionCode == cxx_throw) {
    self.translating = false;  // the failure of a fault is on its way
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // A fault of a thread without a scope, or one inside the translation
  // itself, goes on as it would without the library: the process ends.
  if (!is_fault(record.ExceptionCode) || !self.armed || self.translating) return EXCEPTION_CONTINUE_SEARCH;
  self.translating = true;
  restore_interrupted_state(*pointers->ContextRecord);
  if (record.ExceptionCode == stack_overflow) self.overflow_not_rearmed = true;
  raise_fault(classify(record));
}

}  // namespace

const void* platform_fault_handler() { return reinterpret_cast<const void*>(&fault_handler); }

void install_fault_handlers() {
  // Without it, faults end the process unreported; nothing else changes.
  (void)AddVectoredExceptionHandler(1, &fault_handler);
}

bool arm_thread() {
  if (self.armed) return false;
  ULONG room = overflow_room;
  (void)SetThreadStackGuarantee(&room);  // without it, only stack overflow goes unreported
  self.armed = true;
  // The handler reads the flag at a fault of the very next instruction:
  // the store must not be put off past the code that follows.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return true;
}

// The guarantee cannot be taken back; it stays for the thread's life.
void disarm_thread() { self = {}; }

// The guard page that an overflow used up is put back; the C library can do
// so only once the stack has been unwound well above it, so a refusal
// leaves the overflow pending for the next try.
void rearm_thread_stack() {
  if (self.armed && self.overflow_not_rearmed && _resetstkoflw() != 0) self.overflow_not_rearmed = false;
}

}  // namespace zeph::detail
