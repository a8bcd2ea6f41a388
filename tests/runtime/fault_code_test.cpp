// The fault handler sees every exception of the process first, so it must
// take the fault codes only: an application's own codes, informational and
// success codes go on to the handlers after it untouched.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "access_split_windows.hpp"
#include "expect.hpp"
#include "provoke.hpp"
#include "start_up.hpp"

namespace zeph {
namespace {

std::vector<DWORD> seen;

// Registered after the fault handler: it sees what the fault handler left.
// An access violation goes on to the frames' handlers, as continuing it
// would only repeat it.
LONG __stdcall continue_after(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code == 0x20474343) return EXCEPTION_CONTINUE_SEARCH;  // a C++ throw, from a failing check
  seen.push_back(code);
  return code == 0xC0000005 ? EXCEPTION_CONTINUE_SEARCH : EXCEPTION_CONTINUE_EXECUTION;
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

// A guard page's one-shot notice belongs to whoever guarded the page: it
// passes the fault handler to the later one, which continues, and the
// access then succeeds with the guard gone.
TEST_F(fault_codes, a_guard_page_notice_passes_untouched) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  void* page =
      VirtualAlloc(nullptr, system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD);
  ASSERT_NE(page, nullptr);
  seen.clear();
  EXPECT_EQ(testing::load_from(reinterpret_cast<std::uintptr_t>(page)), 0);
  EXPECT_EQ(seen, std::vector<DWORD>{0x80000001});
  EXPECT_TRUE(VirtualFree(page, 0, MEM_RELEASE));
}

// A fault inside another module whose frame has a handler of its own is
// that module's to handle: the system's memory probe answers for itself.
TEST_F(fault_codes, another_modules_own_handler_takes_its_fault) {
  seen.clear();
  EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<const void*>(0x10), 4));
  EXPECT_EQ(seen, std::vector<DWORD>{0xC0000005});
}

// A fault inside another module's function without a handler, called by
// the program, is the program's: the C run-time's strlen on a bad pointer.
TEST_F(fault_codes, a_fault_in_a_called_function_without_a_handler_is_the_programs) {
  HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
  if (runtime == nullptr) GTEST_SKIP() << "no msvcrt.dll in the process";
  using length_of = std::size_t (*)(const char*);
  const auto strlen_there =
      reinterpret_cast<length_of>(reinterpret_cast<void*>(GetProcAddress(runtime, "strlen")));
  ASSERT_NE(strlen_there, nullptr);
  seen.clear();
  testing::expect_raises(failure_id::program_error, "EXCEPTION_ACCESS_VIOLATION",
                         [&] { (void)strlen_there(reinterpret_cast<const char*>(0x11)); });
  EXPECT_TRUE(seen.empty());
}

// The split of access violations, by the address in the record.
TEST_F(fault_codes, an_access_violation_is_split_by_its_address) {
  testing::expect_access_violations_split();
}

}  // namespace
}  // namespace zeph
