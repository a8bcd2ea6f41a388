// Faults on 32-bit Windows, through each thread's chain of handler
// registrations on FS:[0]. The entry's record and each fault_scope's name
// the handler below; the dispatcher calls it only when no newer record took
// the fault. C++ unwinds by DWARF tables, which the dispatcher's frames lack,
// so the handler throws nothing itself: it rewrites the context to resume in
// a thrower entered as if called from the faulting instruction (return
// address one past it, so that the unwinder's lookup lands on it), which
// lets the platform unwind the newer registrations and raises the failure.
#include <unwind.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <zeph/failure.hpp>

#include "fault_codes_windows.hpp"
#include "faults.hpp"
#include "raise.hpp"
#include "thread_guard_windows.hpp"

namespace zeph::detail {
namespace {

constexpr DWORD stack_overflow_code = 0xC00000FD;
constexpr DWORD trap_and_alignment_flags = 0x40100;  // EFLAGS.AC and TF

// A code raised by RaiseException: what the trampoline throws, and the
// call's own return address, which it stands in for. Written at each such
// fault before the trampoline can read it.
struct raised_code {
  fault_kind kind = fault_kind::unhandled;
  registration_record* taker = nullptr;
  std::uintptr_t return_address = 0;
};

thread_local raised_code raised;

// The module that holds this code, and so the program's own code and its
// unwind tables; written once, before any handler can run.
std::uintptr_t module_begin = 0;
std::uintptr_t module_end = 0;

// The thread's information block, whose own address FS:[0x18] holds (read
// directly: the header's reader trips GCC's bounds check on address 0).
NT_TIB& thread_block() {
  NT_TIB* block;
  asm("movl %%fs:0x18, %0" : "=r"(block));
  return *block;
}

bool in_own_module(std::uintptr_t address) { return address >= module_begin && address < module_end; }

bool on_thread_stack(std::uintptr_t address, std::uintptr_t size) {
  const NT_TIB& block = thread_block();
  return address >= reinterpret_cast<std::uintptr_t>(block.StackLimit) &&
         address + size <= reinterpret_cast<std::uintptr_t>(block.StackBase);
}

// --- Throwing from the fault ---

// Lets the platform unwind every registration newer than `target`, calling
// their handlers, then resumes after the call. RtlUnwind continues through
// a context of its own, so the callee-saved registers are kept here and the
// stack pointer comes back as the value that it returns in EAX.
[[gnu::naked]] void unwind_registrations_to(registration_record*) {
  asm("pushl %ebp\n\t"
      "pushl %ebx\n\t"
      "pushl %esi\n\t"
      "pushl %edi\n\t"
      "movl 20(%esp), %eax\n\t"
      "pushl %esp\n\t"
      "pushl $0\n\t"
      "pushl $1f\n\t"
      "pushl %eax\n\t"
      "call *__imp__RtlUnwind@16\n"
      "1:\n\t"
      "movl %eax, %esp\n\t"
      "popl %edi\n\t"
      "popl %esi\n\t"
      "popl %ebx\n\t"
      "popl %ebp\n\t"
      "ret");
}

[[noreturn, gnu::fastcall, gnu::noinline]] void throw_fault(fault_kind kind, registration_record* taker) {
  if (thread_block().ExceptionList != reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(taker)) {
    unwind_registrations_to(taker);
  }
  self.translating = false;
  raise_fault(kind);
}

// The registers of the faulting frame's caller at its call, read off the
// unwind tables: where the thrower restarts when the faulting instruction
// lies outside every region of its frame's call-site table.
struct caller_state {
  std::uintptr_t ebx, esi, edi, ebp, esp;  // esp: at the return address
  fault_kind kind;
  registration_record* taker;
  const void* thrower;
};

// Restarts `throw_fault` as if called from the caller's own call site.
[[gnu::naked]] void restart_in_caller(const caller_state*) {
  asm("movl 4(%esp), %eax\n\t"
      "movl 0(%eax), %ebx\n\t"
      "movl 4(%eax), %esi\n\t"
      "movl 8(%eax), %edi\n\t"
      "movl 12(%eax), %ebp\n\t"
      "movl 20(%eax), %ecx\n\t"
      "movl 24(%eax), %edx\n\t"
      "movl 16(%eax), %esp\n\t"
      "jmp *28(%eax)");
}

std::uintptr_t read_uleb128(const std::uint8_t*& p) {
  std::uintptr_t value = 0;
  unsigned shift = 0;
  std::uint8_t byte;
  do {
    byte = *p++;
    value |= static_cast<std::uintptr_t>(byte & 0x7F) << shift;
    shift += 7;
  } while ((byte & 0x80) != 0 && shift < 8 * sizeof value);
  return value;
}

// True when `pc` lies in a region of the call-site table of the function
// at `start`. Only GCC's own form (no landing-pad base, ULEB128 call sites)
// is read; any other form counts as covered, which keeps the plain throw.
bool in_call_site_table(const std::uint8_t* lsda, std::uintptr_t start, std::uintptr_t pc) {
  constexpr std::uint8_t omit = 0xFF, uleb128 = 0x01;
  const std::uint8_t* p = lsda;
  if (*p++ != omit) return true;
  if (*p++ != omit) (void)read_uleb128(p);  // the type table's offset
  if (*p++ != uleb128) return true;
  const std::uintptr_t length = read_uleb128(p);
  const std::uint8_t* const end = p + length;
  while (p < end) {
    const std::uintptr_t site = start + read_uleb128(p);
    const std::uintptr_t size = read_uleb128(p);
    (void)read_uleb128(p);        // landing pad
    (void)read_uleb128(p);        // action
    if (pc < site) return false;  // the table is sorted
    if (pc < site + size) return true;
  }
  return false;
}

struct frame_walk {
  std::uintptr_t fault_return;  // the thrower's return address: the fault + 1
  bool at_fault = false;
  bool outside = false;
  caller_state caller{};
};

_Unwind_Reason_Code walk_step(_Unwind_Context* context, void* data) {
  frame_walk& walk = *static_cast<frame_walk*>(data);
  if (!walk.at_fault) {
    if (_Unwind_GetIP(context) != walk.fault_return) return _URC_NO_REASON;
    walk.at_fault = true;
    const auto* lsda = static_cast<const std::uint8_t*>(_Unwind_GetLanguageSpecificData(context));
    if (lsda == nullptr || in_call_site_table(lsda, _Unwind_GetRegionStart(context), walk.fault_return - 1)) {
      return _URC_END_OF_STACK;
    }
    // The stack pointer is not a register the context keeps: the caller's
    // comes from the frame's CFA, which the return address sits just below.
    walk.caller.esp = _Unwind_GetCFA(context) - 4;
    return _URC_NO_REASON;
  }
  constexpr int ebx = 3, ebp = 5, esi = 6, edi = 7;  // DWARF register numbers
  walk.caller.ebx = _Unwind_GetGR(context, ebx);
  walk.caller.esi = _Unwind_GetGR(context, esi);
  walk.caller.edi = _Unwind_GetGR(context, edi);
  walk.caller.ebp = _Unwind_GetGR(context, ebp);
  walk.outside = true;
  return _URC_END_OF_STACK;
}

// Entered with the context of the fault, as if called from the faulting
// instruction. GCC lists only the instructions that may trap in a frame's
// call-site table; a stack overflow at a push or a store to the stack in a
// frame with cleanups falls outside it, and a throw from there would end in
// terminate. Then the failure is thrown from the caller's call site instead,
// and that one frame's own cleanups are skipped.
[[noreturn, gnu::fastcall, gnu::noinline]] void throw_at_fault(fault_kind kind, registration_record* taker) {
  frame_walk walk{reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))};
  (void)_Unwind_Backtrace(&walk_step, &walk);
  if (walk.outside) {
    walk.caller.kind = kind;
    walk.caller.taker = taker;
    walk.caller.thrower = reinterpret_cast<const void*>(&throw_fault);
    restart_in_caller(&walk.caller);
  }
  throw_fault(kind, taker);
}

