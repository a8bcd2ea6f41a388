// Fault handler registration.
#include "faults.hpp"

namespace zeph {
namespace {

fault_registration* newest_registration = nullptr;

}  // namespace

void SEH_error_handler(int, siginfo_t*, void*) {}

void install_SEH_handler(fault_registration* record) {
  record->previous = newest_registration;
  record->handler = &SEH_error_handler;
  newest_registration = record;
}

}  // namespace zeph
