// The reason of a refused write on Windows. The C run-time maps the system's
// "pipe is being closed", which a write to a pipe whose reader has gone
// gets, to EINVAL; the system's own error of that call tells it apart, and
// it is reported as the broken pipe it is, as on POSIX systems.
#include <errno.h>
#include <stdlib.h>
#include <windows.h>

#include "output.hpp"

namespace zeph::tool {

int write_error(int error) {
  const auto system_error = static_cast<unsigned long>(_doserrno);
  return system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ? EPIPE : error;
}

}  // namespace zeph::tool
