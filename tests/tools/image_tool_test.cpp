// zeph-image as a process: value forms, options, usage errors, failing
// cases among good ones, widths, the table, and agreement with the library
// on the worked examples.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "worked_examples.hpp"

namespace zeph {
namespace {

constexpr char try_help[] = "Try 'zeph-image --help' for more information.\n";

struct command_case {
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

testing::process_result run_tool(const std::vector<std::string>& args, const std::string& input = "",
                                 const std::string& stdout_path = "") {
  std::vector<std::string> argv = {testing::program_path("zeph-image")};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::process_options options;
  options.stdin_text = input;
  options.stdout_path = stdout_path;
  return testing::run_process(argv, options);
}

TEST(image_tool, command_lines) {
  const std::vector<command_case> cases = {
      {{"34.98715"}, "", " 3.49871E+01\n", "", 0},
      {{"-1e-5", ".5", "inf", "-inf", "nan"},
       "",
       "-1.00000E-05\n 5.00000E-01\n+Inf********\n-Inf********\nNaN*********\n",
       "",
       0},
      {{"--aft", "3", "--exp", "0", "0x420BF2D7"}, "", "34.987\n", "", 0},
      {{"--fore=6", "--aft=2", "--exp=0", "34.98715"}, "", "    34.99\n", "", 0},
      {{"0x40048BF2D70000000000"}, "", " 3.49871E+01\n", "", 0},
      {{"--extended", "--aft", "17", "39.05599688688862932"}, "", " 3.90559968868886293E+01\n", "", 0},
      {{"--aft", "17", "39.05599688688862932"}, "", " 3.90559959411621094E+01\n", "", 0},
      {{"--", "-1.5"}, "", "-1.50000E+00\n", "", 0},
      {{"0x3FFF4000000000000000", "1"},
       "",
       "\n 1.00000E+00\n",
       "zeph-image: argument 1: raised CONSTRAINT_ERROR : s-imgrea:561 explicit raise\n",
       1},
      {{"--width", "12", "34.98715"}, "", " 3.49871E+01\n", "", 0},
      {{"--width", "14", "--aft", "3", "34.98715"}, "", "     3.499E+01\n", "", 0},
      {{"--width", "10", "34.98715"},
       "",
       "\n",
       "zeph-image: argument 3: raised ZEPH.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiflau:215\n",
       1},
      {{"1.5x", "0x12"},
       "",
       "\n\n",
       "zeph-image: argument 1: not a value: '1.5x'\nzeph-image: argument 2: a bit pattern needs 8 hex "
       "digits "
       "(single) or 20 (extended)\n",
       1},
      {{},
       "34.98715\n\n1.5 3 2 0\n0x3FFF4000000000000000\nabc\n0.25 2 1 0 9\n0.25 2 x 0\n-0.25 2 1 0",
       " 3.49871E+01\n  1.50\n\n\n\n\n-0.3\n",
       "zeph-image: line 4: raised CONSTRAINT_ERROR : s-imgrea:561 explicit raise\n"
       "zeph-image: line 5: not a value: 'abc'\n"
       "zeph-image: line 6: expected VALUE or VALUE FORE AFT EXP\n"
       "zeph-image: line 7: not a number from 0 to 255: 'x'\n",
       1},
      {{"--fore", "256", "1"},
       "",
       "",
       std::string("zeph-image: --fore needs a number from 0 to 255\n") + try_help,
       2},
      {{"--aft"}, "", "", std::string("zeph-image: --aft needs a value\n") + try_help, 2},
      {{"--exp", "-1", "1"},
       "",
       "",
       std::string("zeph-image: --exp needs a number from 0 to 255\n") + try_help,
       2},
      {{"--bogus"}, "", "", std::string("zeph-image: unknown option '--bogus'\n") + try_help, 2},
      {{"--table"}, "", "", std::string("zeph-image: --table takes exactly one VALUE\n") + try_help, 2},
      {{"--version"}, "", "zeph-image 0.1.0\n", "", 0},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    const auto result = run_tool(c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST(image_tool, a_full_standard_output_is_a_failure) {
  const std::vector<std::vector<std::string>> commands = {
      {"1", "2"}, {"--table", "1"}, {"--help"}, {"--version"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    EXPECT_EQ(run_tool(args, "", testing::full_device).status, 1);
  }
}

TEST(image_tool, help_goes_to_standard_output) {
  const auto result = run_tool({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Usage: zeph-image"), std::string::npos);
}

TEST(image_tool, table_of_the_demonstration_value) {
  std::ifstream golden(std::string(ZEPH_TEST_SOURCE_DIR) + "/tools/golden/table_34.98715.txt");
  std::stringstream expected;
  expected << golden.rdbuf();
  const auto result = run_tool({"--table", "34.98715"});
  EXPECT_EQ(result.out, expected.str());
  EXPECT_EQ(result.status, 0);
}

std::string hex_bits(extended_bits value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%04X%016llX", value.sign_exponent,
                static_cast<unsigned long long>(value.significand));
  return text;
}

TEST(image_tool, agrees_with_the_library_on_the_worked_examples) {
  std::string input, expected;
  for (const auto& e : testing::worked_examples()) {
    input += hex_bits(e.value) + " " + std::to_string(e.fore) + " " + std::to_string(e.aft) + " " +
             std::to_string(e.exp) + "\n";
    expected += std::string(e.image) + "\n";
  }
  const auto result = run_tool({}, input);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace zeph
