// Descriptor reading on Windows, through the C run-time's low-level
// files, in binary mode: a carriage return before a line end is a blank to
// the case reader, and a byte 26 is no end of file.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "input.hpp"

namespace zeph::tool {

int standard_input_handle() {
  (void)_setmode(0, _O_BINARY);  // a console or pipe already binary is left so
  return 0;
}

open_result open_input(const char* path) {
  const int handle = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return {handle, handle < 0 ? errno : 0};
}

read_result read_input(int handle, std::span<char> into) {
  const unsigned size = into.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(into.size());
  const int got = _read(handle, into.data(), size);
  if (got >= 0) return {static_cast<std::size_t>(got), 0};
  return {0, errno};
}

void close_input(int handle) { (void)_close(handle); }

const char* error_text(int error) { return std::strerror(error); }

}  // namespace zeph::tool
