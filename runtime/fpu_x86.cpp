// Start-up state of the x87 unit and MXCSR.
#include "fpu.hpp"
#include "x87.hpp"

namespace zeph {

void init_float() {
  set_control_word(initial_control_word);
  std::uint32_t mxcsr = initial_mxcsr;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

}  // namespace zeph
