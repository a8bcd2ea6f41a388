// The replaceable hooks through which the run-time support takes the global
// lock, defers aborts and ends tasks. In a program without tasks every hook
// is an empty routine; a library user may install real ones.
#pragma once

namespace zeph {

using hook = void (*)();

/// Hooks called by the run-time support; each starts out as a no-op.
struct runtime_hooks {
  hook lock_task;
  hook unlock_task;
  hook abort_defer;
  hook abort_undefer;
  hook task_termination_handler;
  hook finalize_global_list;
};

/// The routine that does nothing, the initial value of every hook.
void null_hook();

/// The process-wide hook table.
extern runtime_hooks hooks;

/// Holds the global lock for a scope. The lock admits nested taking by its
/// holder, so callers already holding it may take it again.
class global_lock {
 public:
  global_lock() { hooks.lock_task(); }
  ~global_lock() { hooks.unlock_task(); }
  global_lock(const global_lock&) = delete;
  global_lock& operator=(const global_lock&) = delete;
};

/// Defers aborts for a scope (around a C stream call).
class abort_deferral {
 public:
  abort_deferral() { hooks.abort_defer(); }
  ~abort_deferral() { hooks.abort_undefer(); }
  abort_deferral(const abort_deferral&) = delete;
  abort_deferral& operator=(const abort_deferral&) = delete;
};

}  // namespace zeph
