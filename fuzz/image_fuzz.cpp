// Fuzzes the image routine over (80-bit encoding, Fore, Aft, Exp): no image
// may pass the largest-image bound, and each must have the shape that its
// layout gives: blanks to Fore, frac_digits digits after the point, and an
// exponent of at least Exp - 1 digits that is never cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <zeph/failure.hpp>
#include <zeph/image.hpp>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  long double value = 0;
  std::memcpy(&value, data, 10);
  const int fore = data[10], aft = data[11], exp = data[12];
  static char buffer[zeph::max_image_length + 1];
  buffer[zeph::max_image_length] = '#';
  std::size_t length = 0;
  try {
    length = zeph::set_image_real(value, buffer, 0, data[10], data[11], data[12]);
  } catch (const zeph::constraint_error&) {
    return 0;  // an unnormal encoding
  }
  check(length <= zeph::max_image_length && buffer[zeph::max_image_length] == '#');
  const std::string_view image(buffer, length);
  if (image.find_first_of("NI") != std::string_view::npos) {
    check_special(image, fore, aft, exp);
  } else {
    check_number(image, fore, aft, exp);
  }
  return 0;
}
