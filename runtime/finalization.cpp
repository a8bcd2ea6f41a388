// Global finalization list and shutdown.
#include "finalization.hpp"

#include <string>
#include <zeph/failure.hpp>

#include "hooks.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

finalizable* final_list = nullptr;
bool finalized = false;

}  // namespace

void attach_to_final_list(finalizable& object) {
  object.next_final_ = final_list;
  final_list = &object;
}

void finalize_list(finalizable* head) {
  for (finalizable* object = head; object != nullptr;) {
    finalizable* next = object->next_final_;
    object->next_final_ = nullptr;
    try {
      object->finalize();
    } catch (const failure& cause) {
      raise_from_finalize(next, cause.occurrence());
    }
    object = next;
  }
}

void raise_from_finalize(finalizable* rest, const exception_occurrence& cause) {
  for (finalizable* object = rest; object != nullptr;) {
    finalizable* next = object->next_final_;
    object->next_final_ = nullptr;
    try {
      object->finalize();
    } catch (const failure&) {
      // Later failures are dropped: the first one is the one reported.
    }
    object = next;
  }
  if (cause.msg_length != 0) raise(failure_id::program_error, cause.message());
  std::string message = "exception ";
  message += cause.name();
  message += " raised during finalization";
  raise(failure_id::program_error, message);
}

void finalize_global_list() {
  finalizable* head = final_list;
  final_list = nullptr;
  finalize_list(head);
}

void finalization_start_up() {
  finalized = false;
  hooks.finalize_global_list = &finalize_global_list;
}

bool runtime_finalized() { return finalized; }

void shutdown() {
  if (finalized) return;
  finalized = true;
  hooks.task_termination_handler();
  hooks.finalize_global_list();
}

}  // namespace zeph
