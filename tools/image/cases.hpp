// One case of the tool: a value and its layout, turned into one output line,
// or an empty line and a message; and the sources of cases, read a line at
// a time with bounded storage.
#pragma once

#include <cstddef>
#include <string_view>
#include <zeph/failure.hpp>

#include "value.hpp"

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
/// standard error, then what it can say of the failure in words. A value
/// out of its type's range gives its image and a warning. Returns false
/// when the case failed or warned.
bool run_case(std::string_view text, const layout& shape, precision type, const place& where);

/// The library's one-line report of `raised`, after the place.
void report_failure(const failure& raised, const place& where);

/// A line in words for a failure the tool can explain: an image longer
/// than --width, an unnormal; nothing for any other.
void explain_failure(const exception_occurrence& occurrence, std::string_view text, const value& v,
                     const layout& shape, const place& where);

/// The warning of a value read out of its type's range; false when there
/// was one.
bool warn_of_range(std::string_view text, const value& v, const place& where);

/// The line in words for an unnormal (exponent field neither 0 nor all
/// ones, integer bit clear), which has no image; nothing for other values.
void explain_unnormal(std::string_view text, const value& v, const place& where);

/// Reads cases "VALUE [FORE AFT EXP]" a line each from the file at `path`,
/// or from standard input when `path` is "-"; blank lines and lines whose
/// first word starts with "#" are no cases.
/// Pending output is flushed before each read, so that each image appears
/// as soon as its line has been read. Returns false when any case failed
/// or the input could not be read.
bool run_lines(const char* path, const layout& shape, precision type);

/// The human-readable table of one value; false when the value is bad or
/// any layout of the grid failed.
bool run_table(std::string_view text, precision type, long index);

}  // namespace zeph::tool
