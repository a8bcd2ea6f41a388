// The interrupted thread's registers and floating-point state, read from
// the context that Linux gives a signal handler on x86-64, and the FS and
// GS bases, which the context does not hold, from the kernel.
#include <asm/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

// gregs indices in the encoding order rax, rcx, rdx, rbx, rsp, rbp, rsi,
// rdi, r8 to r15.
constexpr std::array<int, 16> register_slots = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                                REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                                REG_R12, REG_R13, REG_R14, REG_R15};

}  // namespace

machine_state interrupted_state(const void* signal_context) {
  const auto& context = *static_cast<const ucontext_t*>(signal_context);
  machine_state state;
  for (std::size_t index = 0; index < register_slots.size(); ++index) {
    state.registers[index] = static_cast<std::uint64_t>(context.uc_mcontext.gregs[register_slots[index]]);
  }
  state.instruction = static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
  state.stack_pointer = static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RSP]);
  if (const auto* fp = context.uc_mcontext.fpregs) {
    state.x87_control = fp->cwd;
    state.x87_status = fp->swd;
    state.mxcsr = fp->mxcsr;
  }
  return state;
}

// A system call, which a signal handler may make; fails only on a kernel
// without the call, and then the operand is not read.
std::optional<std::uint64_t> segment_base(bool fs) {
  unsigned long base = 0;
  if (syscall(SYS_arch_prctl, fs ? ARCH_GET_FS : ARCH_GET_GS, &base) != 0) return std::nullopt;
  return base;
}

}  // namespace zeph::detail
