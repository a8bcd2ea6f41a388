// Writing to text files. A counter moves only after the byte it counts has
// been accepted by the stream; counters saturate at their largest value
// rather than overflow.
#include <limits>
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

namespace zeph {
namespace {

void advance(count& counter, std::size_t by) {
  constexpr auto top = std::numeric_limits<count>::max();
  counter = by >= static_cast<std::size_t>(top - counter) ? top : counter + static_cast<count>(by);
}

void put_char(text_file file, char item, std::string_view device_message) {
  check_write_status(file);
  if (file->line_length != unbounded && file->col > file->line_length) new_line(file, 1);
  if (std::fputc(static_cast<unsigned char>(item), file->stream) == EOF) {
    raise(failure_id::device_error, device_message);
  }
  advance(file->col, 1);
}

}  // namespace

void put(text_file file, char item) { put_char(file, item, "a-textio:1052"); }

void put(char item) { put_char(current_output(), item, "a-textio:1069"); }

void put(text_file file, std::string_view item) {
  check_write_status(file);
  if (item.empty()) return;
  if (file->line_length == unbounded) {
    write_buf(file, item.data(), item.size());
    advance(file->col, item.size());
    return;
  }
  for (char c : item) put(file, c);
}

void put(std::string_view item) { put(current_output(), item); }

void new_line(text_file file, positive_count spacing) {
  if (spacing < 1) raise(failure_id::constraint_error, "a-textio:901 explicit raise");
  check_write_status(file);
  for (positive_count i = 0; i < spacing; ++i) {
    putc('\n', file);
    advance(file->line, 1);
    if (file->page_length != unbounded && file->line > file->page_length) {
      putc('\f', file);
      file->line = 1;
      advance(file->page, 1);
    }
  }
  file->col = 1;
}

void new_line(positive_count spacing) { new_line(current_output(), spacing); }

int putc(int code, text_file file) {
  const int result = std::fputc(code, file->stream);
  if (result == EOF) raise(failure_id::device_error, "a-textio:1194");
  return result;
}

void terminate_line(text_file file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:163");
  if (file->mode == file_mode::IN_FILE) return;
  if (file->col != 1) {
    new_line(file, 1);
    return;
  }
  if (file == standard_error() || file == standard_output()) return;
  // An output file closed with nothing written holds one empty line.
  if (file->line == 1 && file->page == 1 && file->mode == file_mode::OUT_FILE) new_line(file, 1);
}

}  // namespace zeph