extern "C" [[noreturn, gnu::used]] void zeph_throw_raised() { throw_fault(raised.kind, raised.taker); }

extern "C" [[gnu::used]] std::uintptr_t zeph_raised_return() { return raised.return_address; }

// Where RaiseException returns instead of to its caller, which popped its
// four arguments: the caller's return address goes back into its own slot,
// 20 bytes down, so that the thrower appears called from that very call,
// with the stack pointer that the call site's unwind row expects.
[[gnu::naked]] void raised_trampoline() {
  asm("subl $20, %esp\n\t"
      "call _zeph_raised_return\n\t"
      "movl %eax, (%esp)\n\t"
      "jmp _zeph_throw_raised");
}

// --- The handler ---

// The x87 and SSE state that the thrower and the code that catches start
// from: no pending exception (it would trap again at their first
// instruction) and an empty register stack (they are entered as by a call).
// Both images are mended, since the system restores from the extended one
// where the context has it. The control word stays the interrupted code's.
void clear_fp_exceptions(CONTEXT& context) {
  constexpr DWORD condition_codes = 0x4700;  // C0-C3; exceptions, TOP and busy cleared
  context.FloatSave.StatusWord &= condition_codes;
  context.FloatSave.TagWord = 0xFFFF;
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS) return;
  BYTE* image = context.ExtendedRegisters;  // the FXSAVE layout
  std::uint16_t status;
  std::memcpy(&status, image + 2, sizeof status);
  status &= condition_codes;
  std::memcpy(image + 2, &status, sizeof status);
  image[4] = 0;  // abridged tag byte: every register empty
  std::uint32_t mxcsr;
  std::memcpy(&mxcsr, image + 24, sizeof mxcsr);
  mxcsr &= ~0x3Fu;
  std::memcpy(image + 24, &mxcsr, sizeof mxcsr);
}

