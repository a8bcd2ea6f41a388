// The tool's two outputs. Standard output goes through a buffer of the
// tool's own, written with plain fwrite in whole blocks, so that images are
// laid out in place; standard error takes one line per message, built in
// fixed storage so that reporting never needs the heap.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zeph::tool {

/// Most characters any one write asks room for: an image and its line end.
inline constexpr std::size_t max_room = 8192;

/// Room for `size` characters (at most max_room) at the end of the
/// pending output; commit what was written there with `commit`.
char* output_room(std::size_t size);
void commit_output(std::size_t size);

/// Appends `text` to the pending output.
void write_output(std::string_view text);

/// Writes the pending output to the C standard output and flushes it. A
/// refused write drops the pending output and raises device_error whose
/// message is the system's reason.
void flush_output();

/// The error number to report for a write to standard output that the C
/// library refused with `error`: the same one for the same cause on every
/// system (a pipe closed at its other end is EPIPE). One file per platform.
int write_error(int error);

/// A bounded quotation of `text`: its first 40 characters, then "...",
/// between single quotes. Each byte outside printable ASCII is written as
/// \xHH (lower-case hex), so that no control character reaches a terminal;
/// backslashes stay as they are, as in Windows file names.
struct quoted {
  std::string_view text;
};

/// `text` whole, its bytes escaped as in a quotation: for file names.
struct escaped {
  std::string_view text;
};

/// One line "zeph-image: ..." for standard error; longer lines are cut.
class message {
 public:
  message& operator<<(std::string_view text);
  message& operator<<(long number);
  message& operator<<(quoted text);
  message& operator<<(escaped text);
  /// Writes the line with one call; if standard error refuses it, nothing
  /// is left to tell.
  void send();

 private:
  std::array<char, 512> text_{};
  std::size_t size_ = 0;
};

}  // namespace zeph::tool
