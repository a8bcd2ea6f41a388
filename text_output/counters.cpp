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
count read_field(const file_lock& lock, count text_afcb::*field, field_check check) {
  // The check must come before the read: it raises status_error for the null record of a null
  // handle, which the next line would otherwise dereference.
  check(lock.record());
  return lock.record()->*field;
}

// A limit set under the file's lock; a negative one is refused first.
void set_limit(const file_lock& lock, count text_afcb::*limit, count to) {
  // A null record raises status_error and an IN_FILE one mode_error, both before the store, so a
  // refused call leaves the old limit in place.
  check_write_status(lock.record());
  lock.record()->*limit = to;
}

// Zero passes; only values below it raise.
void check_line_length(count to) {
  if (to < 0) raise(failure_id::constraint_error, "a-textio:1511 explicit raise");
}
void check_page_length(count to) {
  if (to < 0) raise(failure_id::constraint_error, "a-textio:1544 explicit raise");
}

}  // namespace

// The temporary lock lives until the end of the full expression, so the count is copied out before
// the lock goes. Being open is enough here, so an input file's column can be read too.
count col(text_file file) { return read_field(file_lock(record_of(file)), &text_afcb::col, check_file_open); }
count col() { return read_field(file_lock(current_output_file), &text_afcb::col, check_file_open); }

count line(text_file file) {
  return read_field(file_lock(record_of(file)), &text_afcb::line, check_file_open);
}
count line() { return read_field(file_lock(current_output_file), &text_afcb::line, check_file_open); }

count page(text_file file) {
  return read_field(file_lock(record_of(file)), &text_afcb::page, check_file_open);
}
count page() { return read_field(file_lock(current_output_file), &text_afcb::page, check_file_open); }

// Unlike col, line and page, the limits need a file open for writing: an IN_FILE one raises
// mode_error.
count line_length(text_file file) {
  return read_field(file_lock(record_of(file)), &text_afcb::line_length, check_write_status);
}
count line_length() {
  return read_field(file_lock(current_output_file), &text_afcb::line_length, check_write_status);
}

count page_length(text_file file) {
  return read_field(file_lock(record_of(file)), &text_afcb::page_length, check_write_status);
}
count page_length() {
  return read_field(file_lock(current_output_file), &text_afcb::page_length, check_write_status);
}

// The value is checked before the lock is taken, so -1 on a null handle raises constraint_error,
// not status_error.
void set_line_length(text_file file, count to) {
  check_line_length(to);
  set_limit(file_lock(record_of(file)), &text_afcb::line_length, to);
}
void set_line_length(count to) {
  check_line_length(to);
  set_limit(file_lock(current_output_file), &text_afcb::line_length, to);
}

void set_page_length(text_file file, count to) {
  check_page_length(to);
  set_limit(file_lock(record_of(file)), &text_afcb::page_length, to);
}
void set_page_length(count to) {
  check_page_length(to);
  set_limit(file_lock(current_output_file), &text_afcb::page_length, to);
}

file_mode mode(text_file file) {
  if (!file) raise(failure_id::status_error, "s-fileio:664");
  return record_of(file)->mode;
}

// The view points into the record's own name, which closing frees unless it is a system file;
// don't keep it past the close.
std::string_view name(text_file file) {
  const text_afcb* record = record_of(file);
  check_file_open(record);
  return record->name;
}

// The cast picks the file layer's overload, which does the null and mode checks itself, here with
// the lock held.
void flush(text_file file) {
  const file_lock lock(record_of(file));
  flush(static_cast<afcb*>(lock.record()));
}
void flush() {
  const file_lock lock(current_output_file);
  flush(static_cast<afcb*>(lock.record()));
}

// No lock is taken here because set_buffering takes it around setvbuf.
void make_unbuffered(text_file file) {
  check_file_open(record_of(file));
  make_unbuffered(static_cast<afcb*>(record_of(file)));
}

// With a null buffer and a size of, say, 4096, the file layer allocates 4096 bytes and the record
// owns them. A caller's buffer is never freed here, so it must outlive the stream's use of it.
void make_line_buffered(text_file file, std::size_t buffer_size, char* buffer) {
  check_file_open(record_of(file));
  make_line_buffered(static_cast<afcb*>(record_of(file)), buffer_size, buffer);
}

void make_buffered(text_file file, std::size_t buffer_size, char* buffer) {
  check_file_open(record_of(file));
  make_buffered(static_cast<afcb*>(record_of(file)), buffer_size, buffer);
}

}  // namespace zeph
