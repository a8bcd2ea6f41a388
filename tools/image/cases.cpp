// Running cases: each image goes to the library's standard output through
// the same put the library offers; failures of a case are reported and the
// run goes on, so that output lines stay aligned with input lines.
#include "cases.hpp"

#include <array>
#include <cstdio>
#include <vector>
#include <zeph/failure.hpp>
#include <zeph/real_io.hpp>

#include "value.hpp"

namespace zeph::tool {
namespace {

std::string failure_text(const failure& raised) {
  std::array<char, max_failure_text> text;
  return {text.data(), format_failure(raised.occurrence(), text)};
}

void write_image(const value& v, const layout& shape) {
  const auto aft = static_cast<field>(shape.aft), exp = static_cast<field>(shape.exp);
  if (shape.width < 0) return put(standard_output(), v.bits, static_cast<field>(shape.fore), aft, exp);
  std::array<char, max_image_length> target;
  const std::span<char> room(target.data(), static_cast<std::size_t>(shape.width));
  put(room, v.bits, aft, exp);
  put(standard_output(), std::string_view(room.data(), room.size()));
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

// A blank line is no case: it gives no output line.
bool run_line(std::string_view line, layout shape, bool extended, const place& where) {
  const words found = split(line);
  const auto& word = found.word;
  if (found.size == 0) return true;
  if (found.size != 1 && found.size != 4) {
    complain(where.text() + ": expected VALUE or VALUE FORE AFT EXP");
    new_line(standard_output(), 1);
    return false;
  }
  if (found.size == 4) {
    int* fields[] = {&shape.fore, &shape.aft, &shape.exp};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto number = parse_number(word[i + 1], 0, 255);
      if (!number) {
        complain(where.text() + ": not a number from 0 to 255: '" + std::string(word[i + 1]) + "'");
        new_line(standard_output(), 1);
        return false;
      }
      *fields[i] = static_cast<int>(*number);
    }
  }
  return run_case(word[0], shape, extended, where);
}

}  // namespace

void complain(const std::string& message) {
  // Standard error is where the complaint goes; if it refuses, nothing is left to tell.
  (void)std::fprintf(stderr, "zeph-image: %s\n", message.c_str());
}

bool run_case(std::string_view text, const layout& shape, bool extended, const place& where) {
  std::string error;
  const auto v = parse_value(text, extended, error);
  bool ok = v.has_value();
  if (!ok) complain(where.text() + ": " + error);
  try {
    if (ok) write_image(*v, shape);
  } catch (const io_failure& raised) {
    if (raised.occurrence().id != &data_of(failure_id::layout_error)) throw;  // the output itself failed
    complain(where.text() + ": " + failure_text(raised));
    ok = false;
  } catch (const failure& raised) {
    complain(where.text() + ": " + failure_text(raised));
    ok = false;
  }
  new_line(standard_output(), 1);
  return ok;
}

bool run_lines(const layout& shape, bool extended) {
  std::vector<char> chunk(1 << 20);
  std::string pending;
  bool ok = true;
  long number = 0;
  auto take = [&](std::string_view line) {
    ++number;
    ok = run_line(line, shape, extended, {"line", number}) && ok;
  };
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), stdin)) != 0;) {
    pending.append(chunk.data(), got);
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      take(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
  }
  if (std::ferror(stdin)) {
    complain("cannot read standard input");
    ok = false;
  }
  if (!pending.empty()) take(pending);
  return ok;
}

}  // namespace zeph::tool
