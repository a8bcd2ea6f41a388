// Writing to text files. A counter moves only after the byte it counts has
// been accepted by the stream; counters saturate at their largest value
// rather than overflow. Each operation holds the file's lock once, and a
// file whose stream has refused a byte refuses every later one.
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "file_lock.hpp"
#include "raise.hpp"
#include "stream_write.hpp"
#include "text_layer.hpp"

namespace zeph {
namespace {

// Writes one byte of a line ('\n' or '\f'), which no column counts.
void put_terminator(text_afcb* file, char terminator) {
  if (file->failed || !stream_put(file->stream, terminator)) {
    file->failed = true;
    raise(failure_id::device_error, "a-textio:1194");
  }
}

void put_char(const file_lock& lock, char item, std::string_view device_message) {
  check_write_status(lock.record());
  put_char_held(lock.record(), item, device_message);
}

void put_string(const file_lock& lock, std::string_view item) {
  check_write_status(lock.record());
  put_held(lock.record(), item);
}

void put_line_char(const file_lock& lock, char item, std::string_view device_message) {
  check_write_status(lock.record());
  put_char_held(lock.record(), item, device_message);
  new_line_held(lock.record(), 1);
}

void put_line_string(const file_lock& lock, std::string_view item) {
  check_write_status(lock.record());
  put_held(lock.record(), item);
  new_line_held(lock.record(), 1);
}

void new_line_of(const file_lock& lock, positive_count spacing) {
  check_write_status(lock.record());
  new_line_held(lock.record(), spacing);
}

}  // namespace

void put_char_held(text_afcb* file, char item, std::string_view device_message) {
  if (file->line_length != unbounded && file->col > file->line_length) new_line_held(file, 1);
  if (file->failed || !stream_put(file->stream, item)) {
    file->failed = true;
    raise(failure_id::device_error, device_message);
  }
  advance(file->col, 1);
}

void put(text_file file, char item) { put_char(file_lock(record_of(file)), item, "a-textio:1052"); }
void put(char item) { put_char(file_lock(current_output_file), item, "a-textio:1069"); }

void put_held(text_afcb* file, std::string_view item) {
  if (item.empty()) return;
  if (file->line_length == unbounded) {
    write_buf(file, item.data(), item.size());
    advance(file->col, item.size());
    return;
  }
  for (char c : item) put_char_held(file, c, "a-textio:1052");
}

void put(text_file file, std::string_view item) { put_string(file_lock(record_of(file)), item); }
void put(std::string_view item) { put_string(file_lock(current_output_file), item); }

void put_line(text_file file, char item) { put_line_char(file_lock(record_of(file)), item, "a-textio:1052"); }
void put_line(char item) { put_line_char(file_lock(current_output_file), item, "a-textio:1069"); }
void put_line(text_file file, std::string_view item) { put_line_string(file_lock(record_of(file)), item); }
void put_line(std::string_view item) { put_line_string(file_lock(current_output_file), item); }

void new_line_held(text_afcb* file, positive_count spacing) {
  for (positive_count i = 0; i < spacing; ++i) {
    put_terminator(file, '\n');
    advance(file->line, 1);
    if (file->page_length != unbounded && file->line > file->page_length) {
      put_terminator(file, '\f');
      file->line = 1;
      advance(file->page, 1);
    }
  }
  file->col = 1;
}

// The spacing is checked before the file is locked: the range of an
// argument comes first.
void new_line(text_file file, positive_count spacing) {
  if (spacing < 1) raise(failure_id::constraint_error, "a-textio:901 explicit raise");
  new_line_of(file_lock(record_of(file)), spacing);
}
void new_line(positive_count spacing) {
  if (spacing < 1) raise(failure_id::constraint_error, "a-textio:901 explicit raise");
  new_line_of(file_lock(current_output_file), spacing);
}

// Under the file's lock: a thread that took the current output just
// before this file stopped being it may still be writing. A failed file
// gets no terminator: its failure was raised when it happened, and a line
// end after lost bytes would only hide where they went.
void terminate_line(text_afcb* file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:163");
  const file_lock lock(file);
  if (file->mode == file_mode::IN_FILE || file->failed || stream_failed(file->stream)) return;
  if (file->col != 1) return new_line_held(file, 1);
  const text_file handle = handle_of(file);
  if (handle == standard_error() || handle == standard_output()) return;
  // An output file closed with nothing written holds one empty line.
  if (file->line == 1 && file->page == 1 && file->mode == file_mode::OUT_FILE) new_line_held(file, 1);
}

}  // namespace zeph
