// The Windows C library opens the standard streams in text mode, which
// writes a carriage return before each line feed; binary mode passes every
// byte unchanged.
#include <fcntl.h>
#include <io.h>

#include <initializer_list>

#include "stream_mode.hpp"

namespace zeph::detail {

void make_standard_streams_binary() {
  // A stream that is not open has no translation to undo, so a refusal is
  // left alone.
  for (int descriptor : {0, 1, 2}) (void)_setmode(descriptor, _O_BINARY);
}

}  // namespace zeph::detail
