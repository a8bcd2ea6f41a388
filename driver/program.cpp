// Start-up and shutdown order around the program's routine.
#include "program.hpp"

#include <new>
#include <zeph/failure.hpp>
#include <zeph/library.hpp>

#include "finalization.hpp"
#include "report.hpp"

namespace zeph {
namespace {

[[noreturn]] void report_unexpected(failure_id id, const char* message) {
  last_chance_handler(make_occurrence(id, message));
}

}  // namespace

// noinline keeps the hook a real call, so a breakpoint on it always stops.
[[gnu::noinline]] void break_start() { asm volatile(""); }

int run_program(void (*routine)(), const standard_streams& streams) {
  // A failure that finds no storage to be thrown in is reported all the same.
  set_unhandled_failure_handler(&last_chance_handler);
  try {
    library_start_up(streams);
    break_start();
    routine();
    shutdown();
  } catch (const failure& raised) {
    last_chance_handler(raised.occurrence());
  } catch (const std::bad_alloc&) {
    report_unexpected(failure_id::storage_error, "heap exhausted");
  } catch (const std::exception& raised) {
    report_unexpected(failure_id::program_error, raised.what());
  }
  return 0;  // every failure ended the process above
}

}  // namespace zeph
