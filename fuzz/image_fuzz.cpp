// Fuzzes the image routine over (80-bit encoding, Fore, Aft, Exp). The
// roads must agree byte for byte: the build's set_image_real, the full
// routine on the software arithmetic, the full routine on the x87 (where
// long double is the extended format), and the integer path wherever it
// serves the value; the first four bytes read as a single and the first
// eight as a double must give, widened in integer code, the images of
// their conversions. An unnormal must be refused by every road. No image
// may pass the largest-image bound, and each must have its layout's shape:
// blanks to Fore, frac_digits digits after the point, and an exponent of
// at least Exp - 1 digits that is never cut.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <zeph/failure.hpp>
#include <zeph/image.hpp>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_detail.hpp"
#include "soft_extended.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::size_t count_digits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at - start;
}

void check_special(std::string_view image, int fore, int aft, int exp) {
  const std::size_t text = image.starts_with("NaN") ? 3 : 4;
  check(image.starts_with("NaN") || image.starts_with("+Inf") || image.starts_with("-Inf"));
  const int fill = fore + 1 + aft - static_cast<int>(text) + (exp != 0 ? exp + 1 : 0);
  check(image.size() == text + static_cast<std::size_t>(fill > 0 ? fill : 0));
  check(image.find_first_not_of('*', text) == std::string_view::npos);
}

void check_number(std::string_view image, int fore, int aft, int exp) {
  std::size_t at = image.find_first_not_of(' ');
  check(at != std::string_view::npos);
  const std::size_t blanks = at;
  const std::size_t sign = image[at] == '-' ? 1 : 0;
  at += sign;
  const std::size_t integral = count_digits(image, at);
  check(integral >= 1 && (exp == 0 || integral == 1));
  const std::size_t wanted = static_cast<std::size_t>(fore) > integral + sign ? fore - integral - sign : 0;
  check(blanks == wanted);
  check(at < image.size() && image[at++] == '.');
  check(count_digits(image, at) == static_cast<std::size_t>(aft == 0 ? 1 : aft));
  if (exp == 0) return check(at == image.size());
  check(image.substr(at, 1) == "E" && at + 2 < image.size());
  check(image[at + 1] == '+' || image[at + 1] == '-');
  at += 2;
  const std::size_t digits = count_digits(image, at);
  const std::size_t least = exp - 1 > 1 ? exp - 1 : 1;
  check(at == image.size() && digits >= least && (digits == least || image[image.size() - digits] != '0'));
}

struct layout {
  zeph::field fore, aft, exp;
};

// One road's image in a buffer of its own with a canary after the largest
// image; `refused` when it raised constraint_error (an unnormal).
class road_image {
 public:
  template <class Road>
  explicit road_image(Road road) {
    buffer_[zeph::max_image_length] = '#';
    try {
      length_ = road(buffer_);
    } catch (const zeph::constraint_error&) {
      refused_ = true;
    }
    check(refused_ || length_ == zeph::detail::not_served ||
          (length_ <= zeph::max_image_length && buffer_[zeph::max_image_length] == '#'));
  }
  bool refused() const { return refused_; }
  bool served() const { return length_ != zeph::detail::not_served; }
  std::string_view text() const { return {buffer_, length_}; }

 private:
  char buffer_[zeph::max_image_length + 1];
  std::size_t length_ = 0;
  bool refused_ = false;
};

void check_same(const road_image& a, const road_image& b) {
  check(a.refused() == b.refused());
  if (!a.refused()) check(a.text() == b.text());
}

// The reference: the full routine on the software arithmetic, which every
// platform has.
road_image software_image(zeph::extended_bits value, layout l) {
  return road_image([&](char* out) {
    return zeph::detail::full_image_software({value.sign_exponent, value.significand}, out, 0, l.fore, l.aft,
                                             l.exp);
  });
}

void check_encoding(zeph::extended_bits value, layout l) {
  const road_image reference = software_image(value, l);
  check_same(road_image([&](char* out) { return zeph::set_image_real(value, out, 0, l.fore, l.aft, l.exp); }),
             reference);
  if constexpr (zeph::detail::long_double_is_extended) {
    check_same(road_image([&](char* out) {
                 return zeph::detail::full_image_hardware(zeph::detail::long_double_of(value), out, 0, l.fore,
                                                          l.aft, l.exp);
               }),
               reference);
  }
  const road_image path(
      [&](char* out) { return zeph::detail::float_path_only(value, out, 0, l.fore, l.aft, l.exp); });
  check(!path.refused());
  if (path.served()) check(path.text() == reference.text());
  if (reference.refused()) return;
  const std::string_view image = reference.text();
  if (image.find_first_of("NI") != std::string_view::npos) {
    check_special(image, l.fore, l.aft, l.exp);
  } else {
    check_number(image, l.fore, l.aft, l.exp);
  }
}

// A single and a double widened in integer code against their
// conversions to long double.
template <class Narrow>
void check_widened(const std::uint8_t* data, layout l) {
  Narrow value;
  std::memcpy(&value, data, sizeof value);
  check_same(road_image([&](char* out) {
               return zeph::set_image_real(zeph::to_extended_bits(value), out, 0, l.fore, l.aft, l.exp);
             }),
             road_image([&](char* out) {
               return zeph::set_image_real(static_cast<long double>(value), out, 0, l.fore, l.aft, l.exp);
             }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  zeph::extended_bits value;
  std::memcpy(&value.significand, data, 8);
  std::memcpy(&value.sign_exponent, data + 8, 2);
  const layout l{data[10], data[11], data[12]};
  check_encoding(value, l);
  check_widened<float>(data, l);
  check_widened<double>(data, l);
  return 0;
}
