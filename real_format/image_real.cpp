// The image routine. Scaling finds the wanted digits as the integral part
// of work_value: coarse steps of 10^22, then a binary search over the table
// in which every probe compares its own product. The order of operations is
// part of the result and must not be rearranged.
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

// Positions s to e of digit_buffer, counted from 1.
void set_digs(image_state& st, std::size_t s, std::size_t e) {
  if (s > e) return;
  set_text(st, st.digit_buffer + s - 1, e - s + 1);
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

void append_zeros(image_state& st, int n) {
  std::memset(st.digit_buffer + st.digit_count, '0', static_cast<std::size_t>(n));
  st.digit_count += static_cast<std::size_t>(n);
}

void scale_up(image_state& st, int s) {
  const long double low = powten[s - 1];
  const long double high = powten[s];
  for (;;) {
    const long double t = st.work_value * powten[top_power];
    if (!(t < low && st.scale >= -scale_limit)) break;
    st.work_value = t;
    st.scale -= top_power;
  }
  if (st.scale < -scale_limit) raise(failure_id::constraint_error, "s-imgrea:245 explicit raise");
  int lo = 1, hi = top_power, m;
  long double t;
  for (;;) {
    m = (lo + hi) / 2;
    t = st.work_value * powten[m];
    if (t < low) {
      if (lo >= hi) {
        ++m;
        t = t * ten;
        break;
      }
      lo = m + 1;
    } else if (t >= high) {
      if (lo >= hi) {
        --m;
        t = t / ten;
        break;
      }
      hi = m - 1;
    } else {
      break;
    }
  }
  st.work_value = t;
  st.scale -= m;
}

void scale_down(image_state& st, int s) {
  const long double low = powten[s - 1];
  const long double high = powten[s];
  for (;;) {
    const long double t = st.work_value / powten[top_power];
    if (!(t >= high && st.scale <= scale_limit)) break;
    st.work_value = t;
    st.scale += top_power;
  }
  if (st.scale > scale_limit) raise(failure_id::constraint_error, "s-imgrea:315 explicit raise");
  int lo = 1, hi = top_power, m;
  long double t;
  for (;;) {
    m = (lo + hi) / 2;
    t = st.work_value / powten[m];
    if (t < low) {
      if (lo >= hi) {
        --m;
        t = t * ten;
        break;
      }
      hi = m - 1;
    } else if (t >= high) {
      if (lo >= hi) {
        ++m;
        t = t / ten;
        break;
      }
      lo = m + 1;
    } else {
      break;
    }
  }
  st.work_value = t;
  st.scale += m;
}

void exponent_layout(image_state& st) {
  if (st.frac_digits <= significant_digit_limit - 1) {
    adjust_scale(st, st.frac_digits + 1);
    convert_integer(st);
  } else {
    adjust_scale(st, significant_digit_limit);
    convert_integer(st);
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
  st.digit_count = set_image_unsigned(magnitude, st.digit_buffer, 0);
  set_zeros(st, st.exp - 1 - static_cast<int>(st.digit_count));
  set_digs(st, 1, st.digit_count);
}

// Scales by 10^frac_digits in table steps; true when the digits were
// taken while the scaled magnitude stayed below 10^18.
bool scale_fixed(image_state& st, int& remaining) {
  while (st.work_value < powten[significant_digit_limit]) {
    if (remaining == 0) {
      st.work_value = st.work_value + half;
      convert_integer(st);
      return true;
    }
    if (remaining > top_power - 1) {
      st.work_value = st.work_value * powten[top_power];
      remaining -= top_power;
    } else {
      st.work_value = st.work_value * powten[remaining];
      remaining = 0;
    }
  }
  return false;
}

void fixed_layout(image_state& st) {
  int remaining = st.frac_digits;
  if (!scale_fixed(st, remaining)) {
    adjust_scale(st, significant_digit_limit);
    convert_integer(st);
    if (st.scale + remaining > 0) append_zeros(st, st.scale + remaining);
  }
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

void adjust_scale(image_state& st, int s) {
  if (st.work_value < powten[s - 1]) {
    scale_up(st, s);
  } else if (st.work_value >= powten[s]) {
    scale_down(st, s);
  }
  st.work_value = st.work_value + half;
  if (st.work_value >= powten[s]) {
    // The half carried into a new leading digit.
    st.work_value = st.work_value / ten;
    st.scale += 1;
  }
}

void convert_integer(image_state& st) {
  // work_value is never negative here and its integral part is at most
  // 10^18, so truncation fits an unsigned 64-bit integer.
  if (st.work_value < nine_digit_bound) {
    const auto integral = static_cast<std::uint32_t>(st.work_value);
    st.digit_count = set_image_unsigned(integral, st.digit_buffer, 0);
  } else {
    const auto integral = static_cast<std::uint64_t>(st.work_value);
    st.digit_count = set_image_long_long_unsigned(integral, st.digit_buffer, 0);
  }
}

}  // namespace detail

std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  detail::image_state st(buffer, fill, fore, aft, exp);
  set_control_word(initial_control_word);
  const detail::encoding bits = detail::decode(value);
  if (bits.exponent_field == 0x7FFF) {
    detail::set_special(st, value);
  } else if (value > 0) {
    st.work_value = value;
    st.exp != 0 ? detail::exponent_layout(st) : detail::fixed_layout(st);
  } else if (value < 0) {
    st.sign_char = '-';
    st.work_value = -value;
    st.exp != 0 ? detail::exponent_layout(st) : detail::fixed_layout(st);
  } else if (value == 0) {
    detail::set_zero_image(st, bits.negative);
  } else {
    // An unnormal: valid exponent field, clear integer bit.
    raise(failure_id::constraint_error, "s-imgrea:561 explicit raise");
  }
  return st.fill;
}

}  // namespace zeph
