// The run-time support's heap: every block of the library (the secondary
// stack, file records, their names, buffers a file owns) comes from
// `allocate`, under a budget read once from the environment variable
// ZEPH_MEMORY_LIMIT (in KiB), and goes back by `deallocate`. The secondary
// stack takes the one block that a normal run needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeph {

/// What `atoi` gives for `text`, defined for every text: leading white
/// space, an optional sign, then decimal digits accumulated modulo 2^32.
/// Agrees with `atoi` wherever `atoi` is defined.
std::int32_t parse_memory_limit(const char* text);

/// The heap budget for a ZEPH_MEMORY_LIMIT of `text` (null when absent).
std::uint32_t heap_budget(const char* text);

/// Allocates `n` bytes from the budget; raises storage_error on refusal.
void* allocate(std::uint32_t n);

/// As `allocate`, for a size of any width: one of 2^32 - 1 bytes or more
/// is "object too large".
void* allocate_bytes(std::size_t n);

/// Gives a block from `allocate` back, and its usable size to the budget;
/// nothing for null.
void deallocate(void* block) noexcept;

/// Size of the secondary stack's block: a 16-byte header and its room.
inline constexpr std::uint32_t default_secondary_stack_size = 10240;
inline constexpr std::uint32_t secondary_stack_block_size = 16 + default_secondary_stack_size;

/// Start-up step that takes the secondary stack's block (once per process).
void secondary_stack_start_up();

}  // namespace zeph
