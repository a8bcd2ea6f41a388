// The file layer's own state, internal to the library: the list of open
// files, closing a record, the clean-up object that closes the open files
// at shutdown, and the handlers that keep the library usable across fork().
#pragma once

#include <cstdio>
#include <zeph/failure.hpp>

#include "afcb.hpp"

namespace zeph {

/// Head of the open-file list, newest first.
afcb* open_files();

/// Inserts `file` at the head of the open-file list.
void chain_file(afcb* file);

/// Takes a standard record out of the open-file list if a failed shutdown
/// left it there, with the buffer it owned; start-up then links it anew.
void unchain_standard_file(afcb* file);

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

/// Start-up step of the file layer: registers the clean-up object and,
/// once per process, the fork handlers.
void file_layer_start_up();

/// The clean-up object's finalization: closes the open files, head of the
/// list first, and stops at the first that fails, raising its failure;
/// the files after it stay open. Then raises a failure that an owner's
/// destructor could not (`keep_close_failure`), if any.
void finalize_files();

/// Keeps the failure of a close in a destructor of a process that has had
/// threads, for the next shutdown to raise; the first one kept wins.
void keep_close_failure(const exception_occurrence& occurrence);

}  // namespace zeph
