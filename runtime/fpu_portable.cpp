// Start-up state of the floating-point unit where there is no x87: the C
// library's default environment (round to nearest, exceptions masked).
#include <cfenv>

#include "fpu.hpp"

namespace zeph {

void init_float() { (void)std::fesetenv(FE_DFL_ENV); }  // the default environment is always valid

}  // namespace zeph
