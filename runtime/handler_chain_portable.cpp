// The chain of handler registrations where the platform dispatches faults
// by other means (signals, a vectored handler): only the library's own
// bookkeeping of each thread's newest record, which nothing dispatches.
#include "faults.hpp"

namespace zeph::detail {
namespace {

thread_local registration_record* newest = nullptr;

}  // namespace

void link_registration(registration_record& record) {
  record.previous = newest;
  record.handler = platform_fault_handler();
  newest = &record;
}

void unlink_registration(registration_record& record) {
  if (record.handler == nullptr) return;
  if (newest == &record) newest = record.previous;
  record.handler = nullptr;
}

}  // namespace zeph::detail