// Resumes the faulting thread in throw_at_fault(kind, taker), its fastcall
// arguments in ECX and EDX and its return address one past the fault.
bool redirect_to_thrower(CONTEXT& context, fault_kind kind, registration_record* taker) {
  const std::uintptr_t slot = context.Esp - 4;
  if (!on_thread_stack(slot, 4)) return false;
  *reinterpret_cast<std::uintptr_t*>(slot) = context.Eip + 1;
  clear_fp_exceptions(context);
  context.EFlags &= ~trap_and_alignment_flags;
  context.Esp = slot;
  context.Ecx = static_cast<DWORD>(kind);
  context.Edx = reinterpret_cast<DWORD>(taker);
  context.Eip = reinterpret_cast<DWORD>(&throw_at_fault);
  return true;
}

// A code raised by RaiseException from the program's own code has its
// context inside the system's RaiseException. The return address of that
// call is found above it on the stack: a word in the program's code right
// after an indirect call through the import slot of RaiseException, with
// the call's own code and parameter count still above it (a stale return
// address in an unset slot of the system's frame has another call's).
bool is_raise_return_slot(const EXCEPTION_RECORD& record, const std::uintptr_t* slot) {
  const std::uintptr_t word = slot[0];
  if (!in_own_module(word - 6) || !in_own_module(word)) return false;
  const auto* call = reinterpret_cast<const std::uint8_t*>(word - 6);
  std::uintptr_t import_slot;
  std::memcpy(&import_slot, call + 2, sizeof import_slot);
  return call[0] == 0xFF && call[1] == 0x15 && in_own_module(import_slot) &&
         *reinterpret_cast<const std::uintptr_t*>(import_slot) ==
             reinterpret_cast<std::uintptr_t>(&RaiseException) &&
         slot[1] == record.ExceptionCode && slot[3] == record.NumberParameters;
}

