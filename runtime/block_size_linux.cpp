// The usable size of a heap block from the GNU C library.
#include <malloc.h>

#include "block_size.hpp"

namespace zeph::detail {

std::size_t usable_size(void* block) { return malloc_usable_size(block); }

}  // namespace zeph::detail
