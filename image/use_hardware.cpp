// set_image_real on the x87 unit: the default where long double is the
// 80-bit extended format.

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_detail.hpp"

namespace zeph {

// Declared for every build, as the header's inline widening names it: here
// long double is the extended format, and its encoding needs no rounding.
extended_bits detail::rounded_extended_bits(long double value) { return to_extended_bits(value); }

std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  return detail::set_image_hardware(value, buffer, fill, fore, aft, exp);
}

std::size_t set_image_real(extended_bits value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  return detail::float_path_image(value, buffer, fill, fore, aft, exp, detail::full_image_hardware_encoding);
}

}  // namespace zeph
