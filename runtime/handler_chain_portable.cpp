// The chain of handler registrations where the platform dispatches faults
// by other means (signals on Linux, a vectored handler on 64-bit Windows):
// nothing walks a chain there, so a record is neither linked nor named.
#include "faults.hpp"

namespace zeph::detail {

void link_registration(registration_record&) {}

void unlink_registration(registration_record&) {}

}  // namespace zeph::detail
