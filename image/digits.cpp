// Decimal digit generators: the digit count comes from the bit length and a
// table of powers, then digits are written from the right two at a time
// from a pair table.
#include <array>
#include <bit>
#include <cstring>
#include <zeph/image.hpp>

#include "image_write.hpp"

namespace zeph {
namespace {

using detail::decimal_length;
using detail::digit_pairs;

template <class Unsigned>
std::size_t write_digits(Unsigned value, char* buffer, std::size_t fill) {
  const std::size_t end = fill + decimal_length(value);
  char* out = buffer + end;
  while (value >= 100) {
    out -= 2;
    std::memcpy(out, &digit_pairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(out - 2, &digit_pairs[2 * value], 2);
  } else {
    out[-1] = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace

std::size_t set_image_unsigned(std::uint32_t value, char* buffer, std::size_t fill) {
  return write_digits(value, buffer, fill);
}

std::size_t set_image_long_long_unsigned(std::uint64_t value, char* buffer, std::size_t fill) {
  return write_digits(value, buffer, fill);
}

}  // namespace zeph
