// The report of a failure that nothing handles: shutdown first, so that
// standard output is complete, then one line on standard error, then exit
// status 1.
#pragma once

#include <zeph/failure.hpp>

#include "failure_report.hpp"

namespace zeph {

/// Runs shutdown, writes the report of `occurrence` (or of the failure of
/// shutdown itself) and ends the process with status 1.
[[noreturn]] void last_chance_handler(const exception_occurrence& occurrence);

/// Ends the process with status 1.
[[noreturn]] void unhandled_terminate();

/// Ends the process through the C library's exit.
[[noreturn]] void os_exit(int status);

}  // namespace zeph
