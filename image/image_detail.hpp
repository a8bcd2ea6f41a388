// Working state of one image computation and the scaling steps, exposed to
// the library's own tests. Not part of the installed interface.
#pragma once

#include <array>
#include <cstdint>
#include <zeph/image.hpp>

#include "soft_extended.hpp"

namespace zeph::detail {

inline constexpr int top_power = 22;
inline constexpr int significant_digit_limit = 18;
inline constexpr std::int32_t scale_limit = 5000;

/// Digits taken from a value: at most 19 (10^18 after the added half);
/// the zeros that follow them are counted, not stored.
inline constexpr std::size_t digit_buffer_size = 24;

struct image_state {
  // A constructor, not aggregate initialisation, so that digit_buffer is
  // not cleared on every call.
  image_state(char* out, std::size_t at, int fore_, int aft_, int exp_)
      : buffer(out), fill(at), fore(fore_), aft(aft_), exp(exp_), frac_digits(aft_ == 0 ? 1 : aft_) {}

  char* buffer;
  std::size_t fill;
  int fore;
  int aft;
  int exp;
  int frac_digits;
  char sign_char = '+';
  std::int32_t scale = 0;         // magnitude = work value x 10^scale
  int decimal_estimate = 0;       // floor(log10 |value|), or one less, from the exponent field
  std::size_t digit_count = 0;    // digits of the number, appended zeros included
  std::size_t stored_digits = 0;  // the first ones, held in digit_buffer; the rest are "0"
  char digit_buffer[digit_buffer_size];
};

/// The special texts, in the order "+Inf", "-Inf", "NaN".
enum class special : std::uint8_t { plus_infinity, minus_infinity, nan };

/// The text of an infinity or NaN, then its fill of "*".
void set_special_image(image_state& st, special which);
/// The image of zero (negative zero when `negative`).
void set_zero_image(image_state& st, bool negative);
/// The exponent layout once digit_buffer holds the digits and scale is set.
void set_exponent_image(image_state& st);
/// The fixed layout once digit_buffer holds the digits.
void set_fixed_image(image_state& st);
/// Appends `n` zeros after the stored digits.
void append_zeros(image_state& st, int n);
/// digit_buffer holds `count` digits and nothing follows them.
void set_digits(image_state& st, std::size_t count);

/// Brings `work_value` into [10^(s-1), 10^s), adds one half and returns
/// it, keeping st.scale in step. Real is long double (x87) or soft_extended.
template <class Real>
Real adjust_scale(image_state& st, Real work_value, int s);

/// One search's result, for the tests that compare the two searches.
template <class Real>
struct search_probe {
  Real t;
  int m;
};

/// The plain binary search (scaling up when `up`) and the table-driven one
/// that must give the same t and m for every work value and any estimate.
template <class Real>
search_probe<Real> plain_search(Real work_value, int s, bool up);
template <class Real>
search_probe<Real> table_search(Real work_value, int s, bool up, int estimate);

/// The image routine over the x87's own arithmetic.
std::size_t set_image_hardware(long double value, char* buffer, std::size_t fill, field fore, field aft,
                               field exp);
/// The image routine over soft_extended: the same bytes on any platform.
std::size_t set_image_software(soft_extended value, char* buffer, std::size_t fill, field fore, field aft,
                               field exp);
/// The same two without the single-precision path, which the checks of
/// that path compare with them.
std::size_t full_image_hardware(long double value, char* buffer, std::size_t fill, field fore, field aft,
                                field exp);
std::size_t full_image_software(soft_extended value, char* buffer, std::size_t fill, field fore, field aft,
                                field exp);
/// The two full routines on an encoding, for the path's fallback.
std::size_t full_image_hardware_encoding(extended_bits value, char* buffer, std::size_t fill, field fore,
                                         field aft, field exp);
std::size_t full_image_software_encoding(extended_bits value, char* buffer, std::size_t fill, field fore,
                                         field aft, field exp);

}  // namespace zeph::detail
