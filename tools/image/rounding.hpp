// Rounding an exactly known binary value to the tool's three types, to
// nearest with ties to even, in integer code: subnormal results, overflow to
// infinity and underflow to zero included, whatever the floating-point state.
#pragma once

#include <cstdint>
#include <zeph/image.hpp>

namespace zeph::tool {

enum class precision { single, double_precision, extended };

/// Whether a value read from text fits its type: `overflow` when a finite
/// text became an infinity, `underflow` when a nonzero text became zero.
enum class range { inside, overflow, underflow };

/// Where the exact value lies beyond the last bit of a significand, in
/// units of that bit: nothing, under a half, exactly a half, over a half.
enum class tail { exact, below_half, half, above_half };

/// A magnitude `significand` x 2^`exponent` (significand's top bit set, or
/// zero for the value zero), then `rest` beyond its last bit. `nudge` is the
/// sign of what even that leaves out, and decides only a value that lies
/// exactly halfway between two results: it lets a caller that holds a
/// rounded value (a wider type's) round it again without rounding twice.
struct binary_value {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent = 0;
  tail rest = tail::exact;
  int nudge = 0;
};

/// A value of one of the types: its extended encoding (exact for every
/// single and double), and for single and double their own bits.
struct typed_bits {
  extended_bits bits;
  std::uint64_t encoding = 0;
  range fit = range::inside;
  bool halfway = false;  // the exact value given lay halfway between two results
};

/// `value` rounded to `type`.
typed_bits round_to(precision type, const binary_value& value);

/// Infinity and the default quiet NaN of `type`.
typed_bits infinity_of(precision type, bool negative);
typed_bits nan_of(precision type, bool negative);

/// The words of each type's name in messages: "single precision", ...
const char* name_of(precision type);

}  // namespace zeph::tool
