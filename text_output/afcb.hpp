// File control records, private to the library: `afcb`, common to every
// file, and `text_afcb`, the text file that counts columns, lines and
// pages. Kind-specific operations sit in the virtual table in the order
// read, write, afcb_allocate, afcb_close, afcb_free. Users hold only the
// `text_file` handle; `record_of` and `handle_of` cross between the two.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <zeph/text_io.hpp>

#include "recursive_lock.hpp"

namespace zeph {

/// A file's own recursive lock (see file_lock.hpp). Copying a record gives
/// the copy a lock of its own, so records keep their value semantics.
struct record_lock {
  detail::recursive_lock mutex;
  record_lock() = default;
  record_lock(const record_lock&) noexcept {}
  record_lock& operator=(const record_lock&) noexcept { return *this; }
};

/// The control record common to all files.
struct afcb {
  /// Raw input of the file's contents; returns the bytes read.
  virtual std::size_t read(std::span<std::byte> item) = 0;
  /// Raw output of the file's contents.
  virtual void write(std::span<const std::byte> item) = 0;
  /// A new record of the same kind with its initial values.
  virtual afcb* afcb_allocate() = 0;
  /// The kind's own part of closing, while the stream is still usable.
  virtual void afcb_close() = 0;
  /// Releases the record's storage.
  virtual void afcb_free() = 0;

  std::FILE* stream = nullptr;
  const char* name = nullptr;  // NUL-terminated; owned unless a system file
  file_mode mode = file_mode::IN_FILE;
  bool is_regular_file = false;
  bool is_system_file = false;  // never closed or released by the file layer
  shared_status_type shared_status = shared_status_type::YES;
  afcb* next = nullptr;  // open-file list, newest first
  afcb* prev = nullptr;
  mutable record_lock lock;  // held by each operation on the file

 protected:
  afcb() = default;
  ~afcb() = default;
  afcb(const afcb&) = default;
  afcb& operator=(const afcb&) = default;
};

/// A text file record.
struct text_afcb final : afcb {
  std::size_t read(std::span<std::byte> item) override;
  void write(std::span<const std::byte> item) override;
  afcb* afcb_allocate() override;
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
