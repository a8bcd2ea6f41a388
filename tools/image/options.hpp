// The command line of zeph-image: options, their values and the operands,
// checked whole before anything is written.
#pragma once

#include <string>
#include <vector>

#include "cases.hpp"

namespace zeph::tool {

/// One operand in command-line order: a VALUE, or a source of lines (a
/// file, or standard input as "-").
struct operand {
  const char* text;
  int index;  // in argv
  bool lines;
};

struct options {
  layout shape;
  precision type = precision::single;
  bool table = false;
  bool help = false;
  bool version = false;
  std::vector<operand> operands;
};

/// A command line that cannot run; `what` says why.
struct usage_error {
  std::string what;
};

/// Reads the whole command line; throws usage_error.
options parse_options(int argc, char** argv);

}  // namespace zeph::tool
