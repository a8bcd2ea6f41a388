// File layer: open-file list, status checks, buffer writes, buffering,
// closing, and the fork handlers.
#include "file_io.hpp"

#include <zeph/failure.hpp>

#include "allocator.hpp"
#include "file_layer.hpp"
#include "file_lock.hpp"
#include "finalization.hpp"
#include "global_lock.hpp"
#include "raise.hpp"
#include "stream_write.hpp"

namespace zeph {
namespace {

afcb* open_files_head = nullptr;  // under the global lock

// A close failure from an owner's destructor, for the next shutdown.
exception_occurrence kept_close_failure;
bool close_failure_kept = false;

class file_io_clean_up_type final : public finalizable {
 public:
  void finalize() override { finalize_files(); }
};
file_io_clean_up_type file_io_clean_up_object;

bool stream_shared(const afcb* file) {
  for (const afcb* other = open_files_head; other != nullptr; other = other->next) {
    if (other != file && other->stream == file->stream) return true;
  }
  return false;
}

void unlink_file(afcb* file) {
  if (file->prev == nullptr) {
    open_files_head = file->next;
  } else {
    file->prev->next = file->next;
  }
  if (file->next != nullptr) file->next->prev = file->prev;
  file->next = nullptr;
  file->prev = nullptr;
}

// Whether closing `file` closes its stream: not a system file's, nor one
// that another open file shares.
bool closes_stream(const afcb* file) {
  if (file->is_system_file || file->stream == nullptr) return false;
  return file->shared_status != shared_status_type::YES || !stream_shared(file);
}

// A stream that outlives its file (a system file, or one shared with
// another open file) stops using the buffer the file gave it first; where
// it refuses to, the buffer stays its own for good rather than be freed
// under it.
void release_owned_buffer(afcb* file, bool stream_closed) {
  char* buffer = file->owned_buffer;
  if (buffer == nullptr) return;
  file->owned_buffer = nullptr;
  if (stream_closed || std::setvbuf(file->stream, nullptr, _IONBF, 0) == 0) deallocate(buffer);
}

void release_record(afcb* file) {
  deallocate(const_cast<char*>(file->name));
  file->name = nullptr;
  file->afcb_free();
}

// The buffer a file gets when it names a size and no buffer: its own,
// from the library's heap, given back when replaced or at close.
void set_buffering(afcb* file, int mode, std::size_t size, char* buffer = nullptr) {
  char* owned = nullptr;
  if (buffer == nullptr && size > 0 && mode != _IONBF)
    buffer = owned = static_cast<char*>(allocate_bytes(size));
  char* previous = nullptr;
  int result = 0;
  {
    const file_lock lock(static_cast<text_afcb*>(file));
    result = std::setvbuf(file->stream, buffer, mode, size);
    if (result == 0) {
      previous = file->owned_buffer;
      file->owned_buffer = owned;
    }
  }
  if (result != 0) {
    deallocate(owned);
    raise(failure_id::use_error, "setvbuf refused the buffering mode");
  }
  deallocate(previous);
}

// Every library lock around a fork, the global one first (the lock
// order), so that no lock is held in the child by a thread it lacks.
void lock_all_for_fork() {
  detail::take_global_lock();
  for (afcb* file = open_files_head; file != nullptr; file = file->next) {
    if (file->stream != nullptr) stream_lock(file->stream);
  }
}

void unlock_all_after_fork() {
  for (afcb* file = open_files_head; file != nullptr; file = file->next) {
    if (file->stream != nullptr) stream_unlock(file->stream);
  }
  detail::release_global_lock();
}

void unlock_all_in_child() {
  forget_current_output_readers();
  unlock_all_after_fork();
}

}  // namespace

afcb* open_files() { return open_files_head; }

void unchain_standard_file(afcb* file) {
  const global_lock lock;
  if (file->prev == nullptr && open_files_head != file) return;
  release_owned_buffer(file, false);
  unlink_file(file);
}

void chain_file(afcb* file) {
  const global_lock lock;
  file->next = open_files_head;
  file->prev = nullptr;
  if (open_files_head != nullptr) open_files_head->prev = file;
  open_files_head = file;
}

void check_file_open(const afcb* file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:163");
}

void check_write_status(const afcb* file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:187");
  if (file->mode == file_mode::IN_FILE) raise(failure_id::mode_error, "s-fileio:189");
}

void write_buf(afcb* file, const void* address, std::size_t size) {
  if (size == 0) return;
  if (file->failed || !stream_write(file->stream, static_cast<const char*>(address), size)) {
    file->failed = true;
    raise(failure_id::device_error, "s-fileio:1083");
  }
}

void flush(afcb* file) {
  check_write_status(file);
  if (std::fflush(file->stream) != 0) raise(failure_id::device_error, "s-fileio:394");
}

void make_unbuffered(afcb* file) { set_buffering(file, _IONBF, 0); }

void make_line_buffered(afcb* file, std::size_t buffer_size, char* buffer) {
  set_buffering(file, _IOLBF, buffer_size, buffer);
}

void make_buffered(afcb* file, std::size_t buffer_size, char* buffer) {
  set_buffering(file, _IOFBF, buffer_size, buffer);
}

void check_stream_free(const std::FILE* stream, shared_status_type sharing) {
  for (const afcb* other = open_files_head; other != nullptr; other = other->next) {
    if (other->stream != stream) continue;
    if (other->shared_status != shared_status_type::YES || sharing != shared_status_type::YES) {
      raise(failure_id::use_error, "the stream belongs to an open file; both must share it (sharing YES)");
    }
  }
}

// A close that fails still closes: fclose disassociates the stream even
// when it fails, so a file kept open after it would hold a dead stream, and
// an unbuffered stream that refuses the terminator would otherwise stay open
// where a buffered one (whose terminator fails only inside fclose) does
// not. Either way the file is gone and the first failure is raised.
void close_file(afcb*& file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:163");
  exception_occurrence terminator_failure;
  bool terminator_failed = false;
  try {
    file->afcb_close();
  } catch (const failure& raised) {
    terminator_failure = raised.occurrence();
    terminator_failed = true;
  }
  int close_result = 0;
  {
    const global_lock lock;
    const bool system_file = file->is_system_file;
    const bool closes = closes_stream(file);
    if (!closes) release_owned_buffer(file, false);
    // A stream that has failed fails its close too, whatever fclose finds
    // left to write: the bytes it refused are lost.
    if (closes) {
      const bool had_failed = file->failed || stream_failed(file->stream);
      close_result = std::fclose(file->stream) != 0 || had_failed ? EOF : 0;
    }
    release_owned_buffer(file, true);
    unlink_file(file);
    if (!system_file) release_record(file);
    file = nullptr;
  }
  if (terminator_failed) reraise(terminator_failure);
  if (close_result != 0) raise(failure_id::device_error, "s-fileio:272");
}

void file_layer_start_up() {
  attach_to_final_list(file_io_clean_up_object);
  static const bool fork_handlers =
      (detail::run_around_fork(&lock_all_for_fork, &unlock_all_after_fork, &unlock_all_in_child), true);
  (void)fork_handlers;
}

void keep_close_failure(const exception_occurrence& occurrence) {
  const global_lock lock;
  if (close_failure_kept) return;
  kept_close_failure = occurrence;
  close_failure_kept = true;
}

void finalize_files() {
  const global_lock lock;
  for (afcb* file = open_files_head; file != nullptr;) {
    afcb* next = file->next;
    close_file(file);
    file = next;
  }
  if (!close_failure_kept) return;
  close_failure_kept = false;
  reraise(kept_close_failure);
}

}  // namespace zeph
