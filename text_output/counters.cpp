// The counters and limits of text files, their mode, flushing and
// buffering.
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "file_lock.hpp"
#include "raise.hpp"

namespace zeph {

namespace {

using field_check = void (*)(const afcb*);

// One counter or limit of a file, read under its lock after `check`.
count read_field(text_file file, count text_afcb::*field, field_check check) {
  const text_afcb* record = record_of(file);
  const file_lock lock(record);
  check(record);
  return record->*field;
}

// A limit set under the file's lock; `message` names a negative one.
void set_limit(text_file file, count text_afcb::*limit, count to, std::string_view message) {
  if (to < 0) raise(failure_id::constraint_error, message);
  text_afcb* record = record_of(file);
  const file_lock lock(record);
  check_write_status(record);
  record->*limit = to;
}

}  // namespace

count col(text_file file) { return read_field(file, &text_afcb::col, check_file_open); }
count col() { return col(current_output()); }

count line(text_file file) { return read_field(file, &text_afcb::line, check_file_open); }
count line() { return line(current_output()); }

count page(text_file file) { return read_field(file, &text_afcb::page, check_file_open); }
count page() { return page(current_output()); }

count line_length(text_file file) { return read_field(file, &text_afcb::line_length, check_write_status); }
count line_length() { return line_length(current_output()); }

count page_length(text_file file) { return read_field(file, &text_afcb::page_length, check_write_status); }
count page_length() { return page_length(current_output()); }

void set_line_length(text_file file, count to) {
  set_limit(file, &text_afcb::line_length, to, "a-textio:1511 explicit raise");
}
void set_line_length(count to) { set_line_length(current_output(), to); }

void set_page_length(text_file file, count to) {
  set_limit(file, &text_afcb::page_length, to, "a-textio:1544 explicit raise");
}
void set_page_length(count to) { set_page_length(current_output(), to); }

file_mode mode(text_file file) {
  if (!file) raise(failure_id::status_error, "s-fileio:664");
  return record_of(file)->mode;
}

std::string_view name(text_file file) {
  const text_afcb* record = record_of(file);
  check_file_open(record);
  return record->name;
}

void flush(text_file file) { flush(static_cast<afcb*>(record_of(file))); }
void flush() { flush(current_output()); }

void make_unbuffered(text_file file) {
  check_file_open(record_of(file));
  make_unbuffered(static_cast<afcb*>(record_of(file)));
}

void make_line_buffered(text_file file, std::size_t buffer_size, char* buffer) {
  check_file_open(record_of(file));
  make_line_buffered(static_cast<afcb*>(record_of(file)), buffer_size, buffer);
}

void make_buffered(text_file file, std::size_t buffer_size, char* buffer) {
  check_file_open(record_of(file));
  make_buffered(static_cast<afcb*>(record_of(file)), buffer_size, buffer);
}

}  // namespace zeph
