// Divisions that fault through every form of divisor operand: registers,
// memory through a base, a displacement, an index, RIP-relative, FS and GS
// relative, and every operand size. Each is written in assembly that first
// records the division's address, so the test checks that the form is the
// one the row names. A zero divisor must give INT_DIVIDE_BY_ZERO and a
// divisor that makes the quotient overflow INT_OVERFLOW: the second shows
// that the divisor was really found and read, not assumed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <zeph/fault_scope.hpp>

#include "expect.hpp"

namespace zeph {
namespace {

std::uintptr_t divide_at = 0;  // the faulting division, written by each case first
std::int32_t cells[128] = {};
std::int32_t rip_cell = 0;
thread_local std::int32_t tls_cell = 0;
std::int64_t wide_cell = 0;
std::int16_t half_cell = 0;
std::int8_t byte_cell = 0;

// The offset of `tls_cell` from the thread's FS base, which the C library
// keeps at FS:0.
std::uintptr_t tls_offset() {
  std::uintptr_t base;
  asm("movq %%fs:0, %0" : "=r"(base));
  return reinterpret_cast<std::uintptr_t>(&tls_cell) - base;
}

// Each case divides the most negative value of its size (or, unsigned, a
// high half of 1) by `divisor` placed where its form reads it.
using provoke = void (*)(std::int32_t divisor);

[[gnu::noinline]] void by_register(std::int32_t divisor) {
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl %1"
               : "=m"(divide_at)
               : "c"(divisor)
               : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_extended_register(std::int32_t divisor) {
  asm volatile(
      "movl %1, %%r9d\n\tleaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, "
      "%%eax\n\tcltd\n1:\tidivl "
      "%%r9d"
      : "=m"(divide_at)
      : "r"(divisor)
      : "rax", "rdx", "r9", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_unsigned_register(std::int32_t divisor) {
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $1, %%edx\n\txorl %%eax, %%eax\n1:\tdivl %1"
               : "=m"(divide_at)
               : "c"(divisor)
               : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_base(std::int32_t divisor) {
  cells[0] = divisor;
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl (%1)"
               : "=m"(divide_at)
               : "c"(cells)
               : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_base_and_disp8(std::int32_t divisor) {
  cells[3] = divisor;
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl 12(%1)"
               : "=m"(divide_at)
               : "c"(cells)
               : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_base_and_disp32(std::int32_t divisor) {
  cells[100] = divisor;
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl 400(%1)"
               : "=m"(divide_at)
               : "c"(cells)
               : "rax", "rdx", "r11", "cc", "memory");
}

// r12 as a base needs a SIB byte, r13 a displacement.
[[gnu::noinline]] void by_r12(std::int32_t divisor) {
  cells[0] = divisor;
  asm volatile(
      "movq %1, %%r12\n\tleaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, "
      "%%eax\n\tcltd\n1:\tidivl "
      "(%%r12)"
      : "=m"(divide_at)
      : "r"(cells)
      : "rax", "rdx", "r11", "r12", "cc", "memory");
}

[[gnu::noinline]] void by_r13(std::int32_t divisor) {
  cells[0] = divisor;
  asm volatile(
      "movq %1, %%r13\n\tleaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, "
      "%%eax\n\tcltd\n1:\tidivl "
      "(%%r13)"
      : "=m"(divide_at)
      : "r"(cells)
      : "rax", "rdx", "r11", "r13", "cc", "memory");
}

[[gnu::noinline]] void by_scaled_index(std::int32_t divisor) {
  cells[5] = divisor;
  asm volatile(
      "leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl 8(%1,%2,4)"
      : "=m"(divide_at)
      : "S"(cells), "D"(std::int64_t{3})
      : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_rip_relative(std::int32_t divisor) {
  rip_cell = divisor;
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl %1"
               : "=m"(divide_at)
               : "m"(rip_cell)
               : "rax", "rdx", "r11", "cc", "memory");
}

// The form the compiler gives a thread_local operand in a program, as in
// `a / tls_cell`: an FS displacement.
[[gnu::noinline]] void by_thread_local(std::int32_t divisor) {
  tls_cell = divisor;
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl %1"
               : "=m"(divide_at)
               : "m"(tls_cell)
               : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_fs_and_base(std::int32_t divisor) {
  tls_cell = divisor;
  asm volatile(
      "leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl %%fs:(%1)"
      : "=m"(divide_at)
      : "c"(tls_offset())
      : "rax", "rdx", "r11", "cc", "memory");
}

// Linux gives user threads a GS base of 0, so a flat address works there.
[[gnu::noinline]] void by_gs_and_base(std::int32_t divisor) {
  cells[0] = divisor;
  asm volatile(
      "leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovl $0x80000000, %%eax\n\tcltd\n1:\tidivl %%gs:(%1)"
      : "=m"(divide_at)
      : "c"(cells)
      : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_quadword(std::int32_t divisor) {
  wide_cell = divisor;
  asm volatile(
      "leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovabsq $0x8000000000000000, %%rax\n\tcqto\n1:\tidivq (%1)"
      : "=m"(divide_at)
      : "c"(&wide_cell)
      : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_word(std::int32_t divisor) {
  half_cell = static_cast<std::int16_t>(divisor);
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovw $0x8000, %%ax\n\tcwtd\n1:\tidivw (%1)"
               : "=m"(divide_at)
               : "c"(&half_cell)
               : "rax", "rdx", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_byte(std::int32_t divisor) {
  byte_cell = static_cast<std::int8_t>(divisor);
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovw $0x8000, %%ax\n1:\tidivb (%1)"
               : "=m"(divide_at)
               : "c"(&byte_cell)
               : "rax", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_byte_register(std::int32_t divisor) {
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovw $0x8000, %%ax\n1:\tidivb %%cl"
               : "=m"(divide_at)
               : "c"(divisor)
               : "rax", "r11", "cc", "memory");
}

[[gnu::noinline]] void by_high_byte_register(std::int32_t divisor) {
  asm volatile("leaq 1f(%%rip), %%r11\n\tmovq %%r11, %0\n\tmovw $0x8000, %%ax\n1:\tidivb %%ch"
               : "=m"(divide_at)
               : "c"(divisor << 8)
               : "rax", "r11", "cc", "memory");
}

// The form of the division at `at`, as "[fs |gs ]SIZE KIND": SIZE in
// bytes, KIND register, base (ModRM alone), sib (a SIB byte) or rip.
std::string form_of(std::uintptr_t at) {
  const auto* byte = reinterpret_cast<const std::uint8_t*>(at);
  std::string form;
  unsigned size = 4;
  for (;; ++byte) {
    if (*byte == 0x64)
      form += "fs ";
    else if (*byte == 0x65)
      form += "gs ";
    else if (*byte == 0x66)
      size = 2;
    else
      break;
  }
  if ((*byte & 0xF0) == 0x40) {
    if ((*byte & 8) != 0) size = 8;
    ++byte;
  }
  if (*byte == 0xF6) size = 1;
  const unsigned modrm = byte[1], mod = modrm >> 6, rm = modrm & 7;
  form += std::to_string(size);
  if (mod == 3) return form + " register";
  if (mod == 0 && rm == 5) return form + " rip";
  if (rm == 4) return form + " sib";
  return form + " base";
}

struct operand_case {
  const char* name;
  provoke divide;
  const char* form;
  std::int32_t overflowing;  // the divisor whose quotient overflows
};

const operand_case cases[] = {
    {"register", by_register, "4 register", -1},
    {"extended_register", by_extended_register, "4 register", -1},
    {"unsigned_register", by_unsigned_register, "4 register", 1},
    {"base", by_base, "4 base", -1},
    {"base_and_disp8", by_base_and_disp8, "4 base", -1},
    {"base_and_disp32", by_base_and_disp32, "4 base", -1},
    {"r12_base", by_r12, "4 sib", -1},  // a SIB byte with no index
    {"r13_base", by_r13, "4 base", -1},
    {"scaled_index", by_scaled_index, "4 sib", -1},
    {"rip_relative", by_rip_relative, "4 rip", -1},
    {"thread_local", by_thread_local, "fs 4 sib", -1},  // FS and an absolute displacement
    {"fs_and_base", by_fs_and_base, "fs 4 base", -1},
    {"gs_and_base", by_gs_and_base, "gs 4 base", -1},
    {"quadword", by_quadword, "8 base", -1},
    {"word", by_word, "2 base", -1},
    {"byte", by_byte, "1 base", -1},
    {"byte_register", by_byte_register, "1 register", -1},
    {"high_byte_register", by_high_byte_register, "1 register", -1},
};

class divide_operand : public ::testing::TestWithParam<operand_case> {};

TEST_P(divide_operand, zero_and_overflow_each_give_their_message) {
  const fault_scope scope;
  const operand_case& row = GetParam();
  divide_at = 0;
  testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_DIVIDE_BY_ZERO",
                         [&] { row.divide(0); });
  ASSERT_NE(divide_at, 0u);
  EXPECT_EQ(form_of(divide_at), row.form);
  testing::expect_raises(failure_id::constraint_error, "EXCEPTION_INT_OVERFLOW",
                         [&] { row.divide(row.overflowing); });
}

INSTANTIATE_TEST_SUITE_P(forms, divide_operand, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zeph
