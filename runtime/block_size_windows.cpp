// The usable size of a heap block from the Windows C library.
#include <malloc.h>

#include "block_size.hpp"

namespace zeph::detail {

std::size_t usable_size(void* block) { return _msize(block); }

}  // namespace zeph::detail
