// The text record's own virtual operations, and text files over streams
// that the caller opened. Records and names come from the library's heap.
#include <cstring>
#include <new>
#include <zeph/failure.hpp>
#include <zeph/text_io.hpp>

#include "afcb.hpp"
#include "allocator.hpp"
#include "file_io.hpp"
#include "file_layer.hpp"
#include "global_lock.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

const char* copy_name(std::string_view name) {
  auto* copy = static_cast<char*>(allocate_bytes(name.size() + 1));
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  return copy;
}

}  // namespace

text_afcb* text_afcb::allocate() { return new (zeph::allocate(sizeof(text_afcb))) text_afcb(); }

void text_afcb::afcb_free() {
  this->~text_afcb();
  deallocate(this);
}

text_file open_text_file(std::FILE* stream, const stream_options& options) {
  if (stream == nullptr) raise(failure_id::status_error, "no stream to open a text file over");
  const global_lock lock;  // from the owner check until the file is chained
  check_stream_free(stream, options.shared);
  const char* name = copy_name(options.name);
  text_afcb* file = nullptr;
  try {
    file = text_afcb::allocate();
  } catch (const failure&) {
    deallocate(const_cast<char*>(name));
    throw;
  }
  file->stream = stream;
  file->name = name;
  file->mode = options.mode;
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
