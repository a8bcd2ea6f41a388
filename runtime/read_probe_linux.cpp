// The read test: one byte from the address is written into a non-blocking
// pipe, and the kernel answers EFAULT when the byte cannot be read, without
// the byte being touched from user space.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

int read_probe[2] = {-1, -1};

}  // namespace

void open_read_probe() {
  if (read_probe[0] < 0 && pipe2(read_probe, O_NONBLOCK | O_CLOEXEC) != 0) read_probe[0] = read_probe[1] = -1;
}

bool is_readable(std::uintptr_t address) {
  if (read_probe[1] < 0) return false;
  const int saved = errno;
  const bool readable = ::write(read_probe[1], reinterpret_cast<const void*>(address), 1) == 1;
  char drained;
  if (readable) (void)!::read(read_probe[0], &drained, 1);
  errno = saved;
  return readable;
}

}  // namespace zeph::detail
