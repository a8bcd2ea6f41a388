// Reading cases at the level of the system's descriptors, so that a read
// returns what has arrived (a line typed, a line a coprocess wrote) instead
// of waiting for a whole block. One file per platform implements it.
#pragma once

#include <cstddef>
#include <span>

namespace zeph::tool {

/// A handle and the system's error number of the call (0 when it worked).
struct open_result {
  int handle;
  int error;
};

/// A byte count (0 at the end of the input) and the error number.
struct read_result {
  std::size_t size;
  int error;
};

/// The handle of standard input.
int standard_input_handle();

/// Opens the file at `path` for reading (not inherited by children).
open_result open_input(const char* path);

/// Reads what is available, up to `into.size()` bytes, waiting only while
/// nothing is; an interrupted wait is resumed.
read_result read_input(int handle, std::span<char> into);

/// Closes a handle from open_input.
void close_input(int handle);

/// The system's text for an error number.
const char* error_text(int error);

}  // namespace zeph::tool
