// set_image_real on soft_extended: chosen by the build where long double is
// not the 80-bit format, or on request. A long double of another format is
// first rounded to a 64-bit significand, ties to even, in integer code, so
// that the caller's rounding mode cannot change it.
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_detail.hpp"

namespace zeph {
namespace {

using detail::exponent_mask;

constexpr int long_double_digits = std::numeric_limits<long double>::digits;
constexpr bool long_double_is_binary128 =
    long_double_digits == 113 && std::numeric_limits<long double>::max_exponent == 16384;

// The IEEE quadruple format has the extended format's exponent range, so
// only its 113-bit significand needs rounding. A template, so that it is
// only formed where long double has this size.
template <typename Quad>
soft_extended from_binary128(Quad value) {
  static_assert(std::endian::native == std::endian::little);
  const auto words = std::bit_cast<std::array<std::uint64_t, 2>>(value);  // little-endian: low word first
  const std::uint64_t high = words[1], low = words[0];
  const auto sign = static_cast<std::uint16_t>(high >> 48 & detail::sign_bit);
  const auto field = static_cast<int>(high >> 48 & exponent_mask);
  const std::uint64_t fraction_high = high & 0xFFFFFFFFFFFFu;
  if (field == exponent_mask) {
    const bool nan = fraction_high != 0 || low != 0;
    return {static_cast<std::uint16_t>(sign | exponent_mask),
            nan ? detail::default_nan_significand : detail::integer_bit};
  }
  const std::uint64_t significand_high = field == 0 ? fraction_high : fraction_high | 1ull << 48;
  const soft_extended magnitude = soft_extended::from_scaled(
      significand_high, low, (field == 0 ? 1 : field) - detail::exponent_bias - 112);
  return sign != 0 ? -magnitude : magnitude;
}

// Formats of at most 64 digits convert exactly, whatever the rounding mode.
soft_extended from_narrow(long double value) {
  const std::uint16_t sign = std::signbit(value) ? detail::sign_bit : 0;
  if (std::isnan(value))
    return {static_cast<std::uint16_t>(sign | exponent_mask), detail::default_nan_significand};
  if (std::isinf(value)) return {static_cast<std::uint16_t>(sign | exponent_mask), detail::integer_bit};
  if (value == 0) return {sign, 0};
  int exponent;
  const long double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  const auto units = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const soft_extended magnitude = soft_extended::from_scaled(units, exponent - 64);
  return sign != 0 ? -magnitude : magnitude;
}

soft_extended to_soft(long double value) {
  static_assert(long_double_digits <= 64 || long_double_is_binary128,
                "no exact conversion for this long double");
  if constexpr (detail::long_double_is_extended) {
    const extended_bits bits = detail::encoding_of(value);
    return {bits.sign_exponent, bits.significand};
  } else if constexpr (long_double_is_binary128) {
    return from_binary128(value);
  } else {
    return from_narrow(value);
  }
}

}  // namespace

extended_bits detail::rounded_extended_bits(long double value) {
  const soft_extended soft = to_soft(value);
  return {soft.sign_exponent(), soft.significand()};
}

std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  return detail::set_image_software(to_soft(value), buffer, fill, fore, aft, exp);
}

std::size_t set_image_real(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  return detail::float_path_image(value, buffer, fill, fore, aft, exp, detail::full_image_software_encoding);
}

}  // namespace zeph
