// Rounding to single, double and extended. The significand is cut where the
// type's quantum lies (lower under the least normal exponent, which makes
// the subnormals), the cut-off part is compared with half a quantum, and the
// kept units are added to the exponent field as an integer: a carry out of
// the significand then moves into the field by itself, from the largest
// subnormal to the least normal and from the largest finite value to the
// field of infinity.
#include "rounding.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace zeph::tool {
namespace {

struct format {
  int digits;                 // significand bits, the integer bit counted
  std::int64_t min_exponent;  // of the least normal value
  std::int64_t infinite;      // the exponent field of the infinities
  int sign_shift;
};

constexpr std::array<format, 3> formats = {{
    {24, -126, 0xFF, 31},
    {53, -1022, 0x7FF, 63},
    {64, -16382, 0x7FFF, 0},
}};

const format& format_of(precision type) { return formats[static_cast<std::size_t>(type)]; }

// The significand cut `shift` bits from the right: the units kept, and the
// part cut off against half a unit (-1 under, 0 equal, 1 over).
struct cut {
  std::uint64_t kept;
  int against_half;
  bool inexact;
};

cut cut_at(std::uint64_t significand, tail rest, std::int64_t shift) {
  const bool beyond = rest != tail::exact;
  if (shift == 0) return {significand, rest == tail::half ? 0 : rest == tail::above_half ? 1 : -1, beyond};
  if (shift > 64) return {0, -1, true};
  const std::uint64_t dropped = shift == 64 ? significand : significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t kept = shift == 64 ? 0 : significand >> shift;
  return {kept, dropped < half ? -1 : (dropped > half || beyond ? 1 : 0), dropped != 0 || beyond};
}

typed_bits of_single(std::uint32_t bits, range fit) {
  return {to_extended_bits(std::bit_cast<float>(bits)), bits, fit};
}

typed_bits of_double(std::uint64_t bits, range fit) {
  return {to_extended_bits(std::bit_cast<double>(bits)), bits, fit};
}

typed_bits of_narrow(precision type, std::uint64_t bits, range fit) {
  return type == precision::single ? of_single(static_cast<std::uint32_t>(bits), fit) : of_double(bits, fit);
}

typed_bits overflowed(precision type, bool negative) {
  typed_bits result = infinity_of(type, negative);
  result.fit = range::overflow;
  return result;
}

// `field` is the exponent field before rounding, 0 for a subnormal; `kept`
// counts quanta, the integer bit included where the field is not 0.
typed_bits encode_narrow(precision type, bool negative, std::int64_t field, std::uint64_t kept) {
  const format& f = format_of(type);
  const auto sign = static_cast<std::uint64_t>(negative) << f.sign_shift;
  if (field >= f.infinite) return overflowed(type, negative);
  const std::uint64_t integer_bit = std::uint64_t{1} << (f.digits - 1);
  const std::uint64_t bits =
      (static_cast<std::uint64_t>(field) << (f.digits - 1)) + kept - (field != 0 ? integer_bit : 0);
  if (static_cast<std::int64_t>(bits >> (f.digits - 1)) >= f.infinite) return overflowed(type, negative);
  return of_narrow(type, sign | bits, bits == 0 ? range::underflow : range::inside);
}

typed_bits encode_extended(bool negative, std::int64_t field, std::uint64_t kept, bool up) {
  constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
  if (up) {
    ++kept;
    if (kept == 0) kept = integer_bit, ++field;        // 2^64 units: the next binade
    if (field == 0 && kept == integer_bit) field = 1;  // the least normal value
  }
  if (field >= 0x7FFF) return overflowed(precision::extended, negative);
  const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
  const extended_bits bits{static_cast<std::uint16_t>(sign | field), kept};
  return {bits, 0, kept == 0 ? range::underflow : range::inside};
}

}  // namespace

typed_bits round_to(precision type, const binary_value& value) {
  const format& f = format_of(type);
  if (value.significand == 0) {
    return type == precision::extended
               ? typed_bits{{static_cast<std::uint16_t>(value.negative ? 0x8000 : 0), 0}}
               : of_narrow(type, std::uint64_t{value.negative} << f.sign_shift, range::inside);
  }
  const std::int64_t top = value.exponent + 63;  // the value is in [2^top, 2^(top+1))
  const bool subnormal = top < f.min_exponent;
  const std::int64_t shift = 64 - f.digits + (subnormal ? f.min_exponent - top : 0);
  const cut c = cut_at(value.significand, value.rest, shift);
  const int against = c.against_half != 0 ? c.against_half : value.nudge;
  const bool up = against > 0 || (against == 0 && (c.kept & 1) != 0);
  const std::int64_t field = subnormal ? 0 : top - f.min_exponent + 1;
  typed_bits result = type == precision::extended
                          ? encode_extended(value.negative, field, c.kept, up)
                          : encode_narrow(type, value.negative, field, c.kept + (up ? 1 : 0));
  result.halfway = c.against_half == 0;
  return result;
}

typed_bits infinity_of(precision type, bool negative) {
  const format& f = format_of(type);
  if (type == precision::extended) {
    return {{static_cast<std::uint16_t>(negative ? 0xFFFF : 0x7FFF), std::uint64_t{1} << 63}};
  }
  const auto bits = std::uint64_t{negative} << f.sign_shift | static_cast<std::uint64_t>(f.infinite)
                                                                  << (f.digits - 1);
  return of_narrow(type, bits, range::inside);
}

typed_bits nan_of(precision type, bool negative) {
  const format& f = format_of(type);
  if (type == precision::extended) {
    return {{static_cast<std::uint16_t>(negative ? 0xFFFF : 0x7FFF), std::uint64_t{3} << 62}};
  }
  const auto bits = std::uint64_t{negative} << f.sign_shift |
                    static_cast<std::uint64_t>(f.infinite) << (f.digits - 1) |
                    std::uint64_t{1} << (f.digits - 2);
  return of_narrow(type, bits, range::inside);
}

const char* name_of(precision type) {
  constexpr std::array<const char*, 3> names = {"single precision", "double precision", "extended precision"};
  return names[static_cast<std::size_t>(type)];
}

}  // namespace zeph::tool
