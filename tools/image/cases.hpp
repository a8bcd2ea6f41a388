// One case of the tool: a value and its layout, turned into one output line,
// or an empty line and a message; and the sources of cases, read a line at
// a time with bounded storage.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeph::tool {

struct layout {
  int fore = 2;
  int aft = 5;
  int exp = 3;
  int width = -1;  // >= 1: right-justified into this many characters
};

/// Where a case came from, for its messages: "line 3", "cases.txt: line 3",
/// "argument 2".
struct place {
  std::string_view file;  // empty for standard input and arguments
  const char* kind;
  long index;
};

/// Longest line read as a case; a longer one fails without being held.
inline constexpr std::size_t max_line_length = 4096;

/// Writes the image of `text` under `shape` as one line; on a failure of
/// the case writes an empty line and reports "zeph-image: PLACE: ..." on
/// standard error. Returns false when the case failed.
bool run_case(std::string_view text, const layout& shape, bool extended, const place& where);

/// Reads cases "VALUE [FORE AFT EXP]" a line each from the file at `path`,
/// or from standard input when `path` is "-"; blank lines are no cases.
/// Pending output is flushed before each read, so that each image appears
/// as soon as its line has been read. Returns false when any case failed
/// or the input could not be read.
bool run_lines(const char* path, const layout& shape, bool extended);

/// The human-readable table of one value; false when the value is bad or
/// any layout of the grid failed.
bool run_table(std::string_view text, bool extended, long index);

}  // namespace zeph::tool
