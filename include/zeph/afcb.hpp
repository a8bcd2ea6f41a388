// File control records: `afcb`, common to every file, and `text_afcb`, the
// text file that counts columns, lines and pages. Kind-specific operations
// sit in the virtual table in the order read, write, afcb_allocate,
// afcb_close, afcb_free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace zeph {

/// Columns, lines, pages and their limits.
using count = std::int32_t;
/// The range 1 to 2147483647 of `count`.
using positive_count = count;
/// The line or page length that means "no limit".
inline constexpr count unbounded = 0;

/// What a file may be used for.
enum class file_mode : std::uint8_t { IN_FILE = 0, INOUT_FILE = 1, OUT_FILE = 2, APPEND_FILE = 3 };

/// Whether a file's stream may be shared with other open files.
enum class shared_status_type : std::uint8_t { YES = 0, NO = 1, NONE = 2 };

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
  const char* form = nullptr;
  file_mode mode = file_mode::IN_FILE;
  bool is_regular_file = false;
  bool is_temporary_file = false;
  bool is_system_file = false;  // never closed or released by the file layer
  bool is_text_file = false;
  shared_status_type shared_status = shared_status_type::YES;
  char access_method = '\0';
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
  text_afcb* self = nullptr;
  bool before_lm = false;
  bool before_lm_pm = false;

  /// Gives the record the initial values of a new text record.
  void reset() { *this = text_afcb(); }
};

/// A text file; null is a file that is not open.
using text_file = text_afcb*;

}  // namespace zeph
