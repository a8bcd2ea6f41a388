// The file layer's own state, internal to the library: the list of open
// files, closing a record, and the clean-up object that closes every open
// file at shutdown.
#pragma once

#include "afcb.hpp"

namespace zeph {

/// Head of the open-file list, newest first.
afcb* open_files();

/// Inserts `file` at the head of the open-file list.
void chain_file(afcb* file);

/// Closes `file` and sets the reference to null. A failure of the kind's
/// own closing leaves the file open and the reference as it was.
void close_file(afcb*& file);

/// Start-up step of the file layer: registers the clean-up object.
void file_layer_start_up();

/// The clean-up object's finalization: closes every open file, head of the
/// list first, then deletes the temporary files.
void finalize_files();

}  // namespace zeph
