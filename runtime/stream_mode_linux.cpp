// Streams on Linux have no text mode: bytes pass unchanged already.
#include "stream_mode.hpp"

namespace zeph::detail {

void make_standard_streams_binary() {}

}  // namespace zeph::detail
