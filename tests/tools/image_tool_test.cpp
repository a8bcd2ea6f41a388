// zeph-image as a process: value forms, options, usage errors, failing
// cases among good ones, widths, the table, files of cases, bounded lines,
// write errors, the bit-pattern fast path against the general one, and
// agreement with the library on the worked examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "process.hpp"
#include "worked_examples.hpp"

namespace zeph {
namespace {

// Runs zeph-image as a child process and compares its output, its error text and its exit status
// with what a user should see. Most tests go through run_tool, which hands arguments, standard
// input and environment to testing::run_process and returns the captured result. One large table
// covers the command line; separate tests cover write errors, refused memory, shell completion,
// the manual page and files of cases. The fast-path tests send the same cases twice, the second
// time behind a blank that forces the general path, and require equal bytes. Messages are matched
// in full, so rewording one in the tool means changing it here too.
constexpr char try_help[] = "Try 'zeph-image --help' for more information.\n";
// ZEPH_PROJECT_VERSION must be a string literal, since it is joined to its neighbours at compile
// time. The rows for --version, -V and the prefix --vers all compare against this one text, byte
// for byte.
constexpr char version_text[] = "zeph-image (Zeph) " ZEPH_PROJECT_VERSION
                                "\n"
                                "Copyright (C) 2026 the Zeph authors\n"
                                "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

// One row of the table below. The rows are filled by position, so moving a field, or adding one
// anywhere but at the end, changes the meaning of the existing rows.
struct command_case {
  // The program name is left out, because run_tool puts it in front. Messages number these words
  // from 1 and count options and their values too: in --width 10 34.98715 the value is argument 3.
  std::vector<std::string> args;
  std::string input;
  // A failed case still gives an empty line here, so answers stay in step with their inputs. Blank
  // lines and comment lines in the input give no line at all.
  std::string out;
  std::string err;
  // In the table, 0 means that no case failed or drew a warning, 1 that a case or a file failed or
  // a value was out of range, and 2 that the command line was refused. With 2 nothing is printed
  // on standard output, even when a good value comes before the bad option.
  int status;
};

// The defaults let a test name just what it needs. The order of the optional parameters matters to
// callers: a test that sets only the environment has to pass an input and an empty stdout_path
// first.
testing::process_result run_tool(const std::vector<std::string>& args, const std::string& input = "",
                                 const std::string& stdout_path = "",
                                 const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {testing::program_path("zeph-image")};
  // The program path must stay first, as argv[0]; the tool's own argument numbers start with the
  // word after it.
  argv.insert(argv.end(), args.begin(), args.end());
  testing::process_options options;
  options.stdin_text = input;
  options.stdout_path = stdout_path;
  // Entries have the form NAME=value, as in ZEPH_MEMORY_LIMIT=10.
  options.env = env;
  return testing::run_process(argv, options);
}

// Two roundings meet in these rows. Writing an image rounds a decimal tie away from zero: 1.25 is
// exact in binary, yet --aft=1 gives 1.3. Reading a hexadecimal float rounds a tie to even:
// 0x1.000001p0 is 1 + 2^-24, halfway between two singles, and becomes 1; 0x1.000003p0 goes up to 1
// + 2^-22, shown as 1.000000238.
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
       "zeph-image: argument 1: raised CONSTRAINT_ERROR : s-imgrea:561 explicit raise\n"
       "zeph-image: argument 1: '0x3FFF4000000000000000' is an unnormal (exponent field neither 0 nor all "
       "ones, "
       "integer bit clear), which has no image\n",
       1},
      {{"--width", "12", "34.98715"}, "", " 3.49871E+01\n", "", 0},
      {{"--width", "14", "--aft", "3", "34.98715"}, "", "     3.499E+01\n", "", 0},
      {{"--width", "10", "34.98715"},
       "",
       "\n",
       "zeph-image: argument 3: raised ZEPH.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiflau:215\n"
       "zeph-image: argument 3: the image needs 11 characters; --width is 10\n",
       1},
      {{"1.5x", "0x12"},
       "",
       "\n\n",
       "zeph-image: argument 1: not a value: '1.5x'\nzeph-image: argument 2: a bit pattern needs 8 hex "
       "digits (single), 16 (double) or 20 (extended)\n",
       1},
      {{},
       "34.98715\n\n1.5 3 2 0\n0x3FFF4000000000000000\nabc\n0.25 2 1 0 9\n0.25 2 x 0\n-0.25 2 1 0",
       " 3.49871E+01\n  1.50\n\n\n\n\n-0.3\n",
       "zeph-image: line 4: raised CONSTRAINT_ERROR : s-imgrea:561 explicit raise\n"
       "zeph-image: line 4: '0x3FFF4000000000000000' is an unnormal (exponent field neither 0 nor all ones, "
       "integer bit clear), which has no image\n"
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
      {{"--version"}, "", version_text, "", 0},
      {{"-V"}, "", version_text, "", 0},
      // Unknown options and flags with values stop the run before any output.
      {{"1", "-x", "2"}, "", "", std::string("zeph-image: unknown option '-x'\n") + try_help, 2},
      {{"1", "--bogus=3"}, "", "", std::string("zeph-image: unknown option '--bogus'\n") + try_help, 2},
      {{"-hV"}, "", "", std::string("zeph-image: unknown option '-hV'\n") + try_help, 2},
      {{"--help", "--bogus"}, "", "", std::string("zeph-image: unknown option '--bogus'\n") + try_help, 2},
      {{"--table=1", "2"},
       "",
       "",
       std::string("zeph-image: option '--table' takes no value\n") + try_help,
       2},
      {{"--help=3"}, "", "", std::string("zeph-image: option '--help' takes no value\n") + try_help, 2},
      {{"--extended=yes", "1"},
       "",
       "",
       std::string("zeph-image: option '--extended' takes no value\n") + try_help,
       2},
      {{"-f"}, "", "", std::string("zeph-image: -f needs a value\n") + try_help, 2},
      {{"--file"}, "", "", std::string("zeph-image: --file needs a value\n") + try_help, 2},
      // Options that would be ignored are refused.
      {{"--width", "0", "1"},
       "",
       "",
       std::string("zeph-image: --width needs a number from 1 to 5190\n") + try_help,
       2},
      {{"--width", "12", "--fore", "3", "1"},
       "",
       "",
       std::string("zeph-image: --fore does not apply with --width, which right-justifies without Fore\n") +
           try_help,
       2},
      {{"--table", "--fore", "3", "1"},
       "",
       "",
       std::string("zeph-image: --fore does not apply with --table, which shows a grid of layouts\n") +
           try_help,
       2},
      {{"--aft=1", "--table", "1"},
       "",
       "",
       std::string("zeph-image: --aft does not apply with --table, which shows a grid of layouts\n") +
           try_help,
       2},
      {{"--table", "--width", "20", "1"},
       "",
       "",
       std::string("zeph-image: --width does not apply with --table, which shows a grid of layouts\n") +
           try_help,
       2},
      {{"--table", "-"}, "", "", std::string("zeph-image: --table takes exactly one VALUE\n") + try_help, 2},
      // Negative numbers and specials are values, not options.
      {{"-0", "-NaN", "-Infinity", "-.25"},
       "",
       "-0.00000E+00\nNaN*********\n-Inf********\n-2.50000E-01\n",
       "",
       0},
      {{"--fore", "-5", "1"},
       "",
       "",
       std::string("zeph-image: --fore needs a number from 0 to 255\n") + try_help,
       2},
      // "-" and --file - read standard input, in their place among the values.
      {{"0.5", "-", "7"}, "1\n\n2\n", " 5.00000E-01\n 1.00000E+00\n 2.00000E+00\n 7.00000E+00\n", "", 0},
      {{"--", "-", "-1"}, "1\n", " 1.00000E+00\n-1.00000E+00\n", "", 0},
      {{"-f", "-", "--file=-", "-f-"}, "1 3 1 0\n", "  1.0\n", "", 0},
      {{"-f", "/nonexistent/cases", "1"},
       "",
       " 1.00000E+00\n",
       "zeph-image: cannot open '/nonexistent/cases': No such file or directory\n",
       1},
      // Windows refuses to open a directory as a file; POSIX opens it and
      // refuses the read.
      {{"-f", "/"},
       "",
       "",
       testing::current_platform() == testing::platform::posix
           ? "zeph-image: cannot read '/': Is a directory\n"
           : "zeph-image: cannot open '/': Permission denied\n",
       1},
      // Bad text is quoted up to a bounded prefix.
      {{std::string(100, 'z')},
       "",
       "\n",
       "zeph-image: argument 1: not a value: '" + std::string(40, 'z') + "...'\n",
       1},
      {{},
       "1 2 " + std::string(41, 'x') + " 0\n",
       "\n",
       "zeph-image: line 1: not a number from 0 to 255: '" + std::string(40, 'x') + "...'\n",
       1},
      // Lines are cases up to 4096 characters; a longer one fails whole,
      // even when it spans several reads, and the next line is a case again.
      {{},
       std::string(4093, ' ') + "1.5\n" + std::string(4093, ' ') + "2.5 \n3\n",
       " 1.50000E+00\n\n 3.00000E+00\n",
       "zeph-image: line 2: longer than 4096 characters\n",
       1},
      {{},
       "1\n" + std::string(200000, '9') + "\n2\n" + std::string(5000, '8'),
       " 1.00000E+00\n\n 2.00000E+00\n\n",
       "zeph-image: line 2: longer than 4096 characters\nzeph-image: line 4: longer than 4096 characters\n",
       1},
      // Short lines where a bit-pattern line would end are lines of their own.
      {{},
       "0\n12345678\n0x\n3080000\n",
       " 0.00000E+00\n 1.23457E+07\n\n 3.08000E+06\n",
       "zeph-image: line 3: a bit pattern needs 8 hex digits (single), 16 (double) or 20 (extended)\n",
       1},
      {{std::string(5000, '1')},
       "",
       "\n",
       "zeph-image: argument 1: a decimal of more than 4096 characters\n",
       1},
      // Doubles: 16 hex digits are a double's bits, and --double reads decimals.
      {{"0x3FB999999999999A", "0xBFF8000000000000", "0x7FF0000000000000", "0x0000000000000001"},
       "",
       " 1.00000E-01\n-1.50000E+00\n+Inf********\n 4.94066E-324\n",
       "",
       0},
      {{"--fore", "1", "--aft", "20", "--exp", "0", "0x3FB999999999999A"},
       "",
       "0.10000000000000000600\n",
       "",
       0},
      {{"--double", "--fore", "1", "--aft", "20", "--exp", "0", "0.1"},
       "",
       "0.10000000000000000600\n",
       "",
       0},
      {{"--fore", "1", "--aft", "20", "--exp", "0", "0.1"}, "", "0.10000000149011611900\n", "", 0},
      {{"--extended", "--fore", "1", "--aft", "20", "--exp", "0", "0.1"},
       "",
       "0.10000000000000000000\n",
       "",
       0},
      {{"--double", "--aft", "17", "39.05599688688862932"}, "", " 3.90559968868886287E+01\n", "", 0},
      {{"--double", "--extended", "1"},
       "",
       "",
       std::string("zeph-image: --double does not apply with --extended: a value has one type\n") + try_help,
       2},
      // Hexadecimal floats in every mode, rounded to nearest, ties to even.
      {{"0x1p4", "-0x1.8p-3", "+0x.8P1", "0X1P-149", "0x1.000001p-150"},
       "",
       " 1.60000E+01\n-1.87500E-01\n 1.00000E+00\n 1.40130E-45\n 1.40130E-45\n",
       "",
       0},
      {{"--aft", "9", "--exp", "0", "0x1.000001p0", "0x1.000003p0", "0x1.0000011p0",
        "0x1.000001" + std::string(300, '0') + "1p0", "0x0000.0000000000000000000000000000000000000001p160"},
       "",
       " 1.000000000\n 1.000000238\n 1.000000119\n 1.000000119\n 1.000000000\n",
       "",
       0},
      {{"--double", "--aft", "16", "0x1.00000000000008p0", "0x1.00000000000018p0", "0x1.fffffffffffff8p1023"},
       "",
       " 1.0000000000000000E+00\n 1.0000000000000004E+00\n+Inf*******************\n",
       "zeph-image: argument 6: warning: '0x1.fffffffffffff8p1023' is beyond the range of double precision: "
       "read "
       "as infinity\n",
       1},
      {{"0x1.8", "0xp3", "0x1p", "0x1.8p+-3", "-0x3F800000", "0x1g.p2"},
       "",
       "\n\n\n\n\n\n",
       "zeph-image: argument 1: a hexadecimal float needs a p exponent (0x1.8p0)\n"
       "zeph-image: argument 2: not a hexadecimal float: '0xp3'\n"
       "zeph-image: argument 3: not a hexadecimal float: '0x1p'\n"
       "zeph-image: argument 4: not a hexadecimal float: '0x1.8p+-3'\n"
       "zeph-image: argument 5: a bit pattern takes no sign (a hexadecimal float has a p exponent: "
       "-0x1.8p-3)\n"
       "zeph-image: argument 6: not a hexadecimal float: '0x1g.p2'\n",
       1},
      // Out of range: the image as always, a warning, status 1. Subnormal
      // results and zeros written as zeros are values.
      {{"1e39", "-1e-50", "1e-45", "3.4028235e38", "3.4028236e38", "0e999999999999", "0x1p128", "0x1p-150"},
       "",
       "+Inf********\n-0.00000E+00\n 1.40130E-45\n 3.40282E+38\n+Inf********\n 0.00000E+00\n+Inf********\n"
       " 0.00000E+00\n",
       "zeph-image: argument 1: warning: '1e39' is beyond the range of single precision: read as infinity\n"
       "zeph-image: argument 2: warning: '-1e-50' is too small for single precision: read as zero\n"
       "zeph-image: argument 5: warning: '3.4028236e38' is beyond the range of single precision: read as "
       "infinity\n"
       "zeph-image: argument 7: warning: '0x1p128' is beyond the range of single precision: read as "
       "infinity\n"
       "zeph-image: argument 8: warning: '0x1p-150' is too small for single precision: read as zero\n",
       1},
      {{"--double", "1e309", "1e-400", "1e-320"},
       "",
       "+Inf********\n 0.00000E+00\n 9.99989E-321\n",
       "zeph-image: argument 2: warning: '1e309' is beyond the range of double precision: read as infinity\n"
       "zeph-image: argument 3: warning: '1e-400' is too small for double precision: read as zero\n",
       1},
      {{"--extended", "-1e5000", "1e-5000", "1e-4950"},
       "",
       "-Inf********\n 0.00000E+00\n 1.09356E-4950\n",
       "zeph-image: argument 2: warning: '-1e5000' is beyond the range of extended precision: read as "
       "infinity\n"
       "zeph-image: argument 3: warning: '1e-5000' is too small for extended precision: read as zero\n",
       1},
      {{},
       "1 2 1 0\n1e39 3 1 0\n",
       " 1.0\n+Inf*\n",
       "zeph-image: line 2: warning: '1e39' is beyond the range of single precision: read as infinity\n",
       1},
      // Comments in cases: a first word starting with "#"; lines still count.
      {{},
       "# cases\n1\n  # indented\n#\n\t#x 1 2 3\n2\nbad\n",
       " 1.00000E+00\n 2.00000E+00\n\n",
       "zeph-image: line 7: not a value: 'bad'\n",
       1},
      // Quotations escape what is not printable ASCII, and stay bounded.
      {{"a\x1b[2Jb"}, "", "\n", "zeph-image: argument 1: not a value: 'a\\x1b[2Jb'\n", 1},
      {{},
       std::string("\x01\x7f\x80'\\\xff", 6) + "\n",
       "\n",
       "zeph-image: line 1: not a value: '\\x01\\x7f\\x80'\\\\xff'\n",
       1},
      {{std::string(50, '\x1b')},
       "",
       "\n",
       "zeph-image: argument 1: not a value: '" +
           [] {
             std::string escaped;
             // The bound of 40 counts characters of the argument, not of the escaped text. Of the
             // 50 escape bytes, 40 are quoted at four characters each, which makes 160 characters
             // before the dots.
             for (int i = 0; i < 40; ++i) escaped += "\\x1b";
             return escaped;
           }() +
           "...'\n",
       1},
      // (Windows refuses control characters in file names.)
      {{"-f", "/nonexistent/\x1b"},
       "",
       "",
       testing::current_platform() == testing::platform::posix
           ? "zeph-image: cannot open '/nonexistent/\\x1b': No such file or directory\n"
           : "zeph-image: cannot open '/nonexistent/\\x1b': Invalid argument\n",
       1},
      // Long options by unambiguous prefix; an ambiguous one lists them.
      {{"--wi", "14", "--af", "3", "34.98715"}, "", "     3.499E+01\n", "", 0},
      {{"--exp=0", "--aft=1", "1.25"}, "", " 1.3\n", "", 0},
      {{"--ext", "--a", "17", "39.05599688688862932"}, "", " 3.90559968868886293E+01\n", "", 0},
      {{"--vers"}, "", version_text, "", 0},
      {{"--ex", "1"},
       "",
       "",
       std::string("zeph-image: option '--ex' is ambiguous; possibilities: '--exp' '--extended'\n") +
           try_help,
       2},
      {{"--f", "x"},
       "",
       "",
       std::string("zeph-image: option '--f' is ambiguous; possibilities: '--file' '--fore'\n") + try_help,
       2},
      {{"--tab=1", "2"}, "", "", std::string("zeph-image: option '--table' takes no value\n") + try_help, 2},
      {{"--wid"}, "", "", std::string("zeph-image: --width needs a value\n") + try_help, 2},
      {{"--=3"}, "", "", std::string("zeph-image: unknown option '--'\n") + try_help, 2},
      // Failures in words after the report line.
      {{"--width", "4", "-34.98715"},
       "",
       "\n",
       "zeph-image: argument 3: raised ZEPH.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiflau:215\n"
       "zeph-image: argument 3: the image needs 12 characters; --width is 4\n",
       1},
      {{"--width", "3"},
       "1.5 2 1 0\n1.5 2 2 0\n",
       "1.5\n\n",
       "zeph-image: line 2: raised ZEPH.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiflau:215\n"
       "zeph-image: line 2: the image needs 4 characters; --width is 3\n",
       1},
  };
  // Every row starts a process of its own, so no state passes from one row to the next. The checks
  // are EXPECT and not ASSERT: a wrong row is reported and the remaining rows still run.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    // The rows share the same three checks, so without the joined arguments a failure would not
    // tell which row it came from. Rows that only differ in their input show the same trace.
    SCOPED_TRACE(joined);
    const auto result = run_tool(c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST(image_tool, a_full_standard_output_is_a_failure) {
  // Each way of producing output is tried: values, the table, the help and version texts by both
  // spellings, and, with no arguments at all, cases from standard input.
  const std::vector<std::vector<std::string>> commands = {{"1", "2"},    {"--table", "1"}, {"--help"}, {"-h"},
                                                          {"--version"}, {"-V"},           {}};
  for (const auto& args : commands) {
    // front() on an empty vector is undefined, and the last command is empty, so it needs a name
    // of its own here.
    SCOPED_TRACE(args.empty() ? "standard input" : args.front());
    // Standard output goes to the device, so there is no captured text to check. The report has to
    // arrive on standard error, and the status must be 1 even for --help and --version, which
    // otherwise end with 0.
    const auto result = run_tool(args, "1\n2\n", testing::full_device);
    EXPECT_EQ(result.err,
              "zeph-image: write error: raised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR : No space left on device\n");
    EXPECT_EQ(result.status, 1);
  }
}

// A reader that has gone: the same words on every system. POSIX children
// get SIGPIPE ignored from the shell, so that the write itself fails.
#ifdef _WIN32
std::string broken_pipe_report() {
  // The TRUE makes the handles created with this structure inheritable. The child can use the pipe
  // and the error file only because of that, together with the TRUE for handle inheritance passed
  // to CreateProcessA.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  // A set-up failure is returned as the report. It cannot equal the expected message, so the test
  // fails and shows which step went wrong.
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "CreatePipe failed";
  // This must come before the child starts. The read end is inheritable too, so a child started
  // earlier would hold a reader of its own pipe and its writes would not fail.
  CloseHandle(read_end);
  const std::string err_path = ::testing::TempDir() + "zeph_image_pipe_err.txt";
  // The error text goes to a file, not to a second pipe, so nobody has to drain it while the child
  // runs; it is read once the child has ended.
  HANDLE err = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  // Without this flag CreateProcessA ignores the three standard handles set below, and the child
  // would not write to the broken pipe.
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = write_end;
  start.hStdError = err;
  PROCESS_INFORMATION child{};
  // The quotes keep a program path with blanks in one piece. The string is not const because
  // CreateProcessA takes its command line as a pointer to writable characters.
  std::string command = "\"" + testing::program_path("zeph-image") + "\" 1 2";
  const bool started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
  // The parent gives up its copies whether or not the child started, so the early return below
  // leaves neither handle open.
  CloseHandle(write_end);
  CloseHandle(err);
  if (!started) return "CreateProcess failed";
  // The report is complete only when the child has ended, so the wait has to come before the file
  // is read.
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  const std::string report = testing::read_whole_file(err_path);
  std::remove(err_path.c_str());
  return report;
}
#else
std::string broken_pipe_report() {
  // Descriptor 3 keeps the shell's captured standard output. Inside the pipeline the tool writes
  // its answers to the pipe and its errors to descriptor 3, while the right-hand side exits
  // without reading. The captured output is therefore the tool's error text alone, and that is why
  // the function returns out and not err.
  const std::string script = "trap '' PIPE; exec 3>&1; ('" + testing::program_path("zeph-image") +
                             "' -f - 2>&3 | exit 0) 3>&1 1>/dev/null";
  std::string many;
  // Each answer takes 13 bytes with its newline, so 100000 of them come to 1.3 million bytes, far
  // more than a pipe usually buffers. The tool cannot finish into the buffer before the reader has
  // gone, even if that side is slow to exit.
  for (int i = 0; i < 100000; ++i) many += "1\n";
  testing::process_options options;
  options.stdin_text = many;
  return testing::run_process({"/bin/sh", "-c", script}, options).out;
}
#endif

TEST(image_tool, a_reader_that_has_gone_is_a_broken_pipe) {
  EXPECT_EQ(broken_pipe_report(),
            "zeph-image: write error: raised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR : Broken pipe\n");
}

// Start-up runs inside the tool's failure handling: a heap limit it cannot
// meet gives the report and status 1 in every mode that starts the library.
TEST(image_tool, a_refused_start_up_is_reported) {
  // The three ways into the library: a value as an argument, cases from standard input, and the
  // table.
  const std::vector<std::vector<std::string>> commands = {{"1.5"}, {}, {"--table", "1"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.empty() ? "standard input" : args.front());
    const auto result = run_tool(args, "1\n", "", {"ZEPH_MEMORY_LIMIT=10"});
    // Nothing may be answered before start-up has succeeded, so standard output stays empty
    // although each command has a valid value to show.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "zeph-image: raised STORAGE_ERROR : heap memory limit exceeded\n");
    EXPECT_EQ(result.status, 1);
  }
  // The pair 10 and 11 fixes the boundary: the first limit is refused and the next one is enough.
  // Without this line a tool that failed under every limit would pass. A change in what start-up
  // needs from the heap can move the boundary, and then both numbers have to follow.
  EXPECT_EQ(run_tool({"1.5"}, "", "", {"ZEPH_MEMORY_LIMIT=11"}).status, 0);
}

#ifdef ZEPH_MALLOC_FAIL_LIBRARY
// A malloc refused from call N on, for every N until the run needs no
// more: each mode either runs as without the refusal or ends with the
// tool's storage_error report and status 1, whether or not the C++ run-time
// could still allocate the exception.
TEST(image_tool, a_refused_malloc_is_a_storage_error) {
  const std::vector<std::vector<std::string>> commands = {
      {"1.5"}, {"-f", "-"}, {"--table", "1.5"}, {"--help"}};
  std::string preload = "LD_PRELOAD=";
  preload += ZEPH_MALLOC_FAIL_LIBRARY;
  for (const auto& args : commands) {
    // The reference run has neither the preloaded library nor a refusal; its output is what a run
    // that survives must reproduce.
    const auto normal = run_tool(args, "2\n");
    bool ran_normally = false;
    // As n grows the refusal comes later, until the run ends before reaching it and succeeds,
    // which stops the loop. The limit of 400 only keeps a mode that never succeeds from looping
    // for ever; the check after the loop then reports it.
    for (int n = 1; n <= 400 && !ran_normally; ++n) {
      SCOPED_TRACE(args.front() + ", malloc refused from call " + std::to_string(n));
      const auto result = run_tool(args, "2\n", "", {preload, "ZEPH_MALLOC_FAIL_FROM=" + std::to_string(n)});
      ran_normally = result.status == 0;
      if (ran_normally) {
        // Status 0 alone is not enough: a run that lost part of its output and still ended with 0
        // would be caught here.
        EXPECT_EQ(result.out, normal.out);
      } else {
        EXPECT_EQ(result.err, "zeph-image: raised STORAGE_ERROR : heap exhausted\n");
        EXPECT_EQ(result.status, 1);
      }
    }
    // Without this check, a mode that failed with the right report at every n would pass. If a
    // mode comes to need 400 or more allocations, the limit in the loop has to grow.
    EXPECT_TRUE(ran_normally) << args.front();
  }
}
#endif

TEST(image_tool, short_options_and_prefixes_are_the_long_ones) {
  const std::string help = run_tool({"--help"}).out;
  // Two empty outputs would also compare equal, so the text is first shown to be real help before
  // the other spellings are compared with it.
  EXPECT_NE(help.find("Usage: zeph-image"), std::string::npos);
  EXPECT_EQ(run_tool({"-h"}).out, help);
  EXPECT_EQ(run_tool({"--he"}).out, help);
  EXPECT_EQ(run_tool({"--h"}).out, help);
  EXPECT_EQ(run_tool({"-V"}).out, run_tool({"--version"}).out);
  EXPECT_EQ(run_tool({"--v"}).out, run_tool({"--version"}).out);
}

// The path is taken from the parent of the test source directory. A file that cannot be opened
// gives an empty string and no error of its own; the searches in the callers then fail.
std::string source_file(const std::string& path) {
  std::ifstream in(std::string(ZEPH_TEST_SOURCE_DIR) + "/../" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Finds word only where it stands alone. The hyphen counts as part of a word, so -f is not found
// inside --file, nor --exp inside a longer option that starts with it. Digits, blanks, quotes and
// the equals sign end a word.
bool has_word(const std::string& text, const std::string& word) {
  auto is_part = [](char c) { return c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // A rejected match must not end the search. In "--file -f" the word -f first turns up at 1,
  // behind a hyphen, and is refused; going on from the next character finds it at 7, where it
  // stands alone.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    // The tests for the two ends of the text come first, so that no character is read before its
    // start or past its end.
    if ((at == 0 || !is_part(text[at - 1])) && (end == text.size() || !is_part(text[end]))) return true;
  }
  return false;
}

// The manual page and the completion know every option that --help lists.
TEST(image_tool, manual_page_and_completion_cover_the_options) {
  const std::string manual = source_file("tools/image/zeph-image.1.in");
  const std::string completion = source_file("tools/image/zeph-image.bash");
  std::istringstream help(run_tool({"--help"}).out);
  std::size_t options = 0;
  for (std::string line; std::getline(help, line);) {
    // Option lines begin with two blanks and a hyphen, or with six blanks and two hyphens when
    // there is no short form. A change to the indentation of the help text would make lines drop
    // out here, which the count at the end catches.
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (!word.starts_with('-')) continue;
      // In a pair such as "-f, --file" the comma clings to the short form and would spoil both
      // searches.
      if (word.ends_with(',')) word.pop_back();
      SCOPED_TRACE(word);
      std::string in_manual;
      // The page's source writes each hyphen as a backslash and a hyphen, so --aft is looked for
      // as \fB\-\-aft\fR. The font marks on both sides make the match exact: --exp cannot be
      // satisfied by the entry of a longer option.
      for (const char c : word) in_manual += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(manual.find("\\fB" + in_manual + "\\fR"), std::string::npos);
      EXPECT_TRUE(has_word(completion, word));
      ++options;
    }
  }
  // Guards against a loop that matched nothing or too little. Every spelling counts, so an option
  // with a short and a long form adds two, and a new option in the help text needs a new number
  // here.
  EXPECT_EQ(options, 13u);
  // The build puts the project's version, which --version shows, on the title line.
  EXPECT_NE(manual.find(".TH ZEPH-IMAGE 1 2026 \"Zeph @PROJECT_VERSION@\""), std::string::npos);
  EXPECT_TRUE(run_tool({"--version"}).out.starts_with("zeph-image (Zeph) " ZEPH_PROJECT_VERSION "\n"));
  for (const char* section : {".SH SEE ALSO", ".SH BUGS", ".SH AUTHOR", ".SH COPYRIGHT", ".SH EXIT STATUS"}) {
    EXPECT_NE(manual.find(section), std::string::npos) << section;
  }
}

// Drives the completion function as bash would: COMP_WORDS holds the words
// up to the cursor, split where bash splits them ("=" is a word of its
// own by default). Each reply is printed between brackets.
std::string complete(const std::string& folder, const std::string& words) {
  // Bash itself parses the words, so quotes in them work as on a command line: 'my c' is one word
  // and '' is an empty one. The steps are joined by &&, so a failure on the way prints no replies.
  // printf repeats its format for each reply, and with no replies it still prints one empty pair
  // of brackets, which is what --fore '' expects.
  const std::string script = "source '" + std::string(ZEPH_TEST_SOURCE_DIR) +
                             "/../tools/image/zeph-image.bash' && cd '" + folder + "' && COMP_WORDS=(" +
                             words +
                             ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _zeph_image && "
                             "printf '[%s]' \"${COMPREPLY[@]}\"";
  return testing::run_process({"/bin/bash", "-c", script}).out;
}

TEST(image_tool, completion_keeps_file_names_whole) {
  if (testing::current_platform() != testing::platform::posix)
    GTEST_SKIP() << "bash completion is for POSIX shells";
  const std::string folder = ::testing::TempDir() + "zeph_image_completion";
  // Files left by an earlier run would turn up among the replies, since the row ending in a bare =
  // lists the whole folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  // Each stream is a temporary, closed at the end of its statement, so the files exist in full
  // before bash looks at them. One name has a blank in it, which a completion that splits on
  // blanks would break in two.
  for (const char* name : {"my cases.txt", "plain.txt", "notes"}) std::ofstream(folder + "/" + name) << "1\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zeph-image -f my", "[my cases.txt]"},
      {"zeph-image --file 'my c'", "[my cases.txt]"},
      {"zeph-image --fi p", "[plain.txt]"},
      {"zeph-image --file = my", "[my cases.txt]"},
      {"zeph-image --file =", "[my cases.txt][notes][plain.txt]"},
      {"zeph-image --file=my", "[--file=my cases.txt]"},
      {"zeph-image -fmy", "[-fmy cases.txt]"},
      {"zeph-image --fore ''", "[]"},
      {"zeph-image --ex", "[--exp][--extended]"},
      {"zeph-image --do", "[--double]"},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(words);
    std::string replies = complete(folder, words);
    // compgen lists in the order the directory gives; sort the replies.
    std::vector<std::string> each;
    // Cuts the text after each closing bracket: "[notes][plain.txt]" becomes two pieces of 7 and
    // 11 characters, brackets included. This relies on printf closing every reply and on no file
    // name holding a bracket.
    for (std::size_t at = 0; at < replies.size();) {
      const std::size_t end = replies.find(']', at) + 1;
      each.push_back(replies.substr(at, end - at));
      at = end;
    }
    std::sort(each.begin(), each.end());
    std::string sorted;
    // The pieces are joined again in byte order, so the expected texts above have to list their
    // replies in that order as well.
    for (const auto& reply : each) sorted += reply;
    EXPECT_EQ(sorted, expected);
  }
  std::filesystem::remove_all(folder);
}

TEST(image_tool, a_table_with_failed_layouts_fails) {
  // The first four hex digits, 3FFF, are the sign and exponent, and the other sixteen are the
  // significand. Its top bit, the explicit integer bit, is clear in 4000000000000000; with
  // 8000000000000000 the value would be 1. No layout can show such a value, so all 28 fail. The
  // value is argument 2 because --table counts as the first.
  const auto result = run_tool({"--table", "0x3FFF4000000000000000"});
  EXPECT_NE(result.out.find("Aft 6   CONSTRAINT_ERROR"), std::string::npos) << result.out;
  EXPECT_EQ(
      result.err,
      "zeph-image: argument 2: 28 of 28 layouts failed\n"
      "zeph-image: argument 2: '0x3FFF4000000000000000' is an unnormal (exponent field neither 0 nor all "
      "ones, integer bit clear), which has no image\n");
  EXPECT_EQ(result.status, 1);
}

// Files of cases, standard input and values, in command-line order; each
// file counts its own lines.
TEST(image_tool, files_of_cases) {
  const std::string first = ::testing::TempDir() + "zeph_image_cases_1.txt";
  const std::string second = ::testing::TempDir() + "zeph_image_cases_2.txt";
  std::ofstream(first) << "1\n\nbad\n2 3 1 0";
  std::ofstream(second) << "0x40000000\n";
  // In order: the first file gives 1, an empty line for the bad case and 2.0 in its own layout;
  // standard input gives 4; the second file gives 2; then come the value 5 and the second file
  // again, which is read afresh. The three spellings of the file option are mixed on purpose.
  const auto result = run_tool({"--file", first, "-", "-f" + second, "5", "-f", second}, "4\n");
  EXPECT_EQ(result.out, " 1.00000E+00\n\n  2.0\n 4.00000E+00\n 2.00000E+00\n 5.00000E+00\n 2.00000E+00\n");
  EXPECT_EQ(result.err, "zeph-image: " + first + ": line 3: not a value: 'bad'\n");
  EXPECT_EQ(result.status, 1);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

TEST(image_tool, help_goes_to_standard_output) {
  const auto result = run_tool({"--help"});
  EXPECT_EQ(result.status, 0);
  // Help that was asked for is ordinary output with status 0, unlike a refused command line, which
  // writes to standard error and ends with 2.
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Usage: zeph-image"), std::string::npos);
}

TEST(image_tool, table_of_the_demonstration_value) {
  std::ifstream golden(std::string(ZEPH_TEST_SOURCE_DIR) + "/tools/golden/table_34.98715.txt");
  std::stringstream expected;
  expected << golden.rdbuf();
  const auto result = run_tool({"--table", "34.98715"});
  // The whole grid is compared byte for byte, so any change to its spacing or headings needs a new
  // golden file. If that file cannot be read, the expected text is empty and the check fails.
  EXPECT_EQ(result.out, expected.str());
  EXPECT_EQ(result.status, 0);
}

// Lines of exactly "0x" and 8 hex digits take the fast path; the same
// pattern after a blank takes the general one. Both must give the same
// bytes for every layout: the boundaries of each class of encoding, and
// random patterns of every exponent.
TEST(image_tool, the_bit_pattern_fast_path_gives_the_general_bytes) {
  // Both zeros, the smallest and the largest subnormal, the smallest normal, 1 and the value just
  // below it, 100, the largest finite values, both infinities, several NaNs and the single nearest
  // to 34.98715.
  std::vector<std::uint32_t> patterns = {
      0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000, 0x3F800000, 0x3F7FFFFF, 0x42C80000,
      0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0x7F800001, 0xFFFFFFFF, 0x420BF2D7};
  // The fixed seed gives the same patterns in every run, so a failure can be repeated. With 20000
  // patterns over 256 exponent values, each exponent comes up about 78 times.
  std::mt19937 random(16);
  for (int i = 0; i < 20000; ++i) patterns.push_back(static_cast<std::uint32_t>(random()));
  std::string fast, general;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    char line[16];
    // The three forms vary the case of the prefix and of the digits. All are padded to eight
    // digits, because the number of digits decides the type and a shorter one would not be a bit
    // pattern. Ten characters and the final zero fit in the buffer.
    std::snprintf(line, sizeof line, i % 3 == 0 ? "0x%08x" : i % 3 == 1 ? "0X%08X" : "0x%08X", patterns[i]);
    fast += std::string(line) + "\n";
    general += std::string(" ") + line + "\n";
  }
  const std::vector<std::vector<std::string>> layouts = {{},
                                                         {"--aft", "0", "--exp", "0"},
                                                         {"--fore", "0", "--aft", "17", "--exp", "1"},
                                                         {"--fore", "40", "--aft", "9", "--exp", "0"},
                                                         {"--fore", "255", "--aft", "255", "--exp", "255"},
                                                         {"--extended", "--aft", "3"}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.empty() ? "defaults" : layout[1]);
    const auto by_fast = run_tool(layout, fast);
    const auto by_general = run_tool(layout, general);
    // Two empty or cut outputs could also be equal; the count shows that every pattern got its
    // answer.
    EXPECT_EQ(std::count(by_fast.out.begin(), by_fast.out.end(), '\n'), static_cast<long>(patterns.size()));
    // A plain comparison keeps a failure short. With Fore and Aft at 255 each answer is over 500
    // characters, so EXPECT_EQ would have more than ten million bytes to print.
    EXPECT_TRUE(by_fast.out == by_general.out);
    EXPECT_EQ(by_fast.err, "");
    EXPECT_EQ(by_fast.status, 0);
  }
  // Near misses are no bit patterns, and fail as the general path says.
  const auto misses = run_tool({}, "0x3F80000G\n0x3F8000\n0x3F800000\r\n");
  // A wrong digit and a pattern of six digits give empty lines. The third line has a carriage
  // return at its end, which is taken as a blank, so it still reads as 1.
  EXPECT_EQ(misses.out, "\n\n 1.00000E+00\n");
  EXPECT_EQ(misses.status, 1);
}

