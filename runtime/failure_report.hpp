// The failure report on standard error, and what ends the run when a
// failure cannot even be thrown (the C++ run-time found no storage for it).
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

/// Called with a failure that could not be thrown; must not return.
using unthrowable_handler = void (*)(const exception_occurrence&);

/// Replaces the handler; the first one writes the report and exits with 1.
void set_unthrowable_handler(unthrowable_handler handler);

/// Makes the C++ terminate handler pass such a failure to the handler above
/// (other reasons for terminate go on as before). Called by `initialize`.
void install_unthrowable_fallback();

}  // namespace zeph
