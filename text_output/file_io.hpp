// The file layer: the list of open files, the checks that every operation
// makes, the one-call write of a buffer, flushing, buffering, closing, and
// the clean-up object that closes every open file at shutdown.
#pragma once

#include <cstddef>

#include "afcb.hpp"

namespace zeph {

/// Head of the open-file list, newest first.
afcb* open_files();

/// Inserts `file` at the head of the open-file list.
void chain_file(afcb* file);

/// Fails with status_error unless `file` is open.
void check_file_open(const afcb* file);

/// Fails unless `file` is open (status_error) and not IN_FILE (mode_error).
void check_write_status(const afcb* file);

/// Hands `size` bytes to the file's stream in one call; a write of size 0
/// never fails.
void write_buf(afcb* file, const void* address, std::size_t size);

/// Flushes the file's stream.
void flush(afcb* file);

/// Stream buffering; `make_unbuffered` is what start-up gives the
/// standard output and error streams.
void make_unbuffered(afcb* file);
void make_line_buffered(afcb* file, std::size_t buffer_size);
void make_buffered(afcb* file, std::size_t buffer_size);

/// True when the stream's descriptor is a regular file.
bool is_regular_file(std::FILE* stream);

/// Closes `file` and sets the reference to null. A failure of the kind's
/// own closing leaves the file open and the reference as it was.
void close_file(afcb*& file);

/// Start-up step of the file layer: registers the clean-up object.
void file_layer_start_up();

/// The clean-up object's finalization: closes every open file, head of the
/// list first, then deletes the temporary files.
void finalize_files();

}  // namespace zeph
