// Text files: the three standard files, writing characters, strings and
// line terminators with their column, line and page counters, the limits,
// buffering, the current output, and text files over streams of the
// caller's own. Every operation without a file argument works on the
// current output.
//
// Threads: every operation may be called from any number of threads at
// once. Each put of a character or a string, each put_line, each new_line,
// and each read or change of a counter or limit is atomic on its file: its
// checks, its bytes and its counter updates never interleave with another
// thread's operation on that file. A file's lock is its stream's own (the
// one the C library takes in each call on it, so a thread's own calls on
// the stream keep their order too); operations on different files run side
// by side. An operation on the current output resolves the file and locks
// it in one step: while another thread calls set_output and closes the old
// file, each item lands whole in the old file or the new one, or raises
// status_error once there is none. Opening, closing, set_output, start-up
// and shutdown are serialised by the library's lock; fork() in a threaded
// process takes every library lock first, so the child can use the library.
// What stays the caller's part: a file must not be used through its handle
// after some thread has closed it (close only what no other thread still
// uses), and the functions of a stream of the caller's own run with the
// stream's lock held, so they must not wait for another thread that uses
// the same file. A process that has only ever had one thread takes no lock
// at all (Windows keeps no such record: there the locks are always taken).
//
// Failures: once a file's stream has failed (it refused a byte, or its
// error indicator is set), every later write on the file raises
// device_error with the operation's message and writes nothing, until the
// file is closed; no put returns normally into a failed stream. Closing a
// failed file writes no line terminator and, where it closes the stream,
// raises device_error "s-fileio:272".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <zeph/api.hpp>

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

struct text_afcb;
struct text_file_access;

/// A text file: a handle to a record that only the library reaches. The
/// null handle, the default, is a file that is not open. Copies of a handle
/// name the same file; `close` nulls the handle it is given, and the other
/// copies must not be used after it.
class text_file {
 public:
  constexpr text_file() noexcept = default;
  constexpr text_file(std::nullptr_t) noexcept {}
  /// True for a handle that names a file.
  constexpr explicit operator bool() const noexcept { return record_ != nullptr; }
  friend constexpr bool operator==(const text_file&, const text_file&) noexcept = default;

 private:
  friend struct text_file_access;
  constexpr explicit text_file(text_afcb* record) noexcept : record_(record) {}
  text_afcb* record_ = nullptr;
};

/// The C streams under the three standard files.
struct standard_streams {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

/// The standard files, fixed for the whole run.
ZEPH_API text_file standard_input();
ZEPH_API text_file standard_output();
ZEPH_API text_file standard_error();

/// The file used by every output operation without a file argument.
ZEPH_API text_file current_output();
/// Makes an open output file the current output.
ZEPH_API void set_output(text_file file);

/// Options for a text file over a stream of the caller's own.
struct stream_options {
  file_mode mode = file_mode::OUT_FILE;
  shared_status_type shared = shared_status_type::NO;
  std::string_view name = "";
};

/// Opens a text file over `stream`, which the file then owns: closing the
/// file closes the stream. A stream has one owner, or several files that
/// all share it (sharing YES), and then the last of them to close closes
/// it. A stream already under an open file where either refuses sharing
/// (the standard files share theirs) fails with use_error and changes
/// nothing.
ZEPH_API text_file open_text_file(std::FILE* stream, const stream_options& options = {});

/// Closes `file` (completing an unfinished last line) and nulls the handle.
/// The file is closed whatever fails, with every kind of buffering: when
/// the stream refuses the line terminator (device_error "a-textio:1194")
/// or its close fails (device_error "s-fileio:272"), the stream is still
/// released, the file leaves the open files and the handle is null before
/// the first of those failures is raised. So no handle is left to a file
/// half closed, and a close is never worth retrying.
ZEPH_API void close(text_file& file);

/// Owns an open file and closes it when destroyed, like a unique_ptr does
/// its object; it converts to the file, so every operation takes it.
/// Call `close` to see a failure of closing. A failure of the close in the
/// destructor cannot propagate, and is never dropped; the file is closed
/// all the same. In a process that has only ever had one thread (on
/// Windows, which keeps no such record, never: the second rule holds), the
/// library is shut down, the failure report ("raised NAME : message"
/// between two line feeds, or that of a failing shutdown instead) goes to
/// standard error, and the process ends with exit status 1. Once the
/// process has had a second thread, ending it or shutting the library down
/// would pull the files from under the other threads: the report goes to
/// standard error at once, the destructor returns, and the next shutdown
/// raises program_error with the failure's message after closing the files
/// (so `library_guard` and the program frame end with status 1).
class ZEPH_API unique_text_file {
 public:
  unique_text_file() noexcept = default;
  explicit unique_text_file(text_file file) noexcept : file_(file) {}
  unique_text_file(unique_text_file&& other) noexcept : file_(other.release()) {}
  /// Closes the file held (failures propagate), then takes `other`'s.
  unique_text_file& operator=(unique_text_file&& other);
  ~unique_text_file();

