// set_image_real on soft_extended: chosen by the build where long double is
// not the 80-bit format, or on request. A long double of another format is
// first rounded to a 64-bit significand, ties to even.
#include <cmath>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_detail.hpp"

namespace zeph {
namespace {

constexpr int denormal_place = -16445;  // exponent of the last place of a denormal

soft_extended to_soft(long double value) {
  if constexpr (detail::long_double_is_extended) {
    const extended_bits bits = detail::encoding_of(value);
    return {bits.sign_exponent, bits.significand};
  } else {
    using detail::exponent_mask;
    const std::uint16_t sign = std::signbit(value) ? detail::sign_bit : 0;
    if (std::isnan(value))
      return {static_cast<std::uint16_t>(sign | exponent_mask), detail::default_nan_significand};
    if (std::isinf(value)) return {static_cast<std::uint16_t>(sign | exponent_mask), detail::integer_bit};
    if (value == 0) return {sign, 0};
    int exponent;
    std::frexp(std::fabs(value), &exponent);  // the magnitude is [0.5, 1) x 2^exponent
    // Rounded once: at the 64th bit, or at the last denormal place.
    const int place = exponent - 64 < denormal_place ? denormal_place : exponent - 64;
    const long double units = std::nearbyint(std::ldexp(std::fabs(value), -place));
    const soft_extended magnitude =
        units == 0x1p64L ? soft_extended::from_scaled(detail::integer_bit, place + 1)
                         : soft_extended::from_scaled(static_cast<unsigned long long>(units), place);
    return sign != 0 ? -magnitude : magnitude;
  }
}

}  // namespace

extended_bits to_extended_bits(long double value) {
  const soft_extended soft = to_soft(value);
  return {soft.sign_exponent(), soft.significand()};
}

std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  return detail::set_image_software(to_soft(value), buffer, fill, fore, aft, exp);
}

std::size_t set_image_real(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  detail::image_state st(buffer, fill, fore, aft, exp);
  if (detail::float_path_image(st, value.sign_exponent, value.significand)) return st.fill;
  return detail::full_image_software({value.sign_exponent, value.significand}, buffer, fill, fore, aft, exp);
}

}  // namespace zeph
