// The file layer's own state, internal to the library: the list of open
// files, closing a record, and the clean-up object that closes every open
// file at shutdown.
#pragma once

#include <cstdio>

#include "afcb.hpp"

namespace zeph {

/// Head of the open-file list, newest first.
afcb* open_files();

/// Inserts `file` at the head of the open-file list.
void chain_file(afcb* file);

/// Fails with use_error, changing nothing, unless a new file over `stream`
/// with sharing `sharing` may join the open files: a stream has one owner,
/// or only files that all share it (sharing YES). Hold the global lock from
/// this check until the new file is chained.
void check_stream_free(const std::FILE* stream, shared_status_type sharing);

/// Closes `file` and sets the reference to null, whatever fails: the kind's
/// own closing (the last line's terminator), then the stream and the
/// record are released and the file leaves the open-file list. The first
/// failure is raised afterwards, so the reference never dangles.
void close_file(afcb*& file);

/// Start-up step of the file layer: registers the clean-up object.
void file_layer_start_up();

/// The clean-up object's finalization: closes every open file, head of the
/// list first, then deletes the temporary files.
void finalize_files();

}  // namespace zeph
