// zeph-image: the image of any single, double or extended value under
// any Fore, Aft and Exp, from the command line or a line at a time from
// files and standard input. Exit status 0 when every case succeeded, 1 when
// any failed or the tool itself failed, 2 on a usage error.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <zeph/failure.hpp>
#include <zeph/fault_scope.hpp>
#include <zeph/library.hpp>

#include "cases.hpp"
#include "failure_report.hpp"
#include "options.hpp"
#include "output.hpp"
#include "start_up.hpp"
#include "version.hpp"

namespace {

using zeph::tool::message;

constexpr std::string_view usage =
    "Usage: zeph-image [OPTION...] [VALUE | - ...]\n"
    "       zeph-image --table [--double | --extended] VALUE\n"
    "       zeph-image -h | --help | -V | --version\n"
    "\n"
    "Prints the image of each VALUE under Fore (characters before the point),\n"
    "Aft (digits after it) and Exp (exponent width, 0 for none), one line each.\n"
    "Each FILE of --file, and '-' (standard input), gives cases a line each:\n"
    "'VALUE' or 'VALUE FORE AFT EXP'; blank lines, and lines whose first word\n"
    "starts with '#', are skipped. With no VALUE and no FILE, cases come from\n"
    "standard input. Sources run in the order given. A failing case gives an\n"
    "empty line and a message on standard error.\n"
    "\n"
    "VALUE is a decimal (34.98715, -1e-5, .5), a hexadecimal float (0x1p4,\n"
    "-0x1.8p-3), inf, -inf or nan, read as the nearest single-precision value\n"
    "(double with --double, extended with --extended); or 0x with 8 hex digits\n"
    "(single-precision bits), 16 (double-precision bits) or 20 (extended bits:\n"
    "sign and exponent, then the significand with its integer bit). A value\n"
    "out of its type's range gives its image (infinity or zero) and a warning.\n"
    "\n"
    "  -f, --file FILE              read cases from FILE ('-': standard input);\n"
    "                               may be given several times\n"
    "      --fore N, --aft N, --exp N\n"
    "                               layout, 0 to 255 (defaults 2, 5, 3)\n"
    "      --width W                right-justify into W characters (1 to 5190);\n"
    "                               not with --fore\n"
    "      --double                 read decimals as double-precision values\n"
    "      --extended               read decimals as extended values\n"
    "      --table                  bits, exact value and a grid of layouts;\n"
    "                               not with --fore, --aft, --exp or --width\n"
    "  -h, --help                   show this help\n"
    "  -V, --version                show the version\n"
    "Long options may be shortened to any prefix that names only one.\n"
    "\n"
    "Exit status: 0 when every case succeeded; 1 when any case or table layout\n"
    "failed or a value was out of range, an input could not be read, output\n"
    "could not be written ('zeph-image: write error: ...') or the tool failed;\n"
    "2 on a usage error.\n"
    "\n"
    "Examples:\n"
    "  zeph-image 34.98715                 ->  3.49871E+01\n"
    "  zeph-image --aft 3 --exp 0 0x420BF2D7  -> 34.987\n"
    "  printf '1.5 3 2 0\\n' | zeph-image  ->   1.50\n";

constexpr std::string_view version_tail =
    "\n"
    "Copyright (C) 2026 the Zeph authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

bool run(const zeph::tool::options& o) {
  if (o.table) return zeph::tool::run_table(o.operands.front().text, o.type, o.operands.front().index);
  bool ok = true;
  for (const auto& item : o.operands) {
    ok = (item.lines ? zeph::tool::run_lines(item.text, o.shape, o.type)
                     : zeph::tool::run_case(item.text, o.shape, o.type, {{}, "argument", item.index})) &&
         ok;
  }
  return ok;
}

int run_tool(int argc, char** argv) {
  zeph::tool::options o;
  try {
    o = zeph::tool::parse_options(argc, argv);
  } catch (const zeph::tool::usage_error& error) {
    (message() << error.what).send();
    (void)std::fputs("Try 'zeph-image --help' for more information.\n", stderr);
    return 2;
  }
  if (o.help || o.version) {
    if (o.help) {
      zeph::tool::write_output(usage);
    } else {
      zeph::tool::write_output("zeph-image (Zeph) ");
      zeph::tool::write_output(zeph::version);
      zeph::tool::write_output(version_tail);
    }
    zeph::tool::flush_output();
    return 0;
  }
  zeph::library_start_up();
  const bool ok = run(o);
  zeph::tool::flush_output();
  zeph::library_shutdown();
  return ok ? 0 : 1;
}

void report(std::string_view prefix, const zeph::exception_occurrence& occurrence) {
  std::array<char, zeph::max_failure_text> text;
  (message() << prefix << std::string_view(text.data(), zeph::format_failure(occurrence, text))).send();
}

// What is complete reaches standard output before the report; a write that
// fails now has nothing more to add.
void flush_before_report() {
  try {
    zeph::tool::flush_output();
  } catch (const zeph::failure&) {
  }
}

// A failure that could not even be thrown (no storage for it) ends here,
// with the tool's own report and nothing that needs the heap.
[[noreturn]] void report_unhandled(const zeph::exception_occurrence& occurrence) {
  report("", occurrence);
  std::_Exit(1);
}

}  // namespace

// Everything after the fault handler, start-up included, runs inside the
// try, so that every failure ends with its one-line report and status 1.
int main(int argc, char** argv) {
  const zeph::fault_scope main_thread;
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  zeph::set_unhandled_failure_handler(&report_unhandled);
  try {
    return run_tool(argc, argv);
  } catch (const zeph::device_error& raised) {
    report("write error: ", raised.occurrence());
  } catch (const zeph::failure& raised) {
    flush_before_report();
    report("", raised.occurrence());
  } catch (const std::bad_alloc&) {
    flush_before_report();
    report("", zeph::make_occurrence(zeph::failure_id::storage_error, "heap exhausted"));
  }
  return 1;
}
