// Start-up state of the floating-point units.
#include "fpu.hpp"

namespace zeph {

void init_float() {
  set_control_word(initial_control_word);
  std::uint32_t mxcsr = initial_mxcsr;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

}  // namespace zeph
