// The text record's own virtual operations, and text files over streams
// that the caller opened.
#include <cstring>
#include <new>
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "file_layer.hpp"
#include "hooks.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

const char* copy_name(std::string_view name) {
  char* copy = new (std::nothrow) char[name.size() + 1];
  if (copy == nullptr) raise(failure_id::storage_error, "heap exhausted");
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  return copy;
}

}  // namespace

std::size_t text_afcb::read(std::span<std::byte> item) {
  check_file_open(this);
  return std::fread(item.data(), 1, item.size(), stream);
}

void text_afcb::write(std::span<const std::byte> item) {
  check_write_status(this);
  write_buf(this, item.data(), item.size());
}

afcb* text_afcb::afcb_allocate() {
  afcb* record = new (std::nothrow) text_afcb();
  if (record == nullptr) raise(failure_id::storage_error, "heap exhausted");
  return record;
}

void text_afcb::afcb_free() { delete this; }

text_file open_text_file(std::FILE* stream, const stream_options& options) {
  if (stream == nullptr) raise(failure_id::status_error, "no stream to open a text file over");
  global_lock lock;  // from the owner check until the file is chained
  check_stream_free(stream, options.shared);
  const char* name = copy_name(options.name);
  text_afcb* file = nullptr;
  try {
    file = static_cast<text_afcb*>(text_afcb().afcb_allocate());
  } catch (const failure&) {
    delete[] name;
    throw;
  }
  file->stream = stream;
  file->name = name;
  file->mode = options.mode;
  file->is_regular_file = is_regular_file(stream);
  file->shared_status = options.shared;
  chain_file(file);
  return handle_of(file);
}

void close(text_file& file) {
  afcb* base = record_of(file);
  // close_file nulls its reference once the record is gone, also when it
  // then fails; the handle follows it on every way out.
  struct write_back {
    afcb*& from;
    text_file& to;
    ~write_back() { to = handle_of(static_cast<text_afcb*>(from)); }
  } sync{base, file};
  close_file(base);
}

}  // namespace zeph
