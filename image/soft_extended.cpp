// Software extended arithmetic. Operands are unpacked to a sign, a class and
// an exact value sig x 2^(exponent - 63) with sig normalised; results are
// packed by `round_pack` from an exact (or sticky) wide value. Values too
// small for a normal significand are rounded at the denormal's last place,
// once, as the x87 delivers them.
#include "soft_extended.hpp"

#include <bit>
#include <utility>

#include "extended_format.hpp"
#include "wide_integer.hpp"

namespace zeph {
namespace {

using detail::exponent_bias, detail::exponent_mask, detail::integer_bit, detail::sign_bit;
using detail::wide;                                              // exact 128-bit products and dividends
constexpr int min_exponent = 1 - exponent_bias;                  // of the smallest normal
constexpr int max_exponent = exponent_mask - 1 - exponent_bias;  // of the largest finite

enum class kind : std::uint8_t { zero, finite, infinity, nan };

struct unpacked {
  bool negative;
  kind k;
  int exponent;       // of the top bit of sig
  std::uint64_t sig;  // top bit set when finite
};

// The x87's default NaN, given for invalid operations.
constexpr soft_extended indefinite{static_cast<std::uint16_t>(sign_bit | exponent_mask),
                                   detail::default_nan_significand};

[[gnu::always_inline]] inline unpacked unpack(soft_extended x) {
  const bool negative = (x.sign_exponent() & sign_bit) != 0;
  const int field = x.sign_exponent() & exponent_mask;
  const std::uint64_t sig = x.significand();
  if (field == exponent_mask) return {negative, sig == integer_bit ? kind::infinity : kind::nan, 0, sig};
  if (field == 0) {
    if (sig == 0) return {negative, kind::zero, 0, 0};
    const int shift = std::countl_zero(sig);  // denormal or pseudo-denormal
    return {negative, kind::finite, min_exponent - shift, sig << shift};
  }
  if ((sig & integer_bit) == 0) return {negative, kind::nan, 0, 0};  // unnormal: invalid operand
  return {negative, kind::finite, field - exponent_bias, sig};
}

int bit_length(wide w) {
  const auto high = static_cast<std::uint64_t>(w >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(w));
}

soft_extended pack(bool negative, int field, std::uint64_t sig) {
  return {static_cast<std::uint16_t>((negative ? sign_bit : 0) | field), sig};
}

// Rounds w x 2^scale (plus less than one unit of w's last bit when sticky)
// to nearest, ties to even, at the 64th significant bit or at the last
// denormal place, whichever is coarser.
soft_extended round_pack(bool negative, wide w, int scale, bool sticky) {
  if (w == 0) return pack(negative, 0, 0);
  const int top = scale + bit_length(w) - 1;                            // exponent of the top bit
  const int last = top >= min_exponent ? top - 63 : min_exponent - 63;  // exponent of the kept last bit
  const int shift = last - scale;
  wide kept = 0;
  if (shift <= 0) {
    kept = w << -shift;
  } else if (shift <= 128) {  // beyond, all of w lies below half of the last place
    kept = shift == 128 ? 0 : w >> shift;
    const wide rest = shift == 128 ? w : w & ((wide{1} << shift) - 1);
    const wide half = wide{1} << (shift - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  }
  int exponent = last + 63;
  if (bit_length(kept) > 64) {  // rounding carried into a new binade
    kept >>= 1;
    ++exponent;
  }
  if (exponent > max_exponent) return pack(negative, exponent_mask, integer_bit);
  const auto sig = static_cast<std::uint64_t>(kept);
  return pack(negative, (sig & integer_bit) != 0 ? exponent + exponent_bias : 0, sig);
}

soft_extended nan_result(soft_extended a, soft_extended b, const unpacked& ua, const unpacked& ub) {
  // A NaN operand comes back quieted (the larger significand of two); an
  // invalid encoding or operation gives the default NaN.
  const bool a_nan = ua.k == kind::nan && ua.sig != 0, b_nan = ub.k == kind::nan && ub.sig != 0;
  if (!a_nan && !b_nan) return indefinite;
  soft_extended chosen = a_nan && (!b_nan || a.significand() >= b.significand()) ? a : b;
  if (a_nan && b_nan && a.significand() == b.significand())
    chosen = (a.sign_exponent() & sign_bit) == 0 ? a : b;
  return {chosen.sign_exponent(), chosen.significand() | 0x4000000000000000u};
}

// Signed comparison of two ordered values: -1, 0 or 1.
int compare(const unpacked& a, const unpacked& b) {
  auto rank = [](const unpacked& u) { return u.k == kind::zero ? 0 : u.negative ? -1 : 1; };
  if (rank(a) != rank(b) || rank(a) == 0) return rank(a) < rank(b) ? -1 : rank(a) > rank(b) ? 1 : 0;
  auto magnitude = [](const unpacked& u) {
    return u.k == kind::infinity ? std::pair{1 << 30, std::uint64_t{0}} : std::pair{u.exponent, u.sig};
  };
  const int order = magnitude(a) < magnitude(b) ? -1 : magnitude(a) > magnitude(b) ? 1 : 0;
  return a.negative ? -order : order;
}

bool unordered(const unpacked& a, const unpacked& b) { return a.k == kind::nan || b.k == kind::nan; }

// Normal operands (exponent field 1 to 0x7FFE, integer bit set) are what the
// image routine computes with; their encodings order like their magnitudes,
// which lets comparisons skip unpacking.
bool is_normal(soft_extended x) {
  const unsigned field = x.sign_exponent() & exponent_mask;
  return field - 1 < exponent_mask - 1u && (x.significand() & integer_bit) != 0;
}

// -1, 0 or 1 for two normal operands.
int compare_normal(soft_extended a, soft_extended b) {
  const bool a_negative = (a.sign_exponent() & sign_bit) != 0;
  if (a_negative != ((b.sign_exponent() & sign_bit) != 0)) return a_negative ? -1 : 1;
  const auto magnitude = [](soft_extended x) {
    return std::pair{x.sign_exponent() & exponent_mask, x.significand()};
  };
  const int order = magnitude(a) < magnitude(b) ? -1 : magnitude(a) > magnitude(b) ? 1 : 0;
  return a_negative ? -order : order;
}

int exponent_of_normal(soft_extended x) { return (x.sign_exponent() & exponent_mask) - exponent_bias; }

bool sign_of(soft_extended x) { return (x.sign_exponent() & sign_bit) != 0; }

}  // namespace

soft_extended soft_extended::from_integer(std::uint64_t value) { return round_pack(false, value, 0, false); }

soft_extended soft_extended::from_scaled(std::uint64_t value, int exponent) {
  return round_pack(false, value, exponent, false);
}

soft_extended soft_extended::from_scaled(std::uint64_t high, std::uint64_t low, int exponent) {
  return round_pack(false, wide{high} << 64 | low, exponent, false);
}

soft_extended operator*(soft_extended a, soft_extended b) {
  if (is_normal(a) && is_normal(b)) {
    return round_pack(sign_of(a) != sign_of(b), wide{a.significand()} * b.significand(),
                      exponent_of_normal(a) + exponent_of_normal(b) - 126, false);
  }
  const unpacked ua = unpack(a), ub = unpack(b);
  const bool negative = ua.negative != ub.negative;
  if (unordered(ua, ub)) return nan_result(a, b, ua, ub);
  if (ua.k == kind::infinity || ub.k == kind::infinity) {
    if (ua.k == kind::zero || ub.k == kind::zero) return indefinite;
    return pack(negative, exponent_mask, integer_bit);
  }
  if (ua.k == kind::zero || ub.k == kind::zero) return pack(negative, 0, 0);
  return round_pack(negative, wide{ua.sig} * ub.sig, ua.exponent + ub.exponent - 126, false);
}

soft_extended operator/(soft_extended a, soft_extended b) {
  const unpacked ua = unpack(a), ub = unpack(b);
  const bool negative = ua.negative != ub.negative;
  if (unordered(ua, ub)) return nan_result(a, b, ua, ub);
  if (ua.k == kind::infinity)
    return ub.k == kind::infinity ? indefinite : pack(negative, exponent_mask, integer_bit);
  if (ub.k == kind::infinity) return pack(negative, 0, 0);
  if (ub.k == kind::zero) return ua.k == kind::zero ? indefinite : pack(negative, exponent_mask, integer_bit);
  if (ua.k == kind::zero) return pack(negative, 0, 0);
  // sig_a x 2^64 / sig_b lies in (2^63, 2^65): 64 or 65 quotient bits,
  // then one more from the remainder, so that a guard bit always exists.
  const wide dividend = wide{ua.sig} << 64;
  wide quotient = dividend / ub.sig;
  wide remainder = dividend % ub.sig;
  quotient = quotient << 1 | (remainder * 2 >= ub.sig ? 1 : 0);
  remainder = remainder * 2 >= ub.sig ? remainder * 2 - ub.sig : remainder * 2;
  return round_pack(negative, quotient, ua.exponent - ub.exponent - 65, remainder != 0);
}

soft_extended operator+(soft_extended a, soft_extended b) {
  const unpacked ua = unpack(a), ub = unpack(b);
  if (unordered(ua, ub)) return nan_result(a, b, ua, ub);
  if (ua.k == kind::infinity || ub.k == kind::infinity) {
    if (ua.k == kind::infinity && ub.k == kind::infinity && ua.negative != ub.negative) return indefinite;
    return ua.k == kind::infinity ? pack(ua.negative, exponent_mask, integer_bit)
                                  : pack(ub.negative, exponent_mask, integer_bit);
  }
  if (ua.k == kind::zero && ub.k == kind::zero) return pack(ua.negative && ub.negative, 0, 0);
  if (ua.k == kind::zero) return round_pack(ub.negative, ub.sig, ub.exponent - 63, false);
  if (ub.k == kind::zero) return round_pack(ua.negative, ua.sig, ua.exponent - 63, false);
  const bool a_larger = std::pair{ua.exponent, ua.sig} >= std::pair{ub.exponent, ub.sig};
  const unpacked& big = a_larger ? ua : ub;
  const unpacked& small = a_larger ? ub : ua;
  // 63 guard bits below the significand; bits shifted out further are
  // jammed into the last one, which is enough for one correct rounding.
  const int distance = big.exponent - small.exponent;
  const wide big_bits = wide{big.sig} << 63;
  wide small_bits = wide{small.sig} << 63;
  if (distance >= 127) {
    small_bits = 1;
  } else if (distance > 0) {
    const bool lost = (small_bits & ((wide{1} << distance) - 1)) != 0;
    small_bits = small_bits >> distance | (lost ? 1 : 0);
  }
  const bool subtract = big.negative != small.negative;
  const wide sum = subtract ? big_bits - small_bits : big_bits + small_bits;
  if (sum == 0) return pack(false, 0, 0);  // exact cancellation rounds to +0
  return round_pack(big.negative, sum, big.exponent - 126, false);
}

bool operator<(soft_extended a, soft_extended b) {
  if (is_normal(a) && is_normal(b)) return compare_normal(a, b) < 0;
  const unpacked ua = unpack(a), ub = unpack(b);
  return !unordered(ua, ub) && compare(ua, ub) < 0;
}

bool operator>=(soft_extended a, soft_extended b) {
  if (is_normal(a) && is_normal(b)) return compare_normal(a, b) >= 0;
  const unpacked ua = unpack(a), ub = unpack(b);
  return !unordered(ua, ub) && compare(ua, ub) >= 0;
}

bool operator==(soft_extended a, soft_extended b) {
  if (is_normal(a) && is_normal(b)) return compare_normal(a, b) == 0;
  const unpacked ua = unpack(a), ub = unpack(b);
  return !unordered(ua, ub) && compare(ua, ub) == 0;
}

std::uint64_t soft_extended::truncate() const {
  const unpacked u = unpack(*this);
  if (u.k != kind::finite || u.negative || u.exponent < 0) return 0;
  return u.exponent >= 63 ? u.sig << (u.exponent - 63) : u.sig >> (63 - u.exponent);
}

}  // namespace zeph
