// The image routine. Scaling finds the wanted digits as the integral part
// of work_value: coarse steps of 10^22, then a binary search over the table
// in which every probe compares its own product. The order of operations is
// part of the result and must not be rearranged: the digits depend on the
// search's path, since a correction step multiplies a second time.
#include <algorithm>
#include <cstring>

#include "failure.hpp"
#include "fpu.hpp"
#include "image_detail.hpp"

namespace zeph {
namespace detail {
namespace {

constexpr long double largest_finite = 0xFFFFFFFFFFFFFFFFp16320L;
constexpr long double half = 0.5L;
constexpr long double ten = 10.0L;
constexpr long double nine_digit_bound = 1e9L;

struct encoding {
  bool negative;
  std::uint16_t exponent_field;
};

encoding decode(long double value) {
  unsigned char bytes[10];
  std::memcpy(bytes, &value, sizeof bytes);
  const auto top = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  return {(top & 0x8000) != 0, static_cast<std::uint16_t>(top & 0x7FFF)};
}

void set(image_state& st, char c) { st.buffer[st.fill++] = c; }

void set_repeated(image_state& st, char c, int n) {
  if (n <= 0) return;
  std::memset(st.buffer + st.fill, c, static_cast<std::size_t>(n));
  st.fill += static_cast<std::size_t>(n);
}

void set_text(image_state& st, const char* text, std::size_t length) {
  std::memcpy(st.buffer + st.fill, text, length);
  st.fill += length;
}

void set_blanks_and_sign(image_state& st, int n) {
  if (st.sign_char == '-') {
    set_repeated(st, ' ', n - 1);
    set(st, '-');
  } else {
    set_repeated(st, ' ', n);
  }
}

// Digit positions s to e, counted from 1: stored digits, then zeros.
void set_digs(image_state& st, std::size_t s, std::size_t e) {
  if (s > e) return;
  const std::size_t stored_end = std::min(e, st.stored_digits);
  if (s <= stored_end) set_text(st, st.digit_buffer + s - 1, stored_end - s + 1);
  const std::size_t zeros_from = std::max(s, st.stored_digits + 1);
  if (zeros_from <= e) set_repeated(st, '0', static_cast<int>(e - zeros_from + 1));
}

void set_zeros(image_state& st, int n) { set_repeated(st, '0', n); }

void set_special_fill(image_state& st, int n) {
  int f = st.fore + 1 + st.aft - n;
  if (st.exp != 0) f += st.exp + 1;
  set_repeated(st, '*', f);
}

void set_special(image_state& st, long double value) {
  if (value > largest_finite) {
    set_text(st, "+Inf", 4);
    set_special_fill(st, 4);
  } else if (value < -largest_finite) {
    set_text(st, "-Inf", 4);
    set_special_fill(st, 4);
  } else {
    set_text(st, "NaN", 3);
    set_special_fill(st, 3);
  }
}

void set_zero_image(image_state& st, bool negative) {
  st.sign_char = negative ? '-' : '+';
  set_blanks_and_sign(st, st.fore - 1);
  set_text(st, "0.", 2);
  set_zeros(st, st.frac_digits);
  if (st.exp != 0) {
    set_text(st, "E+", 2);
    set_zeros(st, std::max(st.exp - 1, 1));
  }
}

void append_zeros(image_state& st, int n) { st.digit_count += static_cast<std::size_t>(n); }

void set_digits(image_state& st, std::size_t count) { st.digit_count = st.stored_digits = count; }

// Truncation of a value from 0 to 2^63 without switching the control word:
// the store rounds to nearest, and one step down undoes a rounding up.
std::uint64_t truncate(long double value) {
  std::int64_t rounded;
  asm("fistpll %0" : "=m"(rounded) : "t"(value) : "st");
  if (static_cast<long double>(rounded) > value) --rounded;
  return static_cast<std::uint64_t>(rounded);
}

// The binary search over the table: each probe compares its own product;
// a correction by ten at the end is not compared again.
long double search_up(long double work_value, int s, int& m) {
  const long double low = powten[s - 1], high = powten[s];
  int lo = 1, hi = top_power;
  for (;;) {
    m = (lo + hi) / 2;
    const long double t = work_value * powten[m];
    if (t < low) {
      if (lo >= hi) return ++m, t * powten[1];
      lo = m + 1;
    } else if (t >= high) {
      if (lo >= hi) return --m, t / powten[1];
      hi = m - 1;
    } else {
      return t;
    }
  }
}

long double search_down(long double work_value, int s, int& m) {
  const long double low = powten[s - 1], high = powten[s];
  int lo = 1, hi = top_power;
  for (;;) {
    m = (lo + hi) / 2;
    const long double t = work_value / powten[m];
    if (t < low) {
      if (lo >= hi) return --m, t * powten[1];
      hi = m - 1;
    } else if (t >= high) {
      if (lo >= hi) return ++m, t / powten[1];
      lo = m + 1;
    } else {
      return t;
    }
  }
}

long double scale_up(image_state& st, long double work_value, int s) {
  const long double low = powten[s - 1];
  for (;;) {
    const long double t = work_value * powten[top_power];
    if (!(t < low && st.scale >= -scale_limit)) break;
    work_value = t;
    st.scale -= top_power;
  }
  if (st.scale < -scale_limit) raise(failure_id::constraint_error, "s-imgrea:245 explicit raise");
  int m;
  work_value = search_up(work_value, s, m);
  st.scale -= m;
  return work_value;
}

long double scale_down(image_state& st, long double work_value, int s) {
  const long double high = powten[s];
  for (;;) {
    const long double t = work_value / powten[top_power];
    if (!(t >= high && st.scale <= scale_limit)) break;
    work_value = t;
    st.scale += top_power;
  }
  if (st.scale > scale_limit) raise(failure_id::constraint_error, "s-imgrea:315 explicit raise");
  int m;
  work_value = search_down(work_value, s, m);
  st.scale += m;
  return work_value;
}

void exponent_layout(image_state& st, long double work_value) {
  if (st.frac_digits <= significant_digit_limit - 1) {
    convert_integer(st, adjust_scale(st, work_value, st.frac_digits + 1));
  } else {
    convert_integer(st, adjust_scale(st, work_value, significant_digit_limit));
    const int zeros = st.frac_digits - (significant_digit_limit - 1);
    append_zeros(st, zeros);
    st.scale -= zeros;
  }
  set_blanks_and_sign(st, st.fore - 1);
  set_digs(st, 1, 1);
  set(st, '.');
  set_digs(st, 2, st.digit_count);
  set(st, 'E');
  std::int32_t exponent_value = st.scale + st.frac_digits;
  set(st, exponent_value < 0 ? '-' : '+');
  // The exponent's digits are never cut, whatever Exp says.
  const auto magnitude = static_cast<std::uint32_t>(exponent_value < 0 ? -exponent_value : exponent_value);
  set_digits(st, set_image_unsigned(magnitude, st.digit_buffer, 0));
  set_zeros(st, st.exp - 1 - static_cast<int>(st.digit_count));
  set_digs(st, 1, st.digit_count);
}

// Scales by 10^frac_digits in table steps; true when the digits were
// taken while the scaled magnitude stayed below 10^18.
void fixed_digits(image_state& st, long double work_value) {
  int remaining = st.frac_digits;
  while (work_value < powten[significant_digit_limit]) {
    if (remaining == 0) return convert_integer(st, work_value + half);
    if (remaining > top_power - 1) {
      work_value = work_value * powten[top_power];
      remaining -= top_power;
    } else {
      work_value = work_value * powten[remaining];
      remaining = 0;
    }
  }
  convert_integer(st, adjust_scale(st, work_value, significant_digit_limit));
  if (st.scale + remaining > 0) append_zeros(st, st.scale + remaining);
}

void fixed_layout(image_state& st, long double work_value) {
  fixed_digits(st, work_value);
  const auto frac = static_cast<std::size_t>(st.frac_digits);
  if (st.digit_count > frac) {
    const std::size_t integral = st.digit_count - frac;
    set_blanks_and_sign(st, st.fore - static_cast<int>(integral));
    set_digs(st, 1, integral);
    set(st, '.');
    set_digs(st, integral + 1, st.digit_count);
  } else {
    set_blanks_and_sign(st, st.fore - 1);
    set_text(st, "0.", 2);
    set_zeros(st, st.frac_digits - static_cast<int>(st.digit_count));
    set_digs(st, 1, st.digit_count);
  }
}

}  // namespace

long double adjust_scale(image_state& st, long double work_value, int s) {
  if (work_value < powten[s - 1]) {
    work_value = scale_up(st, work_value, s);
  } else if (work_value >= powten[s]) {
    work_value = scale_down(st, work_value, s);
  }
  work_value = work_value + half;
  if (work_value >= powten[s]) {
    // The half carried into a new leading digit.
    work_value = work_value / ten;
    st.scale += 1;
  }
  return work_value;
}

void convert_integer(image_state& st, long double work_value) {
  // work_value is never negative here and its integral part is at most
  // 10^18, so truncation fits an unsigned 64-bit integer.
  const std::uint64_t integral = truncate(work_value);
  if (work_value < nine_digit_bound) {
    set_digits(st, set_image_unsigned(static_cast<std::uint32_t>(integral), st.digit_buffer, 0));
  } else {
    set_digits(st, set_image_long_long_unsigned(integral, st.digit_buffer, 0));
  }
}

}  // namespace detail

std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  detail::image_state st(buffer, fill, fore, aft, exp);
  if (control_word() != initial_control_word) set_control_word(initial_control_word);
  const detail::encoding bits = detail::decode(value);
  if (bits.exponent_field == 0x7FFF) {
    detail::set_special(st, value);
  } else if (value > 0) {
    st.exp != 0 ? detail::exponent_layout(st, value) : detail::fixed_layout(st, value);
  } else if (value < 0) {
    st.sign_char = '-';
    st.exp != 0 ? detail::exponent_layout(st, -value) : detail::fixed_layout(st, -value);
  } else if (value == 0) {
    detail::set_zero_image(st, bits.negative);
  } else {
    // An unnormal: valid exponent field, clear integer bit.
    raise(failure_id::constraint_error, "s-imgrea:561 explicit raise");
  }
  return st.fill;
}

}  // namespace zeph
