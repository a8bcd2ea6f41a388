// File layer: open-file list, status checks, buffer writes, closing.
#include "file_io.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <zeph/failure.hpp>

#include "file_layer.hpp"
#include "finalization.hpp"
#include "hooks.hpp"
#include "raise.hpp"
#include "stream_write.hpp"

namespace zeph {
namespace {

afcb* open_files_head = nullptr;

// Temporary files that the file layer created; deleted at shutdown.
struct temp_file_record {
  char name[PATH_MAX + 1];
  temp_file_record* next;
};
temp_file_record* temp_files = nullptr;

class file_io_clean_up_type final : public finalizable {
 public:
  void finalize() override { finalize_files(); }
};
file_io_clean_up_type file_io_clean_up_object;

// Files allocated at run time are owned by the open-file list, so this
// collection finalizes nothing of its own.
class file_record_collection final : public finalizable {
 public:
  void finalize() override {}
};
file_record_collection run_time_file_records;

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

int release_stream(afcb* file) {
  if (file->is_system_file || file->stream == nullptr) return 0;
  if (file->shared_status == shared_status_type::YES && stream_shared(file)) return 0;
  return std::fclose(file->stream);
}

void release_record(afcb* file) {
  delete[] file->name;
  file->name = nullptr;
  file->afcb_free();
}

void set_buffering(afcb* file, int mode, std::size_t size, char* buffer = nullptr) {
  if (std::setvbuf(file->stream, buffer, mode, size) != 0) {
    raise(failure_id::use_error, "setvbuf refused the buffering mode");
  }
}

}  // namespace

afcb* open_files() { return open_files_head; }

void chain_file(afcb* file) {
  global_lock lock;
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
  if (!stream_write(file->stream, static_cast<const char*>(address), size)) {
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

bool is_regular_file(std::FILE* stream) {
  struct stat status;
  const int descriptor = fileno(stream);
  return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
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
    global_lock lock;
    const bool system_file = file->is_system_file;
    close_result = release_stream(file);
    unlink_file(file);
    if (!system_file) release_record(file);
    file = nullptr;
  }
  if (terminator_failed) reraise(terminator_failure);
  if (close_result != 0) raise(failure_id::device_error, "s-fileio:272");
}

void file_layer_start_up() {
  attach_to_final_list(run_time_file_records);
  attach_to_final_list(file_io_clean_up_object);
}

void finalize_files() {
  global_lock lock;
  for (afcb* file = open_files_head; file != nullptr;) {
    afcb* next = file->next;
    close_file(file);
    file = next;
  }
  while (temp_files != nullptr) {
    temp_file_record* entry = temp_files;
    (void)::unlink(entry->name);  // a temporary file already gone is no failure
    temp_files = entry->next;
    delete entry;
  }
}

}  // namespace zeph
