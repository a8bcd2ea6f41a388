// The replaceable hooks through which the run-time support takes the global
// lock, defers aborts and ends tasks. The lock hooks take a real recursive
// lock; they are called only once the process has had a second thread, so
// a single-threaded process pays one test of a flag. The other hooks are
// empty routines; a library user may install real ones.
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

/// The routine that does nothing, the initial value of the hooks other
/// than the two of the lock.
void null_hook();

namespace detail {

/// True while the process has never had more than one thread. Once false,
/// it stays false. Implemented by each platform (lock_<platform>.cpp).
bool single_threaded();

/// The global lock's routines, the lock hooks' initial values: a recursive
/// lock that its holder may take again.
void take_global_lock();
void release_global_lock();

}  // namespace detail

/// The process-wide hook table.
extern runtime_hooks hooks;

/// Holds the global lock for a scope. The lock admits nested taking by its
/// holder, so callers already holding it may take it again. Whether it was
/// taken is remembered, so a scope that began single-threaded releases
/// nothing. Never start a thread that needs the lock while holding it.
class global_lock {
 public:
  global_lock() : taken_(!detail::single_threaded()) {
    if (taken_) hooks.lock_task();
  }
  ~global_lock() {
    if (taken_) hooks.unlock_task();
  }
  global_lock(const global_lock&) = delete;
  global_lock& operator=(const global_lock&) = delete;

 private:
  bool taken_;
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
