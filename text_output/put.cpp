// Writing to text files. A counter moves only after the byte it counts has
// been accepted by the stream; counters saturate at their largest value
// rather than overflow. Each put and new_line holds the file's lock.
#include <limits>
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "file_lock.hpp"
#include "raise.hpp"
#include "text_layer.hpp"

namespace zeph {
namespace {

void advance(count& counter, std::size_t by) {
  constexpr auto top = std::numeric_limits<count>::max();
  counter = by >= static_cast<std::size_t>(top - counter) ? top : counter + static_cast<count>(by);
}

void put_char(text_afcb* file, char item, std::string_view device_message) {
  const file_lock lock(file);
  check_write_status(file);
  if (file->line_length != unbounded && file->col > file->line_length) new_line(handle_of(file), 1);
  if (std::fputc(static_cast<unsigned char>(item), file->stream) == EOF) {
    raise(failure_id::device_error, device_message);
  }
  advance(file->col, 1);
}

}  // namespace

void put(text_file file, char item) { put_char(record_of(file), item, "a-textio:1052"); }

void put(char item) { put_char(record_of(current_output()), item, "a-textio:1069"); }

void put(text_file file, std::string_view item) {
  text_afcb* record = record_of(file);
  const file_lock lock(record);
  check_write_status(record);
  if (item.empty()) return;
  if (record->line_length == unbounded) {
    write_buf(record, item.data(), item.size());
    advance(record->col, item.size());
    return;
  }
  for (char c : item) put(file, c);
}

void put(std::string_view item) { put(current_output(), item); }

void new_line(text_file file, positive_count spacing) {
  if (spacing < 1) raise(failure_id::constraint_error, "a-textio:901 explicit raise");
  text_afcb* record = record_of(file);
  const file_lock lock(record);
  check_write_status(record);
  for (positive_count i = 0; i < spacing; ++i) {
    putc('\n', record);
    advance(record->line, 1);
    if (record->page_length != unbounded && record->line > record->page_length) {
      putc('\f', record);
      record->line = 1;
      advance(record->page, 1);
    }
  }
  record->col = 1;
}

void new_line(positive_count spacing) { new_line(current_output(), spacing); }

int putc(int code, text_afcb* file) {
  const int result = std::fputc(code, file->stream);
  if (result == EOF) raise(failure_id::device_error, "a-textio:1194");
  return result;
}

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
