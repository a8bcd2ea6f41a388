// The fault handler sees every exception of the process first, so it must
// take the fault codes only: an application's own codes, informational and
// success codes go on to the handlers after it untouched.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "expect.hpp"
#include "start_up.hpp"

namespace zeph {
namespace {

std::vector<DWORD> seen;

// Registered after the fault handler: it sees what the fault handler left.
LONG __stdcall continue_after(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code == 0x20474343) return EXCEPTION_CONTINUE_SEARCH;  // a C++ throw, from a failing check
  seen.push_back(code);
  return EXCEPTION_CONTINUE_EXECUTION;
}

class fault_codes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initialize(&registration_);
    ASSERT_NE(AddVectoredExceptionHandler(0, &continue_after), nullptr);
  }
  static fault_registration registration_;
};
fault_registration fault_codes::registration_;

TEST_F(fault_codes, codes_that_are_not_faults_pass_the_handler) {
  const DWORD codes[] = {0xE0000001, 0xA0000001, 0x40010006, 0x40000015, 0x00000001};
  for (DWORD code : codes) {
    SCOPED_TRACE(::testing::Message() << std::hex << code);
    seen.clear();
    RaiseException(code, 0, 0, nullptr);  // continued by the later handler
    EXPECT_EQ(seen, std::vector<DWORD>{code});
  }
}

TEST_F(fault_codes, a_fault_code_becomes_its_failure_before_later_handlers) {
  seen.clear();
  testing::expect_raises(failure_id::constraint_error, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
                         [] { RaiseException(0xC000008C, 0, 0, nullptr); });
  EXPECT_TRUE(seen.empty());
}

// The split of access violations, by the address in the record.
TEST_F(fault_codes, an_access_violation_is_split_by_its_address) {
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
    testing::expect_raises(r.id, r.message, [&] { RaiseException(0xC0000005, 0, 2, parameters); });
  }
}

}  // namespace
}  // namespace zeph
