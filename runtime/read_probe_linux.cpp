// The read test: bytes from the address are written into a non-blocking
// pipe and read back, and the kernel stops at the first byte that cannot
// be read (EFAULT, or a short count), without user space touching it. One
// pipe serves the process, one thread at a time; a thread waits for
// another's use (a few system calls) but never for its own, which a
// handler that interrupted it would otherwise wait for in vain. The
// pipe's descriptors are kept at 3 or above, so that a program started
// with a standard descriptor closed never finds the pipe in its place.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

int read_probe[2] = {-1, -1};
std::atomic_flag probe_busy;  // clear from the start (C++20)
[[gnu::tls_model("initial-exec")]] thread_local bool probe_held = false;

// Moves `descriptor` to 3 or above, close-on-exec; -1 when that fails.
int above_standard(int descriptor) {
  if (descriptor > 2) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  (void)::close(descriptor);  // the pipe is ours; nothing to do if this fails
  return moved;
}

// A write into a pipe takes all of a piece or nothing, so the bytes go in
// pieces that never cross a 4096-byte boundary (a page boundary at the
// smallest page size): a piece is readable entirely or not at all. The
// pipe holds 4096 bytes at the least, and a piece is read back before the
// next goes in.
std::size_t copy_piecewise(char* to, std::uintptr_t address, std::size_t size) {
  constexpr std::uintptr_t piece = 4096;
  std::size_t copied = 0;
  while (copied < size) {
    const std::uintptr_t from = address + copied;
    const std::size_t length = std::min<std::size_t>(size - copied, piece - from % piece);
    if (::write(read_probe[1], reinterpret_cast<const void*>(from), length) != static_cast<ssize_t>(length))
      break;
    if (::read(read_probe[0], to + copied, length) != static_cast<ssize_t>(length)) break;
    copied += length;
  }
  return copied;
}

}  // namespace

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

std::size_t copy_readable(void* to, std::uintptr_t address, std::size_t size) {
  if (read_probe[1] < 0 || size == 0 || probe_held) return 0;
  const int saved = errno;
  // Marked before taking, released before unmarking: a handler of this
  // thread's that comes in between sees the mark and does not wait.
  probe_held = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  while (probe_busy.test_and_set(std::memory_order_acquire)) (void)sched_yield();
  const std::size_t copied = copy_piecewise(static_cast<char*>(to), address, size);
  probe_busy.clear(std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  probe_held = false;
  errno = saved;
  return copied;
}

bool is_readable(std::uintptr_t address) {
  char byte;
  return copy_readable(&byte, address, 1) == 1;
}

}  // namespace zeph::detail
