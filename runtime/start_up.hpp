// Bringing up the run-time support: the floating-point unit and the fault
// handler first, then the run-time support's own start-up steps.
#pragma once

#include "faults.hpp"

namespace zeph {

/// Puts the standard streams into binary mode where they have a text mode,
/// the floating-point unit into its initial state, lets a failure that
/// finds no storage to be thrown in still reach a report (see
/// failure_report.hpp) and, when `record` is not null, installs the fault
/// handler through it and arms the calling thread.
void initialize(fault_registration* record);

/// The run-time support's start-up: the report of failures that no catch
/// takes (see `install_unhandled_failure_fallback`), the secondary stack
/// (the run's one heap block), then the finalization support, which begins
/// a new run.
void runtime_start_up();

}  // namespace zeph
