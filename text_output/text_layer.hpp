// The text layer's own operations, private to the library: the raw byte
// write under the counters and the completion of a file's last line.
#pragma once

#include "afcb.hpp"

namespace zeph {

/// Writes one byte and updates no counter; the caller has checked the file.
int putc(int code, text_afcb* file);

/// Completes the last line of a file being closed.
void terminate_line(text_afcb* file);

}  // namespace zeph
