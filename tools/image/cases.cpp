// Running cases: each image is laid out in place in the pending output by
// the library's image routine; failures of a case are reported and the run
// goes on, so that output lines stay aligned with input lines.
#include "cases.hpp"

#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <zeph/failure.hpp>
#include <zeph/real_io.hpp>

#include "input.hpp"
#include "output.hpp"
#include "value.hpp"

namespace zeph::tool {
namespace {

// A message that starts with the place of its case.
message at(const place& where) {
  message line;
  if (!where.file.empty()) line << escaped{where.file} << ": ";
  line << where.kind << " " << where.index;
  return line;
}

void end_line() {
  *output_room(1) = '\n';
  commit_output(1);
}

// A failed case still gives its line, so that output stays aligned.
bool fail_case() {
  end_line();
  return false;
}

// Lays the image out in place; nothing is committed when it fails.
void write_image(const value& v, const layout& shape) {
  const auto aft = static_cast<field>(shape.aft), exp = static_cast<field>(shape.exp);
  char* at = output_room(max_image_length + 1);
  if (shape.width < 0) {
    const std::size_t length = set_image_real(v.bits, at, 0, static_cast<field>(shape.fore), aft, exp);
    return commit_output(length);
  }
  const auto width = static_cast<std::size_t>(shape.width);
  put(std::span<char>(at, width), v.bits, aft, exp);
  commit_output(width);
}

// Up to five words of a line; a fifth means too many.
struct words {
  std::array<std::string_view, 5> word;
  std::size_t size = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

words split(std::string_view line) {
  words found;
  std::size_t at = 0;
  while (found.size < found.word.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    found.word[found.size++] = line.substr(start, at - start);
  }
  return found;
}

// The common lines of bulk input, a single-precision bit pattern or a
// plain decimal read as single precision, alone, go straight to the image
// routine. A single-precision value is always a normal encoding, so the
// routine cannot fail, and its image is at most 3 x 255 + 2 characters.
// The bytes are those of run_case.
bool fast_line(std::string_view line, const layout& shape, precision type) {
  if (shape.width >= 0) return false;
  float single;
  std::uint32_t bits;
  if (single_bits_line(line, bits)) {
    std::memcpy(&single, &bits, sizeof single);
  } else if (type != precision::single || !single_decimal_line(line, single)) {
    return false;
  }
  char* at = output_room(3 * 255 + 3);
  const std::size_t length = set_image_real(to_extended_bits(single), at, 0, static_cast<field>(shape.fore),
                                            static_cast<field>(shape.aft), static_cast<field>(shape.exp));
  at[length] = '\n';
  commit_output(length + 1);
  return true;
}

// A blank line and a comment, whose first word starts with "#", are no
// cases: they give no output line.
bool run_line(std::string_view line, layout shape, precision type, const place& where) {
  const words found = split(line);
  const auto& word = found.word;
  if (found.size == 0 || word[0].starts_with('#')) return true;
  if (found.size != 1 && found.size != 4) {
    (at(where) << ": expected VALUE or VALUE FORE AFT EXP").send();
    return fail_case();
  }
  if (found.size == 4) {
    int* fields[] = {&shape.fore, &shape.aft, &shape.exp};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto number = parse_number(word[i + 1], 0, 255);
      if (!number) {
        (at(where) << ": not a number from 0 to 255: " << quoted{word[i + 1]}).send();
        return fail_case();
      }
      *fields[i] = static_cast<int>(*number);
    }
  }
  return run_case(word[0], shape, type, where);
}

constexpr std::size_t block = std::size_t{1} << 16;

// One source is read at a time; its unfinished line stays at the front.
std::array<char, block + max_line_length + 1> line_buffer;

// Lines of one source, cut out of blocks as they arrive. A line longer
// than max_line_length fails when that is known and the rest of it is
// skipped, so the buffer never holds more than a block and one line.
class line_reader {
 public:
  line_reader(std::string_view file, const layout& shape, precision type)
      : file_(file), shape_(shape), type_(type) {}

  // Takes the lines that `got` more bytes, read into room(), complete.
  void take(std::size_t got) {
    const char* const end = line_buffer.data() + kept_ + got;
    const char* start = line_buffer.data();
    while (const char* const stop = next_line(start, end)) {
      line({start, static_cast<std::size_t>(stop - start)});
      skipping_ = false;
      start = stop + 1;
    }
    keep({start, static_cast<std::size_t>(end - start)});
  }

  // The last line, when the input does not end with a line end.
  void finish() {
    if (kept_ != 0) line({line_buffer.data(), kept_});
  }

  std::span<char> room() { return std::span<char>(line_buffer).subspan(kept_, block); }
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

