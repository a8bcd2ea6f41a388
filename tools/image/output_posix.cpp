// The reason of a refused write on POSIX systems: the C library's own.
#include "output.hpp"

namespace zeph::tool {

int write_error(int error) { return error; }

}  // namespace zeph::tool
