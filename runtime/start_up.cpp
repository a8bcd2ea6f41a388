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

void runtime_start_up() {
  secondary_stack_start_up();
  finalization_start_up();
}

}  // namespace zeph
