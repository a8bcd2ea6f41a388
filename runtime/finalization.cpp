// Global finalization list and shutdown.
#include "finalization.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <zeph/failure.hpp>

#include "global_lock.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

// Both under the global lock.
finalizable* final_list = nullptr;
bool finalized = false;

}  // namespace

// Links at the head, so attaching A, then B, finalizes B before A. An object must not be attached
// again while still linked: that would overwrite its link and lose the objects behind it.
void attach_to_final_list(finalizable& object) {
  object.next_final_ = final_list;
  final_list = &object;
}

void finalize_list(finalizable* head) {
  for (finalizable* object = head; object != nullptr;) {
    // Read before finalize runs, so the walk does not depend on the object's link afterwards.
    finalizable* next = object->next_final_;
    object->next_final_ = nullptr;
    try {
      object->finalize();
    } catch (const failure& cause) {
      // Does not return: it takes over the rest of the list, so this loop advances only after a
      // success.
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
  // Built without the heap: this may run because the heap is exhausted.
  std::array<char, max_message_length> message;
  std::size_t length = 0;
  for (std::string_view part :
       {std::string_view("exception "), cause.name(), std::string_view(" raised during finalization")}) {
    // Cut to the room left, so a long name shortens the text instead of overrunning the array; a
    // 13-character name gives 10 + 13 + 27 = 50.
    const std::size_t taken = std::min(part.size(), message.size() - length);
    std::copy_n(part.data(), taken, message.data() + length);
    length += taken;
  }
  raise(failure_id::program_error, {message.data(), length});
}

void finalize_global_list() {
  finalizable* head = final_list;
  // Detached before the walk, so an object attached by a finalize operation starts a new list.
  final_list = nullptr;
  finalize_list(head);
}

void finalization_start_up() { finalized = false; }

bool runtime_finalized() { return finalized; }

void shutdown() {
  global_lock lock;
  if (finalized) return;
  // Set first, so finalize operations already see it and a failure among them does not let a later
  // call start again.
  finalized = true;
  finalize_global_list();
}

}  // namespace zeph
