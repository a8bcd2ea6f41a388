// Unsigned 128-bit integers where the compiler has no such type (32-bit
// machines): a pair of 64-bit halves with the operations that the integer
// image path and the software extended type use, each exact modulo 2^128
// as the built-in type is. Division is by shift and subtract, one quotient
// bit a step. Internal.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace zeph::detail {

class wide {
 public:
  constexpr wide() = default;
  constexpr wide(std::uint64_t low) : low_(low) {}  // implicit, as the built-in type converts

  explicit constexpr operator std::uint64_t() const { return low_; }
  explicit constexpr operator std::uint32_t() const { return static_cast<std::uint32_t>(low_); }
  explicit constexpr operator bool() const { return (high_ | low_) != 0; }

  friend constexpr bool operator==(const wide&, const wide&) = default;
  friend constexpr auto operator<=>(const wide&, const wide&) = default;  // high half first

  friend constexpr wide operator+(wide a, wide b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_), low};
  }
  friend constexpr wide operator-(wide a, wide b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_), a.low_ - b.low_};
  }
  friend constexpr wide operator*(wide a, wide b) {
    wide product = full_product(a.low_, b.low_);
    product.high_ += a.low_ * b.high_ + a.high_ * b.low_;
    return product;
  }
  friend constexpr wide operator/(wide a, wide b) {
    wide quotient, remainder;
    divide(a, b, quotient, remainder);
    return quotient;
  }
  friend constexpr wide operator%(wide a, wide b) {
    wide quotient, remainder;
    divide(a, b, quotient, remainder);
    return remainder;
  }
  friend constexpr wide operator&(wide a, wide b) { return {a.high_ & b.high_, a.low_ & b.low_}; }
  friend constexpr wide operator|(wide a, wide b) { return {a.high_ | b.high_, a.low_ | b.low_}; }
  // Shifts by 0 to 127, as for the built-in type.
  friend constexpr wide operator<<(wide a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.low_ << (n - 64), 0};
    return {a.high_ << n | a.low_ >> (64 - n), a.low_ << n};
  }
  friend constexpr wide operator>>(wide a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high_ >> (n - 64)};
    return {a.high_ >> n, a.low_ >> n | a.high_ << (64 - n)};
  }

  constexpr wide& operator+=(wide b) { return *this = *this + b; }
  constexpr wide& operator-=(wide b) { return *this = *this - b; }
  constexpr wide& operator*=(wide b) { return *this = *this * b; }
  constexpr wide& operator|=(wide b) { return *this = *this | b; }
  constexpr wide& operator<<=(int n) { return *this = *this << n; }
  constexpr wide& operator>>=(int n) { return *this = *this >> n; }
  constexpr wide& operator++() { return *this += 1; }

 private:
  constexpr wide(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  // The 128-bit product of two words, from four products of 32-bit halves.
  static constexpr wide full_product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t low = a0 * b0, cross1 = a1 * b0, cross0 = a0 * b1, high = a1 * b1;
    const std::uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFF) + (cross0 & 0xFFFFFFFF);
    return {high + (cross1 >> 32) + (cross0 >> 32) + (middle >> 32), (middle << 32) | (low & 0xFFFFFFFF)};
  }

  // b must not be 0, as for the built-in type.
  static constexpr void divide(wide a, wide b, wide& quotient, wide& remainder) {
    const int length = a.high_ != 0 ? 128 - std::countl_zero(a.high_) : 64 - std::countl_zero(a.low_);
    for (int bit = length - 1; bit >= 0; --bit) {
      remainder = remainder << 1 | ((a >> bit).low_ & 1);
      quotient <<= 1;
      if (remainder >= b) {
        remainder -= b;
        quotient.low_ |= 1;
      }
    }
  }

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

}  // namespace zeph::detail
