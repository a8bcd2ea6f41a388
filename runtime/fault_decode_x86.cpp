// Decoding the faulting instruction and machine state on x86-64, the same
// on every system. The instruction's bytes are first copied out through the
// read test, at most the architecture's 15, and decoded from the copy; a
// memory operand is read the same way, at its linear address (the segment
// base of an FS or GS prefix added), so nothing here can fault.

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

constexpr unsigned x87_stack_fault = 0x40;  // SF in the x87 status word
constexpr unsigned mxcsr_mask_shift = 7;    // MXCSR masks sit above its flags
constexpr std::size_t max_instruction_length = 15;

// The bytes of the faulting instruction that could be read, and a cursor
// over them; reading past them marks the decoding as cut short.
class instruction_bytes {
 public:
  explicit instruction_bytes(const machine_state& state) : address_(state.instruction) {
    length_ = copy_readable(bytes_.data(), static_cast<std::uintptr_t>(address_), bytes_.size());
  }
  std::uint8_t peek() const { return at_ < length_ ? bytes_[at_] : 0; }
  std::uint8_t next() {
    if (at_ >= length_) {
      cut_short_ = true;
      return 0;
    }
    return bytes_[at_++];
  }
  std::int32_t next_disp32() {
    std::uint32_t value = 0;
    for (unsigned byte = 0; byte < 4; ++byte) value |= static_cast<std::uint32_t>(next()) << (8 * byte);
    return static_cast<std::int32_t>(value);
  }
  bool cut_short() const { return cut_short_; }
  std::uint64_t position() const { return address_ + at_; }  // address of the next byte

 private:
  std::array<std::uint8_t, max_instruction_length> bytes_{};
  std::uint64_t address_;
  std::size_t length_ = 0;
  std::size_t at_ = 0;
  bool cut_short_ = false;
};

enum class segment : std::uint8_t { flat, fs, gs };

struct prefixes {
  unsigned rex = 0;
  unsigned operand_size = 4;
  bool address_32 = false;
  segment base = segment::flat;  // CS, DS, ES and SS have base 0 in 64-bit mode
};

constexpr bool is_legacy_prefix(std::uint8_t byte) {
  switch (byte) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
      return true;
    default:
      return false;
  }
}

// Legacy prefixes and REX in any order; a REX counts only directly before
// the opcode, as the processor ignores one that a legacy prefix follows.
// Each step takes a byte, so the scan ends within the 15 that were copied.
prefixes read_prefixes(instruction_bytes& code) {
  prefixes found;
  for (std::uint8_t byte = code.peek();; byte = code.peek()) {
    if (is_legacy_prefix(byte)) {
      if (byte == 0x66) found.operand_size = 2;
      if (byte == 0x67) found.address_32 = true;
      if (byte == 0x64 || byte == 0x65) found.base = byte == 0x64 ? segment::fs : segment::gs;
      found.rex = 0;
    } else if ((byte & 0xF0) == 0x40) {
      found.rex = byte;
    } else {
      break;
    }
    (void)code.next();
  }
  if ((found.rex & 8) != 0) found.operand_size = 8;
  return found;
}

std::uint64_t reg(const machine_state& state, unsigned index) { return state.registers[index & 15]; }

// The effective address of a ModRM memory operand; `code` stands after the
// ModRM byte. RIP-relative addresses count from the end of the
// displacement, which ends a division (it has no immediate).
std::uint64_t effective_address(const machine_state& state, unsigned modrm, const prefixes& prefix,
                                instruction_bytes& code) {
  const unsigned mod = modrm >> 6, rm = modrm & 7;
  std::uint64_t address = 0;
  if (rm == 4) {
    const unsigned sib = code.next();
    const unsigned index = ((sib >> 3) & 7) | ((prefix.rex & 2) << 2);
    const unsigned base = (sib & 7) | ((prefix.rex & 1) << 3);
    if (index != 4) address = reg(state, index) << (sib >> 6);
    if ((base & 7) == 5 && mod == 0) {
      address += static_cast<std::uint64_t>(code.next_disp32());
    } else {
      address += reg(state, base);
    }
  } else if (rm == 5 && mod == 0) {
    const auto disp = static_cast<std::uint64_t>(code.next_disp32());
    address = code.position() + disp;
  } else {
    address = reg(state, rm | ((prefix.rex & 1) << 3));
  }
  if (mod == 1) address += static_cast<std::uint64_t>(static_cast<std::int8_t>(code.next()));
  if (mod == 2) address += static_cast<std::uint64_t>(code.next_disp32());
  return prefix.address_32 ? address & 0xFFFFFFFFu : address;
}

