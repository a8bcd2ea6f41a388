// The text layer's own operations, private to the library: the writes of
// one operation under a lock its caller already holds, and the completion
// of a file's last line.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

#include "afcb.hpp"

namespace zeph {

/// Moves a counter on by `by`, stopping at its largest value.
inline void advance(count& counter, std::size_t by) {
  constexpr auto top = std::numeric_limits<count>::max();
  counter = by >= static_cast<std::size_t>(top - counter) ? top : counter + static_cast<count>(by);
}

// The bytes and counter updates of a put of a character, of a string and
// of new_line, for a caller that holds the file's lock and has checked its
// write status: an operation made of several (an item and its line
// terminator) takes the lock and makes the checks once.
void put_char_held(text_afcb* file, char item, std::string_view device_message);
void put_held(text_afcb* file, std::string_view item);
void new_line_held(text_afcb* file, positive_count spacing);

/// Completes the last line of a file being closed.
void terminate_line(text_afcb* file);

}  // namespace zeph
