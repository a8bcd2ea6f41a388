// The file operations common to every kind of file, private to the
// library: the checks that every operation makes, the one-call write of a
// buffer, flushing and buffering.
#pragma once

#include <cstddef>

#include "afcb.hpp"

namespace zeph {

/// Fails with status_error unless `file` is open.
void check_file_open(const afcb* file);

/// Fails unless `file` is open (status_error) and not IN_FILE (mode_error).
void check_write_status(const afcb* file);

/// Hands `size` bytes to the file's stream in one call; a write of size 0
/// never fails. The caller has checked the file and holds its lock; a
/// refusal marks the file failed, and a failed file refuses every write.
void write_buf(afcb* file, const void* address, std::size_t size);

/// Flushes the file's stream; the caller holds its lock.
void flush(afcb* file);

/// Stream buffering, as the public forms on text files describe it; the
/// caller has checked the file and holds no lock (a buffer of the file's
/// own comes from the heap, whose lock comes before the stream's).
void make_unbuffered(afcb* file);
void make_line_buffered(afcb* file, std::size_t buffer_size, char* buffer = nullptr);
void make_buffered(afcb* file, std::size_t buffer_size, char* buffer = nullptr);

}  // namespace zeph
