// Writing an image once its digits are known: blanks and sign, digits with
// their implicit trailing zeros, the point, the exponent part, and the
// texts of zero, the infinities and NaN. Nothing here depends on the
// arithmetic that found the digits. Each writer works on a local output
// pointer and stores the fill index once.
#include <algorithm>
#include <cstring>

#include "image_detail.hpp"
#include "image_write.hpp"

namespace zeph::detail {
namespace {

// Digit positions s to e, counted from 1: stored digits, then zeros.
char* digits(char* out, const image_state& st, std::size_t s, std::size_t e) {
  const std::size_t stored_end = std::min(e, st.stored_digits);
  if (s <= stored_end) {
    copy_short(out, st.digit_buffer + s - 1, stored_end - s + 1);
    out += stored_end - s + 1;
  }
  if (e > st.stored_digits)
    out = repeat(out, '0', static_cast<int>(e - std::max(s, st.stored_digits + 1) + 1));
  return out;
}

// The exponent's digits, never cut, after at least Exp - 1 - d zeros. Most
// exponents have one or two digits, written here without the generator.
char* exponent_digits(char* out, std::uint32_t magnitude, int exp) {
  if (magnitude < 100) {
    const int length = magnitude < 10 ? 1 : 2;
    out = repeat(out, '0', exp - 1 - length);
    if (length == 2) *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
  }
  const auto length = static_cast<int>(decimal_length(magnitude));
  out = repeat(out, '0', exp - 1 - length);
  return out + set_image_unsigned(magnitude, out, 0);
}

void finish(image_state& st, const char* out) { st.fill = static_cast<std::size_t>(out - st.buffer); }

}  // namespace

void set_special_image(image_state& st, special which) {
  static constexpr char texts[3][4] = {{'+', 'I', 'n', 'f'}, {'-', 'I', 'n', 'f'}, {'N', 'a', 'N'}};
  const char* text = texts[static_cast<int>(which)];
  const std::size_t length = which == special::nan ? 3 : 4;
  // The stars fill the field a finite value's image would take (Aft itself,
  // not frac_digits, counts here).
  const int stars = st.fore + 1 + st.aft - static_cast<int>(length) + (st.exp != 0 ? st.exp + 1 : 0);
  char* out = st.buffer + st.fill;
  // Two overlapping stores of two, the same for either length.
  std::memcpy(out, text, 2);
  std::memcpy(out + length - 2, text + length - 2, 2);
  finish(st, repeat(out + length, '*', stars));
}

void set_zero_image(image_state& st, bool negative) {
  st.sign_char = negative ? '-' : '+';
  char* out = blanks_and_sign(st.buffer + st.fill, st.sign_char == '-', st.fore - 1);
  *out++ = '0';
  *out++ = '.';
  out = repeat(out, '0', st.frac_digits);
  if (st.exp != 0) {
    *out++ = 'E';
    *out++ = '+';
    out = repeat(out, '0', std::max(st.exp - 1, 1));
  }
  finish(st, out);
}

void set_exponent_image(image_state& st) {
  char* out = blanks_and_sign(st.buffer + st.fill, st.sign_char == '-', st.fore - 1);
  *out++ = st.digit_buffer[0];
  *out++ = '.';
  out = digits(out, st, 2, st.digit_count);
  *out++ = 'E';
  const std::int32_t exponent_value = st.scale + st.frac_digits;
  *out++ = exponent_value < 0 ? '-' : '+';
  const auto magnitude = static_cast<std::uint32_t>(exponent_value < 0 ? -exponent_value : exponent_value);
  finish(st, exponent_digits(out, magnitude, st.exp));
}

void set_fixed_image(image_state& st) {
  const auto frac = static_cast<std::size_t>(st.frac_digits);
  char* out = st.buffer + st.fill;
  if (st.digit_count > frac) {
    const std::size_t integral = st.digit_count - frac;
    out = blanks_and_sign(out, st.sign_char == '-', st.fore - static_cast<int>(integral));
    out = digits(out, st, 1, integral);
    *out++ = '.';
    out = digits(out, st, integral + 1, st.digit_count);
  } else {
    out = blanks_and_sign(out, st.sign_char == '-', st.fore - 1);
    *out++ = '0';
    *out++ = '.';
    out = repeat(out, '0', st.frac_digits - static_cast<int>(st.digit_count));
    out = digits(out, st, 1, st.digit_count);
  }
  finish(st, out);
}

void append_zeros(image_state& st, int n) { st.digit_count += static_cast<std::size_t>(n); }

void set_digits(image_state& st, std::size_t count) { st.digit_count = st.stored_digits = count; }

}  // namespace zeph::detail
