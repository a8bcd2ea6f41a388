// The usable size of a heap block, as the platform's C library reports it:
// the budget of the allocator is charged with what a block really holds.
#pragma once

#include <cstddef>

namespace zeph::detail {

/// Bytes usable in `block`, a block that std::malloc returned.
std::size_t usable_size(void* block);

}  // namespace zeph::detail
