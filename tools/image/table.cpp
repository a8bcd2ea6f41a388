// The table for a person: the value's bits and exact decimal value, then a
// grid of its images at Fore 2, Aft 0 to 6 down and Exp 0 to 3 across. Each
// image stands between double quotes so that its blanks show.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <zeph/failure.hpp>
#include <zeph/image.hpp>

#include "cases.hpp"
#include "exact.hpp"
#include "output.hpp"
#include "value.hpp"

namespace zeph::tool {
namespace {

// Prints one value in many layouts. run_table parses the text, and on failure sends a message and
// returns false before any output. Otherwise it gathers the whole page in a string, with grid_of
// calling cell for each layout, and writes it in one go. Messages about range or failed layouts
// follow the page, and a failed layout makes the result false.
constexpr int table_fore = 2;
constexpr int last_aft = 6;
constexpr int last_exp = 3;

std::string bits_of(const value& v) {
  // The longest text, a double's, has 37 characters and the terminator.
  char text[48];
  const auto encoding = static_cast<unsigned long long>(v.encoding);
  if (v.type == precision::single) {
    std::snprintf(text, sizeof text, "0x%08llX (single precision)", encoding);
  } else if (v.type == precision::double_precision) {
    std::snprintf(text, sizeof text, "0x%016llX (double precision)", encoding);
  } else {
    // An extended value is printed from its two parts, 4 digits and 16, as encoding holds only
    // singles and doubles.
    std::snprintf(text, sizeof text, "0x%04X%016llX (extended)", v.bits.sign_exponent,
                  static_cast<unsigned long long>(v.bits.significand));
  }
  return text;
}

// A failed layout shows the failure's name in its cell and is counted.
std::string cell(extended_bits number, int aft, int exp, long& failed) {
  try {
    // The string starts at the greatest image length, as the image is written into it directly,
    // and is then cut to the length returned.
    std::string image(max_image_length, '\0');
    image.resize(set_image_real(number, image.data(), 0, table_fore, static_cast<field>(aft),
                                static_cast<field>(exp)));
    return '"' + image + '"';
  } catch (const failure& raised) {
    // Caught here so that one failed layout does not end the table.
    ++failed;
    return std::string(raised.occurrence().name());
  }
}

// Lines end in the byte 10, without trailing blanks.
void add_line(std::string& page, const std::string& line) {
  // For an empty or blank line the search gives npos, and npos + 1 is 0: only the line end is
  // added.
  page += line.substr(0, line.find_last_not_of(' ') + 1);
  page += '\n';
}

std::string grid_of(extended_bits bits, long& failed) {
  // All cells are made before any row, as a column's width depends on its longest cell.
  std::array<std::array<std::string, last_exp + 1>, last_aft + 1> grid;
  std::array<std::size_t, last_exp + 1> width{};
  for (int aft = 0; aft <= last_aft; ++aft) {
    for (int exp = 0; exp <= last_exp; ++exp) {
      grid[aft][exp] = cell(bits, aft, exp, failed);
      // At least 5, the length of "Exp 0": the header subtracts 5 from the width, which would wrap
      // if it were less.
      width[exp] = std::max({width[exp], grid[aft][exp].size(), std::size_t{5}});
    }
  }
  std::string page, header = "Fore 2";
  for (int exp = 0; exp <= last_exp; ++exp)
    header += "  Exp " + std::to_string(exp) + std::string(width[exp] - 5, ' ');
  add_line(page, header);
  for (int aft = 0; aft <= last_aft; ++aft) {
    std::string row = "Aft " + std::to_string(aft) + " ";
    for (int exp = 0; exp <= last_exp; ++exp) {
      row += "  " + grid[aft][exp] + std::string(width[exp] - grid[aft][exp].size(), ' ');
    }
    add_line(page, row);
  }
  return page;
}

}  // namespace

bool run_table(std::string_view text, precision type, long index) {
  value_error error;
  const auto v = parse_value(text, type, error);
  if (!v) {
    message line;
    line << "argument " << index << ": " << error.reason;
    if (error.show_text) line << ": " << quoted{text};
    line.send();
    return false;
  }
  std::string page;
  add_line(page, "value  " + std::string(text));
  add_line(page, "bits   " + bits_of(*v));
  add_line(page, "exact  " + exact_decimal(v->bits));
  add_line(page, "");
  long failed = 0;
  page += grid_of(v->bits, failed);
  write_output(page);
  // Flushed before the messages below, so that the page comes out ahead of them.
  flush_output();
  const place where{{}, "argument", index};
  if (failed == 0) return warn_of_range(text, *v, where);
  (message() << "argument " << index << ": " << failed << " of " << long{(last_aft + 1) * (last_exp + 1)}
             << " layouts failed")
      .send();
  explain_unnormal(text, *v, where);
  return false;
}

}  // namespace zeph::tool
