// Reading ZEPH_MEMORY_LIMIT: atoi's result wherever atoi is defined, and one
// defined result (digits modulo 2^32) for every other text.
#include "allocator.hpp"

#include <gtest/gtest.h>

#include "expect.hpp"

namespace zeph {
namespace {

struct limit_case {
  const char* text;
  std::int32_t value;
  std::uint32_t budget;
};

constexpr limit_case limits[] = {
    {"11", 11, 11 * 1024 + 4096},
    {"10", 10, 10 * 1024 + 4096},
    {"0", 0, 4096},
    {"abc", 0, 4096},
    {"", 0, 4096},
    {"  \t42kb", 42, 42 * 1024 + 4096},
    {"+7", 7, 7 * 1024 + 4096},
    {"-4", -4, 0},
    {"-5", -5, 0xFFFFFC00u},
    {"2147483647", 2147483647, 0xC00u},
    {"-2147483648", -2147483647 - 1, 4096},
    {"4294967297", 1, 1024 + 4096},
    {"99999999999999999999", 0x630fffff, 0x40000C00u},
};

TEST(memory_limit, parse_and_budget) {
  for (const auto& c : limits) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_memory_limit(c.text), c.value);
    EXPECT_EQ(heap_budget(c.text), c.budget);
  }
  EXPECT_EQ(heap_budget(nullptr), 0xFFFFFFFFu);
}

TEST(memory_limit, secondary_stack_needs_more_than_ten_kib) {
  // The start-up block is taken only when block + 4096 is below the budget.
  EXPECT_LT(secondary_stack_block_size + 4096u, heap_budget("11"));
  EXPECT_GE(secondary_stack_block_size + 4096u, heap_budget("10"));
}

TEST(allocate, refuses_what_no_budget_allows) {
  // With ZEPH_MEMORY_LIMIT absent the budget is 2^32 - 1. A request within
  // 4 KiB of it is refused: in 32-bit arithmetic n + 4096 would wrap to a
  // small number and slip past the limit.
  testing::expect_raises(failure_id::storage_error, "object too large", [] { allocate(0xFFFFFFFFu); });
  testing::expect_raises(failure_id::storage_error, "heap memory limit exceeded",
                         [] { allocate(0xFFFFF800u); });
}

}  // namespace
}  // namespace zeph