std::optional<std::uintptr_t> raise_return_slot(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  constexpr std::uintptr_t words_searched = 256;
  for (std::uintptr_t slot = context.Esp, i = 0; i < words_searched && on_thread_stack(slot, 16);
       ++i, slot += 4) {
    if (is_raise_return_slot(record, reinterpret_cast<const std::uintptr_t*>(slot))) return slot;
  }
  return std::nullopt;
}

bool redirect_raised(const EXCEPTION_RECORD& record, const CONTEXT& context, fault_kind kind,
                     registration_record* taker) {
  const std::optional<std::uintptr_t> slot = raise_return_slot(record, context);
  if (!slot) return false;
  auto& return_address = *reinterpret_cast<std::uintptr_t*>(*slot);
  raised.kind = kind;
  raised.taker = taker;
  raised.return_address = return_address;
  return_address = reinterpret_cast<std::uintptr_t>(&raised_trampoline);
  return true;
}

bool take_fault(const EXCEPTION_RECORD& record, CONTEXT& context, registration_record* taker) {
  const fault_kind kind = classify_fault(record);
  if (in_own_module(context.Eip)) return redirect_to_thrower(context, kind, taker);
  return redirect_raised(record, context, kind, taker);
}

// A fault of the program's own code, in a thread whose chain holds one of
// the library's records, not during an unwind and not inside a translation
// already under way: anything else goes on to the older registrations.
EXCEPTION_DISPOSITION __cdecl chain_handler(EXCEPTION_RECORD* record, void* establisher, CONTEXT* context,
                                            void*) noexcept {
  constexpr DWORD passed_flags = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND | EXCEPTION_NONCONTINUABLE;
  if ((record->ExceptionFlags & passed_flags) != 0 || !is_fault_code(record->ExceptionCode) ||
      self.translating) {
    return ExceptionContinueSearch;
  }
  self.translating = true;
  if (!take_fault(*record, *context, static_cast<registration_record*>(establisher))) {
    self.translating = false;
    return ExceptionContinueSearch;
  }
  if (record->ExceptionCode == stack_overflow_code) self.overflow_not_rearmed = true;
  return ExceptionContinueExecution;
}

}  // namespace

// For the dispatch, the thrower and the unwinding that follows.
extern const ULONG overflow_room = 64 * 1024;

const void* platform_fault_handler() { return reinterpret_cast<const void*>(&chain_handler); }

void install_fault_handlers() {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void*>(&chain_handler), &region, sizeof region) != sizeof region) {
    return;  // no bounds: no fault counts as the program's own
  }
  const auto base = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
  const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos.e_lfanew);
  module_begin = base;
  module_end = base + nt.OptionalHeader.SizeOfImage;
}

void link_registration(registration_record& record) {
  const auto address = reinterpret_cast<std::uintptr_t>(&record);
  // The dispatcher walks only records on the thread's own stack.
  if (!on_thread_stack(address, sizeof record) || address % 4 != 0) {
    raise(failure_id::program_error, "fault registration outside the thread's stack");
  }
  NT_TIB& block = thread_block();
  record.previous = reinterpret_cast<registration_record*>(block.ExceptionList);
  record.handler = platform_fault_handler();
  block.ExceptionList = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(&record);
}

// Newer records sit lower on the stack, and the chain's end marker above
// every address: a head at or below the record means that it is still
// linked, with nothing newer left but records of frames already gone.
void unlink_registration(registration_record& record) {
  NT_TIB& block = thread_block();
  if (record.handler == nullptr) return;
  if (reinterpret_cast<std::uintptr_t>(block.ExceptionList) <= reinterpret_cast<std::uintptr_t>(&record)) {
    block.ExceptionList = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(record.previous);
  }
  record.handler = nullptr;
}

}  // namespace zeph::detail
