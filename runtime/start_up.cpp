// Run-time start-up, in its fixed order.
#include "start_up.hpp"

#include "allocator.hpp"
#include "failure_report.hpp"
#include "finalization.hpp"
#include "fpu.hpp"
#include "stream_mode.hpp"

namespace zeph {

void initialize(fault_registration* record) {
  detail::make_standard_streams_binary();
  init_float();
  install_unhandled_failure_fallback();
  if (record != nullptr) install_SEH_handler(record);
}

// A program that starts the library itself (a library_guard in main) has
// no `initialize`; its failures that no catch takes, the start-up's own
// among them, still end with the report.
void runtime_start_up() {
  install_unhandled_failure_fallback();
  secondary_stack_start_up();
  finalization_start_up();
}

}  // namespace zeph
