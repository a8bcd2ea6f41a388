// The text image of an extended real under Fore, Aft and Exp: the primitive
// under every real output, usable on its own in the manner of to_chars.
// Every digit comes from scaling by exact powers of ten in 80-bit extended
// arithmetic (64-bit significand, to nearest, ties to even), adding one
// half and truncating, so long images depend on that precision. The build
// computes on the x87 unit where long double is the 80-bit format, and on
// a software version of that arithmetic elsewhere or when asked
// (ZEPH_SOFTWARE_EXTENDED); both give the same bytes for every input.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <zeph/api.hpp>

namespace zeph {

/// A layout parameter: 0 to 255.
using field = std::uint8_t;

/// Most digits before the point of any finite extended value (about
/// 1.19 x 10^4932 at the largest).
inline constexpr std::size_t max_integral_digits = 4933;

/// Room for any image of any value under any Fore, Aft and Exp: a sign,
/// every integral digit, the point and 255 digits after it. Exponent and
/// special images need at most 3 x 255 + 2 characters, which is less.
inline constexpr std::size_t max_image_length = max_integral_digits + 1 + 1 + 255;

/// Room for any image of the exponent form (Exp above 0) under these
/// parameters: Fore characters or two for the blanks, sign and first
/// digit, the point, Aft digits (at least one), "E", the exponent's sign
/// and its digits (Exp - 1, or four where that is fewer: no exponent of an
/// extended value has more). The texts of the infinities and NaN with
/// their fill of "*" are no longer. At most max_image_length.
constexpr std::size_t exponent_image_room(field fore, field aft, field exp) {
  const std::size_t exponent_digits = exp > 5 ? exp - 1u : 4u;
  return (fore > 2 ? fore : 2u) + (aft > 1 ? aft : 1u) + 3u + exponent_digits;
}

/// The 80-bit extended encoding: sign and 15-bit exponent (bias 16383),
/// and the 64-bit significand with its explicit integer bit.
struct extended_bits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
};

namespace detail {

/// The extended encoding of a value of a binary interchange format
/// narrower than the extended one (a sign bit, `exponent_bits`, then
/// `fraction_bits`, in `Bits`), exactly: the fraction moves up under the
/// explicit integer bit, the exponent field takes the extended bias, and a
/// subnormal becomes a normal extended value, whose exponent range is far
/// wider. An infinity or NaN keeps its payload and quiet bit.
template <int exponent_bits, int fraction_bits, class Bits>
constexpr extended_bits widen_binary(Bits bits) {
  constexpr std::uint16_t sign_bit = 0x8000, infinite = 0x7FFF;
  constexpr int field_mask = (1 << exponent_bits) - 1, bias = field_mask >> 1;
  constexpr int bias_change = 16383 - bias, align = 63 - fraction_bits;
  constexpr std::uint64_t integer_bit = 1ull << 63;
  const auto sign = static_cast<std::uint16_t>(bits >> (exponent_bits + fraction_bits) != 0 ? sign_bit : 0);
  const int field = static_cast<int>(bits >> fraction_bits) & field_mask;
  const std::uint64_t fraction = bits & ((Bits{1} << fraction_bits) - 1);
  // Normal values first, by one test of the field's range.
  if (static_cast<unsigned>(field - 1) < field_mask - 1u)
    return {static_cast<std::uint16_t>(sign | (field + bias_change)), integer_bit | fraction << align};
  if (field == field_mask)
    return {static_cast<std::uint16_t>(sign | infinite), integer_bit | fraction << align};
  if (fraction == 0) return {sign, 0};
  // A subnormal is fraction x 2^(1 - bias - fraction_bits); shifted up by
  // `shift` its top bit is the integer bit.
  const int shift = std::countl_zero(fraction);
  return {static_cast<std::uint16_t>(sign | (bias_change + 1 + align - shift)), fraction << shift};
}

/// Whether long double is the extended format itself (the x87's), whose
/// first ten bytes are the encoding: significand, then sign and exponent.
inline constexpr bool long_double_is_extended =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

/// to_extended_bits of a long double of another format, out of line:
/// binary128 is rounded to a 64-bit significand, ties to even, in integer
/// code; narrower formats convert exactly.
ZEPH_API extended_bits rounded_extended_bits(long double value);

}  // namespace detail

/// The extended encoding of a single-precision value, exactly, in integer
/// code: the same on every platform. Inline, as it is on the path of every
/// float image. A NaN keeps its payload and quiet bit.
constexpr extended_bits to_extended_bits(float value) {
  return detail::widen_binary<8, 23>(std::bit_cast<std::uint32_t>(value));
}

/// The same for a double, exactly, in integer code: no floating-point
/// instruction, state or flag is involved, whatever the platform.
constexpr extended_bits to_extended_bits(double value) {
  return detail::widen_binary<11, 52>(std::bit_cast<std::uint64_t>(value));
}

/// The extended encoding of `value`: where long double is the extended
/// format, its bytes, copied; where it is wider (binary128) it is rounded
/// to a 64-bit significand, ties to even, in integer code, whatever the
/// caller's rounding mode; where it is narrower, exact.
inline extended_bits to_extended_bits(long double value) {
  if constexpr (detail::long_double_is_extended) {
    extended_bits bits;
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&value) + 8, sizeof bits.sign_exponent);
    return bits;
  } else {
    return detail::rounded_extended_bits(value);
  }
}

/// The image of the value that `value` encodes, as the long double form.
/// Normals, zeros, denormals and pseudo-denormals give the images of their
/// values; an exponent field of all ones gives +Inf or -Inf for the two
/// infinities and NaN for every other encoding, pseudo-infinities included.
/// An unnormal (exponent field neither zero nor all ones, integer bit
/// clear) raises constraint_error "s-imgrea:561 explicit raise".
ZEPH_API std::size_t set_image_real(extended_bits value, char* buffer, std::size_t fill, field fore,
                                    field aft, field exp);

/// Writes the image of `value` at buffer[fill] onward and returns the
/// index after its last character, so that with fill 0 the result is the
/// image's length. This is the unchecked primitive: it takes no end and
/// writes the whole image, so the caller provides the room (see
/// max_image_length and exponent_image_room), and the layout parameters
/// are fields, 0 to 255 by their type, so an int converts modulo 256. The
/// checked forms are in real_io.hpp: put, and to_image, which writes into
/// a bounded range and reports a range too short.
///
/// The caller's floating-point state never changes a byte of the image and
/// is given back as it was: on the x87 path the image is computed under its
/// own control word (64-bit precision, to nearest, every exception masked),
/// and on return, and while a failure propagates, the caller's control word
/// (precision, rounding, masks) and status flags are restored; MXCSR is
/// left as found. The software path, and the integer path that serves the
/// values of the single-precision binades on both, touch no floating-point
/// state.
ZEPH_API std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                                    field exp);

/// Decimal digits of `value` at buffer[fill] onward, most significant
/// first and without leading zeros; returns the index after the last.
ZEPH_API std::size_t set_image_unsigned(std::uint32_t value, char* buffer, std::size_t fill);
ZEPH_API std::size_t set_image_long_long_unsigned(std::uint64_t value, char* buffer, std::size_t fill);

}  // namespace zeph
