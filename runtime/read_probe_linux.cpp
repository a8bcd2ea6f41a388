// The read test: one byte from the address is written into a non-blocking
// pipe, and the kernel answers EFAULT when the byte cannot be read, without
// the byte being touched from user space. The pipe's descriptors are kept
// at 3 or above, so that a program started with a standard descriptor
// closed never finds the pipe in its place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

int read_probe[2] = {-1, -1};

}  // namespace

// Moves `descriptor` to 3 or above, close-on-exec; -1 when that fails.
int above_standard(int descriptor) {
  if (descriptor > 2) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  (void)::close(descriptor);  // the pipe is ours; nothing to do if this fails
  return moved;
}

void open_read_probe() {
  if (read_probe[0] >= 0) return;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  const int read_end = above_standard(ends[0]);
  const int write_end = above_standard(ends[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) (void)::close(read_end);
    if (write_end >= 0) (void)::close(write_end);
    return;
  }
  read_probe[0] = read_end;
  read_probe[1] = write_end;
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
