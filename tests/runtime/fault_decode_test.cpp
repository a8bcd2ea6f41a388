// The decoder on machine states built by hand, for what hardware cannot be
// made to deliver: instructions and operands that cannot be read, prefix
// runs at and past the architecture's 15-byte limit. Nothing may fault, and
// what cannot be read is classified without being read.
#include "fault_decode.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zeph::detail {
namespace {

constexpr unsigned rcx = 1;

// Two pages, the second inaccessible: code placed to end at the first
// page's end runs straight into memory that cannot be read.
class edge_of_readable : public ::testing::Test {
 protected:
  void SetUp() override {
    open_read_probe();
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    base_ = static_cast<std::uint8_t*>(pages);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { (void)munmap(base_, 2 * page_); }

  // A state whose instruction is `code`, placed to end `room` bytes before
  // the inaccessible page.
  machine_state at_end(const std::vector<std::uint8_t>& code, std::size_t room = 0) {
    std::uint8_t* at = base_ + page_ - code.size() - room;
    std::memcpy(at, code.data(), code.size());
    machine_state state;
    state.instruction = reinterpret_cast<std::uint64_t>(at);
    return state;
  }
  std::uint64_t unreadable() const { return reinterpret_cast<std::uint64_t>(base_ + page_); }

  std::size_t page_ = 0;
  std::uint8_t* base_ = nullptr;
};

TEST_F(edge_of_readable, the_read_test_stops_at_the_first_unreadable_byte) {
  const std::uint64_t last = unreadable() - 3;
  std::uint8_t copy[8] = {};
  EXPECT_EQ(copy_readable(copy, last, sizeof copy), 3u);
  EXPECT_EQ(copy_readable(copy, unreadable(), sizeof copy), 0u);
  EXPECT_TRUE(is_readable(last + 2));
  EXPECT_FALSE(is_readable(last + 3));
}

TEST_F(edge_of_readable, register_divisors_decode_with_the_instruction_readable) {
  machine_state state = at_end({0xF7, 0xF9});  // idiv ecx
  state.registers[rcx] = 0xFFFFFFFF00000000u;  // the upper half is not the operand
  EXPECT_TRUE(divisor_is_zero(state));
  state.registers[rcx] = 0xFFFFFFFFu;
  EXPECT_FALSE(divisor_is_zero(state));
}

TEST_F(edge_of_readable, an_unreadable_memory_divisor_counts_as_zero) {
  machine_state state = at_end({0xF7, 0x39}, 8);  // idiv dword [rcx]
  const std::int32_t minus_one = -1;
  std::memcpy(base_, &minus_one, sizeof minus_one);
  state.registers[rcx] = reinterpret_cast<std::uint64_t>(base_);
  EXPECT_FALSE(divisor_is_zero(state));  // read: -1, an overflow
  state.registers[rcx] = unreadable();
  EXPECT_TRUE(divisor_is_zero(state));
  state.registers[rcx] = unreadable() - 2;  // straddling: two bytes readable, two not
  EXPECT_TRUE(divisor_is_zero(state));
}

TEST_F(edge_of_readable, instructions_cut_short_by_unreadable_memory) {
  struct row {
    std::vector<std::uint8_t> code;
    const char* what;
  };
  const row rows[] = {
      {{0xF7}, "opcode, then no ModRM"},
      {{0x48, 0xF7, 0x3C}, "SIB missing"},
      {{0xF7, 0x3D, 0x00, 0x00}, "displacement cut"},
      {{0x66, 0x64}, "prefixes only"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    machine_state state = at_end(r.code);
    state.registers[rcx] = 5;
    EXPECT_TRUE(divisor_is_zero(state));
    EXPECT_FALSE(is_privileged_instruction(state));
  }
  machine_state nowhere;
  nowhere.instruction = unreadable();
  EXPECT_TRUE(divisor_is_zero(nowhere));
  EXPECT_FALSE(is_privileged_instruction(nowhere));
}

// 13 prefixes and a two-byte division are 15 bytes, which decode; one
// prefix more is past the limit, and the scan stops there.
TEST_F(edge_of_readable, the_prefix_scan_ends_at_fifteen_bytes) {
  for (std::size_t prefixes : {13u, 14u, 20u}) {
    SCOPED_TRACE(prefixes);
    std::vector<std::uint8_t> code(prefixes, 0x2E);
    code.insert(code.end(), {0xF7, 0xF9});
    machine_state state = at_end(code, 64);
    state.registers[rcx] = 5;
    EXPECT_EQ(divisor_is_zero(state), prefixes > 13);
    std::vector<std::uint8_t> halt(prefixes + 1, 0x2E);
    halt.back() = 0xF4;
    EXPECT_EQ(is_privileged_instruction(at_end(halt, 64)), prefixes + 1 <= 15);
  }
}

TEST(segment_bases, fs_is_the_thread_pointer) {
  std::uintptr_t thread_pointer;
  asm("movq %%fs:0, %0" : "=r"(thread_pointer));
  EXPECT_EQ(segment_base(true), std::optional<std::uint64_t>(thread_pointer));
}

}  // namespace
}  // namespace zeph::detail
