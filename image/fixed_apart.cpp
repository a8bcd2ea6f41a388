// The fixed image of a value below 10^18 out of line, under any Fore:
// the classes the fixed roads do not write themselves, and the general
// fixed road's products below 10^18.
#include "fixed_image.hpp"
#include "float_road.hpp"
#include "image_write.hpp"

namespace zeph::detail::integer_path {
namespace {

[[gnu::always_inline]] inline char* fixed_image_of(char* out, std::uint64_t u, bool negative, layout l) {
  const std::uint64_t integral = divide_by_power(u, l.frac);
  const std::uint64_t fraction = u - integral * powers_of_ten[static_cast<std::size_t>(l.frac)];
  if (wide_fore(l) && integral < powers_of_ten[15])
    return wide_fixed_image(out, integral, fraction, negative, l);
  return narrow_fixed_image<false>(out, integral, fraction, negative, l);
}

}  // namespace

// The fixed image of u below 10^18 out of line, its size returned, so that
// a road's way here is a jump: the image of a Fore the road does not
// write, and the general fixed road's products below 10^18.
std::size_t fixed_image_apart(char* buffer, std::size_t fill, std::uint64_t u, image_request r) {
  return static_cast<std::size_t>(fixed_image_of(buffer + fill, u, negative_of(r), layout_of(r)) - buffer);
}

}  // namespace zeph::detail::integer_path
