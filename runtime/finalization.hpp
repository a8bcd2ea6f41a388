// The global finalization list of library-level objects, newest first, and
// the shutdown that finalizes it once per run. A failure in one finalize
// operation still lets the later objects finalize, then becomes program_error.
#pragma once

namespace zeph {

struct exception_occurrence;

class finalizable;
void attach_to_final_list(finalizable& object);
void finalize_list(finalizable* head);
[[noreturn]] void raise_from_finalize(finalizable* rest, const exception_occurrence& cause);

/// A library-level object finalized at shutdown.
class finalizable {
 public:
  virtual void finalize() = 0;

 protected:
  ~finalizable() = default;

 private:
  friend void attach_to_final_list(finalizable& object);
  friend void finalize_list(finalizable* head);
  friend void raise_from_finalize(finalizable* rest, const exception_occurrence& cause);
  finalizable* next_final_ = nullptr;
};

/// Puts `object` at the head of the global finalization list.
void attach_to_final_list(finalizable& object);

/// Finalizes every object from `head` on; see `raise_from_finalize`.
void finalize_list(finalizable* head);

/// Finalizes `rest` ignoring failures, then raises program_error that
/// carries the message (or the name) of the failure `cause`.
[[noreturn]] void raise_from_finalize(finalizable* rest, const exception_occurrence& cause);

/// Empties the list and finalizes it; before start-up the list is empty.
void finalize_global_list();

/// Start-up step of the finalization support: begins a new run.
void finalization_start_up();

/// True once shutdown has begun in this run; read it under the global lock.
bool runtime_finalized();

/// Finalizes the library-level objects, at most once per run, under the
/// global lock.
void shutdown();

}  // namespace zeph