 private:
  // Runs the lines of bit patterns at `start`, the common ones in bulk,
  // without searching for their ends (the hex digits are no line end); then
  // returns the end of the next line, or null when it is incomplete.
  const char* next_line(const char*& start, const char* end) {
    constexpr std::size_t pattern = 10;
    while (!skipping_ && static_cast<std::size_t>(end - start) > pattern && start[pattern] == '\n' &&
           fast_line({start, pattern}, shape_, type_)) {
      ++number_;
      start += pattern + 1;
    }
    return static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
  }

  void line(std::string_view text) {
    if (skipping_) return;
    const place where{file_, "line", ++number_};
    if (text.size() > max_line_length) return too_long(where);
    if (fast_line(text, shape_, type_)) return;
    ok_ = run_line(text, shape_, type_, where) && ok_;
  }

  void too_long(const place& where) {
    (at(where) << ": longer than " << static_cast<long>(max_line_length) << " characters").send();
    ok_ = fail_case() && ok_;
  }

  void keep(std::string_view tail) {
    kept_ = 0;
    if (skipping_) return;
    if (tail.size() > max_line_length) {
      line(tail);
      skipping_ = true;
      return;
    }
    std::memmove(line_buffer.data(), tail.data(), tail.size());
    kept_ = tail.size();
  }

  std::string_view file_;
  layout shape_;
  precision type_;
  std::size_t kept_ = 0;
  long number_ = 0;
  bool skipping_ = false;  // within a line already failed as too long
  bool ok_ = true;
};

}  // namespace

bool run_case(std::string_view text, const layout& shape, precision type, const place& where) {
  value_error error;
  const auto v = parse_value(text, type, error);
  if (!v) {
    message line = at(where);
    line << ": " << error.reason;
    if (error.show_text) line << ": " << quoted{text};
    line.send();
    return fail_case();
  }
  try {
    write_image(*v, shape);
  } catch (const failure& raised) {
    report_failure(raised, where);
    explain_failure(raised.occurrence(), text, *v, shape, where);
    return fail_case();
  }
  end_line();
  return warn_of_range(text, *v, where);
}

void report_failure(const failure& raised, const place& where) {
  std::array<char, max_failure_text> text;
  (at(where) << ": " << std::string_view(text.data(), format_failure(raised.occurrence(), text))).send();
}

void explain_failure(const exception_occurrence& occurrence, std::string_view text, const value& v,
                     const layout& shape, const place& where) {
  if (occurrence.id == &data_of(failure_id::layout_error) && shape.width >= 0) {
    std::array<char, max_image_length> image;
    const std::size_t needed = set_image_real(v.bits, image.data(), 0, 1, static_cast<field>(shape.aft),
                                              static_cast<field>(shape.exp));
    (at(where) << ": the image needs " << static_cast<long>(needed) << " characters; --width is "
               << static_cast<long>(shape.width))
        .send();
  }
  if (occurrence.id == &data_of(failure_id::constraint_error)) explain_unnormal(text, v, where);
}

void explain_unnormal(std::string_view text, const value& v, const place& where) {
  const int field = v.bits.sign_exponent & 0x7FFF;
  if (field == 0 || field == 0x7FFF || (v.bits.significand >> 63) != 0) return;
  (at(where)
   << ": " << quoted{text}
   << " is an unnormal (exponent field neither 0 nor all ones, integer bit clear), which has no image")
      .send();
}

bool warn_of_range(std::string_view text, const value& v, const place& where) {
  if (v.fit == range::inside) return true;
  message line = at(where);
  line << ": warning: " << quoted{text};
  if (v.fit == range::overflow) line << " is beyond the range of " << name_of(v.type) << ": read as infinity";
  if (v.fit == range::underflow) line << " is too small for " << name_of(v.type) << ": read as zero";
  line.send();
  return false;
}

bool run_lines(const char* path, const layout& shape, precision type) {
  const bool standard = std::string_view(path) == "-";
  const std::string_view name = standard ? std::string_view() : path;
  const open_result opened = standard ? open_result{standard_input_handle(), 0} : open_input(path);
  if (opened.error != 0) {
    (message() << "cannot open " << quoted{name} << ": " << error_text(opened.error)).send();
    return false;
  }
  line_reader reader(name, shape, type);
  for (;;) {
    flush_output();  // the reader may wait for more input: show what is done
    const read_result got = read_input(opened.handle, reader.room());
    if (got.error != 0) {
      message line;
      line << "cannot read ";
      if (standard) line << "standard input";
      if (!standard) line << quoted{name};
      (line << ": " << error_text(got.error)).send();
      reader.fail();
      break;
    }
    if (got.size == 0) break;
    reader.take(got.size);
  }
  reader.finish();
  if (!standard) close_input(opened.handle);
  return reader.ok();
}

}  // namespace zeph::tool