  text_file get() const noexcept { return file_; }
  operator text_file() const noexcept { return file_; }
  explicit operator bool() const noexcept { return static_cast<bool>(file_); }
  /// Gives up the file without closing it.
  text_file release() noexcept {
    const text_file file = file_;
    file_ = nullptr;
    return file;
  }
  /// Closes the file now, as `close(text_file&)` does; nothing when empty.
  void close();

 private:
  text_file file_;
};

/// Writes one character; it is not inspected and counts as one column.
ZEPH_API void put(text_file file, char item);
ZEPH_API void put(char item);
/// Writes a string: in one write on an unbounded line, else by characters.
ZEPH_API void put(text_file file, std::string_view item);
ZEPH_API void put(std::string_view item);

/// Writes the character or string as put does, placed by the same rule,
/// then one line terminator, as one operation: no other thread's output
/// comes between them.
ZEPH_API void put_line(text_file file, char item);
ZEPH_API void put_line(char item);
ZEPH_API void put_line(text_file file, std::string_view item);
ZEPH_API void put_line(std::string_view item);

/// Writes `spacing` line terminators (with page terminators as the page
/// length requires) and returns to column 1.
ZEPH_API void new_line(text_file file, positive_count spacing = 1);
ZEPH_API void new_line(positive_count spacing = 1);

/// The counters of an open file.
ZEPH_API count col(text_file file);
ZEPH_API count col();
ZEPH_API count line(text_file file);
ZEPH_API count line();
ZEPH_API count page(text_file file);
ZEPH_API count page();

/// The limits of an open output file; 0 (unbounded) means no limit.
ZEPH_API count line_length(text_file file);
ZEPH_API count line_length();
ZEPH_API count page_length(text_file file);
ZEPH_API count page_length();
ZEPH_API void set_line_length(text_file file, count to);
ZEPH_API void set_line_length(count to);
ZEPH_API void set_page_length(text_file file, count to);
ZEPH_API void set_page_length(count to);

/// The mode of an open file.
ZEPH_API file_mode mode(text_file file);

/// The name an open file was opened with; "*stdin", "*stdout" and
/// "*stderr" for the standard files.
ZEPH_API std::string_view name(text_file file);

/// Flushes an open output file's stream.
ZEPH_API void flush(text_file file);
ZEPH_API void flush();

/// The buffering of an open file's stream; start-up makes standard output
/// and standard error unbuffered. Given a `buffer`, the stream uses it, and
/// it must outlive every use of the stream. Given a size above 0 and no
/// buffer, the file gets a buffer of that size of its own, from the
/// library's heap (under ZEPH_MEMORY_LIMIT: storage_error when refused),
/// freed when the file closes or its buffering changes again; a stream
/// that outlives the file (a standard file, a shared stream) is made
/// unbuffered first. With size 0 and no buffer the C library chooses.
ZEPH_API void make_unbuffered(text_file file);
ZEPH_API void make_line_buffered(text_file file, std::size_t buffer_size, char* buffer = nullptr);
ZEPH_API void make_buffered(text_file file, std::size_t buffer_size, char* buffer = nullptr);

}  // namespace zeph
