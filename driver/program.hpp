// The program frame: library start-up in its fixed order, the routine,
// shutdown once, and the exit status. A failure that leaves any of them is
// reported by `last_chance_handler`, which ends the process.
#pragma once

#include <cstdint>
#include <zeph/library.hpp>

namespace zeph {

/// An empty hook between start-up and the routine, for a debugger.
void break_start();

/// Stores the exit status that the frame returns.
void set_exit_status(std::int32_t status);

/// Runs start-up, `routine` and shutdown; returns the exit status.
int run_program(void (*routine)(), const standard_streams& streams = {});

}  // namespace zeph
