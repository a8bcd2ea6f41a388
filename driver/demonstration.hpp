// The program's own work: one single-precision value laid out five times.
#pragma once

namespace zeph {

/// Writes the demonstration's renderings to the current output.
void demonstration();

}  // namespace zeph
