// The fast path for the single-precision range: the scaling steps of the
// image routine on positive normal values s x 2^(e - 63) (s with its top
// bit set, e from -126 to 127), products
// and quotients formed exactly in 128 bits and rounded once, as the
// extended unit rounds them. Scaling ends on the plain search's m and
// product: from the exact decimal exponent, one product or quotient in the
// common case; otherwise three candidates fix the search's crossing points
// and the search table gives its last probe. Then the images are written in
// shapes fixed by the layout.
#include "float_path.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "extended_format.hpp"
#include "image_write.hpp"
#include "search_paths.hpp"

namespace zeph::detail {
namespace {

__extension__ typedef unsigned __int128 wide;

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

constexpr auto powers = [] {
  std::array<real, top_power + 1> table{};
  for (int k = 0; k <= top_power; ++k) table[k] = make_power(k);
  return table;
}();

// floor(e x log10 2), exactly over the exponents that reach it.
constexpr int decimal_exponent_floor(int e) { return (e * 78913) >> 18; }

constexpr bool estimate_exact() {
  constexpr std::uint64_t log10_2 = 0x4D104D427DE7FBCC;  // log10 2 x 2^64, truncated
  for (int e = -400; e <= 400; ++e) {
    __extension__ const __int128 precise = static_cast<__int128>(e) * log10_2;
    if (decimal_exponent_floor(e) != static_cast<int>(precise >> 64)) return false;
  }
  return true;
}
static_assert(estimate_exact());

// Exact floor(log10 x) from the binade: the significand from which a value
// of binade e reaches the power of ten 10^(estimate + 1) inside it, or
// none. Binades -160 to 170 cover every work value.
constexpr int first_binade = -160, last_binade = 170;

constexpr wide power_of_five(int j) {
  wide five = 1;
  for (int i = 0; i < j; ++i) five *= 5;
  return five;
}

// ceil(2^n / d) for a quotient below 2^65, by long division.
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
constexpr auto decade_lasts = [] {
  std::array<std::uint64_t, last_binade - first_binade + 1> table{};
  for (int e = first_binade; e <= last_binade; ++e) table[e - first_binade] = decade_last(e);
  return table;
}();

// Four last places below P(s): a product or quotient under it cannot have
// come from one whose neighbour rounded onto a power of ten.
constexpr auto near_powers = [] {
  std::array<real, significant_digit_limit + 1> table{};
  for (int k = 1; k <= significant_digit_limit; ++k) table[k] = {make_power(k).e, make_power(k).s - 4};
  return table;
}();

// x x 10^k for k from -22 to 22 as one product: 10^k's significand for
// k >= 0 (exact), else a 128-bit reciprocal of 5^-k rounded up. The
// quotient's rounding needs no remainder: its exact value is an integer
// over 5^j (j = -k), so its fraction in last places is a multiple of
// 5^-j and lies at least 1 / (2 x 5^j) > 2^-62 from one half, while the
// reciprocal's error moves it up by less than 2^-63.
constexpr int lowest_scaler = -top_power;

struct scaler {
  std::uint64_t high, low;  // the significand, top bit set, in 128 bits
  int e;
};

// floor(2^n / d) for a quotient below 2^128, by long division.
constexpr wide floor_power_of_two_over(int n, std::uint64_t d) {
  wide q = 0, r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  return q;
}

constexpr scaler make_scaler(int k) {
  if (k >= 0) return {make_power(k).s, 0, make_power(k).e};
  const std::uint64_t five = static_cast<std::uint64_t>(power_of_five(-k));
  const int length = 64 - std::countl_zero(five);
  const wide r = floor_power_of_two_over(length + 127, five) + 1;  // in [2^127, 2^128)
  return {static_cast<std::uint64_t>(r >> 64), static_cast<std::uint64_t>(r), -length + k};
}

constexpr auto scalers = [] {
  std::array<scaler, top_power - lowest_scaler + 1> table{};
  for (int k = lowest_scaler; k <= top_power; ++k) table[k - lowest_scaler] = make_scaler(k);
  return table;
}();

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
// normalised by selection rather than a variable shift.
struct unrounded {
  std::uint64_t kept;
  std::uint64_t up;  // 0 or 1
  int e;
};

[[gnu::always_inline]] inline unrounded scaled_parts(real x, int k) {
  const scaler& by = scalers[static_cast<std::size_t>(k - lowest_scaler)];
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

[[gnu::always_inline]] inline real multiply(real x, int k) { return scaled(x, k); }
[[gnu::always_inline]] inline real divide(real x, int k) { return scaled(x, -k); }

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

std::uint64_t truncate(real x) { return x.e < 0 ? 0 : x.s >> (63 - x.e); }

int probe_index(int k) { return std::clamp(k, 0, top_power); }

// floor(log10 w); beyond the table (never for the work values of this
// range) a value too large makes the fast routes step aside.
[[gnu::always_inline]] inline int decimal_exponent(real w) {
  if (w.e < first_binade || w.e > last_binade) return -1000;
  return decimal_exponent_floor(w.e) + (w.s > decade_lasts[w.e - first_binade]);
}

// The table's last probe and correction, on products (up) or quotients;
// the probe is almost always one of the three candidates.
real end_search(search_end end, const real (&candidate)[3], int k0, real w, int& m, bool up) {
  m = end.m;
  const int at = end.probe - k0;
  const bool known = at >= 0 && at <= 2 && probe_index(end.probe) == end.probe;
  const real t = known ? candidate[at] : up ? multiply(w, end.probe) : divide(w, end.probe);
  return end.fix == correction::none ? t : end.fix == correction::times_ten ? multiply(t, 1) : divide(t, 1);
}

// With D = floor(log10 w) and k0 = s - 3 - floor(e log10 2), which is
// s - 2 - D or s - 3 - D: every product below k0 lies under P(s-1), every
// one from k0 + 2 on reaches it (rounding lifts at most the one just below
// a power of ten onto it), and likewise for P(s) one step later. The three
// products fix both crossing points. Clamped probes give the outcomes of
// the indices they stand for, and the counts stop at the table's end.
real candidates_up(real w, int s, int& m) {
  const real low = powers[s - 1], high = powers[s];
  const int k0 = s - 3 - decimal_exponent_floor(w.e);
  const real p[3] = {multiply(w, probe_index(k0)), multiply(w, probe_index(k0 + 1)),
                     multiply(w, probe_index(k0 + 2))};
  const int first = k0 + less(p[0], low) + less(p[1], low);
  const int second = std::min(k0 + 1 + less(p[1], high) + less(p[2], high), crossings - 1);
  return end_search(up_table[first][second], p, k0, w, m, true);
}

// The mirror image: quotients fall as m grows, k0 = floor(e log10 2) + 1 - s.
real candidates_down(real w, int s, int& m) {
  const real low = powers[s - 1], high = powers[s];
  const int k0 = decimal_exponent_floor(w.e) + 1 - s;
  const real q[3] = {divide(w, probe_index(k0)), divide(w, probe_index(k0 + 1)),
                     divide(w, probe_index(k0 + 2))};
  const int above = k0 + !less(q[0], high) + !less(q[1], high);
  const int not_below = std::min(k0 + 1 + !less(q[1], low) + !less(q[2], low), crossings - 1);
  return end_search(down_table[above][not_below], q, k0, w, m, false);
}

// With the exact decimal exponent D, the product by 10^(s-1-D) (scaling
// up) or the quotient by 10^(D+1-s) (down) lies in [P(s-1), P(s)); when it
// is also below near_powers[s], neither neighbour rounded onto a power of
// ten, the plain search's window is that one exponent, and the search ends
// on it uncorrected. Otherwise the three candidates decide.
real search_up(real w, int s, int& m) {
  const int k = s - 1 - decimal_exponent(w);
  if (k >= 1 && k <= top_power) {
    const real p = multiply(w, k);
    if (less(p, near_powers[s])) return m = k, p;
  }
  return candidates_up(w, s, m);
}

real search_down(real w, int s, int& m) {
  const int k = decimal_exponent(w) + 1 - s;
  if (k >= 1 && k <= top_power) {
    const real q = divide(w, k);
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
void coarse_steps(real& w, int s, int& scale) {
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
void search(real& w, int s, int& scale) {
  int m = 0;
  if (less(w, powers[s - 1])) {
    w = search_up(w, s, m);
    scale -= m;
  } else if (!less(w, powers[s])) {
    w = search_down(w, s, m);
    scale += m;
  }
}

// floor(t + 1/2) as the extended unit forms it, the sum rounded to 64 bits
// and truncated, for t from 1/2 to below 2^62 (e from -1 to 61). Below
// 2^62 the half is a whole number of t's last places, so the sum is exact
// unless it carries out of the significand; then it is 2^(e+1) whichever
// way its last bit rounds, and so is this.
[[gnu::always_inline]] inline std::uint64_t round_half(real t) { return ((t.s >> (62 - t.e)) + 1) >> 1; }

// The same for t below 2^62, however small: below 1/2 the sum rounds to 1
// only from 1/2 - 2^-65, the tie between 1 - 2^-64 (odd) and 1.
[[gnu::always_inline]] inline std::uint64_t round_half_any(real t) {
  if (t.e >= -1) return round_half(t);
  return t.e == -2 && t.s == ~0ull;
}

// The s significant digits of adjust_scale(s) on w, truncated, as u with
// w = u x 10^scale; u reaches 10^s where the half carries into a new digit.
struct digits_of {
  std::uint64_t u;
  int scale;
};

// From the exact decimal exponent D, one product, the plain search's m and
// t for k = s - 1 - D from -22 to 22 whenever the half does not carry.
// There no coarse step is taken, but for a quotient by 10^22 that rounds
// onto P(s), and a product within a few last places of P(s), where the
// search could end on another m: both carry. The half is added to the
// rounded product without its carry into a new binade: (kept + up) / 2
// cannot overflow, and t < 10^18 < 2^60.
[[gnu::always_inline]] inline bool direct_scaling(int k) { return k >= lowest_scaler && k <= top_power; }

[[gnu::always_inline]] inline digits_of direct_digits(real w, int k) {
  const unrounded t = scaled_parts(w, k);
  return {((((t.kept >> 1) + (t.kept & t.up)) >> (61 - t.e)) + 1) >> 1, -k};
}

// The coarse steps, then the same product from where they end, or the
// search where that is beyond the table.
digits_of general_digits(real w, int s) {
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

// n digits of x below 10^n through a binary fraction: y / 2^57 is
// x / 10^(n-1) plus less than x / 2^57, which is below 10^-(n-1) for n up
// to 9, so every digit taken by multiplying the fraction by 100 (or 10)
// is exact: one product per pair, no chain of divisions.
constexpr int fraction_bits = 57;
constexpr std::uint64_t fraction_mask = (1ull << fraction_bits) - 1;
constexpr std::uint64_t billion = 1000000000;

constexpr auto digit_scales = [] {
  std::array<std::uint64_t, 10> scales{};
  for (int n = 1; n <= 9; ++n) {
    const std::uint64_t divisor = powers_of_ten[static_cast<std::size_t>(n - 1)];
    scales[static_cast<std::size_t>(n)] = ((1ull << fraction_bits) + divisor - 1) / divisor;
  }
  return scales;
}();

// The digits after the first, from the fraction y that holds them.
[[gnu::always_inline]] inline char* fraction_digits(char* out, std::uint64_t y, int count) {
  for (int i = count >> 1; i > 0; --i, out += 2) {
    y = (y & fraction_mask) * 100;
    std::memcpy(out, &digit_pairs[2 * (y >> fraction_bits)], 2);
  }
  if ((count & 1) != 0) *out++ = static_cast<char>('0' + ((y & fraction_mask) * 10 >> fraction_bits));
  return out;
}

// Exactly n digits of x < 10^n, n from 1 to 9, leading zeros included.
[[gnu::always_inline]] inline char* digits9(char* out, std::uint64_t x, int n) {
  const std::uint64_t y = x * digit_scales[static_cast<std::size_t>(n)];
  *out++ = static_cast<char>('0' + (y >> fraction_bits));
  return fraction_digits(out, y, n - 1);
}

// Exactly n digits of x < 10^n, n from 1 to 18: two runs of at most nine.
[[gnu::always_inline]] inline char* digits18(char* out, std::uint64_t x, int n) {
  if (n <= 9) return digits9(out, x, n);
  const std::uint64_t high = x / billion;
  out = digits9(out, high, n - 9);
  return digits9(out, x - high * billion, 9);
}

// The s digits of u < 10^s with the point after the first.
[[gnu::always_inline]] inline char* mantissa(char* out, std::uint64_t u, int s) {
  std::uint64_t low = 0;
  if (s > 9) {
    low = u % billion;
    u /= billion;
  }
  const int first = s > 9 ? s - 9 : s;
  const std::uint64_t y = u * digit_scales[static_cast<std::size_t>(first)];
  out[0] = static_cast<char>('0' + (y >> fraction_bits));
  out[1] = '.';
  out = fraction_digits(out + 2, y, first - 1);
  return s > 9 ? digits9(out, low, 9) : out;
}

// "E", the sign and the digits of an exponent below 100 in magnitude, as
// every exponent of the range is (about 10^-38 to 10^38): with Exp >= 3 always two digits
// after Exp - 3 zeros.
[[gnu::always_inline]] inline char* exponent_part(char* out, int value, int exp) {
  *out++ = 'E';
  *out++ = static_cast<char>('+' + (value < 0 ? 2 : 0));
  const auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  if (exp >= 3) {
    out = repeat(out, '0', exp - 3);
    std::memcpy(out, &digit_pairs[2 * magnitude], 2);
    return out + 2;
  }
  if (magnitude >= 10) *out++ = digit_pairs[2 * magnitude];
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// Fore, frac_digits (Aft, or 1 for Aft 0) and Exp of one image.
struct layout {
  int fore;
  int frac;
  int exp;
};

// The exponent layout written directly: the digit count is s, fixed by the
// layout, so the shape of the image does not depend on the value.
[[gnu::always_inline]] inline char* exponent_image_of(char* out, digits_of d, bool negative, layout l) {
  if (d.u >= powers_of_ten[static_cast<std::size_t>(l.frac + 1)]) return nullptr;
  out = blanks_and_sign(out, negative, l.fore - 1);
  out = mantissa(out, d.u, l.frac + 1);
  return exponent_part(out, d.scale + l.frac, l.exp);
}

// The digits of x, ending before `end`, two at a time from the right: one
// loop whatever their count.
[[gnu::always_inline]] inline void digits_before(char* end, std::uint64_t x) {
  for (; x >= 100; x /= 100) {
    end -= 2;
    std::memcpy(end, &digit_pairs[2 * (x % 100)], 2);
  }
  if (x >= 10) {
    std::memcpy(end - 2, &digit_pairs[2 * x], 2);
  } else {
    end[-1] = static_cast<char>('0' + x);
  }
}

// floor(u / 10^j) for u < 2^60 and j from 1 to 9, by a product: with
// l = ceil(log2 10^j), the multiplier ceil(2^(60+l) / 10^j) has at most 61
// bits, and shifting the product right by 60 + l gives the quotient of
// every 60-bit dividend.
struct divisor {
  std::uint64_t multiplier;
  int shift;
};

constexpr auto decimal_divisors = [] {
  std::array<divisor, 10> table{};
  for (std::size_t j = 1; j <= 9; ++j) {
    const std::uint64_t d = powers_of_ten[j];
    const int l = 64 - std::countl_zero(d - 1);
    const wide m = ((wide{1} << (60 + l)) + d - 1) / d;
    table[j] = {static_cast<std::uint64_t>(m), 60 + l};
  }
  return table;
}();

[[gnu::always_inline]] inline std::uint64_t divide_by_power(std::uint64_t u, int j) {
  const divisor d = decimal_divisors[static_cast<std::size_t>(j)];
  return static_cast<std::uint64_t>(static_cast<wide>(u) * d.multiplier >> d.shift);
}

// The fixed layout of u < 10^18 times 10^frac rounded: its integral part,
// "0" when u < 10^frac, and exactly frac digits after the point.
char* fixed_image_of(char* out, std::uint64_t u, bool negative, layout l) {
  const std::uint64_t integral = divide_by_power(u, l.frac);
  const auto length = static_cast<int>(decimal_length(integral));
  out = blanks_and_sign(out, negative, l.fore - length);
  char* const point = out + length;
  digits_before(point, integral);
  *point = '.';
  return digits9(point + 1, u - integral * powers_of_ten[static_cast<std::size_t>(l.frac)], l.frac);
}

// n '0's at out, n from 1 to 32, as four stores of eight ending at or
// before out + n: the lowest may start up to ten bytes before out, where
// the caller writes its digits afterwards.
[[gnu::always_inline]] inline void zeros_back(char* out, int n) {
  for (int i = 1; i <= 4; ++i) std::memcpy(out + std::max(n - 8 * i, -10), "00000000", 8);
}

// The 18 digits of u (10^17 <= u < 10^18) followed by z zeros, of which the
// last frac go after the point. The shape is fixed by z and frac: the
// zeros and the point are written first, then the digits over the start.
char* fixed_image_of(char* out, std::uint64_t u, int z, bool negative, layout l) {
  constexpr int n = significant_digit_limit;
  const int integral = n + z - l.frac;
  if (integral < n) {  // the point among the digits
    const int after = n - integral;
    const std::uint64_t high = divide_by_power(u, after);
    out = blanks_and_sign(out, negative, l.fore - integral);
    out = digits18(out, high, integral);
    *out++ = '.';
    out = digits9(out, u - high * powers_of_ten[static_cast<std::size_t>(after)], after);
    return repeat(out, '0', z);
  }
  if (z >= 32) return nullptr;  // beyond every value of the range
  out = blanks_and_sign(out, negative, l.fore - integral);
  char* const end = out + n + z + 1;
  zeros_back(out + n, z + 1);
  out[integral] = '.';
  const std::uint64_t high = u / billion;
  digits9(digits9(out, high, 9), u - high * billion, 9);
  return end;
}

// One product by 10^frac; while it stays below 10^18 its rounded integral
// part holds every digit, else 18 digits come by adjust and zeros follow
// them.
[[gnu::always_inline]] inline char* fixed_digits(char* out, real w, bool negative, layout l) {
  const real limit = powers[significant_digit_limit];
  int remaining = l.frac;
  if (less(w, limit)) {
    w = multiply(w, remaining);
    remaining = 0;
    if (less(w, limit)) return fixed_image_of(out, round_half_any(w), negative, l);
  }
  const int k = significant_digit_limit - 1 - decimal_exponent(w);
  const digits_of d = direct_scaling(k) ? direct_digits(w, k) : general_digits(w, significant_digit_limit);
  if (d.u >= powers_of_ten[significant_digit_limit]) return nullptr;
  return fixed_image_of(out, d.u, std::max(d.scale + remaining, 0), negative, l);
}

// The request as the path sees it, once the checks have passed.
real magnitude_of(extended_bits value) {
  return {(value.sign_exponent & exponent_mask) - exponent_bias, value.significand};
}
bool negative_of(extended_bits value) { return (value.sign_exponent & sign_bit) != 0; }
layout layout_of(field fore, field aft, field exp) { return {fore, aft == 0 ? 1 : aft, exp}; }

// The end of a written image as set_image_real gives it, or the full
// routine's image where the path wrote none. Every way out of the path
// ends in a call with the caller's own arguments, which the compiler
// makes a jump, so the common path needs no frame.
[[gnu::always_inline]] inline std::size_t served_or_full(const char* end, extended_bits value, char* buffer,
                                                         std::size_t fill, field fore, field aft, field exp,
                                                         image_routine full) {
  if (end == nullptr) [[unlikely]]
    return full(value, buffer, fill, fore, aft, exp);
  return static_cast<std::size_t>(end - buffer);
}

[[gnu::noinline]] std::size_t fixed_path(extended_bits value, char* buffer, std::size_t fill, field fore,
                                         field aft, field exp, image_routine full) {
  const char* end =
      fixed_digits(buffer + fill, magnitude_of(value), negative_of(value), layout_of(fore, aft, exp));
  return served_or_full(end, value, buffer, fill, fore, aft, exp, full);
}

[[gnu::noinline]] std::size_t exponent_general(extended_bits value, char* buffer, std::size_t fill,
                                               field fore, field aft, field exp, image_routine full) {
  const layout l = layout_of(fore, aft, exp);
  const char* end = exponent_image_of(buffer + fill, general_digits(magnitude_of(value), l.frac + 1),
                                      negative_of(value), l);
  return served_or_full(end, value, buffer, fill, fore, aft, exp, full);
}

std::size_t refuse(extended_bits, char*, std::size_t, field, field, field) { return not_served; }

}  // namespace

std::size_t float_path_image(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                             field exp, image_routine full) {
  const real w = magnitude_of(value);
  if (!float_path_serves(aft, exp) || w.e < -126 || w.e > 127 || (w.s & integer_bit) == 0) [[unlikely]]
    return full(value, buffer, fill, fore, aft, exp);
  if (exp == 0) return fixed_path(value, buffer, fill, fore, aft, exp, full);
  const layout l = layout_of(fore, aft, exp);
  const int k = l.frac - decimal_exponent(w);
  if (!direct_scaling(k)) [[unlikely]]
    return exponent_general(value, buffer, fill, fore, aft, exp, full);
  const char* end = exponent_image_of(buffer + fill, direct_digits(w, k), negative_of(value), l);
  return served_or_full(end, value, buffer, fill, fore, aft, exp, full);
}

std::size_t float_path_only(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                            field exp) {
  return float_path_image(value, buffer, fill, fore, aft, exp, refuse);
}

}  // namespace zeph::detail
