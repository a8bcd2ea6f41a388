// The failure report on standard error, and what ends the run when a
// failure reaches the C++ terminate handler: one that no catch took, or one
// that could not even be thrown (the C++ run-time found no storage for it).
#pragma once

#include <string_view>
#include <zeph/failure.hpp>

namespace zeph {

/// Writes `text` to the C standard error stream a character at a time,
/// skipping carriage returns; refused characters are lost.
void to_stderr(std::string_view text);

/// The report of `occurrence`: a line feed, "raised NAME : message" (no
/// " : message" when it is empty) and a line feed.
void write_failure_report(const exception_occurrence& occurrence);

/// Where a failure can neither propagate nor be dropped (a destructor):
/// writes its report, flushes the C streams and ends the process at once
/// with status 1. Safe while the process is already inside exit, where a
/// second exit would be undefined; later exit handlers do not run.
[[noreturn]] void end_with_report(const exception_occurrence& occurrence);

/// The failure that `raise` is throwing on this thread, from the call until
/// its object is built, or null; taking it forgets it. The terminate
/// handler uses it when the C++ run-time finds no storage for the object.
const exception_occurrence* take_failure_being_raised();

/// Called with a failure that nothing handles; must not return.
using unhandled_failure_handler = void (*)(const exception_occurrence&);

/// Replaces the handler; the first one writes the report and exits with 1.
void set_unhandled_failure_handler(unhandled_failure_handler handler);

/// Installs a C++ terminate handler that passes the handler above a failure
/// that could not be thrown for want of storage, a named failure that no
/// catch took, or a std::bad_alloc that no catch took or that could not be
/// thrown (as storage_error "heap exhausted"); every other reason for
/// terminate goes on to the handler that was there before. Called by
/// `initialize` and by the run-time support's start-up; once per process.
void install_unhandled_failure_fallback();

}  // namespace zeph
