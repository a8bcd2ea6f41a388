// The steps of the image routine, written once over an arithmetic `A`:
// A::real is the number type, A::power(k) the exact table entry 10^k, and
// A gives half, ten, the magnitude, the encoding's sign and exponent
// field, truncation, a scope that holds the unit in the state the image
// needs, and which of the two equal searches is faster on it. Zeros,
// infinities and NaNs are told apart from the encoding alone. Internal:
// included only by the two instantiations.
#pragma once

#include <cstdint>
#include <zeph/failure.hpp>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_detail.hpp"
#include "raise.hpp"
#include "search_paths.hpp"

namespace zeph::detail {

struct encoding {
  bool negative;
  std::uint16_t exponent_field;
  std::uint64_t significand;
};

// The steps are inlined into one function so that the work value stays in
// registers: an extended value spilled to memory costs a slow 80-bit store.

// The binary search over the table: each probe compares its own product;
// a correction by ten at the end is not compared again.
template <class A>
[[gnu::always_inline]] inline typename A::real search_up(typename A::real work_value, int s, int& m) {
  const auto low = A::power(s - 1), high = A::power(s);
  int lo = 1, hi = top_power;
  for (;;) {
    m = (lo + hi) / 2;
    const auto t = work_value * A::power(m);
    if (t < low) {
      if (lo >= hi) return ++m, t * A::ten();
      lo = m + 1;
    } else if (t >= high) {
      if (lo >= hi) return --m, t / A::ten();
      hi = m - 1;
    } else {
      return t;
    }
  }
}

template <class A>
[[gnu::always_inline]] inline typename A::real search_down(typename A::real work_value, int s, int& m) {
  const auto low = A::power(s - 1), high = A::power(s);
  int lo = 1, hi = top_power;
  for (;;) {
    m = (lo + hi) / 2;
    const auto t = work_value / A::power(m);
    if (t < low) {
      if (lo >= hi) return --m, t * A::ten();
      hi = m - 1;
    } else if (t >= high) {
      if (lo >= hi) return ++m, t / A::ten();
      lo = m + 1;
    } else {
      return t;
    }
  }
}

// The same results as search_up and search_down, from five candidate
// products around `estimate`, floor(log10 work_value) or one less. When the
// crossing points are not both among the candidates, the plain search runs.
inline int first_candidate(int m0) { return m0 < 0 ? 0 : m0 > top_power - 4 ? top_power - 4 : m0; }

template <class A>
[[gnu::always_inline]] inline typename A::real search_up_from(typename A::real work_value, int s, int& m,
                                                              int estimate) {
  const auto low = A::power(s - 1), high = A::power(s);
  const int m0 = first_candidate(s - 3 - estimate);
  int below = 0, not_above = 0;
  for (int k = 0; k < 5; ++k) {
    const auto t = work_value * A::power(m0 + k);
    below += t < low;
    not_above += t < high;
  }
  if (below == 0 || not_above == 5) return search_up<A>(work_value, s, m);
  const search_end end = up_table[m0 + below][m0 + not_above];
  m = end.m;
  const auto t = work_value * A::power(end.probe);
  return end.fix == correction::none ? t : end.fix == correction::times_ten ? t * A::ten() : t / A::ten();
}

template <class A>
[[gnu::always_inline]] inline typename A::real search_down_from(typename A::real work_value, int s, int& m,
                                                                int estimate) {
  const auto low = A::power(s - 1), high = A::power(s);
  const int m0 = first_candidate(estimate - s);
  int above = 0, not_below = 0;
  for (int k = 0; k < 5; ++k) {
    const auto t = work_value / A::power(m0 + k);
    above += t >= high;
    not_below += t >= low;
  }
  if (above == 0 || not_below == 5) return search_down<A>(work_value, s, m);
  const search_end end = down_table[m0 + above][m0 + not_below];
  m = end.m;
  const auto t = work_value / A::power(end.probe);
  return end.fix == correction::none ? t : end.fix == correction::times_ten ? t * A::ten() : t / A::ten();
}

template <class A>
[[gnu::always_inline]] inline typename A::real scale_up(image_state& st, typename A::real work_value, int s,
                                                        int estimate) {
  const auto low = A::power(s - 1);
  for (;;) {
    const auto t = work_value * A::power(top_power);
    if (!(t < low && st.scale >= -scale_limit)) break;
    work_value = t;
    st.scale -= top_power;
  }
  if (st.scale < -scale_limit) raise(failure_id::constraint_error, "s-imgrea:245 explicit raise");
  int m;
  // scale counts the coarse steps. Where a product or quotient is cheap and
  // a mispredicted branch dear (the x87), the table-driven search wins.
  if constexpr (A::table_search) {
    work_value = search_up_from<A>(work_value, s, m, estimate - st.scale);
  } else {
    work_value = search_up<A>(work_value, s, m);
  }
  st.scale -= m;
  return work_value;
}

template <class A>
[[gnu::always_inline]] inline typename A::real scale_down(image_state& st, typename A::real work_value, int s,
                                                          int estimate) {
  const auto high = A::power(s);
  for (;;) {
    const auto t = work_value / A::power(top_power);
    if (!(t >= high && st.scale <= scale_limit)) break;
    work_value = t;
    st.scale += top_power;
  }
  if (st.scale > scale_limit) raise(failure_id::constraint_error, "s-imgrea:315 explicit raise");
  int m;
  if constexpr (A::table_search) {
    work_value = search_down_from<A>(work_value, s, m, estimate - st.scale);
  } else {
    work_value = search_down<A>(work_value, s, m);
  }
  st.scale += m;
  return work_value;
}

template <class A>
[[gnu::always_inline]] inline typename A::real adjust(image_state& st, typename A::real work_value, int s,
                                                      int estimate) {
  if (work_value < A::power(s - 1)) {
    work_value = scale_up<A>(st, work_value, s, estimate);
  } else if (work_value >= A::power(s)) {
    work_value = scale_down<A>(st, work_value, s, estimate);
  }
  work_value = work_value + A::half();
  if (work_value >= A::power(s)) {
    // The half carried into a new leading digit.
    work_value = work_value / A::ten();
    st.scale += 1;
  }
  return work_value;
}

// work_value is never negative here and its integral part is at most
// 10^18, so truncation fits an unsigned 64-bit integer.
template <class A>
[[gnu::always_inline]] inline void convert_integer(image_state& st, typename A::real work_value) {
  const std::uint64_t integral = A::truncate(work_value);
  if (work_value < A::power(9)) {
    set_digits(st, set_image_unsigned(static_cast<std::uint32_t>(integral), st.digit_buffer, 0));
  } else {
    set_digits(st, set_image_long_long_unsigned(integral, st.digit_buffer, 0));
  }
}

template <class A>
[[gnu::always_inline]] inline void exponent_layout(image_state& st, typename A::real work_value) {
  if (st.frac_digits <= significant_digit_limit - 1) {
    convert_integer<A>(st, adjust<A>(st, work_value, st.frac_digits + 1, st.decimal_estimate));
  } else {
    convert_integer<A>(st, adjust<A>(st, work_value, significant_digit_limit, st.decimal_estimate));
    const int zeros = st.frac_digits - (significant_digit_limit - 1);
    append_zeros(st, zeros);
    st.scale -= zeros;
  }
  set_exponent_image(st);
}

// Scales by 10^frac_digits in table steps; digits are taken at once while
// the scaled magnitude stays below 10^18, else 18 of them by adjust.
template <class A>
[[gnu::always_inline]] inline void fixed_layout(image_state& st, typename A::real work_value) {
  int remaining = st.frac_digits;
  while (work_value < A::power(significant_digit_limit)) {
    if (remaining == 0) {
      convert_integer<A>(st, work_value + A::half());
      return set_fixed_image(st);
    }
    if (remaining > top_power - 1) {
      work_value = work_value * A::power(top_power);
      remaining -= top_power;
    } else {
      work_value = work_value * A::power(remaining);
      remaining = 0;
    }
  }
  const int estimate = st.decimal_estimate + st.frac_digits - remaining;  // the table steps taken so far
  convert_integer<A>(st, adjust<A>(st, work_value, significant_digit_limit, estimate));
  if (st.scale + remaining > 0) append_zeros(st, st.scale + remaining);
  set_fixed_image(st);
}

template <class A>
std::size_t full_image_body(typename A::real value, char* buffer, std::size_t fill, field fore, field aft,
                            field exp) {
  image_state st(buffer, fill, fore, aft, exp);
  const encoding bits = A::decode(value);
  // The texts come from the encoding, with no unit to prepare. Of the
  // encodings with an exponent field of all ones only the two infinities
  // (the integer bit alone) compare beyond the largest finite value; every
  // other one (NaN, pseudo-NaN, pseudo-infinity) compares unordered.
  if (bits.exponent_field == exponent_mask) {
    set_special_image(st, bits.significand != integer_bit ? special::nan
                          : bits.negative                 ? special::minus_infinity
                                                          : special::plus_infinity);
    return st.fill;
  }
  // Only a zero significand under a zero field compares equal to zero.
  if (bits.exponent_field == 0 && bits.significand == 0) {
    set_zero_image(st, bits.negative);
    return st.fill;
  }
  // An unnormal (valid exponent field, clear integer bit) is refused from
  // its encoding, before the value is in the unit.
  if (bits.exponent_field != 0 && (bits.significand & integer_bit) == 0)
    raise(failure_id::constraint_error, "s-imgrea:561 explicit raise");
  // The unit's state for this call, given back on every exit.
  [[maybe_unused]] const typename A::unit_scope unit(value);
  // floor(e x log10 2) from the binary exponent e: 78913 / 2^18 is log10 2
  // to nine places, exact enough over the whole exponent range.
  st.decimal_estimate = ((static_cast<int>(bits.exponent_field) - exponent_bias) * 78913) >> 18;
  // Every value left is greater than zero with the sign bit clear, less
  // than zero with it set: the sign comes from the encoding, which the data
  // cannot make a mispredicted branch, and the magnitude is the negated
  // value.
  st.sign_char = bits.negative ? '-' : '+';
  const auto magnitude = A::abs(value);
  st.exp != 0 ? exponent_layout<A>(st, magnitude) : fixed_layout<A>(st, magnitude);
  return st.fill;
}

// The full routine. A failure that leaves it (a fault, an exhausted stack)
// may leave values in the unit's registers, which the compiler never pops
// on that road; they are freed, or the caller's next computations would
// overflow the register stack.
template <class A>
std::size_t full_image(typename A::real value, char* buffer, std::size_t fill, field fore, field aft,
                       field exp) {
  try {
    return full_image_body<A>(value, buffer, fill, fore, aft, exp);
  } catch (...) {
    A::free_registers();
    throw;
  }
}

}  // namespace zeph::detail
