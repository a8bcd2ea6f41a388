// Decoding the faulting instruction and machine state on x86-64 Linux.
#include <array>
#include <cstring>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

constexpr unsigned x87_stack_fault = 0x40;  // SF in the x87 status word
constexpr unsigned mxcsr_mask_shift = 7;    // MXCSR masks sit above its flags

// gregs indices in the encoding order rax, rcx, rdx, rbx, rsp, rbp, rsi,
// rdi, r8 to r15.
constexpr std::array<int, 16> register_slots = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                                REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                                REG_R12, REG_R13, REG_R14, REG_R15};

std::uint64_t reg(const ucontext_t& context, unsigned index) {
  return static_cast<std::uint64_t>(context.uc_mcontext.gregs[register_slots[index & 15]]);
}

const std::uint8_t* instruction(const ucontext_t& context) {
  return reinterpret_cast<const std::uint8_t*>(context.uc_mcontext.gregs[REG_RIP]);
}

struct operand_prefix {
  const std::uint8_t* at;
  unsigned rex;
  unsigned size;
};

operand_prefix skip_prefixes(const std::uint8_t* at) {
  operand_prefix prefix{at, 0, 4};
  for (;; ++prefix.at) {
    if (*prefix.at == 0x66) {
      prefix.size = 2;
    } else if (*prefix.at == 0xF0 || *prefix.at == 0xF2 || *prefix.at == 0xF3 || *prefix.at == 0x2E ||
               *prefix.at == 0x3E || *prefix.at == 0x26 || *prefix.at == 0x36 || *prefix.at == 0x64 ||
               *prefix.at == 0x65) {
      continue;
    } else {
      break;
    }
  }
  if ((*prefix.at & 0xF0) == 0x40) {
    prefix.rex = *prefix.at++;
    if ((prefix.rex & 8) != 0) prefix.size = 8;
  }
  return prefix;
}

std::int32_t read_disp32(const std::uint8_t*& at) {
  std::int32_t disp;
  std::memcpy(&disp, at, 4);
  at += 4;
  return disp;
}

// The address of a ModRM memory operand; `at` points after the ModRM byte.
std::uint64_t memory_operand(const ucontext_t& context, unsigned modrm, unsigned rex,
                             const std::uint8_t* at) {
  const unsigned mod = modrm >> 6, rm = modrm & 7;
  std::uint64_t address = 0;
  if (rm == 4) {
    const unsigned sib = *at++;
    const unsigned index = ((sib >> 3) & 7) | ((rex & 2) << 2), base = (sib & 7) | ((rex & 1) << 3);
    if (index != 4) address = reg(context, index) << (sib >> 6);
    if ((base & 7) == 5 && mod == 0) {
      address += static_cast<std::uint64_t>(read_disp32(at));
    } else {
      address += reg(context, base);
    }
  } else if (rm == 5 && mod == 0) {
    const std::int32_t disp = read_disp32(at);
    return reinterpret_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(disp);  // rip-relative
  } else {
    address = reg(context, rm | ((rex & 1) << 3));
  }
  if (mod == 1) address += static_cast<std::uint64_t>(static_cast<std::int8_t>(*at));
  if (mod == 2) address += static_cast<std::uint64_t>(read_disp32(at));
  return address;
}

}  // namespace

bool divisor_is_zero(const ucontext_t& context) {
  operand_prefix prefix = skip_prefixes(instruction(context));
  const std::uint8_t opcode = *prefix.at++;
  if (opcode == 0xF6) prefix.size = 1;
  if (opcode != 0xF6 && opcode != 0xF7) return true;
  const unsigned modrm = *prefix.at++;
  std::uint64_t divisor;
  if ((modrm >> 6) == 3) {
    const unsigned rm = modrm & 7;
    const bool high_byte = prefix.size == 1 && prefix.rex == 0 && rm >= 4;  // ah, ch, dh, bh
    divisor = high_byte ? reg(context, rm - 4) >> 8 : reg(context, rm | ((prefix.rex & 1) << 3));
  } else {
    const std::uint64_t address = memory_operand(context, modrm, prefix.rex, prefix.at);
    divisor = 0;
    std::memcpy(&divisor, reinterpret_cast<const void*>(address), prefix.size);
  }
  const std::uint64_t mask = prefix.size == 8 ? ~0ull : (1ull << (8 * prefix.size)) - 1;
  return (divisor & mask) == 0;
}

bool is_privileged_instruction(const ucontext_t& context) {
  const std::uint8_t* at = skip_prefixes(instruction(context)).at;
  switch (at[0]) {
    case 0xF4:
    case 0xFA:
    case 0xFB:  // hlt, cli, sti
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:  // in, out
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
      return true;
    case 0x0F:  // system table loads, clts, invd, wbinvd, control and debug registers, msr access
      return at[1] <= 0x01 || at[1] == 0x06 || at[1] == 0x08 || at[1] == 0x09 ||
             (at[1] >= 0x20 && at[1] <= 0x23) || at[1] == 0x30 || at[1] == 0x32;
    default:
      return false;
  }
}

unsigned pending_fp_exceptions(const ucontext_t& context) {
  const auto* fp = context.uc_mcontext.fpregs;
  const unsigned x87 = fp->swd & ~fp->cwd & fp_flag::all;
  const unsigned sse = fp->mxcsr & ~(fp->mxcsr >> mxcsr_mask_shift) & fp_flag::all;
  return x87 | sse;
}

bool is_fp_stack_fault(const ucontext_t& context) {
  const auto* fp = context.uc_mcontext.fpregs;
  return (fp->swd & x87_stack_fault) != 0 && (fp->swd & ~fp->cwd & fp_flag::invalid) != 0;
}

std::uintptr_t interrupted_stack_pointer(const ucontext_t& context) {
  return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
}

void clear_alignment_check() {
  // Bit 18 of RFLAGS, AC.
  asm volatile("pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");
}

// The kernel resets the unit for the handler, so the code that catches the
// failure would otherwise run with the handler's state.
void restore_fp_control(const ucontext_t& context) {
  const std::uint16_t control = context.uc_mcontext.fpregs->cwd;
  const std::uint32_t mxcsr = context.uc_mcontext.fpregs->mxcsr & ~fp_flag::all;
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr) : "memory");
}

}  // namespace zeph::detail
