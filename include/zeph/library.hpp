// Bringing the library up and down without the program frame: start-up in
// its fixed order (run-time support, file layer, text layer) and shutdown,
// which closes the open files once, stopping at the first that fails. Both are safe to call twice, and from
// any thread: the library's lock serialises them. Shut down only once the
// other threads have stopped using the library's files.
#pragma once

#include <zeph/api.hpp>
#include <zeph/text_io.hpp>

namespace zeph {

/// Starts the library over `streams`; does nothing while a run is active.
/// Raises use_error, with nothing started, when `streams.out` or
/// `streams.err` is null (`streams.in` may be: standard input is never
/// written).
/// After a shutdown, also a failed one, it starts a new run: the standard
/// files are set up anew, and files a failed shutdown left open stay open
/// for the next one to close.
ZEPH_API void library_start_up(const standard_streams& streams = {});

/// Closes the open files, newest first, completing unfinished lines; a
/// second call in the same run does nothing. When a file fails to close,
/// that file is closed all the same, the walk stops there and shutdown
/// raises program_error with the failure's message: the files after it in
/// the list (the standard files among them) stay open. When every file
/// closes, a close failure that an owner's destructor kept
/// (`unique_text_file`) is raised the same way.
ZEPH_API void library_shutdown();

/// Runs start-up for a scope and shutdown at its end. A failure of that
/// shutdown is never dropped: the destructor writes its report to standard
/// error ("raised NAME : message" between line feeds), flushes the C
/// streams and ends the process at once with status 1, without running
/// later exit handlers or destructors. To handle such a failure instead,
/// call `library_shutdown` before the guard ends; the guard then has
/// nothing left to do.
class ZEPH_API library_guard {
 public:
  explicit library_guard(const standard_streams& streams = {}) { library_start_up(streams); }
  ~library_guard();
  library_guard(const library_guard&) = delete;
  library_guard& operator=(const library_guard&) = delete;
};

}  // namespace zeph
