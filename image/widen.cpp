// Single-precision values widened to the extended encoding in integer code,
// so that the result is exact and the same on every platform.
#include <bit>
#include <cstdint>
#include <zeph/image.hpp>

#include "extended_format.hpp"

namespace zeph {

extended_bits to_extended_bits(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>(bits >> 31 << 15);
  const std::uint32_t field = bits >> 23 & 0xFF;
  const std::uint64_t fraction = bits & 0x7FFFFF;
  using detail::exponent_bias, detail::integer_bit;
  if (field == 0xFF) {  // infinity, or NaN with its payload and quiet bit kept
    return {static_cast<std::uint16_t>(sign | detail::exponent_mask), integer_bit | fraction << 40};
  }
  if (field != 0)
    return {static_cast<std::uint16_t>(sign | (field - 127 + exponent_bias)), integer_bit | fraction << 40};
  if (fraction == 0) return {sign, 0};
  const int shift = std::countl_zero(fraction);  // a subnormal single is a normal extended
  return {static_cast<std::uint16_t>(sign | (63 - shift - 149 + exponent_bias)), fraction << shift};
}

}  // namespace zeph
