// The extended format in portable integer code: a 64-bit significand with
// its explicit integer bit, a 15-bit exponent with bias 16383 and a sign,
// stored as the 80-bit encoding itself. Multiply, divide and add round the
// exact result once to a 64-bit significand, ties to even, as the x87 does
// with every exception masked (overflow to infinity, gradual underflow);
// comparisons are exact and unordered for NaNs and invalid encodings.
#pragma once

#include <cstdint>

#include "extended_format.hpp"

namespace zeph {

class soft_extended {
 public:
  constexpr soft_extended() = default;
  constexpr soft_extended(std::uint16_t sign_exponent, std::uint64_t significand)
      : significand_(significand), sign_exponent_(sign_exponent) {}

  /// The exact value of a 64-bit unsigned integer.
  static soft_extended from_integer(std::uint64_t value);
  /// value x 2^exponent, rounded.
  static soft_extended from_scaled(std::uint64_t value, int exponent);
  /// (high x 2^64 + low) x 2^exponent, rounded.
  static soft_extended from_scaled(std::uint64_t high, std::uint64_t low, int exponent);

  constexpr std::uint64_t significand() const { return significand_; }
  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }

  friend soft_extended operator*(soft_extended a, soft_extended b);
  friend soft_extended operator/(soft_extended a, soft_extended b);
  friend soft_extended operator+(soft_extended a, soft_extended b);
  friend soft_extended operator-(soft_extended a) {
    return {static_cast<std::uint16_t>(a.sign_exponent_ ^ detail::sign_bit), a.significand_};
  }

  friend bool operator<(soft_extended a, soft_extended b);
  friend bool operator>(soft_extended a, soft_extended b) { return b < a; }
  friend bool operator>=(soft_extended a, soft_extended b);
  friend bool operator==(soft_extended a, soft_extended b);

  /// The integral part of a value from 0 to below 2^64, truncated.
  std::uint64_t truncate() const;

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

}  // namespace zeph
