// Faults on Windows x86-64: one vectored exception handler for the whole
// process, called after any other vectored handler. It translates a fault
// only when the fault is the program's: a fault code (a system error or
// warning, not a guard page's one-shot notice) raised in an armed thread by
// an instruction of the program's own modules, or of code that they called
// and that has no exception handler of its own (see `is_programs_fault`).
// Every other exception, the C++ throw's own among them, goes on to the
// frames' handlers untouched. For a fault it restores the interrupted
// floating-point control and throws the failure from inside the dispatch,
// so that the platform unwinds the frames in between and their destructors
// run.
#include <windows.h>

#include <array>
#include <cstdint>
#include <zeph/failure.hpp>

#include "fault_codes_windows.hpp"
#include "fault_decode.hpp"
#include "faults.hpp"
#include "thread_guard_windows.hpp"

namespace zeph::detail {
namespace {

constexpr DWORD stack_overflow = 0xC00000FD;
constexpr DWORD cxx_throw = 0x20474343;  // the code under which GCC throws

// The program's own modules: its executable and the module the library is
// linked into (the same one when linked statically). Found at installation,
// so that the handler looks nothing up.
struct module_range {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};
std::array<module_range, 2> own_modules{};

module_range range_of(HMODULE module) {
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto& nt =
      *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos.e_lfanew));
  return {base, base + nt.OptionalHeader.SizeOfImage};
}

bool in_own_module(std::uint64_t address) {
  for (const module_range& module : own_modules) {
    if (address >= module.low && address < module.high) return true;
  }
  return false;
}

// Frames of other modules between the fault and the program's own code
// that are walked at most; deeper, the fault is taken as not the program's.
constexpr int max_foreign_frames = 32;

// Handlers can also be registered on the thread's list of frames (the
// environment block's first word, GS:0), as code of some modules built for
// the system's emulations is: a registration on the stack between the
// fault and the program's frame is another module's handler waiting.
bool registration_between(std::uint64_t low, std::uint64_t high) {
  std::uint64_t record = 0;
  asm("movq %%gs:0, %0" : "=r"(record));
  for (int depth = 0; depth < max_foreign_frames && record != 0 && record != ~std::uint64_t{0}; ++depth) {
    if (record >= low && record < high) return true;
    if (copy_readable(&record, record, sizeof record) != sizeof record) return false;
  }
  return false;
}

// The fault is the program's when its instruction is in an own module, or
// when every frame from it out to the first frame of an own module belongs
// to a function without an exception handler: code that the program called
// and that cannot handle the fault itself (the C run-time's memcpy, the
// raising of a code). A frame of another module with a handler of its own
// may be waiting for the fault (a probe of memory, say): it goes to it.
// The frames are walked from the fault's context with the system's unwind
// tables, as the dispatcher itself walks them.
bool is_programs_fault(const CONTEXT& fault) {
  CONTEXT frame = fault;
  for (int depth = 0; depth < max_foreign_frames && frame.Rip != 0; ++depth) {
    if (in_own_module(frame.Rip)) return depth == 0 || !registration_between(fault.Rsp, frame.Rsp);
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(frame.Rip, &image_base, nullptr);
    if (function == nullptr) {  // a leaf: the return address is on top of the stack
      std::uint64_t return_address = 0;
      if (copy_readable(&return_address, frame.Rsp, sizeof return_address) != sizeof return_address)
        return false;
      frame.Rip = return_address;
      frame.Rsp += sizeof return_address;
      continue;
    }
    void* handler_data = nullptr;
    DWORD64 establisher = 0;
    if (RtlVirtualUnwind(UNW_FLAG_EHANDLER, image_base, frame.Rip, function, &frame, &handler_data,
                         &establisher, nullptr) != nullptr) {
      return false;
    }
  }
  return false;
}

LONG __stdcall fault_handler(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (record.ExceptionCode == cxx_throw) {
    self.translating = false;  // the failure of a fault is on its way
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // A fault of a thread without a scope, or one inside the translation
  // itself (the walk of the frames included), goes on as it would without
  // the library.
  if (!is_fault_code(record.ExceptionCode) || !self.armed || self.translating)
    return EXCEPTION_CONTINUE_SEARCH;
  self.translating = true;
  if (!is_programs_fault(*pointers->ContextRecord)) {
    self.translating = false;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  clear_alignment_check();
  restore_fp_control(interrupted_state(pointers->ContextRecord));
  if (record.ExceptionCode == stack_overflow) self.overflow_not_rearmed = true;
  raise_fault(classify_fault(record));
}

}  // namespace

// For the handler and the unwinding that follows.
extern const ULONG overflow_room = 256 * 1024;

machine_state interrupted_state(const void* context) {
  const auto& record = *static_cast<const CONTEXT*>(context);
  machine_state state;
  const DWORD64 registers[] = {record.Rax, record.Rcx, record.Rdx, record.Rbx, record.Rsp, record.Rbp,
                               record.Rsi, record.Rdi, record.R8,  record.R9,  record.R10, record.R11,
                               record.R12, record.R13, record.R14, record.R15};
  for (std::size_t index = 0; index < state.registers.size(); ++index)
    state.registers[index] = registers[index];
  state.instruction = record.Rip;
  state.stack_pointer = record.Rsp;
  state.x87_control = record.FltSave.ControlWord;
  state.x87_status = record.FltSave.StatusWord;
  state.mxcsr = record.MxCsr;
  return state;
}

void install_fault_handlers() {
  own_modules[0] = range_of(GetModuleHandleW(nullptr));
  HMODULE library = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&fault_handler), &library)) {
    own_modules[1] = range_of(library);
  }
  // Last among vectored handlers: another module's own sees its faults
  // first. Without it, faults end the process unreported.
  (void)AddVectoredExceptionHandler(0, &fault_handler);
}

}  // namespace zeph::detail
