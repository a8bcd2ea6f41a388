// Descriptor reading on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input.hpp"

namespace zeph::tool {

int standard_input_handle() { return STDIN_FILENO; }

open_result open_input(const char* path) {
  const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
  return {handle, handle < 0 ? errno : 0};
}

read_result read_input(int handle, std::span<char> into) {
  for (;;) {
    const ssize_t got = ::read(handle, into.data(), into.size());
    if (got >= 0) return {static_cast<std::size_t>(got), 0};
    if (errno != EINTR) return {0, errno};
  }
}

// A file only read from loses nothing when its close fails.
void close_input(int handle) { (void)::close(handle); }

const char* error_text(int error) { return std::strerror(error); }

}  // namespace zeph::tool
