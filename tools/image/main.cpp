// zeph-image: the image of any single-precision or extended value under
// any Fore, Aft and Exp, from the command line or a line at a time from
// standard input. Exit status 0 when every case succeeded, 1 when any
// failed, 2 on a usage error.
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zeph/failure.hpp>
#include <zeph/image.hpp>
#include <zeph/library.hpp>

#include "cases.hpp"
#include "start_up.hpp"
#include "value.hpp"
#include "version.hpp"

namespace {

using zeph::tool::complain;

constexpr char usage[] =
    "Usage: zeph-image [--fore N] [--aft N] [--exp N] [--extended] [--width W] [VALUE...]\n"
    "       zeph-image --table [--extended] VALUE\n"
    "       zeph-image --help | --version\n"
    "\n"
    "Prints the image of each VALUE under Fore (characters before the point),\n"
    "Aft (digits after it) and Exp (exponent width, 0 for none), one line each.\n"
    "With no VALUE, reads lines 'VALUE [FORE AFT EXP]' from standard input.\n"
    "\n"
    "VALUE is a decimal (34.98715, -1e-5, .5), inf, -inf or nan, read as the\n"
    "nearest single-precision value (extended with --extended); or 0x with 8 hex\n"
    "digits (single-precision bits) or 20 hex digits (extended bits: sign and\n"
    "exponent, then the significand with its integer bit).\n"
    "\n"
    "  --fore N, --aft N, --exp N   layout, 0 to 255 (defaults 2, 5, 3)\n"
    "  --width W                    right-justify into W characters, no Fore\n"
    "  --extended                   read decimals as extended values\n"
    "  --table                      bits, exact value and a grid of layouts\n"
    "\n"
    "Examples:\n"
    "  zeph-image 34.98715                 ->  3.49871E+01\n"
    "  zeph-image --aft 3 --exp 0 0x420BF2D7  -> 34.987\n"
    "  printf '1.5 3 2 0\\n' | zeph-image  ->   1.50\n";

struct options {
  zeph::tool::layout shape;
  bool extended = false;
  bool table = false;
  std::vector<std::pair<int, std::string_view>> values;  // argv index, text
};

enum class outcome { run, help, version };

struct usage_error {
  std::string what;
};

int field_option(std::string_view name, std::string_view text, long high) {
  const auto number = zeph::tool::parse_number(text, 0, high);
  if (!number)
    throw usage_error{"--" + std::string(name) + " needs a number from 0 to " + std::to_string(high)};
  return static_cast<int>(*number);
}

// One option `name`, whose value (if it takes one) `next` gives; returns
// whether it ends the parse with help or the version.
std::optional<outcome> take_option(std::string_view name, options& o,
                                   const std::function<std::string_view()>& next) {
  if (name == "help") return outcome::help;
  if (name == "version") return outcome::version;
  if (name == "extended") {
    o.extended = true;
  } else if (name == "table") {
    o.table = true;
  } else if (name == "fore") {
    o.shape.fore = field_option(name, next(), 255);
  } else if (name == "aft") {
    o.shape.aft = field_option(name, next(), 255);
  } else if (name == "exp") {
    o.shape.exp = field_option(name, next(), 255);
  } else if (name == "width") {
    o.shape.width = field_option(name, next(), static_cast<long>(zeph::max_image_length));
  } else {
    throw usage_error{"unknown option '--" + std::string(name) + "'"};
  }
  return std::nullopt;
}

// Options start with "--"; anything else, "-1.5" included, is a value.
outcome parse(int argc, char** argv, options& o) {
  bool only_values = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (only_values || !arg.starts_with("--")) {
      o.values.emplace_back(i, arg);
      continue;
    }
    if (arg == "--") {
      only_values = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
    auto next = [&]() -> std::string_view {
      if (equals != std::string_view::npos) return arg.substr(equals + 1);
      if (i + 1 >= argc) throw usage_error{"--" + std::string(name) + " needs a value"};
      return argv[++i];
    };
    if (const auto done = take_option(name, o, next)) return *done;
  }
  if (o.table && o.values.size() != 1) throw usage_error{"--table takes exactly one VALUE"};
  return outcome::run;
}

bool run(const options& o) {
  if (o.table) return zeph::tool::run_table(o.values.front().second, o.extended);
  if (o.values.empty()) return zeph::tool::run_lines(o.shape, o.extended);
  bool ok = true;
  for (const auto& [index, text] : o.values)
    ok = zeph::tool::run_case(text, o.shape, o.extended, {"argument", index}) && ok;
  return ok;
}

int run_with_library(const options& o) {
  zeph::library_start_up();
  // Standard output starts unbuffered; bulk output wants a real buffer, and
  // a static one outlives the flush at exit.
  static char output_buffer[1 << 16];
  zeph::make_buffered(zeph::standard_output(), sizeof output_buffer, output_buffer);
  try {
    const bool ok = run(o);
    zeph::flush(zeph::standard_output());
    zeph::library_shutdown();
    return ok ? 0 : 1;
  } catch (const zeph::failure& raised) {
    std::array<char, zeph::max_failure_text> text;
    complain(std::string(text.data(), zeph::format_failure(raised.occurrence(), text)));
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  options o;
  try {
    switch (parse(argc, argv, o)) {
      case outcome::help:
        return std::fputs(usage, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
      case outcome::version: {
        // One fputs: the printf of mingw's C library reports no write error.
        const std::string line = std::string("zeph-image ") + zeph::version + "\n";
        return std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
      }
      case outcome::run:
        break;
    }
  } catch (const usage_error& error) {
    complain(error.what);
    (void)std::fputs("Try 'zeph-image --help' for more information.\n", stderr);
    return 2;
  }
  return run_with_library(o);
}
