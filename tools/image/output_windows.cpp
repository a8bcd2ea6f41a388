// The reason of a refused write on Windows. A write to a pipe whose reader
// has gone fails with "the pipe is being closed" (under wine "no process is
// on the other end", or no system error at all), which the C run-time
// reports as EINVAL; such a failure on a pipe is reported as the broken
// pipe it is, as on POSIX systems.
#include <errno.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "output.hpp"

namespace zeph::tool {

int write_error(int error) {
  const auto system_error = static_cast<unsigned long>(_doserrno);
  const bool closed_pipe = system_error == ERROR_NO_DATA || system_error == ERROR_PIPE_NOT_CONNECTED ||
                           system_error == ERROR_BROKEN_PIPE;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  const bool pipe = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
  return closed_pipe || (pipe && error == EINVAL) ? EPIPE : error;
}

}  // namespace zeph::tool