// Lines that are a plain decimal alone take the decimal fast path; after a
// blank they take the general one. Both give the same bytes: random
// decimals of every magnitude, subnormal and out of range ones included
// (those leave the fast path for their warning).
TEST(image_tool, the_decimal_fast_path_gives_the_general_bytes) {
  std::mt19937 random(17);
  std::string fast, general;
  for (int i = 0; i < 20000; ++i) {
    char line[48];
    // A fraction in [0, 1) is scaled by 2^-150 to 2^149. That reaches below the smallest single
    // subnormal, 2^-149, and above the largest single, just under 2^128, so both kinds of warning
    // can occur. The remainder is cast to int before 150 is taken off, since an unsigned
    // difference would wrap.
    const double magnitude =
        std::ldexp(static_cast<double>(random()) / 4294967296.0, static_cast<int>(random() % 300) - 150);
    // One form in four is negative. Near 2^149 the %.12f form has 45 digits before the point and
    // does not fit; snprintf cuts it to 47 characters, which is still a decimal. Very small
    // magnitudes print as plain zeros in that form and draw no warning. Both inputs take the same
    // text, so neither effect can make them differ.
    std::snprintf(line, sizeof line,
                  i % 4 == 0   ? "%.9g"
                  : i % 4 == 1 ? "-%.3e"
                  : i % 4 == 2 ? "%.12f"
                               : "%.1E",
                  magnitude);
    fast += std::string(line) + "\n";
    general += std::string(" ") + line + "\n";
  }
  for (const auto& layout :
       std::vector<std::vector<std::string>>{{}, {"--fore", "0", "--aft", "9", "--exp", "0"}}) {
    SCOPED_TRACE(layout.empty() ? "defaults" : layout[1]);
    const auto by_fast = run_tool(layout, fast);
    const auto by_general = run_tool(layout, general);
    EXPECT_EQ(std::count(by_fast.out.begin(), by_fast.out.end(), '\n'), 20000);
    EXPECT_TRUE(by_fast.out == by_general.out);
    // The messages carry line numbers and quote the value, so this also shows that the leading
    // blank changes neither.
    EXPECT_TRUE(by_fast.err == by_general.err);
    // Makes sure that the random decimals did include values out of range; otherwise the
    // comparison of the messages could be one of two empty texts.
    EXPECT_NE(by_fast.err.find("warning"), std::string::npos);
  }
}

