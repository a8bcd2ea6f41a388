// Unsigned 128-bit integers where the compiler has them: exact products of
// two 64-bit words and 128-bit dividends, for the integer image path and
// the software extended type. Internal.
#pragma once

namespace zeph::detail {

__extension__ typedef unsigned __int128 wide;

}  // namespace zeph::detail
