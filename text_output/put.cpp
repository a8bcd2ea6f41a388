// Writing to text files. A counter moves only after the byte it counts has
// been accepted by the stream; counters saturate at their largest value
// rather than overflow. Each put and new_line holds the file's lock.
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
  if (!stream_put(file->stream, terminator)) raise(failure_id::device_error, "a-textio:1194");
}

void put_char_held(text_afcb* file, char item, std::string_view device_message) {
  if (file->line_length != unbounded && file->col > file->line_length) new_line_held(file, 1);
  if (!stream_put(file->stream, item)) raise(failure_id::device_error, device_message);
  advance(file->col, 1);
}

void put_char(text_afcb* file, char item, std::string_view device_message) {
  const file_lock lock(file);
  check_write_status(file);
  put_char_held(file, item, device_message);
}

}  // namespace

void put(text_file file, char item) { put_char(record_of(file), item, "a-textio:1052"); }

void put(char item) { put_char(record_of(current_output()), item, "a-textio:1069"); }

void put_held(text_afcb* file, std::string_view item) {
  if (item.empty()) return;
  if (file->line_length == unbounded) {
    write_buf(file, item.data(), item.size());
    advance(file->col, item.size());
    return;
  }
  for (char c : item) put_char_held(file, c, "a-textio:1052");
}

void put(text_file file, std::string_view item) {
  text_afcb* record = record_of(file);
  const file_lock lock(record);
  check_write_status(record);
  put_held(record, item);
}

void put(std::string_view item) { put(current_output(), item); }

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

void new_line(text_file file, positive_count spacing) {
  if (spacing < 1) raise(failure_id::constraint_error, "a-textio:901 explicit raise");
  text_afcb* record = record_of(file);
  const file_lock lock(record);
  check_write_status(record);
  new_line_held(record, spacing);
}

void new_line(positive_count spacing) { new_line(current_output(), spacing); }

void terminate_line(text_afcb* file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:163");
  if (file->mode == file_mode::IN_FILE) return;
  if (file->col != 1) {
    new_line(handle_of(file), 1);
    return;
  }
  const text_file handle = handle_of(file);
  if (handle == standard_error() || handle == standard_output()) return;
  // An output file closed with nothing written holds one empty line.
  if (file->line == 1 && file->page == 1 && file->mode == file_mode::OUT_FILE) new_line(handle, 1);
}

}  // namespace zeph
