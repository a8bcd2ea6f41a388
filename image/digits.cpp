// Decimal digit generators: the digit count comes from the bit length and a
// table of powers, then digits are written from the right two at a time
// from a pair table.
#include <array>
#include <bit>
#include <cstring>
#include <zeph/image.hpp>

namespace zeph {
namespace {

constexpr auto digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

constexpr auto powers_of_ten = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// From the bit length: 1233 / 4096 is just above log10(2), so the guess is
// the length or one less, and one comparison settles it.
// Setting the low bit changes no comparison with a power of ten above 1,
// and makes 0 count as one digit.
std::size_t decimal_length(std::uint64_t value) {
  value |= 1;
  const auto bits = static_cast<std::size_t>(64 - std::countl_zero(value));
  const std::size_t guess = bits * 1233 >> 12;
  return guess + (guess < powers_of_ten.size() && value >= powers_of_ten[guess] ? 1 : 0);
}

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