// Every byte in every digit place: the fast path takes exactly the hex
// digits, and whatever it refuses, the general path reports as before.
TEST(image_tool, the_fast_path_reads_every_byte_as_the_general_path_does) {
  std::string fast, general;
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      // A newline would split the line in two and upset the pairing of cases and answers. That
      // leaves 255 bytes in each of 8 places, 2040 lines in all.
      if (byte == '\n') continue;
      // The line is built afresh each time, so only one place differs from a valid pattern. No
      // single changed digit can turn this one into an infinity or a NaN, so each accepted line
      // gives a finite image with exactly one E, which the count below relies on: 10 digits and 6
      // letters in two cases make 22 for each place.
      std::string line = "0x0123abCD";
      line[2 + place] = static_cast<char>(byte);
      fast += line + "\n";
      general += " " + line + "\n";
    }
  }
  const auto by_fast = run_tool({}, fast);
  const auto by_general = run_tool({}, general);
  EXPECT_TRUE(by_fast.out == by_general.out);
  EXPECT_TRUE(by_fast.err == by_general.err);
  // 22 hex digits in each place give images; every other byte fails.
  EXPECT_EQ(std::count(by_fast.out.begin(), by_fast.out.end(), 'E'), 8 * 22);
  EXPECT_EQ(by_fast.status, 1);
}

// Gives the 20-digit form the tool reads as extended: four digits of sign and exponent, then
// sixteen of significand. The zero padding is essential, since the tool tells the types apart by
// the number of digits. With prefix and final zero the text takes 23 of the 24 characters.
std::string hex_bits(extended_bits value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%04X%016llX", value.sign_exponent,
                static_cast<unsigned long long>(value.significand));
  return text;
}

TEST(image_tool, agrees_with_the_library_on_the_worked_examples) {
  std::string input, expected;
  for (const auto& e : testing::worked_examples()) {
    // The value goes in as bits, not as a decimal, so nothing is rounded on the way and any
    // difference comes from the image. Each line carries its own Fore, Aft and Exp, which lets one
    // run of the tool cover all the examples.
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
