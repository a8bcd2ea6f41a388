// The demonstration routine: the single-precision value nearest to
// 34.98715 twice under the default layout, then with Aft alone, with Fore
// and Aft, and with all three given. The fifth line is left open: closing
// standard output at shutdown ends it.
#include "demonstration.hpp"

#include <bit>
#include <cstdint>
#include <zeph/real_io.hpp>

namespace zeph {

void demonstration() {
  const float a = std::bit_cast<float>(std::uint32_t{0x420BF2D7});
  put(a);
  new_line(1);
  put(a);
  new_line(1);
  put(a, default_fore, 3);
  new_line(1);
  put(a, 2, 3);
  new_line(1);
  put(a, 2, 3, 0);
}

}  // namespace zeph
