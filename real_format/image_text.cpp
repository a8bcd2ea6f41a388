// Writing an image once its digits are known: blanks and sign, digits with
// their implicit trailing zeros, the point, the exponent part, and the
// texts of zero, the infinities and NaN. Nothing here depends on the
// arithmetic that found the digits.
#include <algorithm>

#include "image_detail.hpp"

namespace zeph::detail {
namespace {

void set(image_state& st, char c) { st.buffer[st.fill++] = c; }

// Runs are short (a few blanks, digits or zeros), so plain loops beat the
// library calls that memset and memcpy would be.
void set_repeated(image_state& st, char c, int n) {
  char* out = st.buffer + st.fill;
  for (int i = 0; i < n; ++i) out[i] = c;
  st.fill += n > 0 ? static_cast<std::size_t>(n) : 0;
}

void set_text(image_state& st, const char* text, std::size_t length) {
  char* out = st.buffer + st.fill;
  for (std::size_t i = 0; i < length; ++i) out[i] = text[i];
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
  const std::size_t stored_end = e < st.stored_digits ? e : st.stored_digits;
  if (s <= stored_end) set_text(st, st.digit_buffer + s - 1, stored_end - s + 1);
  if (e > st.stored_digits) {
    const std::size_t zeros_from = s > st.stored_digits ? s : st.stored_digits + 1;
    set_repeated(st, '0', static_cast<int>(e - zeros_from + 1));
  }
}

void set_zeros(image_state& st, int n) { set_repeated(st, '0', n); }

void set_special_fill(image_state& st, int n) {
  int f = st.fore + 1 + st.aft - n;
  if (st.exp != 0) f += st.exp + 1;
  set_repeated(st, '*', f);
}

}  // namespace

void set_special_image(image_state& st, special which) {
  constexpr const char* texts[] = {"+Inf", "-Inf", "NaN"};
  const std::size_t length = which == special::nan ? 3 : 4;
  set_text(st, texts[static_cast<int>(which)], length);
  set_special_fill(st, static_cast<int>(length));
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

void set_exponent_image(image_state& st) {
  set_blanks_and_sign(st, st.fore - 1);
  if (st.digit_count == st.stored_digits) {  // the usual case: no appended zeros
    set(st, st.digit_buffer[0]);
    set(st, '.');
    set_text(st, st.digit_buffer + 1, st.digit_count - 1);
  } else {
    set_digs(st, 1, 1);
    set(st, '.');
    set_digs(st, 2, st.digit_count);
  }
  set(st, 'E');
  const std::int32_t exponent_value = st.scale + st.frac_digits;
  set(st, exponent_value < 0 ? '-' : '+');
  // The exponent's digits are never cut, whatever Exp says.
  const auto magnitude = static_cast<std::uint32_t>(exponent_value < 0 ? -exponent_value : exponent_value);
  const std::size_t digits = set_image_unsigned(magnitude, st.digit_buffer, 0);
  set_zeros(st, st.exp - 1 - static_cast<int>(digits));
  set_text(st, st.digit_buffer, digits);
}

void set_fixed_image(image_state& st) {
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

void append_zeros(image_state& st, int n) { st.digit_count += static_cast<std::size_t>(n); }

void set_digits(image_state& st, std::size_t count) { st.digit_count = st.stored_digits = count; }

}  // namespace zeph::detail
