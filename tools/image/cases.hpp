// One case of the tool: a value and its layout, turned into one output line
// on the library's standard output, or an empty line and a message.
#pragma once

#include <string>
#include <string_view>

namespace zeph::tool {

struct layout {
  int fore = 2;
  int aft = 5;
  int exp = 3;
  int width = -1;  // >= 0: right-justified into this many characters
};

/// Where a case came from, for its messages: "line 3", "argument 2".
struct place {
  const char* kind;
  long index;
  std::string text() const { return std::string(kind) + " " + std::to_string(index); }
};

/// Writes the image of `text` under `shape` as one line; on a failure of
/// the case writes an empty line and reports "zeph-image: PLACE: ..." on
/// standard error. Returns false when the case failed.
bool run_case(std::string_view text, const layout& shape, bool extended, const place& where);

/// Reads cases "VALUE [FORE AFT EXP]" from standard input, a line each;
/// returns false when any case failed.
bool run_lines(const layout& shape, bool extended);

/// The human-readable table of one value; false when the value is bad.
bool run_table(std::string_view text, bool extended);

/// Reports a message on standard error, prefixed with the tool's name.
void complain(const std::string& message);

}  // namespace zeph::tool
