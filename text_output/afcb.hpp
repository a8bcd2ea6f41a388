// File control records, private to the library: `afcb`, common to every
// file, and `text_afcb`, the text file that counts columns, lines and
// pages. The kind-specific parts of closing sit in the virtual table:
// afcb_close, then afcb_free. Users hold only the `text_file` handle;
// `record_of` and `handle_of` cross between the two. A file's lock is its
// stream's own (file_lock.hpp).
#pragma once

#include <cstdio>
#include <zeph/text_io.hpp>

namespace zeph {

/// The control record common to all files.
struct afcb {
  /// The kind's own part of closing, while the stream is still usable.
  virtual void afcb_close() = 0;
  /// Releases the record's storage.
  virtual void afcb_free() = 0;

  std::FILE* stream = nullptr;
  const char* name = nullptr;    // NUL-terminated; owned unless a system file
  char* owned_buffer = nullptr;  // the stream's buffer, when the file gave it one
  file_mode mode = file_mode::IN_FILE;
  bool is_system_file = false;  // never closed or released by the file layer
  bool failed = false;          // the stream refused a write: every later one fails
  shared_status_type shared_status = shared_status_type::YES;
  afcb* next = nullptr;  // open-file list, newest first
  afcb* prev = nullptr;

 protected:
  afcb() = default;
  ~afcb() = default;
  afcb(const afcb&) = default;
  afcb& operator=(const afcb&) = default;
};

/// A text file record.
struct text_afcb final : afcb {
  /// A new record with its initial values, from the library's heap.
  static text_afcb* allocate();
  void afcb_close() override;
  void afcb_free() override;

  count page = 1;
  count line = 1;
  count col = 1;  // column of the next character
  count line_length = unbounded;
  count page_length = unbounded;

  /// Gives the record the initial values of a new text record.
  void reset() { *this = text_afcb(); }
};

struct text_file_access {
  static constexpr text_afcb* record(text_file file) noexcept { return file.record_; }
  static constexpr text_file handle(text_afcb* record) noexcept { return text_file(record); }
};

/// The record behind a handle; null for the null handle.
constexpr text_afcb* record_of(text_file file) noexcept { return text_file_access::record(file); }
/// The handle of a record; null for a null record.
constexpr text_file handle_of(text_afcb* record) noexcept { return text_file_access::handle(record); }

}  // namespace zeph
