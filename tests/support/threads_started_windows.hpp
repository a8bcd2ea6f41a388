// Whether every thread of the test process has finished starting, for the
// tests' entry on Windows (test_main_windows.cpp), which waits for it before
// the process ends.
#pragma once

namespace zeph::testing {

/// Threads of this process, the main one aside, that have run the loader's
/// attach callbacks and not yet their detach ones.
long threads_started();

/// Waits, for at most about `max_ms` milliseconds, until every thread of
/// this process has finished starting; false when some thread still had not
/// (one created suspended does not start until resumed).
bool wait_until_threads_started(unsigned max_ms);

}  // namespace zeph::testing
