// The program frame: library start-up in its fixed order, the routine and
// shutdown once. A failure that leaves any of them is reported by
// `last_chance_handler`, which ends the process with status 1.
#pragma once

#include <zeph/library.hpp>

namespace zeph {

/// An empty hook between start-up and the routine, for a debugger.
void break_start();

/// Runs start-up, `routine` and shutdown; returns 0, the exit status of a
/// run that no failure ended.
int run_program(void (*routine)(), const standard_streams& streams = {});

}  // namespace zeph
