// Failure report and process end.
#include "report.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "finalization.hpp"
#include "hooks.hpp"

namespace zeph {

void to_stderr(std::string_view text) {
  for (char c : text) {
    // A character that standard error refuses is lost: the report goes on.
    if (c != '\r') (void)std::fputc(static_cast<unsigned char>(c), stderr);
  }
}

void last_chance_handler(const exception_occurrence& occurrence) {
  hooks.task_termination_handler = &null_hook;
  exception_occurrence from_shutdown;
  const exception_occurrence* reported = &occurrence;
  try {
    shutdown();
  } catch (const failure& raised) {
    from_shutdown = raised.occurrence();
    reported = &from_shutdown;
  }
  std::array<char, max_failure_text> text;
  const std::size_t length = format_failure(*reported, text);
  to_stderr("\n");
  to_stderr({text.data(), length});
  to_stderr("\n");
  unhandled_terminate();
}

void unhandled_terminate() { os_exit(1); }

void os_exit(int status) { std::exit(status); }

}  // namespace zeph
