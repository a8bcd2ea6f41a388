// Heap budget and allocator. The budget is kept in 32-bit wrapping
// arithmetic, as the variable's documented meaning requires, but each
// request is compared in 64 bits so that no request wraps past the limit.
#include "allocator.hpp"

#include <cctype>
#include <cstdlib>
#include <zeph/failure.hpp>

#include "block_size.hpp"
#include "global_lock.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

constexpr std::uint32_t all_ones = 0xFFFFFFFFu;
constexpr std::uint64_t reserve = 4096;

std::uint32_t available_memory = 0;
void* secondary_stack = nullptr;

struct secondary_stack_header {
  std::uint64_t size;
  std::uint64_t top;
};
static_assert(sizeof(secondary_stack_header) == 16);

void check_limit(std::uint32_t n) {
  if (n + reserve < available_memory) return;
  if (available_memory == 0) available_memory = heap_budget(std::getenv("ZEPH_MEMORY_LIMIT"));
  if (n + reserve >= available_memory) raise(failure_id::storage_error, "heap memory limit exceeded");
}

}  // namespace

std::int32_t parse_memory_limit(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint32_t value = 0;
  for (; std::isdigit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::uint32_t heap_budget(const char* text) {
  if (text == nullptr) return all_ones;
  return static_cast<std::uint32_t>(parse_memory_limit(text)) * 1024u + 4096u;
}

void* allocate(std::uint32_t n) {
  if (n == all_ones) raise(failure_id::storage_error, "object too large");
  if (n == 0) n = 1;
  void* block = nullptr;
  {
    global_lock lock;
    check_limit(n);
    block = std::malloc(n);
    if (block != nullptr) {
      const std::size_t usable = detail::usable_size(block);
      available_memory = usable < available_memory ? available_memory - static_cast<std::uint32_t>(usable)
                                                   : 1;  // spent, but not 0: 0 means "not read yet"
    }
  }
  if (block == nullptr) raise(failure_id::storage_error, "heap exhausted");
  return block;
}

void* allocate_bytes(std::size_t n) {
  return allocate(n < all_ones ? static_cast<std::uint32_t>(n) : all_ones);
}

// What was spent comes back, never past the largest budget.
void deallocate(void* block) noexcept {
  if (block == nullptr) return;
  const global_lock lock;
  const std::size_t usable = detail::usable_size(block);
  std::free(block);
  available_memory =
      usable < all_ones - available_memory ? available_memory + static_cast<std::uint32_t>(usable) : all_ones;
}

void secondary_stack_start_up() {
  if (secondary_stack != nullptr) return;
  secondary_stack = allocate(secondary_stack_block_size);
  *static_cast<secondary_stack_header*>(secondary_stack) = {default_secondary_stack_size, 0};
}

}  // namespace zeph