// The divisor of a memory operand, or nothing when it cannot be read.
std::optional<std::uint64_t> memory_divisor(const machine_state& state, unsigned modrm,
                                            const prefixes& prefix, instruction_bytes& code) {
  std::uint64_t address = effective_address(state, modrm, prefix, code);
  if (code.cut_short()) return std::nullopt;
  if (prefix.base != segment::flat) {
    const std::optional<std::uint64_t> base = segment_base(prefix.base == segment::fs);
    if (!base) return std::nullopt;
    address += *base;
  }
  std::uint64_t divisor = 0;  // little-endian: the operand's bytes are its low bytes
  if (copy_readable(&divisor, static_cast<std::uintptr_t>(address), prefix.operand_size) !=
      prefix.operand_size) {
    return std::nullopt;
  }
  return divisor;
}

}  // namespace

bool divisor_is_zero(const machine_state& state) {
  instruction_bytes code(state);
  prefixes prefix = read_prefixes(code);
  const std::uint8_t opcode = code.next();
  if (opcode != 0xF6 && opcode != 0xF7) return true;
  if (opcode == 0xF6) prefix.operand_size = 1;
  const unsigned modrm = code.next();
  if (code.cut_short()) return true;
  std::uint64_t divisor = 0;
  if ((modrm >> 6) == 3) {
    const unsigned rm = modrm & 7;
    const bool high_byte = prefix.operand_size == 1 && prefix.rex == 0 && rm >= 4;  // ah, ch, dh, bh
    divisor = high_byte ? reg(state, rm - 4) >> 8 : reg(state, rm | ((prefix.rex & 1) << 3));
  } else {
    const std::optional<std::uint64_t> read = memory_divisor(state, modrm, prefix, code);
    if (!read) return true;
    divisor = *read;
  }
  const std::uint64_t mask = prefix.operand_size == 8 ? ~0ull : (1ull << (8 * prefix.operand_size)) - 1;
  return (divisor & mask) == 0;
}

bool is_privileged_instruction(const machine_state& state) {
  instruction_bytes code(state);
  (void)read_prefixes(code);
  const std::uint8_t first = code.next();
  const std::uint8_t second = code.peek();
  if (code.cut_short()) return false;
  switch (first) {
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
      return second <= 0x01 || second == 0x06 || second == 0x08 || second == 0x09 ||
             (second >= 0x20 && second <= 0x23) || second == 0x30 || second == 0x32;
    default:
      return false;
  }
}

unsigned pending_fp_exceptions(const machine_state& state) {
  const unsigned x87 = state.x87_status & ~state.x87_control & fp_flag::all;
  const unsigned sse = state.mxcsr & ~(state.mxcsr >> mxcsr_mask_shift) & fp_flag::all;
  return x87 | sse;
}

bool is_fp_stack_fault(const machine_state& state) {
  return (state.x87_status & x87_stack_fault) != 0 &&
         (state.x87_status & ~state.x87_control & fp_flag::invalid) != 0;
}

void clear_alignment_check() {
  // Bit 18 of RFLAGS, AC.
  asm volatile("pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");
}

// The system resets the unit for the handler, so the code that catches the
// failure would otherwise run with the handler's state.
void restore_fp_control(const machine_state& state) {
  const std::uint16_t control = state.x87_control;
  const std::uint32_t mxcsr = state.mxcsr & ~fp_flag::all;
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr) : "memory");
}

}  // namespace zeph::detail
