// Every row of the fault table by its platform code, raised through the
// platform's own call: the rows that no x86-64 processor can produce, and
// those that wine delivers otherwise than Windows, included; then codes
// outside the table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "process.hpp"

namespace zeph {
namespace {

struct code_case {
  const char* code;
  const char* report;
};

constexpr code_case cases[] = {
    // Raised without parameters, a violation has no address: 0 is taken,
    // aligned but with nothing readable above it.
    {"0xC0000005", "PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION"},
    {"0xC00000FD", "STORAGE_ERROR : EXCEPTION_STACK_OVERFLOW"},
    {"0xC000008C", "CONSTRAINT_ERROR : EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {"0x80000002", "CONSTRAINT_ERROR : EXCEPTION_DATATYPE_MISALIGNMENT"},
    {"0xC000008D", "CONSTRAINT_ERROR : EXCEPTION_FLT_DENORMAL_OPERAND"},
    {"0xC000008E", "CONSTRAINT_ERROR : EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {"0xC0000090", "CONSTRAINT_ERROR : EXCEPTION_FLT_INVALID_OPERATION"},
    {"0xC0000091", "CONSTRAINT_ERROR : EXCEPTION_FLT_OVERFLOW"},
    {"0xC0000092", "PROGRAM_ERROR : EXCEPTION_FLT_STACK_CHECK"},
    {"0xC0000093", "CONSTRAINT_ERROR : EXCEPTION_FLT_UNDERFLOW"},
    {"0xC0000094", "CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {"0xC0000095", "CONSTRAINT_ERROR : EXCEPTION_INT_OVERFLOW"},
    {"0xC0000026", "PROGRAM_ERROR : EXCEPTION_INVALID_DISPOSITION"},
    {"0xC0000025", "PROGRAM_ERROR : EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {"0xC0000096", "PROGRAM_ERROR : EXCEPTION_PRIV_INSTRUCTION"},
    {"0x80000004", "PROGRAM_ERROR : EXCEPTION_SINGLE_STEP"},
    // Outside the table: breakpoint, inexact result, a plain system error.
    {"0x80000003", "PROGRAM_ERROR : unhandled signal"},
    {"0xC000008F", "PROGRAM_ERROR : unhandled signal"},
    {"0xC0000001", "PROGRAM_ERROR : unhandled signal"},
};

void PrintTo(const code_case& c, std::ostream* out) { *out << c.code; }

class fault_code : public ::testing::TestWithParam<code_case> {};

TEST_P(fault_code, becomes_its_failure_after_cleanup_and_shutdown) {
  // wine32 resumes a continued breakpoint code one byte on, inside the
  // system's RaiseException; the breakpoint row comes from int3 there.
  if (std::string_view(GetParam().code) == "0x80000003" && sizeof(void*) == 4 &&
      testing::current_platform() == testing::platform::wine) {
    GTEST_SKIP() << "a raised breakpoint code cannot be continued under wine32";
  }
  const auto result =
      testing::run_process({testing::program_path("zeph-fault-probe"), "raise", GetParam().code});
  EXPECT_EQ(result.out, " 3.49871E+01\n");
  EXPECT_EQ(result.err, std::string("[destructor]\nraised ") + GetParam().report + "\n");
  EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(raise, fault_code, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.code); });

// An application's own code (the customer bit) is no fault: it passes the
// library untranslated, and with no handler of the program's own the
// process ends unreported, shutdown not run (its line stays open; wine's
// debugger may write its account of the exception after it).
TEST(fault_code, an_application_code_passes_untranslated) {
  const auto result =
      testing::run_process({testing::program_path("zeph-fault-probe"), "raise", "0xE0000001"});
  EXPECT_EQ(result.out.substr(0, 12), " 3.49871E+01");
  EXPECT_NE(result.out.substr(0, 13), " 3.49871E+01\n");
  EXPECT_EQ(result.err.find("raised"), std::string::npos) << result.err;
  EXPECT_NE(result.status, 0);
}

}  // namespace
}  // namespace zeph
