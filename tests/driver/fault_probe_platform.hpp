// What the fault probe needs from the platform: memory laid out for an
// erroneous access, and exceptions raised by their code where the platform
// has codes.
#pragma once

#include <cstdint>
#include <optional>

namespace zeph::testing {

/// The address of a page that cannot be accessed, directly below a page
/// that can be read.
std::uintptr_t page_below_readable();

/// The exception code that `text` (hex, "0x" first) names, where the
/// platform raises exceptions by code; nothing elsewhere.
std::optional<std::uint32_t> parse_exception_code(const char* text);

/// A fault while the fault stack is in use, as a fault inside the fault
/// handler would be: a signal handler of the probe's own runs there and
/// stores to `address`. POSIX only: elsewhere the probe ends with status 2.
void fault_on_the_fault_stack(std::uintptr_t address);

/// How the probe handles SIGSEGV and SIGFPE itself, set before the library
/// starts: a handler that writes "[own handler: fault]" (a processor
/// fault) or "[own handler: sent]" and ends the process with status 3; one
/// that writes "[own handler]" and returns; the same for one delivery only
/// (SA_RESETHAND); or the signals ignored. POSIX only: elsewhere the probe
/// ends with status 2.
enum class own_handling { exits, returns, returns_once, ignores };
void handle_fault_signals_first(own_handling how);

/// Sends the calling thread SIGSEGV, as another process could (POSIX only).
void send_fault_signal();

/// Raises the exception `code`, without parameters.
void raise_exception_code(std::uint32_t code);

}  // namespace zeph::testing
