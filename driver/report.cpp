// Failure report and process end.
#include "report.hpp"

#include <cstdlib>

#include "finalization.hpp"

namespace zeph {

void last_chance_handler(const exception_occurrence& occurrence) {
  exception_occurrence from_shutdown;
  const exception_occurrence* reported = &occurrence;
  try {
    shutdown();
  } catch (const failure& raised) {
    // Kept in an object declared outside the try, because `raised` is gone once the handler ends
    // and the report is written after it.
    from_shutdown = raised.occurrence();
    reported = &from_shutdown;
  }
  write_failure_report(*reported);
  unhandled_terminate();
}

void unhandled_terminate() { os_exit(1); }

// Static destructors and atexit handlers still run here, but destructors of the callers' locals do
// not.
void os_exit(int status) { std::exit(status); }

}  // namespace zeph
