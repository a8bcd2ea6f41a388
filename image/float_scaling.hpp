// The scaling of the integer image path: exact values s x 2^(e - 63) (s
// with its top bit set), products and quotients by powers of ten formed
// as one 192-bit product (quotients through a reciprocal rounded up, which
// provably rounds as the exact quotient does) and rounded ties to even to
// 64 bits as the extended unit rounds; the decimal exponent from a table
// per binade; the plain search's end, and the digits it leaves. Internal.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "extended_format.hpp"
#include "float_digits.hpp"
#include "image_detail.hpp"
#include "image_write.hpp"
#include "search_paths.hpp"

namespace zeph::detail::integer_path {

// Notation, for this file and the roads that use it:
//  - A real is s x 2^(e - 63) with s a 64-bit significand whose top bit is
//    set: e is the binade, the exponent of the top bit. Its last place is
//    2^(e - 63); "n last places below P(s)" is P(s) - n x 2^(e_P - 63),
//    e_P the binade of P(s).
//  - P(k) is 10^k; 5^27 < 2^64, so P(k) is a real exactly up to k = 27.
//  - rnd(x) is x rounded to a 64-bit significand, ties to even: what the
//    extended unit makes of every exact product, quotient and sum. rnd is
//    monotone and leaves every real, every P(k) up to 27 among them, as it
//    is.
//  - adjust_scale(s) is the full routine's scaling to s digits: it brings
//    w into [P(s-1), P(s)) by coarse steps of 10^22 and a search over
//    10^1 .. 10^22, then adds 1/2 and truncates. t is the value it reaches
//    before the half, D = floor(log10 w), and k = s - 1 - D the exponent
//    for which X = w x 10^k, exactly, lies in [P(s-1), P(s)).
//  - A unit, in high_word_digits, is the last place of the product's high
//    word: 2^-places where the word has `places` bits below the point.

struct real {
  int e;            // exponent of the top bit
  std::uint64_t s;  // significand, top bit set
};

// 10^k, exact.
constexpr real make_power(int k) {
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  const int length = 64 - std::countl_zero(five);
  return {k + length - 1, five << (64 - length)};
}

inline constexpr auto powers = [] {
  std::array<real, top_power + 1> table{};
  for (int k = 0; k <= top_power; ++k) table[k] = make_power(k);
  return table;
}();

// floor(e x log10 2), exactly over the exponents that reach it.
constexpr int decimal_exponent_floor(int e) { return (e * 78913) >> 18; }

constexpr bool estimate_exact() {
  constexpr std::uint64_t log10_2 = 0x4D104D427DE7FBCC;  // log10 2 x 2^64, truncated
  for (int e = -400; e <= 400; ++e) {
    // floor(e x log10_2 / 2^64) from the magnitude's product: its floor,
    // or for negative e minus its ceiling.
    const wide product = static_cast<wide>(static_cast<std::uint64_t>(e < 0 ? -e : e)) * log10_2;
    const auto floor = static_cast<int>(static_cast<std::uint64_t>(product >> 64));
    const bool exact = static_cast<std::uint64_t>(product) == 0;
    const int precise = e >= 0 ? floor : -floor - (exact ? 0 : 1);
    if (decimal_exponent_floor(e) != precise) return false;
  }
  return true;
}
static_assert(estimate_exact());

// Exact floor(log10 x) from the binade: the significand from which a value
// of binade e reaches the power of ten 10^(estimate + 1) inside it, or
// none.
//
// The binades the path serves: those of the singles from 2^-142, which
// leaves only subnormal singles below it (binades -149 to -143, with at
// most seven significant bits) to the full routine; the word scalers'
// table ends where 5^k still has 128 bits (the claim on k in
// exponent_roads.cpp). lowest_served_binade and highest_served_binade
// are in float_path.hpp, where the entry tests them.

// Claim: binades -160 to 170 hold every value whose decimal exponent the
// path asks. Proof: the roads ask it of values of the served binades,
// -142 to 127. The general exponent road asks it after the coarse steps:
// scaling up they stop below P(s-1) <= 10^17 < 2^57, from a value of
// binade -142 or more; scaling down they stop at P(s) >= 10 or more, from
// one below 2^128. The general fixed road asks it of w x 10^frac, below
// 2^128 x 10^9 < 2^158, and of binade -142 or more. The table's ends
// cover -142 to 157; outside them the answer is -1000, which no road
// takes for a value of its range.
constexpr int first_binade = -160, last_binade = 170;
constexpr int ceil_log2_of_billion = 30;  // 10^9 < 2^30
static_assert(first_binade <= lowest_served_binade &&
                  last_binade >= highest_served_binade + ceil_log2_of_billion,
              "the binade table covers every value whose decimal exponent is asked");

constexpr wide power_of_five(int j) {
  wide five = 1;
  for (int i = 0; i < j; ++i) five *= 5;
  return five;
}

// ceil(2^n / d) for a quotient below 2^128, by long division.
constexpr wide ceil_power_of_two_over(int n, wide d) {
  wide q = 0, r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  return r != 0 ? q + 1 : q;
}

constexpr std::uint64_t decade_last(int e) {
  const int j = decimal_exponent_floor(e) + 1;
  const int shift = j + 63 - e;  // 10^j x 2^(63-e) = 5^j x 2^shift
  wide t = 0;
  if (j < 0) {
    t = ceil_power_of_two_over(shift, power_of_five(-j));
  } else if (shift >= 0) {
    t = power_of_five(j) << shift;
  } else {
    const wide five = power_of_five(j);
    t = (five >> -shift) + ((five & ((wide{1} << -shift) - 1)) != 0);
  }
  return t >> 64 != 0 ? ~0ull : static_cast<std::uint64_t>(t) - 1;
}

// The last significand of each binade below its power of ten, all ones
// where it holds none: a comparison with no test for the empty case.
inline constexpr auto decade_lasts = [] {
  std::array<std::uint64_t, last_binade - first_binade + 1> table{};
  for (int e = first_binade; e <= last_binade; ++e) table[e - first_binade] = decade_last(e);
  return table;
}();

// Claim: with D exact and k = s - 1 - D from 1 to 22, if
// p = rnd(w x 10^k) lies below near_powers[s], four last places below
// P(s), the plain search ends on m = k with p, uncorrected; and so it does
// scaling down, on j = D + 1 - s from 1 to 22 with q = rnd(w / 10^j).
// Proof (up; down is the same with 10^-j for 10^k, as the quotients are
// rounded as the exact ones are): X = w x 10^k lies in [P(s-1), P(s)),
// so p >= P(s-1) (rnd is monotone and P(s-1) a real) and the product by
// 10^(k+1), rnd(10 X) >= P(s). Below: X < p + (last place of P(s)) / 2,
// so X / 10 < P(s-1) - ((4 - 1/2) / 10) x (last place of P(s)); the last
// place of P(s) is 8 or 16 of P(s-1)'s, so X / 10 is more than 2.8 of
// P(s-1)'s last places below it, and rnd(X / 10) < P(s-1): every product
// by 10^m, m < k, lies below P(s-1). The crossing points are then k and
// k + 1, where the search table ends on k uncorrected (window_ends_on_it).
// The margin needs more than 1/2 + 5 x (P(s-1)'s last place / P(s)'s).
constexpr int near_power_places = 4;
inline constexpr auto near_powers = [] {
  std::array<real, significant_digit_limit + 1> table{};
  for (int k = 1; k <= significant_digit_limit; ++k)
    table[k] = {make_power(k).e, make_power(k).s - near_power_places};
  return table;
}();

constexpr bool near_power_margins_hold() {
  for (int k = 1; k <= significant_digit_limit; ++k) {
    const int step =
        make_power(k).e - make_power(k - 1).e;  // 3 or 4: P(k)'s last place is 2^step of P(k-1)'s
    // (places - 1/2) x 2^step > 5, in halves: (2 places - 1) x 2^step > 10;
    // and the bound keeps the binade of P(k).
    if (step < 3 || (2 * near_power_places - 1) << step <= 10) return false;
    if ((near_powers[k].s >> 63) == 0) return false;
  }
  return true;
}
static_assert(near_power_margins_hold());

// The scalers: 10^k as a 128-bit significand and its binade, for the
// product x x 10^k. For k from 0 to 27 it is 10^k's own significand
// (exact, low half 0); above, the top 128 bits of 5^k, truncated; below 0
// a 128-bit reciprocal of 5^-k rounded up.
//
// Claim: for k from -22 to 22 the 192-bit product with the scaler rounds
// as the exact x x 10^k does (scaled_parts). Proof: for k >= 0 it is the
// exact product. For k = -j < 0 the exact quotient is an integer over 5^j,
// so its fraction in last places is a multiple of 5^-j, and it lies
// 1 / (2 x 5^j) > 2^-62 or more from one half, or on it; the reciprocal
// exceeds 2^(127 + length) / 5^j by less than one in its last place, which
// moves the product up by less than 2^-63 of a last place, not across a
// half, and a tie is exact: the fraction is then a multiple of 2^-63
// only if it is 0 or 1/2 exactly, which the sticky bits see.
//
// Claim: for every k of the table the high half alone is within one of
// 10^k's significand scaled to [2^63, 2^64): |high - T| < 1, which is all
// high_word_digits needs. Proof: truncating a value above 2^127 to its
// upper 64 bits drops less than one of them, and the reciprocal rounded up
// adds less than 2^-64 more; checked below for every entry.
constexpr int lowest_scaler = -top_power, lowest_word_scaler = -40, highest_word_scaler = 55;

struct scaler {
  std::uint64_t high, low;  // the significand, top bit set, in 128 bits
  int e;
};

constexpr int bit_length(wide x) {
  int length = 0;
  for (; x != 0; x >>= 1) ++length;
  return length;
}

// The 128-bit powers of five every table here is built and checked from
// are exact: none of the products wraps. x times 5 is 4x + x, where 4x
// fits below 2^128 when x has at most 126 bits, and the sum wraps exactly
// when it falls below 4x.
constexpr bool fives_fit(int highest) {
  for (int j = 1; j <= highest; ++j) {
    const wide x = power_of_five(j - 1);
    if (bit_length(x) > 126 || (x << 2) + x < (x << 2)) return false;
  }
  return true;
}
static_assert(fives_fit(highest_word_scaler) && fives_fit(-lowest_word_scaler), "5^k has 128 bits");
static_assert(!fives_fit(highest_word_scaler + 1), "the checker sees a product that wraps");

constexpr scaler make_scaler(int k) {
  if (k >= 0 && k <= 27) return {make_power(k).s, 0, make_power(k).e};  // 5^27 < 2^64: exact
  if (k > 0) {  // 5^k's top 128 bits, truncated, for the high word alone
    const wide five = power_of_five(k);
    const int length = bit_length(five);
    const wide r = five << (128 - length);
    return {static_cast<std::uint64_t>(r >> 64), static_cast<std::uint64_t>(r), k + length - 1};
  }
  const wide five = power_of_five(-k);
  const int length = bit_length(five);
  const wide r = ceil_power_of_two_over(length + 127, five);  // in (2^127, 2^128)
  return {static_cast<std::uint64_t>(r >> 64), static_cast<std::uint64_t>(r), -length + k};
}

inline constexpr auto scalers = [] {
  std::array<scaler, highest_word_scaler - lowest_word_scaler + 1> table{};
  for (int k = lowest_word_scaler; k <= highest_word_scaler; ++k)
    table[k - lowest_word_scaler] = make_scaler(k);
  return table;
}();

constexpr const scaler& scaler_of(int k) { return scalers[static_cast<std::size_t>(k - lowest_word_scaler)]; }

// high x 2^(length - 64) <= 5^k < (high + 1) x 2^(length - 64) for k above
// 0 (length the bit length of 5^k), and high x 5^j < 2^(length + 63) <=
// (high + 1) x 5^j, in 192 bits, for k = -j: the high half is 5^k's
// significand, or its reciprocal's, rounded down to 64 bits, and exact
// where 5^k has at most 64 bits.
struct wide192 {
  wide top;
  std::uint64_t bottom;
};

constexpr wide192 times_five_power(std::uint64_t a, wide five) {  // a x five, five < 2^128
  const wide low = static_cast<wide>(a) * static_cast<std::uint64_t>(five);
  const wide high = static_cast<wide>(a) * static_cast<std::uint64_t>(five >> 64);
  return {high + (low >> 64), static_cast<std::uint64_t>(low)};
}

constexpr bool below(wide192 a, wide192 b) {
  return a.top < b.top || (a.top == b.top && a.bottom < b.bottom);
}

constexpr bool scaler_high_halves_hold() {
  for (int k = lowest_word_scaler; k <= highest_word_scaler; ++k) {
    const scaler by = scaler_of(k);
    if ((by.high >> 63) == 0) return false;
    const wide five = power_of_five(k < 0 ? -k : k);
    const int length = bit_length(five);
    if (k >= 0) {
      const wide high = by.high;
      if (length <= 64 ? (five << (64 - length)) != high
                       : (high << (length - 64)) > five || ((high + 1) << (length - 64)) <= five)
        return false;
      if (by.e != k + length - 1 || (length <= 64 && by.low != 0)) return false;
    } else {
      const wide192 power = {wide{1} << (length - 1), 0};  // 2^(length + 63)
      if (!below(times_five_power(by.high, five), power) || below(times_five_power(by.high + 1, five), power))
        return false;
      if (by.e != k - length) return false;
    }
  }
  return true;
}
static_assert(scaler_high_halves_hold());

static_assert(2 * power_of_five(-lowest_scaler) < wide{1} << 62,
              "a quotient's fraction stays clear of the half");

// Positive values order as their exponent and significand together; one
// wide comparison, without a branch on the data.
constexpr bool less(real a, real b) {
  const auto key = [](real x) {
    return static_cast<wide>(static_cast<std::uint32_t>(x.e + 4096)) << 64 | x.s;
  };
  return key(a) < key(b);
}

// x x 10^k, k from -22 to 22, as a significand rounded ties to even and
// the rounding's increment still apart (kept + up may reach 2^64), with the
// exponent of kept's top bit: the 192-bit product by the scaler,
// normalised by a shift of 0 or 1.
struct unrounded {
  std::uint64_t kept;
  std::uint64_t up;  // 0 or 1
  int e;
};

[[gnu::always_inline]] inline unrounded scaled_parts(real x, int k) {
  const scaler& by = scaler_of(k);
  const wide high = static_cast<wide>(x.s) * by.high, low = static_cast<wide>(x.s) * by.low;
  const wide top = high + static_cast<std::uint64_t>(low >> 64);  // the upper 128 of the 192 bits
  const auto bottom = static_cast<std::uint64_t>(low);
  const auto upper = static_cast<std::uint64_t>(top >> 64), middle = static_cast<std::uint64_t>(top);
  // Shifts by 0 or 1, not selections: the compiler could make those a
  // branch, mispredicted on every other value.
  const int shift = static_cast<int>(upper >> 63) ^ 1;
  const std::uint64_t kept = upper << shift | (middle >> 63 & static_cast<std::uint64_t>(shift));
  const std::uint64_t rest = middle << shift | (bottom >> 63 & static_cast<std::uint64_t>(shift));
  const std::uint64_t sticky = bottom << shift;
  const std::uint64_t up = rest > integer_bit - ((kept & 1) | (sticky != 0));
  return {kept, up, x.e + by.e + 1 - shift};
}

// x x 10^k, k from -22 to 22, rounded.
[[gnu::always_inline]] inline real scaled(real x, int k) {
  const unrounded p = scaled_parts(x, k);
  const std::uint64_t kept = p.kept + p.up;
  if (kept == 0) return {p.e + 1, integer_bit};  // rounded up into the next binade
  return {p.e, kept};
}

// x + 0.5, rounded.
[[gnu::always_inline]] inline real add_half(real x) {
  if (x.e >= -1) {  // the half is a whole number of x's last places (x below 2^62)
    const std::uint64_t sum = x.s + (integer_bit >> (x.e + 1));
    if (sum >= x.s) return {x.e, sum};
    // Carried out of 64 bits: one bit is rounded off, ties to even.
    std::uint64_t kept = sum >> 1 | integer_bit;
    kept += sum & kept & 1;
    return {x.e + 1, kept};
  }
  // Below the half: the sum lies in [0.5, 1], with x's bits below the
  // half's last place (2^-64) rounded away.
  const int shift = -1 - x.e;
  std::uint64_t kept = integer_bit;
  bool round_bit = false, sticky = false;
  if (shift < 64) {
    kept += x.s >> shift;
    round_bit = (x.s >> (shift - 1) & 1) != 0;
    sticky = (x.s & ((1ull << (shift - 1)) - 1)) != 0;
  } else if (shift == 64) {
    round_bit = true;
    sticky = (x.s & (integer_bit - 1)) != 0;
  }
  kept += round_bit && (sticky || (kept & 1) != 0);
  if (kept == 0) return {0, integer_bit};
  return {-1, kept};
}

inline std::uint64_t truncate(real x) { return x.e < 0 ? 0 : x.s >> (63 - x.e); }

inline int probe_index(int k) { return std::clamp(k, 0, top_power); }

// floor(log10 w) for w of the table's binades.
[[gnu::always_inline]] inline int decimal_exponent_within(real w) {
  return decimal_exponent_floor(w.e) + (w.s > decade_lasts[static_cast<std::size_t>(w.e - first_binade)]);
}

// The same for any w; beyond the table (never for the work values of this
// range) a value too large makes the fast routes step aside.
[[gnu::always_inline]] inline int decimal_exponent(real w) {
  if (w.e < first_binade || w.e > last_binade) return -1000;
  return decimal_exponent_within(w);
}

// The table's last probe and correction, on products (up) or quotients;
// the probe is almost always one of the three candidates.
inline real end_search(search_end end, const real (&candidate)[3], int k0, real w, int& m, bool up) {
  m = end.m;
  const int at = end.probe - k0;
  const bool known = at >= 0 && at <= 2 && probe_index(end.probe) == end.probe;
  const real t = known ? candidate[at] : up ? scaled(w, end.probe) : scaled(w, -end.probe);
  return end.fix == correction::none ? t : end.fix == correction::times_ten ? scaled(t, 1) : scaled(t, -1);
}

// With D = floor(log10 w) and k0 = s - 3 - floor(e log10 2), which is
// s - 2 - D or s - 3 - D: every product below k0 lies under P(s-1), every
// one from k0 + 2 on reaches it (rounding lifts at most the one just below
// a power of ten onto it), and likewise for P(s) one step later. The three
// products fix both crossing points. Clamped probes give the outcomes of
// the indices they stand for, and the counts stop at the table's end.
inline real candidates_up(real w, int s, int& m) {
  const real low = powers[s - 1], high = powers[s];
  const int k0 = s - 3 - decimal_exponent_floor(w.e);
  const real p[3] = {scaled(w, probe_index(k0)), scaled(w, probe_index(k0 + 1)),
                     scaled(w, probe_index(k0 + 2))};
  const int first = k0 + less(p[0], low) + less(p[1], low);
  const int second = std::min(k0 + 1 + less(p[1], high) + less(p[2], high), crossings - 1);
  return end_search(up_table[first][second], p, k0, w, m, true);
}

// The mirror image: quotients fall as m grows, k0 = floor(e log10 2) + 1 - s.
inline real candidates_down(real w, int s, int& m) {
  const real low = powers[s - 1], high = powers[s];
  const int k0 = decimal_exponent_floor(w.e) + 1 - s;
  const real q[3] = {scaled(w, -probe_index(k0)), scaled(w, -probe_index(k0 + 1)),
                     scaled(w, -probe_index(k0 + 2))};
  const int above = k0 + !less(q[0], high) + !less(q[1], high);
  const int not_below = std::min(k0 + 1 + !less(q[1], low) + !less(q[2], low), crossings - 1);
  return end_search(down_table[above][not_below], q, k0, w, m, false);
}

// With the exact decimal exponent D, the product by 10^(s-1-D) (scaling
// up) or the quotient by 10^(D+1-s) (down) lies in [P(s-1), P(s)); when it
// is also below near_powers[s], neither neighbour rounded onto a power of
// ten, the plain search's window is that one exponent, and the search ends
// on it uncorrected. Otherwise the three candidates decide.
inline real search_up(real w, int s, int& m) {
  const int k = s - 1 - decimal_exponent(w);
  if (k >= 1 && k <= top_power) {
    const real p = scaled(w, k);
    if (less(p, near_powers[s])) return m = k, p;
  }
  return candidates_up(w, s, m);
}

inline real search_down(real w, int s, int& m) {
  const int k = decimal_exponent(w) + 1 - s;
  if (k >= 1 && k <= top_power) {
    const real q = scaled(w, -k);
    if (less(q, near_powers[s])) return m = k, q;
  }
  return candidates_down(w, s, m);
}

constexpr bool window_ends_on_it() {
  for (int k = 1; k <= top_power; ++k) {
    const search_end up = up_table[k][k + 1], down = down_table[k][k + 1];
    if (up.m != k || up.probe != k || up.fix != correction::none) return false;
    if (down.m != k || down.probe != k || down.fix != correction::none) return false;
  }
  return true;
}
static_assert(window_ends_on_it());

// The coarse steps of adjust_scale(s): products or quotients by 10^22,
// tried only where the decimal exponent D allows one: scaling up it needs
// D <= s - 24 (from 10^(s-23) on the product by 10^22 reaches P(s-1));
// scaling down D >= s + 21, where the quotient may round onto P(s). D is
// the estimate or one more.
inline void coarse_steps(real& w, int s, int& scale) {
  const real low = powers[s - 1], high = powers[s];
  if (less(w, low)) {
    for (real t; decimal_exponent_floor(w.e) < s - 23 && less(t = scaled(w, top_power), low);) {
      w = t;
      scale -= top_power;
    }
  } else if (!less(w, high)) {
    for (real t; decimal_exponent_floor(w.e) + 1 >= s + 21 && !less(t = scaled(w, -top_power), high);) {
      w = t;
      scale += top_power;
    }
  }
}

// The search that follows them.
inline void search(real& w, int s, int& scale) {
  int m = 0;
  if (less(w, powers[s - 1])) {
    w = search_up(w, s, m);
    scale -= m;
  } else if (!less(w, powers[s])) {
    w = search_down(w, s, m);
    scale += m;
  }
}

// Claim: floor(rnd(t + 1/2)) for t below 2^62, as the extended unit forms
// it. Proof: from 1/2 (e >= -1) the half is a whole
// number of t's last places, so the sum is exact unless it carries out of
// the significand; then it is 2^(e+1) whichever way its last bit rounds,
// and so is the shifted sum. Below 1/2 the sum rounds to 1 only from
// 1/2 - 2^-65, the tie between 1 - 2^-64 (odd) and 1.
[[gnu::always_inline]] inline std::uint64_t round_half_any(real t) {
  if (t.e >= -1) return ((t.s >> (62 - t.e)) + 1) >> 1;
  return t.e == -2 && t.s == ~0ull;
}

// The s significant digits of adjust_scale(s) on w, truncated, as u with
// w = u x 10^scale; u reaches 10^s where the half carries into a new digit.
struct digits_of {
  std::uint64_t u;
  int scale;
};

// Claim: for k = s - 1 - D from -22 to 22, s up to 18, direct_digits
// gives floor(t + 1/2) for the t that adjust_scale(s) reaches, or P(s), a
// carry. Proof: no coarse step is taken (a product by 10^22 stays below
// P(s-1) only for k >= 23; a quotient by 10^22 reaches P(s) only if
// rnd(X) = P(s) at k = -22), so t = rnd(X) with one rounding (the
// scaler's claim), unless a rounding lifts a neighbour onto a power of
// ten: rnd(X) = P(s), or the product or quotient for k - 1 reaching
// P(s-1), which puts X within 5 of P(s-1)'s last places, 5/8 of P(s)'s,
// below P(s). That is at most 5/128 for s up to 18, so X + 1/2 > P(s)
// and rnd(X) + 1/2 >= P(s): the carry. The half is added to the rounded
// product without its carry into a new binade: (kept + up) / 2 cannot
// overflow, and t < 10^18 < 2^60.
static_assert(make_power(significant_digit_limit).e - 63 <= -4, "a last place of P(18) is at most 1/16");
[[gnu::always_inline]] inline bool direct_scaling(int k) { return k >= lowest_scaler && k <= top_power; }

[[gnu::always_inline]] inline digits_of direct_digits(real w, int k) {
  const unrounded t = scaled_parts(w, k);
  return {((((t.kept >> 1) + (t.kept & t.up)) >> (61 - t.e)) + 1) >> 1, -k};
}

// The same u from the high word alone of one 64 x 64-bit product by the
// scaler's upper half, where that word settles it; false where the sum
// with the half lies within word_margin units of a whole number, which the
// road then leaves to the general road.
//
// Claim: when high_word_digits gives true, u = floor(t + 1/2) for the t
// that adjust_scale(s) reaches with k from lowest_word_scaler to
// highest_word_scaler, s up to 13, or u = P(s), a carry, which the road
// leaves to the full routine. Proof:
//  1. The word: |high - T| < 1 for the scaler (scaler_high_halves_hold),
//     so w.s x high differs from w.s x T by less than 2^64, one unit, and
//     the dropped low word is less than one more: |word - X| < 2 units.
//  2. t: |k| <= 22 takes no coarse step and t = rnd(X); 23 <= |k| <= 44
//     one, 45 <= k <= 55 two (each coarse product leaves k - 22 to do,
//     each coarse quotient down to -40 leaves k + 22). Every rounding is
//     within 2^-64 of its value, and 10^22 and the search's powers are
//     exact, so |t - X| <= X ((1 + 2^-64)^n - 1) with n <= 3 roundings;
//     X < word + 2 <= 2^64 + 1 units, so |t - X| < 3.01 units.
//  3. The half: below 2^62, rnd(t + 1/2) truncates to floor(t + 1/2)
//     (round_half_any), and 1/2 is `half` units exactly. So t + 1/2 and
//     word + half differ by less than 5.01 < word_margin units; the
//     window keeps word + half at least word_margin units above a whole
//     number and word_margin + 1 below the next, so both have one floor.
//  4. The search's end: X lies in [P(s-1), P(s)) with D exact, and rnd is
//     monotone with every P(j) a real, so the coarse steps and the search
//     end on the k of X unless a rounding lifts a value onto a power of
//     ten. A value lifted onto P(s-1), or onto P(s), lies within half a
//     last place below it, and the exact powers that follow scale both
//     alike, so X then lies within 16 last places of P(s) below it (a last
//     place of P(s) is 8 or 16 of P(s-1)'s, times 10 for the step). For s
//     up to 13 that is at most 2^(4 + 43 - 63) < 1/2, so X + 1/2 >= P(s):
//     the word gives u = P(s), the carry.
// The word has 62 - w.e - by.e places below the point, from 4 to 60 for an
// X from 10 to 10^13.
constexpr int high_word_digit_limit = 13;  // s, frac + 1, at most
constexpr std::uint64_t word_margin = 8, word_window = 2 * word_margin - 1;
constexpr int word_error_units = 2, word_roundings = 3;
constexpr int roundings_of(int k) {  // the product or quotient and each coarse step before it
  const int magnitude = k < 0 ? -k : k;
  return magnitude <= top_power ? 1 : 1 + (magnitude - 1) / top_power;
}
static_assert(roundings_of(lowest_word_scaler) <= word_roundings &&
              roundings_of(highest_word_scaler) <= word_roundings);
static_assert(make_power(high_word_digit_limit).e <= 43, "16 last places of P(s) stay below 1/2");
static_assert(word_error_units + word_roundings + 1 <= static_cast<int>(word_margin),
              "the word's error and the roundings stay inside the margin, with a unit to spare");
constexpr bool word_scaling(int k) { return k >= lowest_word_scaler && k <= highest_word_scaler; }

[[gnu::always_inline]] inline bool high_word_digits(real w, int k, std::uint64_t& u) {
  const scaler& by = scaler_of(k);
  const auto high = static_cast<std::uint64_t>(static_cast<wide>(w.s) * by.high >> 64);
  const int places = 62 - w.e - by.e;
  const std::uint64_t below = (1ull << places) - 1, half = 1ull << (places - 1);
  u = ((high >> (places - 1)) + 1) >> 1;
  return ((high + half - word_margin) & below) < below - word_window;
}

// The coarse steps, then the same product from where they end, or the
// search where that is beyond the table.
[[gnu::cold]] inline digits_of general_digits(real w, int s) {
  int scale = 0;
  coarse_steps(w, s, scale);
  if (const int k = s - 1 - decimal_exponent(w); direct_scaling(k)) {
    const digits_of d = direct_digits(w, k);
    return {d.u, d.scale + scale};
  }
  search(w, s, scale);  // ends near, not always inside, [P(s-1), P(s))
  w = add_half(w);
  if (!less(w, powers[s])) return {~0ull, scale};
  return {truncate(w), scale};
}

}  // namespace zeph::detail::integer_path
