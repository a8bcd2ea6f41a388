// set_image_real on the x87 unit: the default where long double is the
// 80-bit extended format.
#include "image_detail.hpp"

namespace zeph {

std::size_t set_image_real(long double value, char* buffer, std::size_t fill, field fore, field aft,
                           field exp) {
  return detail::set_image_hardware(value, buffer, fill, fore, aft, exp);
}

}  // namespace zeph
