// The counters and limits of text files, their mode, and flushing.
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

namespace zeph {

count col(text_file file) {
  check_file_open(file);
  return file->col;
}
count col() { return col(current_output()); }

count line(text_file file) {
  check_file_open(file);
  return file->line;
}
count line() { return line(current_output()); }

count page(text_file file) {
  check_file_open(file);
  return file->page;
}
count page() { return page(current_output()); }

count line_length(text_file file) {
  check_write_status(file);
  return file->line_length;
}
count line_length() { return line_length(current_output()); }

count page_length(text_file file) {
  check_write_status(file);
  return file->page_length;
}
count page_length() { return page_length(current_output()); }

void set_line_length(text_file file, count to) {
  if (to < 0) raise(failure_id::constraint_error, "a-textio:1511 explicit raise");
  check_write_status(file);
  file->line_length = to;
}
void set_line_length(count to) { set_line_length(current_output(), to); }

void set_page_length(text_file file, count to) {
  if (to < 0) raise(failure_id::constraint_error, "a-textio:1544 explicit raise");
  check_write_status(file);
  file->page_length = to;
}
void set_page_length(count to) { set_page_length(current_output(), to); }

file_mode mode(text_file file) {
  if (file == nullptr) raise(failure_id::status_error, "s-fileio:664");
  return file->mode;
}

void flush(text_file file) { flush(static_cast<afcb*>(file)); }
void flush() { flush(current_output()); }

}  // namespace zeph
