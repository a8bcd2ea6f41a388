// Real-number output and item placement.
#include <algorithm>
#include <array>
#include <cstdint>
#include <zeph/failure.hpp>
#include <zeph/real_io.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

// Every image of a single-precision value fits 3 x 255 + 2 characters, but
// the extended forms serve any value, so the buffer has the largest room.
using image_buffer = std::array<char, max_image_length>;

template <class Extended>
void put_extended(text_file file, Extended item, field fore, field aft, field exp) {
  image_buffer image;
  const std::size_t length = set_image_real(item, image.data(), 0, fore, aft, exp);
  put_item(file, {image.data(), length});
}

template <class Extended>
void puts_extended(std::span<char> target, Extended item, field aft, field exp) {
  image_buffer image;
  const std::size_t length = set_image_real(item, image.data(), 0, 1, aft, exp);
  if (length > target.size()) raise(failure_id::layout_error, "a-tiflau:215");
  const std::size_t blanks = target.size() - length;
  std::fill_n(target.begin(), blanks, ' ');
  std::copy_n(image.begin(), length, target.begin() + static_cast<std::ptrdiff_t>(blanks));
}

}  // namespace

// A single-precision item is widened exactly, in integer code.
void put(text_file file, float item, field fore, field aft, field exp) {
  put(file, to_extended_bits(item), fore, aft, exp);
}

void put(float item, field fore, field aft, field exp) {
  put(current_output(), to_extended_bits(item), fore, aft, exp);
}

void put(std::span<char> target, float item, field aft, field exp) {
  puts(target, to_extended_bits(item), aft, exp);
}

void put(text_file file, long double item, field fore, field aft, field exp) {
  put_extended(file, item, fore, aft, exp);
}

void put(text_file file, extended_bits item, field fore, field aft, field exp) {
  put_extended(file, item, fore, aft, exp);
}

void puts(std::span<char> target, long double item, field aft, field exp) {
  puts_extended(target, item, aft, exp);
}

void puts(std::span<char> target, extended_bits item, field aft, field exp) {
  puts_extended(target, item, aft, exp);
}

void put_item(text_file file, std::string_view item) {
  check_on_one_line(file, static_cast<count>(item.size()));
  put(file, item);
}

void check_on_one_line(text_file file, count length) {
  const text_afcb* record = record_of(file);
  check_write_status(record);
  const count limit = record->line_length;
  if (limit == unbounded) return;
  if (length > limit) raise(failure_id::layout_error, "a-tigeau:83");
  // In 64 bits: a column near the top of the range must not wrap.
  if (std::int64_t{record->col} + length > std::int64_t{limit} + 1) new_line(file, 1);
}

}  // namespace zeph
