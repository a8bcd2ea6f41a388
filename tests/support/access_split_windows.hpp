// The split of access violations by the address in the exception record,
// checked the same way under either Windows handler: aligned with readable
// memory 4096 bytes above is an erroneous access, anything else a violation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <zeph/failure.hpp>

#include "expect.hpp"

namespace zeph::testing {

/// Raises an access violation for each address of the table from the
/// calling thread, which must be armed, and checks the failure of each.
inline void expect_access_violations_split() {
  static char readable[8192];
  const auto above_readable = reinterpret_cast<std::uintptr_t>(readable) & ~std::uintptr_t{4095};
  struct row {
    std::uintptr_t address;
    failure_id id;
    const char* message;
  };
  const row rows[] = {
      {above_readable - 4096, failure_id::storage_error, "stack overflow (or erroneous memory access)"},
      {above_readable - 4095, failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION"},
      {0x1000, failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.address);
    const ULONG_PTR parameters[] = {0, r.address};
    expect_raises(r.id, r.message, [&] { RaiseException(0xC0000005, 0, 2, parameters); });
  }
}

}  // namespace zeph::testing
