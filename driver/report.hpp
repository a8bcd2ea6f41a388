// The report of a failure that nothing handles: shutdown first, so that
// standard output is complete, then one line on standard error, then exit
// status 1.
#pragma once

#include <string_view>
#include <zeph/failure.hpp>

namespace zeph {

/// Runs shutdown, writes the report of `occurrence` (or of the failure of
/// shutdown itself) and ends the process with status 1.
[[noreturn]] void last_chance_handler(const exception_occurrence& occurrence);

/// Writes `text` to the C standard error stream a character at a time,
/// skipping carriage returns.
void to_stderr(std::string_view text);

/// Ends the process with status 1.
[[noreturn]] void unhandled_terminate();

/// Ends the process through the C library's exit.
[[noreturn]] void os_exit(int status);

}  // namespace zeph
